// Saving over an old file through a temporary file and a rename.
#include "gui/safefile.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr size_t MaxStem = 220;   // characters of the target's name kept in a temporary name

uint32_t NextTag() {
    // Distinct within the program by the count, between programs by the process
    // number; a name taken all the same is skipped by the exclusive create.
    static uint32_t count = 0;
    ++count;
    uint32_t t = GetCurrentProcessId() * 0x9E3779B1u + count * 0x85EBCA77u + GetTickCount() * 0xC2B2AE3Du;
    t ^= t >> 15;
    return t;
}

std::string Hex8(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
    return s;
}

std::string TempName(std::string_view name, bool keepExtension, uint32_t tag) {
    const std::string mark = "~vx" + Hex8(tag) + "~";
    if (!keepExtension) return std::string(name.substr(0, MaxStem)) + "." + mark;
    const size_t dot = std::min(name.find('.'), name.size());
    const std::string_view base = name.substr(0, dot), extension = name.substr(dot);
    const size_t room = extension.size() < MaxStem ? MaxStem - extension.size() : 1;
    return std::string(base.substr(0, room)) + mark + std::string(extension);
}

}  // namespace

bool IsSafeFileTemp(std::string_view name) {
    // "~vx", eight lower-case hexadecimal digits, "~", then the end or the extension.
    for (size_t at = name.find("~vx"); at != std::string_view::npos; at = name.find("~vx", at + 1)) {
        if (at + 12 > name.size() || name[at + 11] != '~') continue;
        const std::string_view digits = name.substr(at + 3, 8);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            continue;
        if (at + 12 == name.size() || name[at + 12] == '.') return true;
    }
    return false;
}

namespace {

// The steps CreateSafeFile and PrepareSafeFile share; open leaves the file to
// write open in f.handle, else nothing is left open or made.
bool OpenSafe(SafeFile& f, std::string_view target, bool keepExtension, bool open) {
    f = SafeFile();
    f.lastError = GetLastError();
    std::string name(target);
    // The target first: whether it may be written at all, what it is and where it lives.
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool exists = false;
    if (h != INVALID_HANDLE_VALUE) {
        if (GetFileType(h) != FILE_TYPE_DISK) {
            // A printer or another device takes the bytes as they come.
            f.target = name;
            if (open) f.handle = h;
            else CloseHandle(h);
            return true;
        }
        const std::string final = W32FinalPath(h);
        CloseHandle(h);
        if (!final.empty()) name = final;
        exists = true;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        // Read-only, a folder, or no folder at all: refused as a writer opening
        // the file itself would be, and the file stays as it is.
        return false;
    }
    f.target = name;
    const size_t cut = name.find_last_of("\\:");
    const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
    const std::string_view fileName = std::string_view(name).substr(folder.size());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = folder + TempName(fileName, keepExtension, NextTag());
        HANDLE t = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (t != INVALID_HANDLE_VALUE) {
            f.temp = temp;
            if (open) {
                f.handle = t;
            } else {
                // The name was free; the writer makes the file itself.
                CloseHandle(t);
                DeleteFileA(temp.c_str());
            }
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
        if (!exists || error != ERROR_ACCESS_DENIED) return false;
        // The folder takes no new file, but the target may be written: in place.
        if (!open) return true;
        h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        f.handle = h;
        return true;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return false;
}

}  // namespace

bool CreateSafeFile(SafeFile& f, std::string_view target) { return OpenSafe(f, target, false, true); }

bool PrepareSafeFile(SafeFile& f, std::string_view target) { return OpenSafe(f, target, true, false); }

const std::string& SafeFilePath(const SafeFile& f) { return f.temp.empty() ? f.target : f.temp; }

bool WriteSafeFile(SafeFile& f, const void* data, size_t count) {
    if (f.failed || f.handle == INVALID_HANDLE_VALUE) {
        f.failed = true;
        return false;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const DWORD part = DWORD(std::min<size_t>(count, size_t(1) << 30));
        DWORD done = 0;
        if (!WriteFile(f.handle, p, part, &done, nullptr) || done != part) {
            f.failed = true;
            return false;
        }
        p += part;
        count -= part;
    }
    return true;
}

bool CommitSafeFile(SafeFile& f) {
    bool ok = !f.failed;
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    auto fail = [&] {
        if (ok) error = GetLastError();
        ok = false;
    };
    if (f.handle != INVALID_HANDLE_VALUE) {
        if (!FlushFileBuffers(f.handle)) fail();
        if (!CloseHandle(f.handle)) fail();
        f.handle = INVALID_HANDLE_VALUE;
    }
    if (ok && !f.temp.empty()) {
        const DWORD made = GetFileAttributesA(f.temp.c_str());
        if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_DIRECTORY)) {
            if (made != INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_ACCESS_DENIED);
            fail();
        } else if (GetFileAttributesA(f.target.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (!ReplaceFileA(f.target.c_str(), f.temp.c_str(), nullptr, 0, nullptr, nullptr)) fail();
        } else if (!MoveFileExA(f.temp.c_str(), f.target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            fail();
        }
    }
    if (!ok && !f.temp.empty()) DeleteFileA(f.temp.c_str());
    f.temp.clear();
    SetLastError(ok ? f.lastError : error);
    return ok;
}

void DiscardSafeFile(SafeFile& f) {
    const DWORD error = GetLastError();
    if (f.handle != INVALID_HANDLE_VALUE) CloseHandle(f.handle);
    f.handle = INVALID_HANDLE_VALUE;
    if (!f.temp.empty()) DeleteFileA(f.temp.c_str());
    f.temp.clear();
    SetLastError(error);
}

bool SaveWholeFile(std::string_view target, const void* data, size_t count) {
    SafeFile f;
    if (!CreateSafeFile(f, target)) return false;
    if (count > 0 && !WriteSafeFile(f, data, count)) {
        DiscardSafeFile(f);
        return false;
    }
    return CommitSafeFile(f);
}
