// The selection by hand: the marquee drag with its modifier combinations, the commands
// of the Select menu on the whole mask (select all, deselect, invert, flips, smooth,
// expand and crunch border) and the selection files (".vxs": signature, int32 width,
// int32 height, one level per pixel row by row; the mask's position is not stored).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

extern bool SelectionAntialiasing;              // the ellipse marquee's soft edge (on); the Settings value

// ---- whole-mask commands (selection.cpp) ----
void SelectAll(uint16_t image);                 // a mask of the image's size if none, every level 255
void Deselect(uint16_t image);                  // frees the mask
void InvertSelection(uint16_t image);           // every level L becomes 255 - L
void FlipSelectionHorizontal(uint16_t image);   // the levels mirrored left to right within the mask
void FlipSelectionVertical(uint16_t image);     // the levels mirrored top to bottom within the mask
void SmoothSelectionBorder(uint16_t image);     // each level from its 4 neighbours' mean, in place
void ExpandSelectionBorder(uint16_t image);     // every level next to or at a non-zero one becomes 255
void CrunchSelectionBorder(uint16_t image);     // marks the image state changed, nothing more

// ---- the marquee (marquee.cpp) ----
enum : uint8_t { MarqueeReplace = 0, MarqueeAdd = 1, MarqueeInvert = 2, MarqueeSubtract = 3 };
// The drag of the marquee tool from the press at view point (x, y) of the image's window
// to the release, for shape (the tool's MarqueeShape: 1 rectangle, 2 ellipse, 4 row,
// 5 column, 0 none); a right click cancels it. A release on the press pixel deselects.
void DragSelectionShape(uint16_t image, int32_t x, int32_t y, int16_t shape);
// The shape (MarqueeShape's values) spanned by press point p and release point q, in image
// coordinates, combined with the selection in mode; then the image is recomposited.
void ApplySelectionShape(uint16_t image, int16_t shape, int32_t px, int32_t py, int32_t qx, int32_t qy,
                         uint8_t mode);

// ---- selection files (selfile.cpp) ----
constexpr std::string_view SelectionSignature{"Vexalon_Selection\x1A", 18};
constexpr int32_t SelectionHeaderSize = 26;     // signature, int32 width, int32 height
void SaveSelectionFile(uint16_t image);         // "Save selection...": name cut at its dot, ".vxs"
void LoadSelectionFile(uint16_t image);         // "Load selection...": ".vxs" added when no dot
// The file parts without the dialog (path in Windows form); true when done. A refused or
// unreadable file leaves the selection as it was.
bool WriteSelectionFile(uint16_t image, const std::string& path);
bool ReadSelectionFile(uint16_t image, const std::string& path);
