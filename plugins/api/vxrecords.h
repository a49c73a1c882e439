// Records the editor shares with its plug-ins: image slots with their layer records,
// the pattern record and the gradient record. One declaration serves the host and every
// plug-in; the layouts are a fixed interface, so every offset is checked below.
// Records without addresses keep their exact sizes; an address field is a native pointer.
#pragma once
#include <cstddef>
#include <cstdint>

#include "gui/pstring.h"

#pragma pack(push, 1)

// One layer or animation frame of an image (116 bytes).
struct LayerRecord {
    PStr<32> Name;
    int32_t X, Y;
    int32_t Width, Height;
    uint8_t Transparency;      // 0 opaque .. 255 invisible
    uint8_t BlendType;         // 1 Normal, 3 Multiply, 4 Difference, 5 Average, 7 Lighten, 8 Darken, 10 Monochrome, 11 Chessboard
    int16_t RedShift, GreenShift, BlueShift;
    int16_t Brightness, Contrast;
    uint8_t HasMask;
    uint8_t MaskEnabled;
    uint8_t Visible;
    uint16_t PixelBlock;       // Height rows of Width x 4 bytes R, G, B, T
    uint16_t MaskBlock;        // Height rows of Width bytes, 255 shown .. 0 hidden
    uint8_t Reserved1;
    int32_t Reserved2;
    int32_t Reserved3;
    uint8_t ShadowOn;
    int16_t ShadowAngle, ShadowVisibility, ShadowDistance, ShadowBlur;
    int16_t ShadowRed, ShadowGreen, ShadowBlue;
    uint8_t BevelOn;
    int16_t BevelDistance, BevelIntensity, BevelBlur, BevelType;
    uint8_t GridOn;
    int16_t GridWidth, GridHeight, GridLight, GridType;
    int16_t GridRed, GridGreen, GridBlue;
};

constexpr int kMaxLayers = 256;
constexpr int kMaxImages = 32;

// One open image: the 137-byte header and its 256 layer records (29833 bytes).
struct ImageSlot {
    uint8_t InUse;
    PStr<32> Name;
    PStr<32> Author;
    int32_t Width, Height;
    int32_t Zoom;
    double Resolution;         // at an odd offset: read and write it through the record only
    int32_t ScrollX, ScrollY;
    int32_t ScrollMaxX, ScrollMaxY;
    uint8_t Changed;
    uint8_t IsAnimation;
    uint16_t LayerCount;
    uint16_t CurrentLayer;
    uint16_t Window;
    uint16_t ViewBlock;
    uint16_t SelectionBlock;
    uint8_t HasSelection;
    int32_t SelectionWidth, SelectionHeight;
    int32_t SelectionX, SelectionY;
    uint8_t ShowRed, ShowGreen, ShowBlue;
    uint8_t ChannelLock;       // 0 none, 1 red only, 2 green only, 3 blue only
    uint8_t EditTarget;        // 0 layer pixels, 1 the current layer's mask, 2 the selection
    LayerRecord Layers[kMaxLayers];  // layer n (1-based) is Layers[n - 1]

    LayerRecord& Layer(int n) { return Layers[n - 1]; }
    const LayerRecord& Layer(int n) const { return Layers[n - 1]; }
};

// One pattern of the pattern list.
struct PatternRecord {
    PStr<32> Name;
    PStr<32> FileName;
    int32_t Offset;            // byte offset of the full-size pixels in the file
    int32_t Width, Height;     // at most 256 each
    int32_t PreviewWidth, PreviewHeight;
    uint8_t* Pixels;           // Width x Height x 3 bytes R, G, B; only for the active pattern
    uint8_t* Preview;          // PreviewWidth x PreviewHeight x 3 bytes R, G, B
};

// One stop of a gradient: position 0..100 and the colour with its transparency.
struct GradientStop {
    int8_t Position;
    uint8_t Red, Green, Blue, Transparency;
};

// One gradient of the gradient list.
struct GradientRecord {
    PStr<32> Name;
    PStr<12> FileName;
    uint8_t StopCount;         // 2..16
    uint8_t Reversed;
    GradientStop Stops[16];
};

#pragma pack(pop)

static_assert(sizeof(LayerRecord) == 116);
static_assert(offsetof(LayerRecord, X) == 33 && offsetof(LayerRecord, Width) == 41);
static_assert(offsetof(LayerRecord, Transparency) == 49 && offsetof(LayerRecord, BlendType) == 50);
static_assert(offsetof(LayerRecord, RedShift) == 51 && offsetof(LayerRecord, Contrast) == 59);
static_assert(offsetof(LayerRecord, HasMask) == 61 && offsetof(LayerRecord, Visible) == 63);
static_assert(offsetof(LayerRecord, PixelBlock) == 64 && offsetof(LayerRecord, MaskBlock) == 66);
static_assert(offsetof(LayerRecord, ShadowOn) == 77 && offsetof(LayerRecord, ShadowBlur) == 84);
static_assert(offsetof(LayerRecord, ShadowRed) == 86 && offsetof(LayerRecord, ShadowBlue) == 90);
static_assert(offsetof(LayerRecord, BevelOn) == 92 && offsetof(LayerRecord, BevelType) == 99);
static_assert(offsetof(LayerRecord, GridOn) == 101 && offsetof(LayerRecord, GridType) == 108);
static_assert(offsetof(LayerRecord, GridRed) == 110 && offsetof(LayerRecord, GridBlue) == 114);

static_assert(sizeof(ImageSlot) == 29833);
static_assert(offsetof(ImageSlot, Name) == 1 && offsetof(ImageSlot, Author) == 34);
static_assert(offsetof(ImageSlot, Width) == 67 && offsetof(ImageSlot, Zoom) == 75);
static_assert(offsetof(ImageSlot, Resolution) == 79 && offsetof(ImageSlot, ScrollX) == 87);
static_assert(offsetof(ImageSlot, ScrollMaxY) == 99 && offsetof(ImageSlot, Changed) == 103);
static_assert(offsetof(ImageSlot, LayerCount) == 105 && offsetof(ImageSlot, CurrentLayer) == 107);
static_assert(offsetof(ImageSlot, Window) == 109 && offsetof(ImageSlot, ViewBlock) == 111);
static_assert(offsetof(ImageSlot, SelectionBlock) == 113 && offsetof(ImageSlot, HasSelection) == 115);
static_assert(offsetof(ImageSlot, SelectionWidth) == 116 && offsetof(ImageSlot, SelectionY) == 128);
static_assert(offsetof(ImageSlot, ShowRed) == 132 && offsetof(ImageSlot, ChannelLock) == 135);
static_assert(offsetof(ImageSlot, EditTarget) == 136 && offsetof(ImageSlot, Layers) == 137);

// Plug-ins read width at +70, height at +74 and the pixel address at +86.
static_assert(offsetof(PatternRecord, Offset) == 66 && offsetof(PatternRecord, Width) == 70);
static_assert(offsetof(PatternRecord, Height) == 74 && offsetof(PatternRecord, Pixels) == 86);
static_assert(offsetof(PatternRecord, Preview) == 86 + sizeof(void*));

static_assert(sizeof(GradientStop) == 5);
static_assert(offsetof(GradientRecord, StopCount) == 46 && offsetof(GradientRecord, Stops) == 48);
static_assert(sizeof(GradientRecord) == 128);
