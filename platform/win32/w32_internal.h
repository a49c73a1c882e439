// Shared inside the Win32 layer: last-error setters and the errno mapping.
#pragma once
#include <string>
#include "win32/win32.h"

namespace w32 {
void SetError(DWORD code);                          // sets the last error, drops a kept library text
void SetLibraryError(DWORD code, const std::string& text); // a failed load: the code and the loader's text
DWORD ErrnoToError(int err);                        // the Windows code for an errno value
void SetErrnoError(int err);                        // SetError(ErrnoToError(err))
// A missing file or path: 2 when the parent directory exists, else 3.
void SetMissingError(const std::string& hostPath);
// Host path for a Windows path argument; false (with the error set) when it names
// nothing this machine has (null, empty, another drive, a network path).
bool HostArg(const char* winPath, std::string& host);
// Compares two names without regard to ASCII case.
bool SameNameNoCase(const std::string& a, const std::string& b);
}  // namespace w32
