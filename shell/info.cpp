// The image Information window and the System Info text.
#include "shell/info.h"

#include <malloc.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/msgbox.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/blendlist.h"
#include "image/compose.h"
#include "image/slots.h"
#include "shell/startup.h"

// Shows two read-only reports. The first is a window about one image: its fixed facts become
// labels once, at opening, while the lines for the chosen layer are painted from live data each
// time, driven by the image and layer numbers kept in globals. The second is a system text: lines
// are collected as short pieces in a shared table, joined into one string and handed to a text
// window in a size-prefixed buffer. The piece table has to be cleared before a new text is built,
// or the old lines would come first.
uint16_t ImageInfoWindow = 0;
uint16_t InfoImage = 0;
int16_t InfoLayer = 1;
uint8_t InfoLayerList[InfoLayerListSize];
int64_t (*UndoBytesHook)() = nullptr;
int64_t (*ClipboardBytesHook)() = nullptr;

namespace {

// Filled from index 1, so entry 0 stays unused and InfoPieceCount is also the index of the last
// piece.
PStr<InfoPieceLength> InfoPieces[MaxInfoPieces + 1];
int16_t InfoPieceCount = 0;

std::string Num(int64_t n) { return std::to_string(n); }

// Whole kilobytes, the remainder dropped: 2047 bytes read "1 kB" and 1023 bytes "0 kB".
std::string KiloText(int64_t bytes) { return GroupedNumber(bytes / 1024) + " kB"; }

std::string Present(bool b) { return b ? " present" : " not present"; }

std::string Heading(std::string_view word) {
    std::string s("\x07");
    s.append(word);
    s.push_back('\x06');
    return s;
}

// What the program's heap has taken from the system: the main arena and the
// blocks mapped on their own.
int64_t HeapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return int64_t(m.arena) + int64_t(m.hblkhd);
}

// An estimate for the system text: each layer counts at the full image area with 4 bytes a pixel,
// whatever its own size, and masks and selections are left out. The Size line of the Information
// window counts layers by their own size, so the two can differ for the same image.
int64_t PictureBytes() {
    int64_t sum = 0;
    for (int n = 1; n <= kMaxImages; ++n) {
        const ImageSlot& s = Img(n);
        if (s.InUse != 1) continue;
        const int64_t area = int64_t(s.Width) * s.Height;
        sum += area * BytesPerPixel + int64_t(s.LayerCount) * area * 4;
    }
    return sum;
}

}  // namespace

// ---------------------------------------------------------------- image Information

void CloseImageInfo() { RemoveWindow(ImageInfoWindow); }

void ShowImageInfo(uint16_t image) {
    // An open window for the same image is only brought back; for another image it is closed and
    // built anew, because its labels hold text fixed at opening.
    if (ImageInfoWindow != 0 && WindowTable[ImageInfoWindow].InUse) {
        if (InfoImage == image) {
            if (WindowTable[ImageInfoWindow].Minimized) RestoreWindow(ImageInfoWindow);
            else ActivateWindow(ImageInfoWindow);
            return;
        }
        CloseImageInfo();
    }
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    // Set before the window is drawn, since PaintLayerInfo finds its image and layer through these
    // two globals.
    InfoImage = image;
    InfoLayer = 1;
    uint8_t* pos = InfoLayerList;
    pos[0] = pos[1] = 0xFF;   // the end mark of an empty list
    for (int n = 1; n <= s.LayerCount && n <= kMaxLayers; ++n)
        AddMenuItem(pos, s.Layer(n).Name.View(), MenuNormal, InfoLayerList + sizeof InfoLayerList);

    int16_t x1, y1, x2, y2;
    PlaceDialog(260, 195, x1, y1, x2, y2);
    ImageInfoWindow = AddWindow(x1, y1, x2, y2, "Information", CloseBox | MinimizeBox);
    if (ImageInfoWindow == 0) return;
    WindowTable[ImageInfoWindow].CloseHandler = CloseImageInfo;
    BeginControlList();
    const std::pair<int16_t, const char*> labels[] = {{10, "Name:"},   {25, "Author:"},       {40, "Resolution:"},
                                                      {55, "Size:"},   {70, "Selection:"},    {100, "Layer:"},
                                                      {120, "Resolution:"}, {135, "Type:"}, {150, "Mask:"}};
    // Captions end at x 70 and values start at x 75 on the same y. The last three captions, at
    // 120, 135 and 150, must stay level with the lines PaintLayerInfo draws at 0, 15 and 30 below
    // the top of its area.
    for (const auto& [y, text] : labels) AddLabel(70, y, text, TextColor, LabelRight);
    AddGroupBox(5, 85, 248, 167, "");

    AddLabel(75, 10, s.Name.View(), 0, CtlBold);
    AddLabel(75, 25, s.Author.View(), 0, CtlBold);
    const double resolution = s.Resolution;
    AddLabel(75, 40,
             Num(s.Width) + "x" + Num(s.Height) + ", " + Num(int64_t(std::nearbyint(resolution))) + " DPI", 0, 0);
    // Widened before multiplying: 50000 x 50000 pixels is 2,500,000,000, more than 32 bits signed
    // can hold.
    const int64_t area = int64_t(s.Width) * s.Height;
    // The sum takes BytesPerPixel for the image itself, 4 bytes for a layer pixel and 1 byte for a
    // pixel of a mask or the selection. A 640x480 layer with a mask adds 1,228,800 + 307,200
    // bytes, which is 1,500 kB.
    int64_t total = area * BytesPerPixel;
    const int64_t selection = int64_t(s.SelectionWidth) * s.SelectionHeight;
    if (s.HasSelection == 1) total += selection;
    for (int n = 1; n <= s.LayerCount && n <= kMaxLayers; ++n) {
        const LayerRecord& l = s.Layer(n);
        const int64_t layerArea = int64_t(l.Width) * l.Height;
        total += layerArea * 4;
        if (l.HasMask == 1) total += layerArea;
    }
    AddLabel(75, 55, KiloText(total), 0, 0);
    if (s.HasSelection == 1)
        AddLabel(75, 70, Num(s.SelectionWidth) + "x" + Num(s.SelectionHeight) + " (" + KiloText(selection) + ")", 0, 0);
    // The drop-down gets the addresses of the list and the choice, so both are globals that
    // outlive this call.
    AddDropDown(75, 96, 220, 113, InfoLayerList, &InfoLayer);
    AddPaintArea(75, 120, 240, 180, PaintLayerInfo);
    EndControlList(ImageInfoWindow);
    DrawWindow(ImageInfoWindow);
}

void PaintLayerInfo(int16_t x1, int16_t y1, int16_t, int16_t) {
    // The window outlives its image: a closed image or a layer it no longer has shows nothing.
    if (!ImageOpen(InfoImage) || InfoLayer < 1 || InfoLayer > Img(InfoImage).LayerCount) return;
    const LayerRecord& l = Img(InfoImage).Layer(InfoLayer);
    // Mask size in bytes as well as pixel count, since a mask takes one byte a pixel; the layer's
    // own pixels take four.
    const int64_t area = int64_t(l.Width) * l.Height;
    SelectFont(1);
    DrawString(x1, y1, Num(l.Width) + "x" + Num(l.Height) + " (" + KiloText(area * 4) + ")", 0);
    ShortString blend;
    GetMenuItemText(blend, l.BlendType, BlendList());
    DrawString(x1, int16_t(y1 + 15), blend.View(), 0);
    if (l.HasMask == 1) DrawString(x1, int16_t(y1 + 30), KiloText(area), 0);
}

// ---------------------------------------------------------------- System Info

void ClearInfoPieces() { InfoPieceCount = 0; }

// The count moves before the store, so pieces 1 to 256 can be filled and later ones are dropped
// without notice.
void AddInfoPiece(std::string_view text) {
    if (InfoPieceCount >= MaxInfoPieces) return;
    InfoPieces[++InfoPieceCount] = text;   // cut to the piece's length
}

// The line end is a piece of its own, so a text cut to the piece length still ends its line. Each
// call uses two entries of the table.
void AddInfoLine(std::string_view text) {
    AddInfoPiece(text);
    AddInfoPiece("\r\n");
}

std::string JoinInfoPieces() {
    std::string s;
    for (int i = 1; i <= InfoPieceCount; ++i) s.append(InfoPieces[i].View());
    return s;
}

// A comma goes before a digit when the digits left, itself included, are a multiple of three:
// 1234567 gets them with 6 and 3 left, giving 1,234,567.
std::string GroupedNumber(int64_t n) {
    // Negated as unsigned, because the lowest 64-bit value has no positive signed counterpart.
    const uint64_t magnitude = n < 0 ? 0 - uint64_t(n) : uint64_t(n);
    const std::string digits = std::to_string(magnitude);
    std::string out(n < 0 ? "-" : "");
    const int len = int(digits.size());
    for (int i = 0; i < len; ++i) {
        if (i > 0 && (len - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[size_t(i)]);
    }
    return out;
}

// Bytes of a frame times frames a second, in units of 1,048,576 bytes. It is computed in doubles,
// as the product can pass 32 bits: 1,228,800 bytes at 30 fps give 35.156.
std::string VideoSpeedLine(int32_t frameBufferSize, int32_t videoSpeed) {
    const double rate = double(frameBufferSize) * double(videoSpeed) / 1024.0 / 1024.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%5.3f", rate);
    const char* r = buffer;
    while (*r == ' ') ++r;
    return "Video Speed " + Num(videoSpeed) + "fps, " + r + "Mb/s";
}

// Ticks run at about 18 a second, and less than one full second counts as unknown, which also
// keeps the divisor from being 0. Dividing pixels by 256 equals 4 bytes a pixel over 1024:
// 26,214,400 pixels in 180 ticks give 102,400 / 10, so 10,240 kB/s.
std::string RenderSpeedLine(int32_t renderTicks, int64_t renderedPixels) {
    const int32_t seconds = renderTicks / 18;
    if (renderTicks == 0 || seconds == 0) return "Render speed unknown yet";
    return "Render speed " + GroupedNumber((renderedPixels / 256) / seconds) + "kB/s";
}

void BuildSystemInfo() {
    ClearInfoPieces();
    AddInfoLine(Heading("Computer"));
    AddInfoPiece("Processor: ");
    AddInfoLine(CpuVendor.View());
    AddInfoPiece("Multimedia Extension (MMX)");
    AddInfoLine(Present(CpuHasMmx));
    AddInfoPiece("CPU ID Support");
    AddInfoLine(Present(CpuHasCpuid));
    AddInfoPiece("FPU Optimizations");
    AddInfoLine(CpuIsIntel ? " present" : " not present (not original Intel processor)");
    AddInfoLine("");
    AddInfoLine(Heading("Memory"));
    // All figures are taken here, before the first is written out. A hook that is not set counts
    // as 0 bytes.
    const std::pair<const char*, int64_t> figures[] = {
        {"Total: ", HeapBytes()},
        {"Virtual: ", int64_t(MemoryInUse())},
        {"Available: ", int64_t(MemoryAvailable())},
        {"Disk swap: ", int64_t(DiskSwapSize)},
        {"Used swap: ", int64_t(SwapInUse())},
        {"Pictures: ", PictureBytes()},
        {"Undo stack: ", UndoBytesHook ? UndoBytesHook() : 0},
        {"Clipboard: ", ClipboardBytesHook ? ClipboardBytesHook() : 0},
    };
    for (const auto& [label, bytes] : figures) {
        AddInfoPiece(label);
        AddInfoLine(GroupedNumber(bytes) + " bytes");
    }
    AddInfoLine("");
    AddInfoLine(Heading("Video"));
    AddInfoLine(VideoSpeedLine(FrameBufferSize, VideoSpeed));
    AddInfoPiece("OEM Name: ");
    AddInfoLine(DisplayDriverName.View());
    AddInfoLine("Resolution: " + Num(ScreenWidth) + "x" + Num(ScreenHeight) + ", " + Num(ScreenBitsPerPixel) + "bit");
    AddInfoLine("");
    AddInfoLine(Heading("Other"));
    AddInfoLine(RenderSpeedLine(RenderTicks, RenderedPixels));
    AddInfoLine("Windows 95/98");
    AddInfoPiece("Windows Plus!");
    AddInfoLine(QueryWindowsPlus() != 0 ? " installed" : " not installed");
}

void ShowSystemInfo() {
    BuildSystemInfo();
    const std::string text = JoinInfoPieces();
    // The first 4 bytes hold the size of the whole buffer, themselves included, so 1000 characters
    // give 1004. No terminator follows the text, so the reader must go by this size.
    const uint32_t size = uint32_t(text.size() + 4);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(size));
    if (!buffer) return;
    std::memcpy(buffer, &size, 4);
    std::memcpy(buffer + 4, text.data(), text.size());
    // The buffer is passed on and not freed here.
    ShowTextWindow(280, 300, "System Info", buffer);
}
