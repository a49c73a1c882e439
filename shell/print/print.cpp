/*
 * Runs printing from the dialog to the finished stream. ShowPrintDialog renders the image into
 * PrintRenderBlock and opens the dialog, whose controls work on the settings globals; CurrentJob
 * gathers those into a PrintJob whenever one is needed. The page setup window draws its preview
 * from the same block and settings. PrintImage opens the port or file, removes the windows,
 * streams the block through WritePclStream and then commits or discards the output. Cancelling and
 * printing both end in ResetPrintState, which releases the block, so it has to outlive both
 * windows and the stream.
 */
#include "shell/print/print.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/slots.h"

// These settings are shared by the dialog, the page setup and CurrentJob. They keep their values
// from one print to the next, except for the position, which ResetPrintState sets to zero.
int16_t PrinterModel = 1, DpiChoice = 3, PrintOrientation = 1, PaperKind = 1;
int16_t CustomPaperWidth = 0, CustomPaperHeight = 0, PrintColorMode = 2;
ShortString PrintPort("LPT1");
int16_t PrintBrightness = 84;
double PrintPositionX = 0.0, PrintPositionY = 0.0;

// 47 names of up to 22 characters and four short items, each with its flags
// and length byte, and the end marks.
uint8_t PrinterModelList[PrinterModelCount * 26 + 2];
uint8_t DpiList[4 * 6 + 2];

const char* const PrinterModelNames[PrinterModelCount] = {
    "Acer LP-75,LP-76", "AST TurboLaser", "Brother HLx", "Bull PageMaster", "Canon LBP,GP",
    "Citizen ProLaser 6000", "Compaq PageMarq 15,20", "Digital DEClaser", "Epson ActionLaser", "Epson EPL",
    "Epson GQ-3500", "HP CopyJet", "HP DeskJet", "HP LaserJet", "HP OfficeJet", "HP Mopier",
    "HP PaintJet XL 300", "IBM 4039", "IBM ExecJet 4076 II", "IBM Network Printer", "Kodak EktaPlus 7016",
    "Kyocera F-x", "Lexmark 4039", "Lexmark Optra", "Lexmark ValueWriter", "Mannesman Tally",
    "NEC SilentWriter", "OKI LaserLine 6", "OKI OJ-300C", "OKI OL-x", "Olivetti ETV 5000",
    "Olivetti Hermes 606", "Olivetti PGx", "Panasonic", "QuadLaser I", "Ricoh Aficio", "Sharp JX-x",
    "Star LaserPrinter", "Tandy LP-1000", "Tegra Genesis", "TI microLaser 600", "Toshiba GX-400",
    "Toshiba PageLaser 12", "Triumph Adler SDR 7706", "Unisys AP9210", "Wang LDP8", "Xerox DocuPrint"};

// Zero means the window is not open; the opening and closing procedures test for it.
uint16_t PrintDialogWindow = 0, PageSetupWindow = 0;
// The image being printed, 0 for none. CurrentJob reads its size and resolution from the slot each
// time.
uint16_t PrintImageSlot = 0;
BlockHandle PrintRenderBlock = 0;
// Display values for the page setup fields only; PrintImage computes the real size again.
int16_t PrintWidthDots = 0, PrintHeightDots = 0;
// Filled by ComputePrintCentimetres, which has to run before these are read.
double PrintWidthCm = 0.0, PrintHeightCm = 0.0;

namespace {

// Loaded with the dialog and handed to its picture controls, so they are freed only after the
// window is removed.
Sprite* PortraitPicture = nullptr;
Sprite* LandscapePicture = nullptr;

constexpr const char* TooLargeText = "The image is too large to print at this resolution.";

// Collects the current settings. Without a valid slot the width, height and resolution stay 0,
// which ComputePrintSize refuses, so no stream can be started from such a job.
PrintJob CurrentJob() {
    PrintJob job;
    if (PrintImageSlot >= 1 && PrintImageSlot <= kMaxImages) {
        const ImageSlot& s = Img(PrintImageSlot);
        job.width = s.Width;
        job.height = s.Height;
        job.resolution = s.Resolution;
    }
    job.dpi = SelectedDpi();
    job.colorMode = PrintColorMode;
    job.brightness = PrintBrightness;
    return job;
}

void FreePrintPictures() {
    FreeSprite(PortraitPicture);
    FreeSprite(LandscapePicture);
}

// Ends a print session. After this CurrentJob finds no image, so a caller that still needs the job
// must have taken its copy earlier.
void ResetPrintState() {
    if (PrintRenderBlock != 0) FreeBlock(PrintRenderBlock);
    PrintPositionX = PrintPositionY = 0.0;
    PrintImageSlot = 0;
}

}  // namespace

// The unit's start values are set before the program body runs.
static const bool PrintingInitialized = (InitPrinting(), true);

// Runs during static initialisation. PrintPort is defined higher up in the same file, so it is
// already constructed when it is assigned here.
void InitPrinting() {
    (void)PrintingInitialized;
    // The menu lists are packed bytes, filled item by item from the start, with the end of the
    // array passed along as the limit.
    uint8_t* pos = PrinterModelList;
    const uint8_t* end = PrinterModelList + sizeof PrinterModelList;
    for (const char* name : PrinterModelNames) AddMenuItem(pos, name, MenuNormal, end);
    pos = DpiList;
    for (const char* dpi : {"75", "150", "300", "600"}) AddMenuItem(pos, dpi, MenuNormal, DpiList + sizeof DpiList);
    // The same values as in the definitions above, so a further call puts the settings back to
    // their start state.
    PrinterModel = 1;
    DpiChoice = 3;
    PrintOrientation = 1;
    PaperKind = 1;
    CustomPaperWidth = CustomPaperHeight = 0;
    PrintColorMode = 2;
    PrintPort = "LPT1";
    PrintBrightness = 84;
    PrintPositionX = PrintPositionY = 0.0;
}

// The resolution is read from the text of the chosen list item, so the list is the only place that
// has to change for a new value. Text that gives no positive number falls back to 300.
int32_t SelectedDpi() {
    ShortString item;
    GetMenuItemText(item, DpiChoice, DpiList);
    const int32_t dpi = std::atoi(item.Str().c_str());
    return dpi > 0 ? dpi : 300;
}

// Case and one closing colon are ignored, so "lpt2:" gives /dev/lp1. An empty result means the
// name is to be taken as a file. The views returned point to string literals and stay valid after
// the local copy is gone.
std::string_view ParallelPortDevice(std::string_view port) {
    std::string p = UpperCaseText(port).Str();
    if (!p.empty() && p.back() == ':') p.pop_back();
    if (p == "LPT1") return "/dev/lp0";
    if (p == "LPT2") return "/dev/lp1";
    if (p == "LPT3") return "/dev/lp2";
    return {};
}

// There are three outcomes: true with an open handle in out, false with refused set when the user
// declines to overwrite, and plain false for a failure. The caller needs the distinction because
// only a failure deserves a message.
bool OpenPrintPort(std::string_view port, SafeFile& out, bool& refused) {
    refused = false;
    out = SafeFile();
    const std::string_view device = ParallelPortDevice(port);
    if (!device.empty()) {
        // A printer takes the stream as it comes.
        out.target = W32WindowsPath(std::string(device));
        // OPEN_EXISTING makes a missing device fail instead of creating a file under its name, and
        // the share mode 0 asks for exclusive use while printing.
        out.handle = CreateFileA(out.target.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                 nullptr);
        return out.handle != INVALID_HANDLE_VALUE;
    }
    const std::string name(port);
    if (name.empty()) return false;
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // A file that does not exist yet is the normal case here, so the error code left by the
    // attribute query is cleared.
    SetLastError(0);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // A directory cannot be overwritten, so it fails without asking the question.
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
        // Only the question shows the name in lower case; the file is created under the name as
        // typed.
        const std::string question = "File with name \"\x07" + LowerCaseText(name).Str() +
                                     "\x06\" already exists, overwrite ?";
        if (!AskYesNo(question)) {
            refused = true;
            return false;
        }
    }
    // A file is replaced only once the whole stream is in it.
    return CreateSafeFile(out, name);
}

void OpenPrintDialog() {
    // A second call brings the open dialog forward instead of building another, which would
    // overwrite the window number and the pictures.
    if (PrintDialogWindow != 0) {
        ActivateWindow(PrintDialogWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(317, 232, x1, y1, x2, y2);
    PrintDialogWindow = AddWindow(x1, y1, x2, y2, "Print", uint16_t(CloseBox | Modal));
    if (PrintDialogWindow == 0) return;
    WindowTable[PrintDialogWindow].CloseHandler = ClosePrintDialog;
    LoadBuiltInSprite(PortraitPictureData, PortraitPicture);
    // SpriteKeyColor is a single shared value, so it is copied after each load, before the next
    // one can replace it.
    const uint32_t portraitKey = SpriteKeyColor;
    LoadBuiltInSprite(LandscapePictureData, LandscapePicture);
    const uint32_t landscapeKey = SpriteKeyColor;
    BeginControlList();
    AddLabel(60, 14, "Printer:", TextColor, LabelRight);
    AddLabel(60, 39, "DPI:", TextColor, LabelRight);
    // The controls receive the addresses of the settings themselves. OK therefore needs no copying
    // step, and Cancel does not bring back the earlier choices.
    AddDropDown(65, 10, 205, 27, PrinterModelList, &PrinterModel);
    AddDropDown(65, 35, 150, 52, DpiList, &DpiChoice);
    AddCommandButton(225, 10, 300, 27, "OK", PrintImage, CtlBold);
    AddCommandButton(225, 30, 300, 47, "Cancel", ClosePrintDialog, 0);
    AddGroupBox(10, 60, 130, 115, "Orientation");
    // Radio buttons of a group share one variable, and the number after the caption is the value
    // each stands for.
    AddRadioButton(20, 75, "Portrait", 1, &PrintOrientation, 0);
    AddRadioButton(20, 95, "Landscape", 2, &PrintOrientation, CtlDisabled);
    AddPicture(100, 70, PortraitPicture, portraitKey, PictureKeyed);
    AddPicture(100, 90, LandscapePicture, landscapeKey, PictureKeyed);
    AddGroupBox(140, 60, 300, 175, "Paper");
    AddRadioButton(150, 75, "A4 (210x297mm)", 1, &PaperKind, 0);
    AddRadioButton(150, 95, "A5 (148x210mm)", 2, &PaperKind, CtlDisabled);
    AddRadioButton(150, 115, "Envelope DL", 3, &PaperKind, CtlDisabled);
    AddRadioButton(150, 135, "Custom format", 4, &PaperKind, CtlDisabled);
    AddSpinEdit(165, 151, 205, 168, &CustomPaperWidth, 0, 500, 0);
    AddLabel(210, 155, "x", TextColor, 0);
    AddSpinEdit(220, 151, 260, 168, &CustomPaperHeight, 0, 500, 0);
    AddLabel(265, 155, "mm", TextColor, 0);
    AddGroupBox(10, 122, 130, 175, "Colors");
    // These values go straight into PrintJob::colorMode: 1 makes WritePclStream send one plane, 2
    // makes it send three.
    AddRadioButton(20, 138, "Black & White", 1, &PrintColorMode, 0);
    AddRadioButton(20, 158, "Color (CMYK)", 2, &PrintColorMode, 0);
    AddLabel(80, 189, "Printer port:", TextColor, LabelRight);
    // The one field serves both uses: OpenPrintPort decides whether the text names a parallel port
    // or a file.
    AddEditField(85, 185, 130, 202, PrintPort, EditString);
    AddHint(85, 185, 130, 202, "If you want to print to file, enter its name here.");
    AddCommandButton(225, 185, 300, 202, "Page setup", ShowPageSetup, 0);
    EndControlList(PrintDialogWindow);
    DrawWindow(PrintDialogWindow);
}

void ShowPrintDialog(uint16_t image) {
    if (PrintDialogWindow != 0) {
        ActivateWindow(PrintDialogWindow);
        return;
    }
    // The slot is checked before its data is read, and nothing has been allocated yet if this
    // returns.
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    // Computed in 64 bits because the block size is passed as 32: 30000 x 20000 pixels need
    // 2,400,000,000 bytes, above the limit of 2,147,483,647, and are refused.
    const int64_t bytes = int64_t(s.Width) * s.Height * 4;
    if (s.Width <= 0 || s.Height <= 0 || bytes > INT32_MAX) {
        ShowMessage(TooLargeText);
        return;
    }
    // Set before the dialog opens, because CurrentJob and with it the page setup and PrintImage
    // depend on it.
    PrintImageSlot = image;
    AllocBlock(PrintRenderBlock, int32_t(bytes));
    // The whole image once into the block, on white; the view's own pending
    // rectangle is rendered again afterwards.
    RenderBuffer = PrintRenderBlock;
    RenderToMemory = 1;
    InvalidateImage(image);
    RenderImage(image);
    // Both switches go back to 0 before the image is invalidated again, so that the next rendering
    // is not sent into the print block.
    RenderToMemory = 0;
    RenderBuffer = 0;
    InvalidateImage(image);
    OpenPrintDialog();
}

// Serves as the Cancel button and as the window's close handler. The page setup goes first, since
// its preview reads the block, and the pictures go after the window that shows them.
void ClosePrintDialog() {
    if (PageSetupWindow != 0) RemoveWindow(PageSetupWindow);
    if (PrintDialogWindow != 0) RemoveWindow(PrintDialogWindow);
    FreePrintPictures();
    ResetPrintState();
}

void PrintImage() {
    // A copy, so the stream no longer depends on the settings once the windows are gone.
    const PrintJob job = CurrentJob();
    int32_t widthDots = 0, heightDots = 0;
    // The size is checked before anything is opened, so the dialog stays for another choice.
    if (!ComputePrintSize(job, widthDots, heightDots)) {
        ShowMessage(TooLargeText);
        return;
    }
    bool refused = false;
    SafeFile out;
    if (!OpenPrintPort(PrintPort.View(), out, refused)) {
        // Declining to overwrite is the user's own choice, so the dialog stays open without a
        // message.
        if (!refused) ShowMessage("Cannot open the printer port or file \"" + PrintPort.Str() + "\".");
        return;
    }
    // The windows and pictures can go now, but ResetPrintState must wait: the stream still reads
    // PrintRenderBlock.
    if (PageSetupWindow != 0) RemoveWindow(PageSetupWindow);
    RemoveWindow(PrintDialogWindow);
    FreePrintPictures();

    Sprite* icon = nullptr;
    LoadBuiltInSprite(PrinterPictureData, icon);
    // The icon is only decoration, so printing goes on without it if it could not be loaded.
    if (icon) {
        ScreenPutSpriteClipped(ScreenMaxX - 91, 1, icon, SpriteKeyColor);
        FlushRect(ScreenMaxX - 91, 1, ScreenMaxX - 75, 16);
        FreeSprite(icon);
    }
    // PrintFile only borrows the handle; out remains the one that is committed or discarded.
    PrintFile = out.handle;
    // A stream that stopped on a failed block read leaves bytes waiting, and they would otherwise
    // open this one.
    PrintBufferCount = 0;
    PrintWriteFailed = false;
    BeginProgress("Printing");
    bool ok = WritePclStream(job, PrintRenderBlock, ShowProgress);
    EndProgress();
    // Dropped before the file is finished, so a stray flush would report a failure instead of
    // writing to a handle no longer meant for it.
    PrintFile = INVALID_HANDLE_VALUE;
    // Committing can fail as well, and its result replaces ok so that the message below covers
    // that case.
    if (ok) ok = CommitSafeFile(out);
    else DiscardSafeFile(out);
    ResetPrintState();
    // Paints the desktop colour over the same rectangle the icon was put in; the two sets of
    // coordinates must stay equal.
    ScreenFillRectClipped(ScreenMaxX - 91, 1, ScreenMaxX - 75, 16, DesktopColor);
    FlushRect(ScreenMaxX - 91, 1, ScreenMaxX - 75, 16);
    if (!ok) ShowMessage("Printing stopped: the printer port or file could not be written.");
}

// ---- Page setup ----

void ShowPageSetup() {
    if (PageSetupWindow != 0) {
        ActivateWindow(PageSetupWindow);
        return;
    }
    const PrintJob job = CurrentJob();
    int32_t w = 0, h = 0;
    // Follows the formula of ComputePrintSize but limits the result instead of refusing it, so the
    // window can open for an image too large to print. Without a resolution both sizes show as 0.
    if (job.resolution > 0) {
        const double dw = std::nearbyint(job.dpi * double(job.width) / job.resolution);
        const double dh = std::nearbyint(job.dpi * double(job.height) / job.resolution);
        // The fields hold 16 bits: a size they cannot show is shown as their largest.
        w = dw <= MaxPrintDots ? int32_t(dw) : MaxPrintDots;
        h = dh <= MaxPrintDots ? int32_t(dh) : MaxPrintDots;
    }
    PrintWidthDots = int16_t(w);
    PrintHeightDots = int16_t(h);
    int16_t x1, y1, x2, y2;
    PlaceDialog(320, 215, x1, y1, x2, y2);
    PageSetupWindow = AddWindow(x1, y1, x2, y2, "Page setup", uint16_t(CloseBox | Modal));
    if (PageSetupWindow == 0) return;
    WindowTable[PageSetupWindow].CloseHandler = ClosePageSetup;
    BeginControlList();
    AddLabel(5, 7, "A4 (21x29.7cm)", TextColor, 0);
    // The paint procedure also computes PrintWidthCm and PrintHeightCm, which the disabled fields
    // further down display.
    AddPaintArea(5, 20, 120, 178, DrawPagePreview);
    AddLabel(130, 20, "Print size", TextColor, CtlBold);
    AddLabel(145, 39, "X:", TextColor, uint16_t(CtlBold | LabelRight));
    AddLabel(145, 59, "Y:", TextColor, uint16_t(CtlBold | LabelRight));
    AddLabel(200, 39, "dots", TextColor, 0);
    AddLabel(200, 59, "dots", TextColor, 0);
    AddLabel(280, 39, "cm", TextColor, 0);
    AddLabel(280, 59, "cm", TextColor, 0);
    AddEditField(150, 35, 195, 52, &PrintWidthDots, uint16_t(CtlDisabled | EditInt16));
    AddEditField(150, 55, 195, 72, &PrintHeightDots, uint16_t(CtlDisabled | EditInt16));
    AddEditField(230, 35, 275, 52, &PrintWidthCm, uint16_t(CtlDisabled | EditFloat));
    AddEditField(230, 55, 275, 72, &PrintHeightCm, uint16_t(CtlDisabled | EditFloat));
    AddLabel(130, 85, "Position", TextColor, CtlBold);
    AddLabel(145, 104, "X:", TextColor, uint16_t(CtlBold | LabelRight));
    AddLabel(145, 124, "Y:", TextColor, uint16_t(CtlBold | LabelRight));
    AddLabel(200, 104, "cm", TextColor, 0);
    AddLabel(200, 124, "cm", TextColor, 0);
    AddEditField(150, 100, 195, 117, &PrintPositionX, EditFloat);
    AddEditField(150, 120, 195, 137, &PrintPositionY, EditFloat);
    AddCommandButton(230, 100, 280, 117, "Center", CenterPrintX, 0);
    AddCommandButton(230, 120, 280, 137, "Center", CenterPrintY, 0);
    AddLabel(130, 150, "Brightness", TextColor, CtlBold);
    AddLabel(145, 169, "B:", TextColor, uint16_t(CtlBold | LabelRight));
    // The range is that of PrintJob::brightness, where 64 leaves the image unchanged.
    AddSlider(153, 222, 171, &PrintBrightness, 0, 127);
    AddPaintArea(230, 165, 280, 182, PaintPrintBrightness);
    EndControlList(PageSetupWindow);
    DrawWindow(PageSetupWindow);
}

// Leaves the print dialog, the block and the chosen position as they are, so printing can go on
// from there.
void ClosePageSetup() { RemoveWindow(PageSetupWindow); }

namespace {

// The print size in centimetres for the chosen resolution.
void ComputePrintCentimetres(const PrintJob& job) {
    PrintWidthCm = PrintHeightCm = 0.0;
    if (!(job.resolution > 0)) return;
    // About 118.1 dots make a centimetre at 300 dpi, and other resolutions scale from that. The
    // printer's dpi cancels out: 1000 pixels at 100 dots per inch come to about 25.4 cm at 300 dpi
    // and at 600 dpi alike.
    const double dotsPerCm = job.dpi / 300.0 * 118.1;
    PrintWidthCm = job.width / job.resolution * job.dpi / dotsPerCm;
    PrintHeightCm = job.height / job.resolution * job.dpi / dotsPerCm;
}

}  // namespace

void DrawPagePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const PrintJob job = CurrentJob();
    ComputePrintCentimetres(job);
    // Painting also corrects the position. The far edge is limited first and negative values are
    // raised to 0 last, so a print larger than the page starts at its top left corner. In the
    // opposite order it would keep a negative position.
    if (PrintPositionX + PrintWidthCm > PrintablePageWidth) PrintPositionX = PrintablePageWidth - PrintWidthCm;
    if (PrintPositionY + PrintHeightCm > PrintablePageHeight) PrintPositionY = PrintablePageHeight - PrintHeightCm;
    if (PrintPositionX < 0) PrintPositionX = 0;
    if (PrintPositionY < 0) PrintPositionY = 0;

    DrawSunkenField(x1, y1, x2, y2);
    const int32_t ix1 = x1 + 5, iy1 = y1 + 5, ix2 = x2 - 5, iy2 = y2 - 5;
    const int32_t f = ix2 - ix1 + 1, g = iy2 - iy1 + 1;
    // The sizes in centimetres are divisors below, so an image without a resolution gets only the
    // empty frame.
    if (f > 0 && g > 0 && PrintWidthCm > 0 && PrintHeightCm > 0 && PrintRenderBlock != 0 && job.width > 0 &&
        job.height > 0) {
        const double dw = f / (PrintablePageWidth / PrintWidthCm);
        const double dh = g / (PrintablePageHeight / PrintHeightCm);
        // Only the drawn part is limited to the frame; the sampling below keeps the full dw and
        // dh. A print twice as high as the page is therefore cut off halfway, not squeezed to fit.
        const int32_t drawnW = int32_t(std::min(dw, double(f))), drawnH = int32_t(std::min(dh, double(g)));
        // The added 0.01 keeps the inner division away from zero when the position is 0.
        const int32_t ox = std::max(0, int32_t(std::nearbyint(f / (PrintablePageWidth / (PrintPositionX + 0.01)))));
        const int32_t oy = std::max(0, int32_t(std::nearbyint(g / (PrintablePageHeight / (PrintPositionY + 0.01)))));
        const int offset = PrintBrightness - 64;
        // The new clip is the overlap of the frame and the present clip, so a partial repaint does
        // not draw outside its area.
        PushClip(std::max(ix1, ClipRect.x1), std::max(iy1, ClipRect.y1), std::min(ix2, ClipRect.x2),
                 std::min(iy2, ClipRect.y2));
        std::vector<uint8_t> row(size_t(job.width) * 4);
        auto clampByte = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
        for (int32_t py = 0; py < drawnH; ++py) {
            // The image pixel under the preview pixel's centre.
            const int32_t sy = std::min(job.height - 1, int32_t((py + 0.5) * job.height / dh));
            const int32_t y = iy1 + oy + py;
            // Rows outside the clip are skipped before the block is read, which saves the costly
            // part of the work.
            if (y < ClipRect.y1 || y > ClipRect.y2) continue;
            // Leaves only the loop, so the clip pushed above is still popped.
            if (!ReadBlock(PrintRenderBlock, sy * job.width * 4, row.data(), int32_t(row.size()))) break;
            // The dither coordinates count from the image's corner, not the screen's, so they do
            // not change with the print position.
            DitherY = py;
            for (int32_t px = 0; px < drawnW; ++px) {
                const int32_t x = ix1 + ox + px;
                if (x < ClipRect.x1 || x > ClipRect.x2) continue;
                const int32_t sx = std::min(job.width - 1, int32_t((px + 0.5) * job.width / dw));
                const uint8_t* p = &row[size_t(sx) * 4];
                // The same shift, clamp and mean as in LoadChannels, so the preview follows the
                // brightness and colour mode of the stream.
                uint8_t r = clampByte(p[0] + offset), gr = clampByte(p[1] + offset), b = clampByte(p[2] + offset);
                if (PrintColorMode == 1) r = gr = b = uint8_t((r + gr + b) / 3);
                DitherX = px;
                ScreenPutPixel(x, y, ActiveMakeColor(r, gr, b));
            }
        }
        PopClip();
    }
    // Drawn last so that the image cannot cover the page outline.
    DrawRectOutline(ix1, iy1, ix2, iy2, TextColor);
}

void PaintPrintBrightness(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawSunkenField(x1, y1, x2, y2);
    SelectFont(2);
    // Shows the signed offset that is applied, not the slider's value: 84 appears as 20.
    DrawTextCentered(int16_t((x1 + x2) / 2), int16_t(y1 + 2), NumberToText(PrintBrightness - 64).View(), DesktopColor);
    // Font 1 is selected again for whatever is drawn next.
    SelectFont(1);
}

// The size is computed afresh first, as the position depends on it. A print wider than the page
// gives a negative position here, which DrawPagePreview raises to 0 when the window is redrawn.
void CenterPrintX() {
    ComputePrintCentimetres(CurrentJob());
    PrintPositionX = PrintablePageWidth / 2 - PrintWidthCm / 2;
    if (PageSetupWindow != 0) DrawWindow(PageSetupWindow);
}

void CenterPrintY() {
    ComputePrintCentimetres(CurrentJob());
    // The middle of the print is placed 14.35 cm down, so a print 10 cm high starts at 9.35.
    PrintPositionY = 14.35 - PrintHeightCm / 2;
    if (PageSetupWindow != 0) DrawWindow(PageSetupWindow);
}
