// "New file": the three-page dialog (Image, Animation, Template) over one set of
// new-image parameters, its memory estimate, and the creation of a new image or
// animation with its window, the model every window creator follows.
#pragma once
#include <cstdint>
#include <string>
#include "gui/pstring.h"

// ---- the new-image parameters (kept between uses unless said) ----
extern PStr<32> NewImageName;                 // "Untitled" at every opening
extern int16_t NewImageWidth;                 // 24..2048 (320)
extern int16_t NewImageHeight;                // 2..2048 (200)
extern int16_t NewImageResolution;            // 72..600, 72 at every opening
extern int16_t NewImageContent;               // 1 "Background", 2 "White paper", 3 "Transparent"
extern int16_t NewFrameCount;                 // 1..256, 1 at every opening
extern int16_t WidthUnit, HeightUnit;         // item of UnitList (only pixels is enabled)
extern int16_t TemplateChoice;                // 1..7
extern int16_t NewFilePage;                   // 1 Image, 2 Animation, 3 Template
extern uint16_t NewFileWindow;                // 0 while closed
extern uint8_t UnitList[64];                  // the unit list of the size fields
extern uint8_t ContentList[64];               // the content list

struct NewFileTemplate {
    const char* label;                        // text, control byte 9 and 60, the size
    int16_t width, height;
    int16_t resolution;                       // 0: unchanged
};
extern const NewFileTemplate Templates[8];    // 1..7

void InitNewFile();                           // start values of the parameters and both lists
void NewFileDialog();                         // opens the dialog (modal)
void CloseNewFileDialog();                    // Cancel and the close box
void CreateNewImage();                        // OK of the Image page
void CreateNewAnimation();                    // OK of the Animation page
void ApplyTemplate();                         // OK of the Template page
void ShowMemoryEstimate(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // paint area: the memory need
uint64_t NewImageBytes();                     // width x height x 4 x frames, in 64 bits
std::string MemoryEstimateText(uint64_t bytes); // "192b", "250.0kB", "16.0Mb"
// Gives a slot its view buffer (Width x Height screen pixels, all 0) and composites
// it whole, so that the window's first paint shows the picture.
void RenderNewImage(uint16_t image);
// Opens the window of a slot whose view buffer is made and rendered here: the steps
// every window creator shares (place, title, flags, maximum size, controls, draw).
uint16_t OpenImageWindow(uint16_t image, uint8_t iconKind);
