// Colour adjustments of the Image menu: the histogram window, levels with their
// before-and-after preview, auto contrast, variations by clicking thumbnails, and the
// channel mixer and hue and saturation dialogs, which only offer their choices.
// Levels, auto contrast and variations change layer pixel blocks directly (selection,
// edit target and channel lock do not apply), record undo for the whole layer and
// re-render the image.
#pragma once
#include <cstdint>
#include "gui/memblock.h"

// ---- state ----
extern uint16_t AdjustImage;                  // the image the open adjustment dialog works on
extern int16_t AdjustChannel;                 // 1 "Grayscale", 2 "Red", 3 "Green", 4 "Blue"
extern int32_t Histograms[4][256];            // grey, red, green, blue counts, scaled for display
extern int16_t LevelsInput[2];                // input black and white, 0..255
extern int16_t LevelsOutput[2];               // output black and white, 0..255
extern int16_t LevelsScope;                   // 1 "active layer", 2 "complete image"
extern int16_t VariationAmount;               // 0..63
extern int16_t VariationShift[3];             // accumulated red, green, blue shifts
extern int16_t HueShift, SaturationLevel, ValueLevel;   // 0..359, 0..200, 0..200
extern BlockHandle AdjustBuffer;              // the composite while levels or variations are open
extern uint16_t HistogramWindow, LevelsWindow, VariationsWindow, ChannelMixerWindow,
    HueSaturationWindow;                      // 0 while closed

// ---- shared steps ----
// Composites the whole image into a new block of width x height x 4 bytes (R, G, B, T);
// false, with nothing allocated, for an image that is not open.
bool RenderComposite(uint16_t image, BlockHandle& buffer);
void FreeComposite(BlockHandle& buffer);      // frees it and forgets it
// Records the layer's whole pixel block, wherever the layer lies, for undo.
void SaveLayerUndo(uint16_t image, uint16_t layer, const char* operation);
void FinishAdjustment(uint16_t image);        // changed, state changed, whole image rendered

// ---- levels and contrast ----
void NormalizeLevels();                       // crossed pairs to their mean; input white above black
uint8_t MapLevel(uint8_t c);                  // one channel value through the current levels
void LevelLayer(uint16_t image, uint16_t layer); // every row of a layer through MapLevel by channel
uint8_t ContrastLevel(uint8_t c);             // 32..223 stretched to 0..255
void ShowLevelsDialog(uint16_t image);        // Image > Adjust > Levels
void DrawLevelsPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // before, after, level bars
void ApplyLevels();                           // OK: current layer (undoable) or every layer (not)
void CloseLevels();                           // Cancel and the close box
void AutoContrast(uint16_t image);            // Image > Adjust > Auto contrast, current layer
// Adds the shifts to R, G, B of every pixel of a layer, each limited to 0..255 (with progress).
void ShiftLayerColors(uint16_t image, uint16_t layer, const int16_t (&shift)[3]);

// ---- histogram ----
void CountHistograms(uint16_t image);         // fills Histograms from the composite, then scales
void ShowHistogram(uint16_t image);           // Image > Histogram
void DrawHistogram(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the chosen channel's columns
void CloseHistogram();

// ---- variations ----
void ShowVariations(uint16_t image);          // Image > Adjust > Variations
void DrawVariationsPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // 3 x 3 cells and the original
void VariationClick(int16_t x, int16_t y);    // adds the clicked cell's change to the shifts
void ResetVariation(int16_t x, int16_t y);    // a click on the original: shifts 0
void ApplyVariation();                        // OK: the shifts into the current layer
void CloseVariations();

// ---- the dialogs that apply nothing ----
void ShowChannelMixer(uint16_t image);        // Image > Adjust > Channel mixer
void CloseChannelMixer();
void ShowHueSaturation(uint16_t image);       // Image > Adjust > Hue and saturation
void DrawHueSaturationPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // from the selection's centre
void CloseHueSaturationDialog();
