// Saving a file over an old one: the bytes go to a temporary file in the target's
// folder, which is flushed and renamed over the target only once every byte is
// written, so a failed write or a killed program leaves the old file whole. The new
// file keeps the old one's permissions. A target the user cannot write is refused
// and left untouched; where the folder takes no new file but the target itself may
// be written, it is written in place. Devices and pipes are written directly.
// Temporary names end in ".~vx" and eight hexadecimal digits and "~" (a writer that
// opens the file itself gets "~vx", the digits and "~" before the target's
// extension instead), so no file list or loader takes a leftover for one of its files.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include "win32/win32.h"

struct SafeFile {
    HANDLE handle = INVALID_HANDLE_VALUE;   // open while the writer writes
    std::string target;                     // the file replaced (Windows path, links resolved)
    std::string temp;                       // the temporary file beside it; empty when written in place
    bool failed = false;                    // a write failed: the save cannot succeed
    DWORD lastError = 0;                    // the error code before the save, given back when it succeeds
};

// Opens the temporary file (or the target itself, in place). False, with the error
// code kept and nothing changed, when the save is refused or nothing can be created.
bool CreateSafeFile(SafeFile& f, std::string_view target);
bool WriteSafeFile(SafeFile& f, const void* data, size_t count); // false once any write has failed
// Flushes, closes and renames over the target. False leaves the old file as it was
// and removes the temporary one, the error code of the failure kept.
bool CommitSafeFile(SafeFile& f);
void DiscardSafeFile(SafeFile& f);                               // closes and removes the temporary file
bool SaveWholeFile(std::string_view target, const void* data, size_t count); // the three steps at once

// For a writer that opens the file itself: chooses a free temporary name in the
// target's folder that ends in the target's extension (the text after its first
// "."), opening nothing; the writer writes SafeFilePath, then CommitSafeFile or
// DiscardSafeFile. False as CreateSafeFile.
bool PrepareSafeFile(SafeFile& f, std::string_view target);
const std::string& SafeFilePath(const SafeFile& f);             // the file the bytes go to
bool IsSafeFileTemp(std::string_view name);                      // a temporary name of these writers (a leftover)
