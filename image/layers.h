// Layer stack commands: the New layer and Duplicate dialogs, deleting, the four
// arrange commands, and merging the visible layers or flattening the image. In an
// animation the same commands act on frames. The commands without an image
// argument work on the shell's active image.
#pragma once
#include <cstdint>
#include "gui/pstring.h"

// ---- the shell's current document: installed by the shell; none reads as 0 ----
extern int16_t (*ActiveImageHook)();
uint16_t LayerCommandImage();                 // the active image through the hook, 0 when none is open

// ---- dialog values ----
extern PStr<255> NewLayerName;                // "Layer n" at each opening
extern int16_t NewLayerContent;               // 1 "Background", 2 "Transparent" (2 at opening)
extern int16_t NewLayerVisibility;            // percent 0..100 (100 at opening)
extern int16_t NewLayerType;                  // item of the blend list (1 at opening)
extern int16_t DuplicateCount;                // 1 at opening
extern uint16_t NewLayerWindow;               // 0 while closed
extern uint16_t DuplicateWindow;              // 0 while closed

uint8_t VisibilityToTransparency(int32_t percent); // 255 - (255 x p + 49) div 100
int16_t TransparencyToVisibility(uint8_t t);  // 100 - nearest(t / 2.55)

// ---- commands ----
void NewLayerDialog();                        // the dialog; an animation gets its frame at once
void CreateNewLayer();                        // OK of the dialog (called directly for animations)
void CloseNewLayerDialog();                   // Cancel and the close box
void DeleteLayer();                           // the current layer or frame, after its question
void DuplicateLayerDialog();                  // the copies dialog
void DuplicateLayers();                       // its OK: the copies above the current layer
void CloseDuplicateDialog();                  // Cancel and the close box
void MoveLayerToEnd();                        // the current layer to the top
void MoveLayerForward();                      // one place up
void MoveLayerBackward();                     // one place down
void MoveLayerToBegin();                      // to the bottom
// true: the visible layers into one "Merged" above the hidden ones; false: flattens
// into one "Background". Asks first; the undo history goes.
void MergeLayers(uint16_t image, bool visibleOnly);
