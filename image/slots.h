// The document store: 32 image slots, each a header and 256 layer records, and the
// procedures that create, grow and close images.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/memblock.h"
#include "plugins/api/vxrecords.h"

// The 32 slots lie one after the other (plug-ins find slot n at slot 1 + (n - 1) x 29833).
extern ImageSlot ImageSlots[kMaxImages];
inline ImageSlot& Img(int n) { return ImageSlots[n - 1]; }   // slot n, 1..32

constexpr int32_t MaxImageSide = 4096;        // the row buffers hold 4096 pixels

extern uint16_t ImageSlotCursor;              // the slot taken last, 0 at start
extern ImageSlot* ImageSlotsAddress;          // what the plug-in record hands out: slot 1
extern PStr<32> AuthorName;                   // written into new images' Author; empty unless set

// ---- where later modules plug in (none installed: the step is skipped) ----
// Saves image n as the close question's "Yes" asks (its own name, or Save as while
// "Untitled"); true only when the image was written. Without it such an image stays open.
extern bool (*SaveImageHook)(uint16_t image);
extern void (*DiscardUndoHook)(uint16_t image);   // drops the image's undo history
extern int (*ImagesWithUndoHook)();               // images that hold undo entries
extern bool (*ClipboardHoldsDataHook)();          // the internal clipboard holds data
extern bool (*EffectActiveHook)(uint16_t image);  // an effect runs on the image
extern void (*StopEffectHook)(uint16_t image);    // asks the running effect to stop
extern void (*EndEffectHook)(uint16_t image);     // ends the image's run at once: the slot is about to go
extern void (*ImageStateHook)();                  // layers, frames, mask or selection changed

void InitImageUnit();                         // start values: every slot free, cursor 0
bool ImageOpen(int image);                    // 1..32 and in use
uint16_t FindFreeImageSlot();                 // next free slot after the one taken last, 0 when none
// A new image (content 1 background colour, 2 white, 3 clear, else no layer); 0 when a
// side lies outside 1..4096 or, with NoFreeSlotText shown, when all 32 slots are in use.
uint16_t CreateImage(int32_t width, int32_t height, int32_t resolution,
                     std::string_view name, int16_t content);
constexpr const char* NoFreeSlotText = "Too many images are open.;Close one to make room for another.";
uint16_t NewLayer(uint16_t image, int32_t width, int32_t height,
                  uint8_t r, uint8_t g, uint8_t b, uint8_t t); // a layer above the current one, 0 when refused
                                              // (a side outside 1..4096; the 257th, with its message)
void CloseImage();                            // close handler of image windows (ClosingWindow)
void CloseImageSlot(uint16_t image);          // closes image n as its window's close box does
void CloseAllImages();                        // the exit's close of every open image, in slot order
void SweepMemoryBlocks();                     // frees blocks left when no document holds any
// Registers (keep) or forgets a variable holding a block that its owner (a window) keeps
// while no document is open; the sweep leaves the block it names alone. Up to 16 owners.
void KeepBlockFromSweep(BlockHandle* owner, bool keep = true);
void MarkImageStateChanged();                 // tells the shell through ImageStateHook
