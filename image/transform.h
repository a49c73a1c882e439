// Image and layer geometry: the Image size / Layer size dialog with resampling and
// canvas changes, the refit of an image window after its image changed size, the
// rotations by 90 degrees, the flips and the crops of the image or the current layer.
#pragma once
#include <cstdint>

// ---- settings kept between uses of the size dialog ----
extern uint8_t ConstrainProportions;          // 1: "Constrain image proportions" (1)
extern uint8_t StretchOnResize;               // 1: "Stretch image"; 0 changes the canvas (1)
extern int16_t SizeAlignment;                 // cell 1..9 of the alignment grid, row by row (5)
extern int16_t ResizeRemapping;               // 1 "none", 2 "bilinear"; 2 at every opening
extern uint16_t SizeDialogWindow;             // 0 while closed
extern uint16_t SizeDialogImage;              // the image the dialog works on
extern uint8_t SizeImageMode;                 // 1 the whole image, 0 its current layer
extern uint8_t RemappingList[32];             // "none", "bilinear"

// Sides the size dialog offers.
constexpr int16_t MinSizeWidth = 24, MinSizeHeight = 2, MaxSizeSide = 2048;

void InitImageSize();                         // start values of the settings, dialog closed

// ---- the dialog ----
void ShowImageSizeDialog(uint16_t image, uint8_t imageMode); // "Image size" (1) or "Layer size" (0)
void ResizeImage();                           // OK: the dialog's values applied
void CloseSizeDialog();                       // Cancel and the close box
void DrawAlignmentGrid(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // keeps proportions, draws the grid
void SelectAlignment(int16_t x, int16_t y);   // the grid's click area
void DoubleImageSize();                       // "2:1"
void HalveImageSize();                        // "1:2"
void KeepProportions();                       // the lock's step: the side not changed follows the other

// ---- the work (callable without the dialog) ----
// Gives the image (imageMode 1) or its current layer the new size by the settings;
// false when nothing changed (same size, a side outside 1..4096, no such image).
bool ResizeImageTo(uint16_t image, uint8_t imageMode, int32_t width, int32_t height);
// New view buffer, window size, place and title after the image's size changed; scroll 0, 0.
void RefitImageWindow(uint16_t image);

// ---- rotations, flips and crops (wholeImage 1 from the Image menu, 0 the current layer) ----
void RotateRight(uint16_t image, uint8_t wholeImage);   // clockwise
void RotateLeft(uint16_t image, uint8_t wholeImage);    // counter-clockwise
void FlipHorizontal(uint16_t image, uint8_t wholeImage);
void FlipVertical(uint16_t image, uint8_t wholeImage);
void CropImage(uint16_t image);               // the image becomes the selection's box
void CropLayer(uint16_t image);               // the current layer likewise, limited to the layer
constexpr const char* CropTooSmallText = "Selection is too small to crop image.";
