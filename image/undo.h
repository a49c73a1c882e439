// Undo: a short history of steps per image. Callers record the rectangle of a layer
// (or of its mask, or of the selection they paint on) they are about to change, or a
// whole layer, its record or its position before a structural change; UndoStep takes
// the newest entry back. Selection commands record nothing.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/memblock.h"
#include "plugins/api/vxrecords.h"

constexpr int MaxUndoEntries = 32;

extern int16_t UndoSteps;              // setting: the steps kept per image, 0..32

// ---- entry kinds ----
enum : uint8_t {
    UndoPixels = 0,        // a rectangle of pixels (or mask bytes)
    UndoLayerDeleted = 1,  // whole layer pixels and record
    UndoLayerAdded = 2,    // the layer is removed again
    UndoMaskSaved = 3,     // whole mask and record (mask removed or its layer deleted)
    UndoMaskAdded = 4,     // the mask is removed again
    UndoLayerMoved = 5,    // the position comes back
    UndoGeometry = 6,      // whole layer pixels, its mask and record (rotate, resize, crop)
};

#pragma pack(push, 1)
struct UndoEntry {
    uint16_t Layer;        // 1..256: a full stack needs 16 bits
    uint8_t Kind;
    uint8_t SavedTarget;   // 0: 4 bytes a pixel from PixelBlock, 2: 1 byte from SelectionBlock, else from MaskBlock
    uint8_t Reserved1;
    int16_t X1, Y1, X2, Y2;   // saved rectangle in layer (SavedTarget 2: selection) coordinates; X1 > X2 when empty
    int32_t LayerX, LayerY;   // the layer's position for kinds 2, 4, 5, whole: a layer may lie far off;
                              // the selection's position for SavedTarget 2
    uint16_t DataBlock;    // the saved rows
    int16_t StepCount;     // 1
    PStr<32> Operation;    // the name the Edit menu shows
    uint8_t Reserved2;
    LayerRecord SavedLayer;   // kinds 1, 3, 6
    uint16_t MaskDataBlock;   // kind 6: the mask bytes of the whole layer, 0 when it had none
};
#pragma pack(pop)

// Per image slot 1..32: entries 1..count, entry 1 the oldest.
struct UndoHistory {
    UndoEntry Entries[MaxUndoEntries];
    uint16_t Count;
    UndoEntry& Entry(int n) { return Entries[n - 1]; }
};
extern UndoHistory UndoTable[kMaxImages + 1];   // indexed by image slot; entry 0 is unused

void InitUndo();                    // every history empty; installs the image unit's undo hooks
// A kind 0 entry for the rectangle (image coordinates) of the layer, of its mask when
// the EditTarget is 1 and the layer has one, or of the selection when it is 2.
void SaveUndoRect(uint16_t image, uint16_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  std::string_view operation);
void SaveUndo(uint16_t image, uint16_t layer, uint8_t kind, std::string_view operation); // kinds 1..6
void UndoStep(uint16_t image);      // takes the newest entry back, marks the image changed, renders it
void DiscardUndo(uint16_t image);   // frees every entry's data, count 0
uint16_t UndoCount(uint16_t image); // entries in use, 0 for a bad slot
std::string_view UndoOperation(uint16_t image); // the newest entry's name, empty when none
int ImagesWithUndo();               // slots that hold at least one entry
int64_t UndoBytes();                // every entry's rectangle area x 4, whatever its kind
