// The New file dialog and the creation of new images and animations with their windows.
#include "image/newfile.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include "gui/ctrl.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/view.h"

// Runs the New file dialog and turns its parameters into an image in a window. The dialog's fields
// are bound by address to the globals below, so the OK handlers take no arguments and read what
// the user left there. Creation has a fixed order: CreateImage fills a slot, RenderNewImage gives
// it a composited view buffer, and OpenImageWindow shows it or closes the slot again when there is
// no window. An animation gets its further frames as layers before rendering, while a template
// just sets the size and goes the way of a plain image.
PStr<32> NewImageName;
int16_t NewImageWidth = 320;
int16_t NewImageHeight = 200;
int16_t NewImageResolution = 72;
// The number is both the item chosen in ContentList and the content argument of CreateImage, so
// the order of the items in BuildLists must not change by itself.
int16_t NewImageContent = 2;
int16_t NewFrameCount = 1;
int16_t WidthUnit = 1, HeightUnit = 1;
int16_t TemplateChoice = 1;
int16_t NewFilePage = 1;
uint16_t NewFileWindow = 0;
uint8_t UnitList[64];
uint8_t ContentList[64];

// Entry 0 is a placeholder that lets TemplateChoice, 1 to 7, index the table directly.
const NewFileTemplate Templates[8] = {
    {"", 0, 0, 0},
    {"Icon\x09\x3c(32x32)", 32, 32, 72},
    {"Web Icon\x09\x3c(88x31)", 88, 31, 72},
    {"Banner\x09\x3c(468x60)", 468, 60, 72},
    {"Image\x09\x3c(320x200)", 320, 200, 0},
    {"Image\x09\x3c(400x300)", 400, 300, 0},
    {"Image\x09\x3c(640x480)", 640, 480, 0},
    {"Image\x09\x3c(800x600)", 800, 600, 0},
};

namespace {

// Both lists are written from their start, so calling this again replaces the items instead of
// adding to them. The end pointer gives AddMenuItem the limit of the 64 bytes.
void BuildLists() {
    uint8_t* pos = UnitList;
    const uint8_t* end = UnitList + sizeof UnitList;
    AddMenuItem(pos, "pix.", MenuNormal, end);
    // The other units are disabled because nothing here converts a size: the numbers go to
    // CreateImage as pixels.
    AddMenuItem(pos, "mm", MenuDisabled, end);
    AddMenuItem(pos, "cm", MenuDisabled, end);
    AddMenuItem(pos, "inch.", MenuDisabled, end);
    pos = ContentList;
    end = ContentList + sizeof ContentList;
    AddMenuItem(pos, "Background", MenuNormal, end);
    AddMenuItem(pos, "White paper", MenuNormal, end);
    AddMenuItem(pos, "Transparent", MenuNormal, end);
}

std::string UnitText(int16_t unit) {
    ShortString t;
    GetMenuItemText(t, unit, UnitList);
    return t.Str();
}

// The estimate is a paint area, so it is worked out anew from the current parameters whenever it
// is painted.
void AddMemoryBox(const char* caption) {
    AddGroupBox(170, 100, 240, 138, caption);
    AddPaintArea(175, 124, 235, 136, ShowMemoryEstimate);
}

}  // namespace

// This sets NewFileWindow to 0 without closing a window, so it belongs at program start, not while
// the dialog is open.
void InitNewFile() {
    NewImageName = "Untitled";
    NewImageWidth = 320;
    NewImageHeight = 200;
    NewImageResolution = 72;
    NewImageContent = 2;
    NewFrameCount = 1;
    WidthUnit = HeightUnit = 1;
    TemplateChoice = 1;
    NewFilePage = 1;
    NewFileWindow = 0;
    BuildLists();
}

// The unit changes at 1024 and 1048576 bytes. A 320 x 200 image takes 256000 bytes, shown as
// "250.0kB"; 1023 bytes still show as "1023b".
std::string MemoryEstimateText(uint64_t bytes) {
    char text[48];
    if (bytes < 1024)
        std::snprintf(text, sizeof text, "%" PRIu64 "b", bytes);
    else if (bytes < 1048576)
        std::snprintf(text, sizeof text, "%.1fkB", double(bytes) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%.1fMb", double(bytes) / 1048576.0);
    return text;
}

// Negative parameters count as 0, since converting them straight to unsigned would give enormous
// sizes.
uint64_t NewImageBytes() {
    // 256 frames of 2048 x 2048 are 4 GiB: the product is taken in 64 bits.
    return uint64_t(std::max<int16_t>(NewImageWidth, 0)) * uint64_t(std::max<int16_t>(NewImageHeight, 0)) * 4 *
           uint64_t(std::max<int16_t>(NewFrameCount, 0));
}

void ShowMemoryEstimate(int16_t x1, int16_t y1, int16_t, int16_t) {
    SelectFont(1);
    DrawString(int16_t(x1 + 2), y1, MemoryEstimateText(NewImageBytes()), TextColor);
}

void NewFileDialog() {
    // An open dialog is brought forward instead of being made twice. The InUse test is needed
    // because the number may outlast its window.
    if (NewFileWindow != 0 && WindowTable[NewFileWindow].InUse) {
        ActivateWindow(NewFileWindow);
        return;
    }
    // Name, frame count, content, resolution and page start afresh at each opening. Width, height,
    // units and the template choice keep their last values.
    NewImageName = "Untitled";
    NewFrameCount = 1;
    BuildLists();
    NewImageContent = 2;
    NewImageResolution = 72;
    NewFilePage = 1;
    int16_t x1, y1, x2, y2;
    PlaceDialog(255, 170, x1, y1, x2, y2);
    NewFileWindow = AddWindow(x1, y1, x2, y2, "New file", CloseBox | Modal);
    if (NewFileWindow == 0) return;
    WindowTable[NewFileWindow].CloseHandler = CloseNewFileDialog;
    BeginControlList();

    // The controls that follow belong to this page until the next AddTabPage, which is why
    // coordinates repeat from page to page.
    AddTabPage("Image", &NewFilePage);
    AddLabel(45, 34, "Name:", TextColor, LabelRight);
    AddLabel(45, 60, "X:", TextColor, LabelRight | CtlBold);
    AddLabel(45, 80, "Y:", TextColor, LabelRight | CtlBold);
    AddLabel(45, 100, "DPI:", TextColor, LabelRight | CtlBold);
    AddLabel(45, 125, "Content:", TextColor, LabelRight);
    AddEditField(50, 30, 160, 47, NewImageName, 0);
    AddSpinEdit(50, 56, 110, 73, &NewImageWidth, 24, 2048, 0);
    AddSpinEdit(50, 76, 110, 93, &NewImageHeight, 2, 2048, 0);
    AddSpinEdit(50, 96, 110, 113, &NewImageResolution, 72, 600, 0);
    AddDropDown(115, 56, 160, 73, UnitList, &WidthUnit);
    AddDropDown(115, 76, 160, 93, UnitList, &HeightUnit);
    AddDropDown(50, 121, 160, 138, ContentList, &NewImageContent);
    AddCommandButton(170, 30, 240, 47, "OK", CreateNewImage, CtlBold);
    AddCommandButton(170, 50, 240, 67, "Cancel", CloseNewFileDialog, 0);
    AddMemoryBox("");
    AddLabel(175, 110, "Memory:", TextColor, 0);

    AddTabPage("Animation", &NewFilePage);
    AddLabel(95, 34, "Total frames:", TextColor, LabelRight);
    AddSpinEdit(100, 30, 160, 47, &NewFrameCount, 1, 256, 0);
    AddGroupBox(10, 55, 160, 138, "Parameters");
    AddLabel(50, 76, "X:", TextColor, LabelRight | CtlBold);
    AddLabel(50, 96, "Y:", TextColor, LabelRight | CtlBold);
    AddLabel(50, 116, "DPI:", TextColor, LabelRight | CtlBold);
    // These fields edit the same variables as the Image page, so a size entered on one page holds
    // for the other.
    AddSpinEdit(55, 72, 115, 89, &NewImageWidth, 24, 2048, 0);
    AddSpinEdit(55, 92, 115, 109, &NewImageHeight, 2, 2048, 0);
    // The resolution is just shown here; it is changed on the Image page.
    AddEditField(55, 112, 115, 129, &NewImageResolution, EditInt16 | CtlDisabled);
    // The unit text is fetched once, while the dialog is being built. That suffices as long as
    // pixels is the one unit that can be chosen.
    AddLabel(125, 76, UnitText(WidthUnit), TextColor, 0);
    AddLabel(125, 96, UnitText(HeightUnit), TextColor, 0);
    AddMemoryBox("Memory");
    AddCommandButton(170, 30, 240, 47, "OK", CreateNewAnimation, CtlBold);
    AddCommandButton(170, 50, 240, 67, "Cancel", CloseNewFileDialog, 0);

    AddTabPage("Template", &NewFilePage);
    AddGroupBox(10, 23, 155, 143, "");
    for (int16_t t = 1; t <= 7; ++t)
        AddRadioButton(18, int16_t(35 + 15 * (t - 1)), Templates[t].label, t, &TemplateChoice, 0);
    AddCommandButton(170, 30, 240, 47, "OK", ApplyTemplate, CtlBold);
    AddCommandButton(170, 50, 240, 67, "Cancel", CloseNewFileDialog, 0);
    AddPushButton(170, 75, 240, 92, "Other", CtlDisabled);

    EndControlList(NewFileWindow);
    DrawWindow(NewFileWindow);
}

void RenderNewImage(uint16_t slot) {
    if (!ImageOpen(slot)) return;
    ImageSlot& s = Img(slot);
    BlockHandle view = s.ViewBlock;
    // A buffer from an earlier call is released first, so the slot's handle must be either 0 or
    // its own. DuplicateImage clears the copied handle for this reason.
    if (view != 0) FreeBlock(view);
    const int64_t size = int64_t(s.Width) * s.Height * BytesPerPixel;
    AllocBlock(view, int32_t(size));
    // The 32-bit runs leave each pixel's fourth byte alone: it starts at 0.
    if (BlockTable[view].memory) std::memset(BlockTable[view].memory, 0, size_t(size));
    s.ViewBlock = view;
    // DrawQuickZoom skips an image whose Shown is 0. The flag is reset here because the new buffer
    // holds no picture until the rendering below.
    DirtyRegions[slot].Shown = 0;
    InvalidateImage(slot);
    RenderImage(slot);
}

void CloseNewFileDialog() { RemoveWindow(NewFileWindow); }

// The slot must already have its rendered view buffer. On a result of 0 for an open image the slot
// has been closed, so the caller must not use it any more.
uint16_t OpenImageWindow(uint16_t image, uint8_t iconKind) {
    if (!ImageOpen(image)) return 0;
    ImageSlot& s = Img(image);
    int16_t x1, y1, x2, y2;
    PlaceInFreeArea = 1;
    PlaceDialog(ImageMaxWidth(image), ImageMaxHeight(image), x1, y1, x2, y2);
    const uint16_t w = AddWindow(x1, y1, x2, y2, ImageWindowTitle(image),
                                 CloseBox | Resizable | MinimizeBox | RightClicks | DocumentWindow);
    if (w == 0) {
        // No window for it: the image goes again rather than living unseen.
        s.Changed = 0;
        CloseImageSlot(image);
        return 0;
    }
    // Slot and window refer to each other: DuplicateImage goes from image to window, the magnifier
    // from window to image. Both links must be set.
    s.Window = w;
    WindowRecord& r = WindowTable[w];
    r.ImageNumber = image;
    r.CloseHandler = CloseImage;
    r.MaxWidth = uint16_t(ImageMaxWidth(image));
    r.MaxHeight = uint16_t(ImageMaxHeight(image));
    r.IconKind = iconKind;
    BeginControlList();
    AddImageWindowControls(image);
    EndControlList(w);
    DrawWindow(w);
    MarkImageStateChanged();
    return w;
}

void CreateNewImage() {
    // The dialog goes first, before the image's own window is placed. The parameters are globals
    // and outlive it.
    RemoveWindow(NewFileWindow);
    const uint16_t slot = CreateImage(NewImageWidth, NewImageHeight, NewImageResolution, NewImageName.View(),
                                      NewImageContent);
    if (slot == 0) return;
    RenderNewImage(slot);
    OpenImageWindow(slot, 1);
}

void CreateNewAnimation() {
    RemoveWindow(NewFileWindow);
    const uint16_t slot = CreateImage(NewImageWidth, NewImageHeight, NewImageResolution, NewImageName.View(),
                                      NewImageContent);
    if (slot == 0) return;
    // These are the colour and transparency of the added frames: opaque white by default, the
    // paint background for content 1, and full transparency for content 3.
    uint8_t r = 255, g = 255, b = 255, t = 0;
    if (NewImageContent == 1) GetPaintBackground(r, g, b);
    if (NewImageContent == 3) t = 255;
    ImageSlot& s = Img(slot);
    BeginProgress("Creating new animation");
    // CreateImage has already made the first frame, so counting starts at 2: four frames mean
    // three new layers, and one frame means none.
    for (int i = 2; i <= NewFrameCount; ++i) {
        ShowProgress(i, NewFrameCount);
        // When a layer cannot be added, the animation is kept with the frames made so far.
        if (NewLayer(slot, s.Width, s.Height, r, g, b, t) == 0) break;
    }
    EndProgress();
    // Editing starts at the first frame, whichever layer the loop left current.
    s.CurrentLayer = 1;
    s.IsAnimation = 1;
    RenderNewImage(slot);
    OpenImageWindow(slot, 2);
}

void ApplyTemplate() {
    // A choice outside 1 to 7 falls back to the first template, which keeps the index inside the
    // table.
    const int16_t t = TemplateChoice >= 1 && TemplateChoice <= 7 ? TemplateChoice : 1;
    NewImageWidth = Templates[t].width;
    NewImageHeight = Templates[t].height;
    // The "Image" templates carry resolution 0 and so keep the current one. The content also stays
    // as chosen on the Image page.
    if (Templates[t].resolution != 0) NewImageResolution = Templates[t].resolution;
    CreateNewImage();
}
