// The internal clipboard (one for the program): copy, cut and the interactive paste
// of the selected area of the current layer with its selection levels, paste as a
// new image, floating a selection into a layer of its own, and the probes of the
// system clipboard (no data crosses in either direction).
#pragma once
#include <cstdint>
#include "gui/memblock.h"

struct ClipboardRecord {
    uint8_t HasData;          // 1 while it holds an area
    int32_t Width, Height;
    BlockHandle PixelBlock;   // rows top first: R, G, B, T (kind 0) or one grey byte a pixel
    BlockHandle LevelBlock;   // the selection levels, one byte a pixel
    uint8_t Kind;             // the EditTarget of the copy: 0 pixels, 1 mask bytes, 2 selection levels
    uint8_t Cutting;          // 1 while CutSelection runs
};
extern ClipboardRecord ClipboardBuffer;

void InitClipboard();                         // empty; installs the memory sweep's question
bool ClipboardHoldsData();                    // HasData
void CopySelection(uint16_t image);           // Ctrl+C: the selected area into the clipboard
void CutSelection(uint16_t image);            // Ctrl+X: copy, then clear the area (undo "cut")
void PasteClipboard(uint16_t image);          // Ctrl+V: placement by the pointer; Alt: into the current layer
// The placement's outcome, without the pointer loop: the area's top-left at px, py.
void PasteAt(uint16_t image, int32_t px, int32_t py, bool intoCurrent);
void PasteAsNewImage();                       // a new image "Clipboard" of the clipboard's size
void EraseClipboard();                        // empty, both blocks freed
void FloatSelection(uint16_t image);          // the selected area into a new layer above (undo "cut", "paste")
void ImportWindowsClipboard();                // reports whether the system clipboard holds an image
void ExportWindowsClipboard();                // opens and closes the system clipboard
