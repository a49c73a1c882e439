// The exchange record between the editor and its plug-in libraries, the host
// procedures it carries, the exports a library offers and the trailer by which a
// library file announces itself. One declaration serves the host and every plug-in.
// Every address field is a native pointer; every other field keeps its size and order,
// so the offsets below are the published ones shifted by the wider addresses before them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/api/vxrecords.h"

constexpr uint16_t PluginApiVersion = 0x0200;

// Command byte and PluginMain codes.
constexpr uint8_t PluginLoad = 1, PluginSave = 2, PluginRun = 4, PluginDescribe = 5, PluginInfo = 6;

constexpr int PluginValueSlots = 32;           // value slots 0..31
constexpr int PluginStringSlots = 16;          // string slots 0..15
constexpr int PluginControlBytes = 256;        // the control-list area
constexpr int PluginInfoLines = 16;
constexpr int PluginItemSlot = 15;             // where choice lists live by convention

// Control types of a describe call's list.
enum PluginControlType : uint8_t {
    PcEmpty = 0, PcValueField = 1, PcText = 2, PcNumber = 3, PcChoice = 4,
    PcOption = 5, PcSeparator = 6, PcMatrix3 = 7, PcMatrix5 = 8
};

// One pixel as the procedures pass it: R, G, B, transparency (0 opaque, 255 clear).
struct PluginPixel {
    uint8_t R, G, B, T;
};
static_assert(sizeof(PluginPixel) == 4);

// The host procedures; image and layer numbers travel in 32-bit slots.
extern "C" {
using ProgressProcType = void (*)(int32_t done, int32_t total);
using GetPixelProcType = void (*)(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel* pixel);
using PutPixelProcType = void (*)(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel pixel);
using GetRowProcType = void (*)(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2,
                                PluginPixel* buffer);
using PutRowProcType = void (*)(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2,
                                PluginPixel* buffer);
using AllocBlockProcType = void (*)(uint16_t* handle, int32_t size);
using FreeBlockProcType = void (*)(uint16_t* handle);
using ReadBlockProcType = uint8_t (*)(uint32_t handle, int32_t offset, void* destination, int32_t count);
using WriteBlockProcType = uint8_t (*)(const void* source, int32_t count, uint32_t handle, int32_t offset);
using BlendColorProcType = void (*)(uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2,
                                    uint32_t b2, uint32_t alpha, uint8_t* r, uint8_t* g, uint8_t* b);

// The exports of an effect, file-format or menu library.
using PluginMainType = void (*)(int32_t command);
using PluginThreadType = void (*)(int32_t* done);
using PluginThreadDoneType = void (*)();
// A brush-effect library's only export: one covered pixel of a dab, changed in place.
using BrushFXMainType = void (*)(int32_t x, int32_t y, uint32_t coverage, uint8_t* pixel);
}

#pragma pack(push, 1)

struct PluginRecord {
    uint16_t Version;
    PatternRecord* Pattern;            // none when no pattern is loaded
    GradientRecord* Gradient;
    ImageSlot* Images;                 // slot 1; slot n lies n - 1 slots further
    uint32_t ScreenBytes;              // 1, 2 or 4
    uint32_t ScreenBits;               // 8, 15, 16 or 32
    ProgressProcType ProgressProc;
    GetPixelProcType GetPixelProc;
    PutPixelProcType PutPixelProc;
    GetRowProcType GetRowProc;
    PutRowProcType PutRowProc;
    AllocBlockProcType AllocBlockProc;
    FreeBlockProcType FreeBlockProc;
    ReadBlockProcType ReadBlockProc;
    WriteBlockProcType WriteBlockProc;
    BlendColorProcType BlendColorProc;
    uint16_t ImageNumber;              // 1..32, 0 none
    int16_t Layer;
    uint8_t Foreground[3];
    uint8_t Background[3];
    int32_t X1, Y1, X2, Y2;            // inclusive, image coordinates
    uint8_t Command;
    uint8_t Count;                     // control entries or information lines
    uint8_t OK;
    uint8_t Preview;
    ShortString ErrorText;
    uint8_t Controls[PluginControlBytes];
    int16_t Values[PluginValueSlots];
    ShortString Strings[PluginStringSlots];
};

#pragma pack(pop)

// The published offset of a field, moved by the addresses that stand before it.
constexpr size_t PluginOffset(size_t published, size_t addressesBefore) {
    return published + addressesBefore * (sizeof(void*) - 4);
}
static_assert(offsetof(PluginRecord, Pattern) == 0x002);
static_assert(offsetof(PluginRecord, Gradient) == PluginOffset(0x006, 1));
static_assert(offsetof(PluginRecord, Images) == PluginOffset(0x00A, 2));
static_assert(offsetof(PluginRecord, ScreenBytes) == PluginOffset(0x00E, 3));
static_assert(offsetof(PluginRecord, ScreenBits) == PluginOffset(0x012, 3));
static_assert(offsetof(PluginRecord, ProgressProc) == PluginOffset(0x016, 3));
static_assert(offsetof(PluginRecord, GetPixelProc) == PluginOffset(0x01A, 4));
static_assert(offsetof(PluginRecord, PutPixelProc) == PluginOffset(0x01E, 5));
static_assert(offsetof(PluginRecord, GetRowProc) == PluginOffset(0x022, 6));
static_assert(offsetof(PluginRecord, PutRowProc) == PluginOffset(0x026, 7));
static_assert(offsetof(PluginRecord, AllocBlockProc) == PluginOffset(0x02A, 8));
static_assert(offsetof(PluginRecord, FreeBlockProc) == PluginOffset(0x02E, 9));
static_assert(offsetof(PluginRecord, ReadBlockProc) == PluginOffset(0x032, 10));
static_assert(offsetof(PluginRecord, WriteBlockProc) == PluginOffset(0x036, 11));
static_assert(offsetof(PluginRecord, BlendColorProc) == PluginOffset(0x03A, 12));
static_assert(offsetof(PluginRecord, ImageNumber) == PluginOffset(0x03E, 13));
static_assert(offsetof(PluginRecord, Layer) == PluginOffset(0x040, 13));
static_assert(offsetof(PluginRecord, Foreground) == PluginOffset(0x042, 13));
static_assert(offsetof(PluginRecord, Background) == PluginOffset(0x045, 13));
static_assert(offsetof(PluginRecord, X1) == PluginOffset(0x048, 13));
static_assert(offsetof(PluginRecord, Y2) == PluginOffset(0x054, 13));
static_assert(offsetof(PluginRecord, Command) == PluginOffset(0x058, 13));
static_assert(offsetof(PluginRecord, Count) == PluginOffset(0x059, 13));
static_assert(offsetof(PluginRecord, OK) == PluginOffset(0x05A, 13));
static_assert(offsetof(PluginRecord, Preview) == PluginOffset(0x05B, 13));
static_assert(offsetof(PluginRecord, ErrorText) == PluginOffset(0x05C, 13));
static_assert(offsetof(PluginRecord, Controls) == PluginOffset(0x15C, 13));
static_assert(offsetof(PluginRecord, Values) == PluginOffset(0x25C, 13));
static_assert(offsetof(PluginRecord, Strings) == PluginOffset(0x29C, 13));
static_assert(sizeof(PluginRecord) == PluginOffset(4764, 13));

// ---- the trailer at the end of a library file ----
// kind (uint16 letter), the kind's texts as short strings, flags (uint16, not for 'P'),
// then L (uint16, the bytes from the kind word up to L) and the magic.
constexpr uint16_t TrailerMagic = 0x7712;
constexpr uint16_t KindEffect = 'M', KindFilter = 'N', KindMenu = 'O', KindBrushFX = 'P';

// Effect flags: 2 describes controls; 4 no preview and no frames or layers page.
constexpr uint16_t EffectHasDialog = 2, EffectNoPreview = 4;
// File-format flags.
constexpr uint16_t FilterLoads = 2, FilterSaves = 4, FilterSaveOptions = 0x10, FilterSavesLayers = 0x20;

#pragma pack(push, 1)
struct PluginTrailer {                 // the fixed end of the block
    uint16_t Length;                   // L
    uint16_t Magic;                    // TrailerMagic
};
#pragma pack(pop)
static_assert(sizeof(PluginTrailer) == 4);

// The bytes of a whole trailer block: what a library's build appends to the file.
// Texts longer than 255 characters are cut.
inline std::vector<uint8_t> BuildPluginTrailer(uint16_t kind, const std::vector<std::string>& texts,
                                               uint16_t flags) {
    std::vector<uint8_t> out{uint8_t(kind), uint8_t(kind >> 8)};
    for (const std::string& t : texts) {
        size_t n = t.size() < 255 ? t.size() : 255;
        out.push_back(uint8_t(n));
        out.insert(out.end(), t.begin(), t.begin() + long(n));
    }
    if (kind != KindBrushFX) {
        out.push_back(uint8_t(flags));
        out.push_back(uint8_t(flags >> 8));
    }
    uint16_t length = uint16_t(out.size());
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(TrailerMagic & 0xFF));
    out.push_back(uint8_t(TrailerMagic >> 8));
    return out;
}
