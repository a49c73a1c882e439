// Printing the active image: the Print dialog (printer model, resolution,
// colour mode, port), the Page setup dialog (print size, page preview,
// position, brightness) and PrintImage, which writes the PCL stream of the
// image rendered once into a 32-bit block to a printer port or a file.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/memblock.h"
#include "gui/pstring.h"
#include "gui/safefile.h"
#include "shell/print/pcl.h"
#include "win32/win32.h"

constexpr int PrinterModelCount = 47;
constexpr double PrintablePageWidth = 20.0;   // centimetres of an A4 page the printer reaches
constexpr double PrintablePageHeight = 28.7;

// ---- PrintSettings (not stored in the configuration) ----
extern int16_t PrinterModel;                  // position in PrinterModelList
extern int16_t DpiChoice;                     // position in DpiList
extern int16_t PrintOrientation;              // 1 portrait, 2 landscape
extern int16_t PaperKind;                     // 1 A4, 2 A5, 3 Envelope DL, 4 custom
extern int16_t CustomPaperWidth, CustomPaperHeight; // millimetres
extern int16_t PrintColorMode;                // 1 black and white, 2 colour
extern ShortString PrintPort;                 // "LPT1".."LPT3" or a file name
extern int16_t PrintBrightness;               // 0..127, offset brightness - 64
extern double PrintPositionX, PrintPositionY; // centimetres on the page

extern uint8_t PrinterModelList[];            // menu item lists for the drop-downs
extern uint8_t DpiList[];
extern const char* const PrinterModelNames[PrinterModelCount];

// ---- print state while the dialog is open ----
extern uint16_t PrintDialogWindow, PageSetupWindow;
extern uint16_t PrintImageSlot;               // the image being printed
extern BlockHandle PrintRenderBlock;          // its pixels: width x height x 4 bytes on white
extern int16_t PrintWidthDots, PrintHeightDots;
extern double PrintWidthCm, PrintHeightCm;

// ---- procedures ----
void InitPrinting();                          // the lists and the initial settings
int32_t SelectedDpi();                        // the value of the chosen DPI item
// Renders image into a new render block and opens the Print dialog; an open dialog comes forward.
void ShowPrintDialog(uint16_t image);
// Builds the Print dialog for PrintImageSlot, whose pixels PrintRenderBlock holds.
void OpenPrintDialog();
void PrintImage();                            // the dialog's OK: writes the stream
void ClosePrintDialog();                      // Cancel and the close box
void ShowPageSetup();                         // the "Page setup" button
void ClosePageSetup();
void DrawPagePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2);      // paint area of the page setup
void PaintPrintBrightness(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the offset's field
void CenterPrintX();                          // the picture centred across the page
void CenterPrintY();                          // and down it
// LPT1..LPT3 (any case, an ending ":" allowed) are the parallel printer devices,
// opened for writing in out.handle; any other name is a file, replaced only after
// the overwrite question, and only once the stream is whole (CommitSafeFile).
// False when it cannot be opened or the question was answered No (refused).
bool OpenPrintPort(std::string_view port, SafeFile& out, bool& refused);
std::string_view ParallelPortDevice(std::string_view port); // the device of LPT1..LPT3, else empty
