// File handles, directories and file searches over POSIX descriptors.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "win32/w32_internal.h"

namespace {

// A search is a snapshot: FindFirstFileA fills the list completely and FindNextFileA only walks
// it, so files created or removed in between do not disturb a running search.
struct FindState {
    std::vector<WIN32_FIND_DATAA> entries;
    // Index of the entry to hand out next; it equals entries.size() once the search is used up.
    size_t next = 0;
};

enum class Kind : uint8_t { Free, File, Find };

// fd has a meaning only for File and find only for Find. The slot owns find, but the descriptor
// has to be closed before the slot is freed.
struct HandleSlot {
    Kind kind = Kind::Free;
    int fd = -1;
    FindState* find = nullptr;
};

constexpr int MaxHandles = 1024;
// A handle is the address of one of these slots, so the array must not move or be replaced by a
// growing container. Files and searches share the 1024 places.
HandleSlot Handles[MaxHandles];

// Takes the first free slot, so the value of a closed handle is soon given out again. When the
// table is full it sets no error and takes nothing over: fd and find still belong to the caller.
HANDLE NewHandle(Kind kind, int fd, FindState* find) {
    for (HandleSlot& h : Handles) {
        if (h.kind == Kind::Free) {
            h.kind = kind;
            h.fd = fd;
            h.find = find;
            return &h;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// The slot of a live handle of that kind, nullptr (with the error set) otherwise.
HandleSlot* Slot(HANDLE handle, Kind kind) {
    // The check is done on integers because comparing pointers that may lie outside the array has
    // no guaranteed result. The remainder test refuses an address that points into the middle of a
    // slot.
    uintptr_t p = reinterpret_cast<uintptr_t>(handle);
    uintptr_t first = reinterpret_cast<uintptr_t>(&Handles[0]);
    uintptr_t end = reinterpret_cast<uintptr_t>(&Handles[MaxHandles]);
    if (p < first || p >= end || (p - first) % sizeof(HandleSlot) != 0) {
        w32::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HandleSlot* h = &Handles[(p - first) / sizeof(HandleSlot)];
    // This also refuses a closed handle whose slot is still Free, and a search handle given to a
    // file function or the reverse.
    if (h->kind != kind) {
        w32::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return h;
}

// Deletes the search state, which is a null pointer and so a no-op for files, and makes the slot
// Free again. It does not close fd, so CloseHandle has to do that first or the descriptor number
// is lost.
void FreeSlot(HandleSlot* h) {
    delete h->find;
    *h = HandleSlot();
}

// Follows links, so a link to a directory counts as a directory. A path that cannot be examined
// counts as none.
bool IsDir(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Uses lstat, so a link whose target is gone still counts as existing.
bool Exists(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0;
}

DWORD AttributesOf(const struct stat& st, const std::string& name) {
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    else a |= FILE_ATTRIBUTE_ARCHIVE;
    // Reflects the owner's write bit alone, not whether this process may write: mode 0444 sets the
    // attribute, 0644 does not.
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    // Names with a leading dot count as hidden, except the two directory entries: the length test
    // leaves out "." and the comparison leaves out "..".
    if (name.size() > 1 && name[0] == '.' && name != "..") a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

std::string LastComponent(const std::string& host) {
    size_t slash = host.find_last_of('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

// * any run, ? one character, letters without regard to case. "*.*" matches every
// name and a pattern ending in "." also matches a name without an extension.
bool MatchAt(const char* p, const char* n) {
    while (*p) {
        if (*p == '*') {
            while (*p == '*') ++p;
            // A star at the end takes whatever is left of the name, even nothing.
            if (!*p) return true;
            // Tries the rest of the pattern at each later position. For "*.txt" and "a.b.txt" the
            // attempt at ".b" fails on the letter after the period, and the one at the last period
            // succeeds.
            for (const char* s = n; ; ++s) {
                if (MatchAt(p, s)) return true;
                if (!*s) return false;
            }
        }
        if (!*n) return false;
        if (*p != '?' && std::tolower((unsigned char)*p) != std::tolower((unsigned char)*n)) return false;
        ++p;
        ++n;
    }
    // The pattern is used up, so the name must be too; otherwise "a" would match "ab".
    return *n == 0;
}

bool MatchPattern(const std::string& pattern, const std::string& name) {
    if (pattern == "*" || pattern == "*.*") return true;
    if (MatchAt(pattern.c_str(), name.c_str())) return true;
    // "READ*." does not match "readme" as written, because the name has no period; without its
    // last character the pattern matches. A name that contains a period gets no such second try.
    if (pattern.size() > 1 && pattern.back() == '.' && name.find('.') == std::string::npos)
        return MatchAt(pattern.substr(0, pattern.size() - 1).c_str(), name.c_str());
    return false;
}

bool LessNoCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        int ca = std::tolower((unsigned char)a[i]), cb = std::tolower((unsigned char)b[i]);
        if (ca != cb) return ca < cb;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    // Reached when the names differ at most in case. Byte order then decides, putting "README"
    // before "readme", so the listing does not depend on the order readdir happens to deliver.
    return a < b;
}

// The name must be shorter than MAX_PATH, since it is copied without a length check;
// FindFirstFileA filters out longer ones.
void FillFind(WIN32_FIND_DATAA& d, const struct stat& st, const std::string& name) {
    // The caller passes an uninitialized structure, so whatever is not assigned below has to
    // become zero here.
    std::memset(&d, 0, sizeof d);
    d.dwFileAttributes = AttributesOf(st, name);
    uint64_t size = S_ISDIR(st.st_mode) ? 0 : uint64_t(st.st_size);
    // The size is split into two 32-bit halves: 5 GiB is 0x140000000 and gives 1 here and
    // 0x40000000 in the low half.
    d.nFileSizeHigh = DWORD(size >> 32);
    d.nFileSizeLow = DWORD(size);
    d.modified = int64_t(st.st_mtime);
    std::memcpy(d.cFileName, name.c_str(), name.size() + 1);
}

// Loops because write may accept fewer bytes than it was offered. done counts what went out even
// when the result is false, and WriteFile passes that count on.
bool WriteAll(int fd, const uint8_t* p, DWORD count, DWORD& done) {
    done = 0;
    while (done < count) {
        ssize_t n = write(fd, p + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            w32::SetErrnoError(errno);
            return false;
        }
        // No progress without an error would keep the loop running forever, so it is reported as a
        // full disk.
        if (n == 0) {
            w32::SetError(ERROR_DISK_FULL);
            return false;
        }
        done += DWORD(n);
    }
    return true;
}

}  // namespace

// The unnamed parameters for sharing, security, attributes and template are accepted without
// effect. Success leaves a File slot that owns the descriptor; every failure path leaves none
// open.
HANDLE CreateFileA(const char* name, DWORD access, DWORD, void*, DWORD disposition, DWORD, HANDLE) {
    std::string host;
    if (!w32::HostArg(name, host)) return INVALID_HANDLE_VALUE;
    int flags = O_CLOEXEC;
    bool rd = access & GENERIC_READ, wr = access & GENERIC_WRITE;
    // When neither right is asked for, the file is opened for reading, so a handle wanted just for
    // queries still needs read permission.
    flags |= rd && wr ? O_RDWR : wr ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        // Truncating requires write access; the call is refused before open can touch the
        // contents.
        if (!wr) {
            w32::SetError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default:
        w32::SetError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // Has to be asked before open, which may itself create the file. The answer affects only the
    // last error set at the end.
    bool existed = Exists(host);
    int fd = open(host.c_str(), flags, 0666);
    if (fd < 0) {
        int err = errno;
        // ENOENT does not tell whether the file or its directory is absent; SetMissingError
        // examines the parent to choose between the two codes.
        if (err == ENOENT) w32::SetMissingError(host);
        else w32::SetErrnoError(err);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    // open accepts a directory for reading, so the type can only be settled on the descriptor.
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        w32::SetError(ERROR_ACCESS_DENIED);   // a directory is not opened as a file
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = NewHandle(Kind::File, fd, nullptr);
    // No slot has taken the descriptor over, so it must be closed here or it would leak.
    if (h == INVALID_HANDLE_VALUE) {
        close(fd);
        w32::SetError(ERROR_TOO_MANY_OPEN_FILES);
        return h;
    }
    bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    // The last error matters on success too: with CREATE_ALWAYS or OPEN_ALWAYS a valid handle
    // together with ERROR_ALREADY_EXISTS tells the program that the file was there before.
    w32::SetError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done, void*) {
    // Cleared first, so that an invalid handle or argument leaves a defined count of zero.
    if (done) *done = 0;
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return 0;
    if (count > 0 && !buffer) {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD got = 0;
    uint8_t* p = static_cast<uint8_t*>(buffer);
    // read may deliver less than was asked for before the end of the file, so it is repeated until
    // the buffer is full or a call returns zero.
    while (got < count) {
        ssize_t n = read(h->fd, p + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Bytes read before the failure are still reported, because the file position has
            // already moved past them.
            if (done) *done = got;
            w32::SetErrnoError(errno);
            return 0;
        }
        if (n == 0) break;   // end of file: success with what was there
        got += DWORD(n);
    }
    if (done) *done = got;
    return 1;
}

BOOL WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* done, void*) {
    if (done) *done = 0;
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return 0;
    if (count > 0 && !buffer) {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD wrote = 0;
    bool ok = WriteAll(h->fd, static_cast<const uint8_t*>(buffer), count, wrote);
    if (done) *done = wrote;
    return ok ? 1 : 0;
}

// Works out the absolute target itself instead of passing the origin to lseek, so a bad distance
// is refused before the position changes.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG* high, DWORD method) {
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return INVALID_SET_FILE_POINTER;
    // With high given, both halves form one signed 64-bit distance: high -1 and distance -10 make
    // -10. The unsigned casts stop a negative low half from spreading its sign over the high half.
    // Without high, distance alone is sign-extended.
    int64_t move = high ? int64_t((uint64_t(uint32_t(*high)) << 32) | uint32_t(distance)) : int64_t(distance);
    int64_t base;
    if (method == FILE_BEGIN) {
        base = 0;
    } else if (method == FILE_CURRENT) {
        // A seek by zero reports the position without moving it.
        base = lseek(h->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st;
        base = fstat(h->fd, &st) == 0 ? int64_t(st.st_size) : -1;
    } else {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Positions and sizes are not negative, so -1 means that the call above failed and errno still
    // holds its reason.
    if (base < 0) {
        w32::SetErrnoError(errno);
        return INVALID_SET_FILE_POINTER;
    }
    // Both values are at most 2^63 - 1 in size, so test before adding.
    if ((move > 0 && base > INT64_MAX - move) || base + move < 0) {
        // base is not negative here, so a negative move means the target lies before the start, as
        // with position 10 and distance -11. A positive move gets here only by overflow.
        w32::SetError(move < 0 ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = base + move;
    // Without high the caller could see only the lower 32 bits. Testing before lseek leaves the
    // position where it was.
    if (!high && target > 0xFFFFFFFFll) {
        w32::SetError(ERROR_INVALID_PARAMETER);   // the position would not fit the result
        return INVALID_SET_FILE_POINTER;
    }
    if (lseek(h->fd, off_t(target), SEEK_SET) < 0) {
        w32::SetErrnoError(errno);
        return INVALID_SET_FILE_POINTER;
    }
    if (high) *high = LONG(uint32_t(uint64_t(target) >> 32));
    w32::SetError(ERROR_SUCCESS);   // a result of all ones may be a real position
    return DWORD(uint64_t(target));
}

DWORD GetFileSize(HANDLE file, DWORD* high) {
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(h->fd, &st) != 0) {
        w32::SetErrnoError(errno);
        return INVALID_FILE_SIZE;
    }
    uint64_t size = uint64_t(st.st_size);
    if (high) *high = DWORD(size >> 32);
    // A size whose low half is 0xFFFFFFFF looks just like INVALID_FILE_SIZE; only the cleared last
    // error tells the two apart.
    w32::SetError(ERROR_SUCCESS);
    return DWORD(size);
}

BOOL FlushFileBuffers(HANDLE file) {
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return 0;
    // EINVAL and EROFS say that this kind of descriptor cannot be synchronized, as with a pipe.
    // There is nothing to flush then, so the call succeeds.
    if (fsync(h->fd) != 0 && errno != EINVAL && errno != EROFS) {
        w32::SetErrnoError(errno);
        return 0;
    }
    return 1;
}

BOOL CloseHandle(HANDLE handle) {
    // Takes file handles only; a search handle is refused here and has to go to FindClose.
    HandleSlot* h = Slot(handle, Kind::File);
    if (!h) return 0;
    int r = close(h->fd);
    // Saved before FreeSlot, whose delete could change errno.
    int err = errno;
    FreeSlot(h);
    // A delayed write error shows at close; the handle is gone either way.
    if (r != 0 && err != EINTR) {
        w32::SetErrnoError(err);
        return 0;
    }
    return 1;
}

BOOL DeleteFileA(const char* name) {
    std::string host;
    if (!w32::HostArg(name, host)) return 0;
    // Tested first so that a directory gives access denied whatever errno unlink would choose.
    // Since IsDir follows links, a link to a directory is refused as well.
    if (IsDir(host)) {
        w32::SetError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (unlink(host.c_str()) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(host);
        else w32::SetErrnoError(err);
        return 0;
    }
    return 1;
}

BOOL MoveFileExA(const char* from, const char* to, DWORD flags) {
    std::string src, dst;
    if (!w32::HostArg(from, src) || !w32::HostArg(to, dst)) return 0;
    struct stat ss, ds;
    // lstat, because rename moves a link itself and not the file it names.
    if (lstat(src.c_str(), &ss) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(src);
        else w32::SetErrnoError(err);
        return 0;
    }
    bool targetExists = lstat(dst.c_str(), &ds) == 0;
    if (targetExists && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino) {
        // The target is the source found without regard to case: a change of case
        // only, so the new name is taken as written.
        std::string written = to;
        // dst holds the spelling found on disk, so only the last component is taken from the
        // argument. Renaming C:\tmp\a.txt to C:\tmp\A.TXT resolves both to /tmp/a.txt, and dst
        // then becomes /tmp/A.TXT.
        size_t cut = written.find_last_of("\\/:");
        std::string name = cut == std::string::npos ? written : written.substr(cut + 1);
        size_t slash = dst.find_last_of('/');
        dst = (slash == 0 ? std::string("/") : dst.substr(0, slash + 1)) + name;
        if (dst == src) return 1;
        // What was found was the source itself, so the replace flag is not required for a change
        // of case.
        targetExists = false;
    }
    if (targetExists) {
        if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
            w32::SetError(ERROR_ALREADY_EXISTS);
            return 0;
        }
        // Replacing is limited to files; rename by itself could also put a directory in the place
        // of an empty one.
        if (S_ISDIR(ds.st_mode)) {
            w32::SetError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    int r;
    if (!targetExists) {
        // Never replace a file that appeared meanwhile unless asked to.
        r = renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(),
                      (flags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE);
        if (r != 0 && (errno == EINVAL || errno == ENOSYS)) r = rename(src.c_str(), dst.c_str());
    } else {
        r = rename(src.c_str(), dst.c_str());
    }
    if (r != 0) {
        int err = errno;
        // The source was found above, so ENOENT is taken to concern the target's directory.
        if (err == ENOENT) w32::SetMissingError(dst);
        else if (err == EEXIST) w32::SetError(ERROR_ALREADY_EXISTS);
        else w32::SetErrnoError(err);
        return 0;
    }
    return 1;
}

DWORD GetFileType(HANDLE file) {
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return FILE_TYPE_UNKNOWN;
    struct stat st;
    if (fstat(h->fd, &st) != 0) {
        w32::SetErrnoError(errno);
        return FILE_TYPE_UNKNOWN;
    }
    // FILE_TYPE_UNKNOWN is also a regular answer for other kinds of file, so a cleared last error
    // is what separates it from a failure.
    w32::SetError(ERROR_SUCCESS);
    if (S_ISREG(st.st_mode)) return FILE_TYPE_DISK;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FILE_TYPE_CHAR;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return FILE_TYPE_PIPE;
    return FILE_TYPE_UNKNOWN;
}

// The checks come first, then the replacement receives the target's owner and mode, and a single
// rename puts it in place. Until that rename the target keeps its old contents, so a failure at
// any earlier step leaves it untouched.
BOOL ReplaceFileA(const char* replaced, const char* replacement, const char* backup, DWORD, void*, void*) {
    // A backup copy is not supported, and the request is refused before any file is changed.
    if (backup) {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dst, src;
    if (!w32::HostArg(replaced, dst) || !w32::HostArg(replacement, src)) return 0;
    struct stat ds, ss;
    if (lstat(src.c_str(), &ss) != 0 || !S_ISREG(ss.st_mode)) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(src);
        else w32::SetError(ERROR_ACCESS_DENIED);
        return 0;
    }
    if (stat(dst.c_str(), &ds) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(dst);
        else w32::SetErrnoError(err);
        return 0;
    }
    if (!S_ISREG(ds.st_mode)) {
        w32::SetError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Through a link the file it names is replaced, not the link.
    char* real = realpath(dst.c_str(), nullptr);
    if (!real) {
        w32::SetErrnoError(errno);
        return 0;
    }
    const std::string target = real;
    std::free(real);
    // The owner first: changing it may drop the set-id bits the mode then puts back.
    // Only a privileged process may hand a file to another user; otherwise the new
    // file stays the writer's, as it would after any save.
    if (ss.st_uid != ds.st_uid || ss.st_gid != ds.st_gid) {
        int ignored = chown(src.c_str(), ds.st_uid, ds.st_gid);
        if (ignored != 0) ignored = chown(src.c_str(), uid_t(-1), ds.st_gid);
        (void)ignored;
    }
    // The mask takes the permission, set-id and sticky bits and leaves out the file type. This
    // comes before the rename, so the file never appears under the target name with the wrong
    // mode.
    if (chmod(src.c_str(), ds.st_mode & 07777) != 0) {
        w32::SetErrnoError(errno);
        return 0;
    }
    if (rename(src.c_str(), target.c_str()) != 0) {
        w32::SetErrnoError(errno);
        return 0;
    }
    return 1;
}

// Asks the kernel for the path the open descriptor has now, so a rename since opening shows in the
// result. The answer is empty when there is no such path.
std::string W32FinalPath(HANDLE file) {
    HandleSlot* h = Slot(file, Kind::File);
    if (!h) return "";
    char buffer[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(h->fd);
    // readlink does not add an ending zero, so the string below is built from the returned length.
    const ssize_t n = readlink(link.c_str(), buffer, sizeof buffer - 1);
    // Pipes and sockets read as a label such as "pipe:[123]" without a leading slash, and have no
    // path to give.
    if (n <= 0 || buffer[0] != '/') return "";
    const std::string host(buffer, size_t(n));
    // A file removed since it was opened has no path any more.
    struct stat byPath, byHandle;
    // Another file may meanwhile have taken the name, so that the path exists is not enough:
    // device and inode must both agree with the open descriptor.
    if (stat(host.c_str(), &byPath) != 0 || fstat(h->fd, &byHandle) != 0 || byPath.st_ino != byHandle.st_ino ||
        byPath.st_dev != byHandle.st_dev)
        return "";
    return W32WindowsPath(host);
}

BOOL CreateDirectoryA(const char* name, void*) {
    std::string host;
    if (!w32::HostArg(name, host)) return 0;
    if (mkdir(host.c_str(), 0777) != 0) {
        int err = errno;
        // Set directly because the general mapping would turn EEXIST into ERROR_FILE_EXISTS.
        // ENOENT from mkdir concerns a parent, so it needs no look by SetMissingError.
        if (err == EEXIST) w32::SetError(ERROR_ALREADY_EXISTS);
        else if (err == ENOENT) w32::SetError(ERROR_PATH_NOT_FOUND);
        else w32::SetErrnoError(err);
        return 0;
    }
    return 1;
}

BOOL RemoveDirectoryA(const char* name) {
    std::string host;
    if (!w32::HostArg(name, host)) return 0;
    if (rmdir(host.c_str()) != 0) {
        // A directory with contents may be reported as EEXIST or as ENOTEMPTY. The first is
        // handled below, the second by the general mapping, and both end as ERROR_DIR_NOT_EMPTY.
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(host);
        else if (err == ENOTDIR) w32::SetError(ERROR_DIRECTORY);
        else if (err == EEXIST) w32::SetError(ERROR_DIR_NOT_EMPTY);
        else w32::SetErrnoError(err);
        return 0;
    }
    return 1;
}

DWORD GetFileAttributesA(const char* name) {
    std::string host;
    if (!w32::HostArg(name, host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    // Links are followed, but a link whose target is gone falls back to the attributes of the link
    // itself instead of failing.
    if (stat(host.c_str(), &st) != 0 && lstat(host.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(host);
        else w32::SetErrnoError(err);
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st, LastComponent(host));
}

// Reads the whole directory at once, keeps and sorts the matching names, and only then looks up
// each one's data. The first entry goes to the caller and the rest waits in the handle.
HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* data) {
    if (!pattern || !data) {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string p = pattern;
    size_t cut = p.find_last_of("\\/");
    std::string dirPart, namePart;
    if (cut != std::string::npos) {
        // The separator stays with the directory: "C:\*" must search "C:\", the root, whereas "C:"
        // alone would mean the current directory.
        dirPart = p.substr(0, cut + 1);
        namePart = p.substr(cut + 1);
    } else if (p.size() >= 2 && p[1] == ':') {
        // "C:*.txt" splits into "C:" and "*.txt", and W32HostPath resolves the bare drive to the
        // current directory.
        dirPart = p.substr(0, 2);
        namePart = p.substr(2);
    } else {
        dirPart.assign(1, '.');
        namePart = p;
    }
    if (namePart.empty()) {
        w32::SetError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::string dir;
    if (!w32::HostArg(dirPart.c_str(), dir)) return INVALID_HANDLE_VALUE;
    DIR* d = opendir(dir.c_str());
    if (!d) {
        int err = errno;
        w32::SetError(err == EACCES ? ERROR_ACCESS_DENIED : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto state = std::make_unique<FindState>();
    bool atRoot = dir == "/";   // a drive's root has no "." and ".."
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (atRoot && (n == "." || n == "..")) continue;
        // FillFind copies the name without checking its length, so longer ones have to be dropped
        // here.
        if (n.size() >= MAX_PATH) continue;
        if (MatchPattern(namePart, n)) names.push_back(n);
    }
    closedir(d);
    // Dots first, then the names in the order a case-blind file system keeps them.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int ra = a == "." ? 0 : a == ".." ? 1 : 2, rb = b == "." ? 0 : b == ".." ? 1 : 2;
        if (ra != rb) return ra < rb;
        return LessNoCase(a, b);
    });
    for (const std::string& n : names) {
        struct stat st;
        std::string full = dir == "/" ? "/" + n : dir + "/" + n;
        // An entry removed since it was listed is left out. A link without a target is described
        // by its own data.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
        WIN32_FIND_DATAA fd;
        FillFind(fd, st, n);
        state->entries.push_back(fd);
    }
    if (state->entries.empty()) {
        w32::SetError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *data = state->entries[0];
    state->next = 1;
    // The table gets a plain pointer while state still owns the object, so a full table frees it
    // on return. Ownership passes to the slot only with release below.
    HANDLE h = NewHandle(Kind::Find, -1, state.get());
    if (h == INVALID_HANDLE_VALUE) {
        w32::SetError(ERROR_TOO_MANY_OPEN_FILES);
        return h;
    }
    state.release();
    w32::SetError(ERROR_SUCCESS);
    return h;
}

BOOL FindNextFileA(HANDLE find, WIN32_FIND_DATAA* data) {
    HandleSlot* h = Slot(find, Kind::Find);
    if (!h) return 0;
    if (!data) {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // This code is how a program tells the normal end of a search from a failure.
    if (h->find->next >= h->find->entries.size()) {
        w32::SetError(ERROR_NO_MORE_FILES);
        return 0;
    }
    *data = h->find->entries[h->find->next++];
    return 1;
}

BOOL FindClose(HANDLE find) {
    HandleSlot* h = Slot(find, Kind::Find);
    if (!h) return 0;
    // Frees the stored entries as well. No descriptor is involved, since FindFirstFileA had
    // already closed the directory.
    FreeSlot(h);
    return 1;
}
