// The key=value store: one text file (VEXAL.INI, skin.ini) held line by line
// while it is read or changed. Every line is one entry, kept untrimmed and in
// order; keys match without regard to case. Load, get/set, then save or clear.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "gui/pstring.h"

constexpr int IniMaxEntries = 255;    // entries the store's table holds
constexpr int IniKeyLength = 32;      // characters of a key
constexpr int IniValueLength = 128;   // characters of a value
constexpr int IniLineLength = 255;    // characters read of a line; the rest is dropped

struct IniEntry {
    PStr<IniKeyLength> key;
    PStr<IniValueLength> value;
    bool equals;                      // the line had an "=" after the key
};

struct IniStore {
    IniEntry entries[IniMaxEntries];  // 0-based here; entry i of the file is entries[i - 1]
    uint8_t count;                    // entries in use, never above IniMaxEntries
    // The lines past the table's last entry, each as it is written back ("key=value",
    // or the key alone) and ended by "\n": they are found, set and saved like the
    // entries, so a long file keeps every line. Their text is no longer than the file's.
    std::string more;
    std::string fileName;             // the file it was loaded from, whole however long
    // Set when reading the file failed: saving such a store would cut the file, so
    // SaveIniFile refuses it.
    bool incomplete;
};

extern IniStore IniData;              // the one store of the program

bool LoadIniFile(std::string_view fileName);            // reads a file into the store (Windows path)
void ClearIniFile();                                    // empties the store
bool SaveIniFile();                                     // writes the store back safely, then empties it
ShortString GetIniString(std::string_view key);         // value of the first matching key, or empty
void SetIniString(std::string_view key, std::string_view value); // sets every match, or appends
int16_t GetIniInteger(std::string_view key);            // decimal value, low 16 bits; 0 when not a number
bool GetIniBoolean(std::string_view key);               // "YES", "TRUE" or "ON" in any case
void GetIniColor(std::string_view key, uint8_t& red, uint8_t& green, uint8_t& blue); // "r,g,b", low bytes
void GetIniTriple(std::string_view key, int16_t& a, int16_t& b, int16_t& c);         // "a,b,c", 16-bit

// Helpers shared with the configuration reader.
bool IniTextToInteger(std::string_view text, int32_t& result); // the standard whole-number conversion
void IniSplitTriple(std::string_view text, std::string_view& a, std::string_view& b, std::string_view& c); // the comma split
