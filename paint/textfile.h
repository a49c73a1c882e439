// Reading the small text files the resource loaders use.
#pragma once
#include <string>
#include <vector>
#include "win32/win32.h"

// The loaders probe for files that may well be absent; what such a probe
// leaves in the last-error value is not an error of the program, so each
// loader puts back the value it found.
struct KeepLastError {
    DWORD saved = GetLastError();
    ~KeepLastError() { SetLastError(saved); }
};

// The lines of a text file (Windows path) without their line-end characters,
// whether lines end in CR LF, LF or CR; each cut to 255 characters. Only the
// first maxBytes bytes are read. False when the file cannot be opened or read.
bool ReadTextLines(const std::string& path, size_t maxBytes, std::vector<std::string>& lines);
// True when a file name names something outside its directory: a path
// separator, a drive, or a parent reference.
bool NamesOtherDirectory(const std::string& name);
