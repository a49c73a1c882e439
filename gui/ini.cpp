// The key=value store.
#include "gui/ini.h"

#include <algorithm>
#include <string>
#include "gui/safefile.h"
#include "win32/win32.h"

IniStore IniData;

namespace {

bool KeysMatch(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = char(x - 32);
        if (y >= 'a' && y <= 'z') y = char(y - 32);
        if (x != y) return false;
    }
    return true;
}

void EmptyStore() {
    IniData.count = 0;
    IniData.more.clear();
    IniData.more.shrink_to_fit();
    IniData.fileName.clear();
    IniData.incomplete = false;
}

// The line an entry is written back as: a section, an empty line or a comment
// comes back as its key alone; a hand-edited line such as "=value" or "[a=b]"
// keeps the "=" and the text after it.
void AppendLine(std::string& text, std::string_view key, std::string_view value, bool equals) {
    text.append(key);
    const bool keyAlone = key.empty() || key[0] == '[';
    if (!keyAlone || equals) {
        text.push_back('=');
        text.append(value);
    }
}

// A line split at its first "=", the key and value cut to their lengths.
void SplitLine(std::string_view line, std::string_view& key, std::string_view& value, bool& equals) {
    const size_t eq = line.find('=');
    equals = eq != std::string_view::npos;
    key = line.substr(0, std::min<size_t>(equals ? eq : line.size(), IniKeyLength));
    value = equals ? line.substr(eq + 1, IniValueLength) : line.substr(line.size());
}

// A line past the table's end, as it is kept in IniData.more.
void AppendMoreLine(std::string& more, std::string_view key, std::string_view value, bool equals) {
    AppendLine(more, key, value, equals);
    more.push_back('\n');
}

// One of the lines past the table: where it starts in IniData.more, and its parts.
struct MoreLine {
    size_t at;
    std::string_view key, value;
    bool equals;
};

// Calls visit with each line past the table in turn, until it answers false.
template <class Visit>
void ForEachMoreLine(std::string_view more, Visit visit) {
    for (size_t at = 0, end; at < more.size(); at = end + 1) {
        end = std::min(more.find('\n', at), more.size());
        MoreLine line{at, {}, {}, false};
        SplitLine(more.substr(at, end - at), line.key, line.value, line.equals);
        if (!visit(line)) return;
    }
}

// One line of the file becomes one entry, split at its first "="; past the
// table's end it is kept in the form it is written back.
void AddLine(std::string_view line) {
    std::string_view key, value;
    bool equals;
    SplitLine(line, key, value, equals);
    if (IniData.count >= IniMaxEntries) {
        AppendMoreLine(IniData.more, key, value, equals);
        return;
    }
    IniEntry& e = IniData.entries[IniData.count++];
    e.equals = equals;
    e.key.Set(key);
    e.value.Set(value);
}

}  // namespace

bool IniTextToInteger(std::string_view text, int32_t& result) {
    result = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * base + digit;
        // Hexadecimal fills all 32 bits (as $FFFFFFFF is -1); decimal stays in range.
        if (value > (base == 16 ? int64_t(0xFFFFFFFF) : int64_t(0x80000000))) return false;
    }
    if (base == 16) value = int32_t(uint32_t(value));
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return false;
    result = int32_t(value);
    return true;
}

void IniSplitTriple(std::string_view text, std::string_view& a, std::string_view& b, std::string_view& c) {
    // Each missing comma leaves its part empty and hands the rest to the next one.
    auto take = [&text]() {
        size_t p = text.find(',');
        if (p == std::string_view::npos) return std::string_view();
        std::string_view part = text.substr(0, p);
        text.remove_prefix(p + 1);
        return part;
    };
    a = take();
    b = take();
    c = text;
}

bool LoadIniFile(std::string_view fileName) {
    EmptyStore();
    std::string name(fileName);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;

    std::string line;
    bool lineOpen = false;     // characters (or nothing yet) of a line that has not ended
    bool afterCR = false;      // a CR ended the last line; a following LF belongs to it
    char buffer[4096];
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        for (DWORD i = 0; i < got; ++i) {
            char ch = buffer[i];
            if (ch == '\n' && afterCR) {
                afterCR = false;
                continue;
            }
            afterCR = false;
            if (ch == '\r' || ch == '\n') {
                AddLine(line);
                line.clear();
                lineOpen = false;
                afterCR = ch == '\r';
                continue;
            }
            lineOpen = true;
            if (line.size() < size_t(IniLineLength)) line.push_back(ch);
        }
    }
    CloseHandle(file);
    if (!ok) {
        IniData.incomplete = true;
        return false;
    }
    if (lineOpen) AddLine(line);
    IniData.fileName.assign(fileName);
    return true;
}

void ClearIniFile() { EmptyStore(); }

bool SaveIniFile() {
    // The file is written beside the old one and renamed over it only when every
    // write succeeded, so a failed save never leaves a cut or empty file.
    bool ok = !IniData.incomplete && !IniData.fileName.empty();
    if (ok) {
        std::string text;
        for (int i = 0; i < IniData.count; ++i) {
            const IniEntry& e = IniData.entries[i];
            AppendLine(text, e.key.View(), e.value.View(), e.equals);
            text.append("\r\n");
        }
        for (char c : IniData.more) {
            if (c == '\n') text.push_back('\r');
            text.push_back(c);
        }
        ok = SaveWholeFile(IniData.fileName, text.data(), text.size());
    }
    EmptyStore();
    return ok;
}

ShortString GetIniString(std::string_view key) {
    ShortString result;
    for (int i = 0; i < IniData.count; ++i) {
        if (KeysMatch(IniData.entries[i].key.View(), key)) {
            result.Set(IniData.entries[i].value.View());
            return result;
        }
    }
    ForEachMoreLine(IniData.more, [&](const MoreLine& line) {
        if (!KeysMatch(line.key, key)) return true;
        result.Set(line.value);
        return false;
    });
    return result;
}

void SetIniString(std::string_view key, std::string_view value) {
    value = value.substr(0, IniValueLength);
    bool found = false;
    for (int i = 0; i < IniData.count; ++i) {
        if (KeysMatch(IniData.entries[i].key.View(), key)) {
            IniData.entries[i].value.Set(value);
            found = true;
        }
    }
    // The lines past the table are made again only when one of them matches.
    const std::string_view more = IniData.more;
    std::string changed;
    bool inMore = false;
    ForEachMoreLine(more, [&](const MoreLine& line) {
        const bool match = KeysMatch(line.key, key);
        if (!inMore && match) {
            inMore = true;
            changed.reserve(more.size() + value.size());
            changed.assign(more.substr(0, line.at));
        }
        if (inMore) AppendMoreLine(changed, line.key, match ? value : line.value, line.equals);
        return true;
    });
    if (inMore) IniData.more.swap(changed);
    if (found || inMore) return;
    key = key.substr(0, IniKeyLength);
    if (IniData.count >= IniMaxEntries) {
        AppendMoreLine(IniData.more, key, value, true);
        return;
    }
    IniEntry& e = IniData.entries[IniData.count++];
    e.key.Set(key);
    e.value.Set(value);
    e.equals = true;
}

int16_t GetIniInteger(std::string_view key) {
    int32_t value;
    if (!IniTextToInteger(GetIniString(key).View(), value)) return 0;
    return int16_t(uint16_t(uint32_t(value)));
}

bool GetIniBoolean(std::string_view key) {
    ShortString v = GetIniString(key);
    return KeysMatch(v.View(), "YES") || KeysMatch(v.View(), "TRUE") || KeysMatch(v.View(), "ON");
}

namespace {
uint32_t UnsignedPart(std::string_view text) {
    int32_t value;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '-') return 0;
    if (!IniTextToInteger(text, value)) return 0;
    return uint32_t(value);
}
}  // namespace

void GetIniColor(std::string_view key, uint8_t& red, uint8_t& green, uint8_t& blue) {
    ShortString v = GetIniString(key);
    std::string_view a, b, c;
    IniSplitTriple(v.View(), a, b, c);
    red = uint8_t(UnsignedPart(a));
    green = uint8_t(UnsignedPart(b));
    blue = uint8_t(UnsignedPart(c));
}

void GetIniTriple(std::string_view key, int16_t& a, int16_t& b, int16_t& c) {
    ShortString v = GetIniString(key);
    std::string_view pa, pb, pc;
    IniSplitTriple(v.View(), pa, pb, pc);
    int32_t x;
    a = IniTextToInteger(pa, x) ? int16_t(uint16_t(uint32_t(x))) : 0;
    b = IniTextToInteger(pb, x) ? int16_t(uint16_t(uint32_t(x))) : 0;
    c = IniTextToInteger(pc, x) ? int16_t(uint16_t(uint32_t(x))) : 0;
}
