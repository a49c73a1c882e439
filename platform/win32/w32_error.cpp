// Last-error value, the errno mapping and the system texts of error codes.
#include <cerrno>
#include <cstring>
#include <string>
#include "win32/w32_internal.h"

namespace {
// Windows keeps the last error per thread.
thread_local DWORD g_lastError = 0;
// The loader's own words for the last failed library load, kept with its code.
thread_local std::string g_libraryText;
// Zero means that no loader text is kept. W32ErrorText tests for a nonzero code first, so success
// can never be mistaken for a kept library failure.
thread_local DWORD g_libraryCode = 0;

// Codes outside the Windows table carry the errno value under the
// application-defined bit, so their text can come from strerror.
constexpr DWORD ErrnoCodeBit = 0x20000000u;

// One row pairs a code with its sentence. The text is stored without a line end because
// W32ErrorText appends CR LF itself.
struct ErrorText { DWORD code; const char* text; };
const ErrorText ErrorTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough memory resources are available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {24, "The program issued a command but the command length is incorrect."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {267, "The directory name is invalid."},
    {1400, "Invalid window handle."},
    {1413, "Invalid index."},
    {1418, "Thread does not have a clipboard open."},
    {1814, "The specified resource name cannot be found in the image file."},
    {1921, "The name of the file cannot be resolved by the system."},
};
}  // namespace

DWORD GetLastError() { return g_lastError; }

// Goes through SetError rather than writing g_lastError, so a code set by the program also drops
// the text kept from a failed library load.
void SetLastError(DWORD code) { w32::SetError(code); }

// Tries the kept loader text, then the table, then strerror for codes that carry an errno value,
// and falls back to the number in decimal. Each of these results ends in CR LF.
std::string W32ErrorText(DWORD code) {
    // The loader's words describe one particular failure, so they win over the table's general
    // sentence, but only while that failure is still this thread's last error.
    if (code != 0 && code == g_libraryCode && code == g_lastError && !g_libraryText.empty())
        return g_libraryText + "\r\n";
    for (const ErrorText& e : ErrorTexts)
        if (e.code == code) return std::string(e.text) + "\r\n";
    // The upper 16 bits must be exactly the marker; the lower 16 hold the errno value. On Linux
    // EPIPE is 32, so it arrives as 0x20000020 and goes to strerror as 32.
    if ((code & ~0xFFFFu) == ErrnoCodeBit) {
        char buf[256];
        // The GNU strerror_r returns its text, which need not be in buf.
        const char* text = strerror_r(int(code & 0xFFFF), buf, sizeof buf);
        std::string s = text ? text : "Unknown error";
        // The system's texts come without a final period while the table's have one; adding it
        // makes both kinds read alike.
        if (!s.empty() && s.back() != '.') s += '.';
        return s + "\r\n";
    }
    return "Unknown error " + std::to_string(code) + ".\r\n";
}

namespace w32 {

// The text must go together with the code. Otherwise a later, unrelated error with the same number
// would be reported in the loader's words for the older load.
void SetError(DWORD code) {
    g_lastError = code;
    g_libraryText.clear();
    g_libraryCode = 0;
}

// Sets the code in both places, which is the match W32ErrorText looks for. With an empty text it
// falls through to the table's sentence.
void SetLibraryError(DWORD code, const std::string& text) {
    g_lastError = code;
    g_libraryText = text;
    g_libraryCode = code;
}

// Several errno values can share one Windows code, so the mapping cannot be reversed. A caller
// that needs a finer distinction must look at errno before converting it.
DWORD ErrnoToError(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES: case EPERM: case EISDIR: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: case EDQUOT: case EFBIG: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBUSY: case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EIO: return ERROR_GEN_FAILURE;
    case ELOOP: return ERROR_CANT_RESOLVE_FILENAME;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENODEV: case ENXIO: case ENOMEDIUM: return ERROR_NOT_READY;
    // An unlisted value keeps its number, so W32ErrorText can still name the exact cause. The mask
    // keeps the value out of the marker bits.
    default: return ErrnoCodeBit | DWORD(err & 0xFFFF);
    }
}

void SetErrnoError(int err) { SetError(ErrnoToError(err)); }

}  // namespace w32
