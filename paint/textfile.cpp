// Text lines of the resource files.
#include "paint/textfile.h"

#include <algorithm>
#include "win32/win32.h"

// Loads the start of a file into one string and closes it before splitting, so any failure leaves
// the list empty; the name check is purely textual.
bool ReadTextLines(const std::string& path, size_t maxBytes, std::vector<std::string>& lines) {
    lines.clear();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const DWORD size = GetFileSize(file, nullptr);
    std::string text;
    bool ok = size != INVALID_FILE_SIZE;
    if (ok) {
        text.resize(std::min<size_t>(size, maxBytes));
        DWORD done = 0;
        // An empty file skips the read and succeeds with no lines.
        ok = text.empty() || ReadFile(file, text.data(), DWORD(text.size()), &done, nullptr);
        text.resize(ok ? done : 0);
    }
    CloseHandle(file);
    if (!ok) return false;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find_first_of("\r\n", i);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(i, std::min<size_t>(end - i, 255)));
        // Moves past the uncut end, so a long line's tail is dropped.
        i = end;
        // "a\r\n\r\nb" gives "a", "", "b"; a final line end adds no empty line.
        if (i < text.size() && text[i] == '\r') ++i;
        if (i < text.size() && text[i] == '\n') ++i;
    }
    return true;
}

bool NamesOtherDirectory(const std::string& name) {
    // Dots inside a longer name, as in "a..b", pass.
    return name.find_first_of("\\/:") != std::string::npos || name == ".." || name == ".";
}
