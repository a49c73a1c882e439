// The histogram window: counts of the composited image per channel, each scaled so
// that its tallest column stands about 96 pixels high.
#include <algorithm>
#include <cstring>

#include "effects/adjust.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/slots.h"
#include "paint/toolwin.h"

// Fills row 0 with the mean of the three channels and rows 1 to 3 with one channel each. The mean
// is truncated: 10, 20 and 31 count at 61 / 3 = 20. When the composite fails, the cleared counts
// remain and the graph is flat.
void CountHistograms(uint16_t image) {
    std::memset(Histograms, 0, sizeof Histograms);
    BlockHandle buffer = 0;
    if (!RenderComposite(image, buffer)) return;
    const int32_t w = Img(image).Width, h = Img(image).Height;
    BeginProgress("Analyzing image");
    const uint8_t* px = static_cast<const uint8_t*>(BlockTable[buffer].memory);
    // Testing px in the condition skips the count for a block without memory, while the buffer is
    // still freed and the progress still ended below.
    for (int32_t y = 0; y < h && px; ++y) {
        ShowProgress(y, h - 1);
        const uint8_t* p = px + int64_t(y) * w * 4;
        for (int32_t x = 0; x < w; ++x, p += 4) {
            ++Histograms[1][p[0]];
            ++Histograms[2][p[1]];
            ++Histograms[3][p[2]];
            ++Histograms[0][(p[0] + p[1] + p[2]) / 3];
        }
    }
    FreeComposite(buffer);
    EndProgress();
    for (auto& counts : Histograms) {
        // Every row is scaled by its own peak, so heights can't be compared between channels. A
        // peak of 9600 gives d = 100 and a column of 96; a peak of 50 gives 0, raised to 1 to
        // avoid dividing by zero.
        const int32_t d = std::max(*std::max_element(counts, counts + 256) / 96, 1);
        for (int32_t& c : counts) c /= d;
    }
}

void ShowHistogram(uint16_t image) {
    if (HistogramWindow != 0 && WindowTable[HistogramWindow].InUse) {
        ActivateWindow(HistogramWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    AdjustChannel = 1;
    // Counted once on opening; another channel in the drop-down only selects another row to draw.
    CountHistograms(image);
    int16_t x1, y1, x2, y2;
    PlaceDialog(270, 180, x1, y1, x2, y2);
    HistogramWindow = AddWindow(x1, y1, x2, y2, "Histogram", CloseBox | Modal);
    if (HistogramWindow == 0) return;
    WindowTable[HistogramWindow].CloseHandler = CloseHistogram;
    BeginControlList();
    AddLabel(60, 14, "Channel:", TextColor, LabelRight);
    AddDropDown(65, 10, 190, 27, ChannelList, &AdjustChannel);
    AddCommandButton(195, 10, 255, 27, "Close", CloseHistogram, 0);
    // From 4 to 259 is 256 pixels, one column for each value.
    AddPaintArea(4, 30, 259, 150, DrawHistogram);
    EndControlList(HistogramWindow);
    DrawWindow(HistogramWindow);
}

void DrawHistogram(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const int channel = std::clamp<int>(AdjustChannel, 1, 4);
    const int32_t* counts = Histograms[channel - 1];
    // A channel whose tallest count lies below twice the scale step keeps counts
    // above 96: its columns stop at the top of the area.
    const int32_t room = std::max(0, y2 - 16 - y1);
    for (int i = 0; i < 256; ++i) {
        const int32_t v = std::min(counts[i], room);
        // Both ends are included, so a column is v + 1 pixels high and a zero count still draws a
        // baseline pixel.
        ScreenFillRectClipped(x1 + i, y2 - 16 - v, x1 + i, y2 - 16, 0);
    }
    DrawSunkenField(int16_t(x1 - 2), int16_t(y2 - 13), int16_t(x2 + 2), int16_t(y2 + 2));
    // The end colour of the gradient: white for channel 1, otherwise the pure channel colour, such
    // as 0, 255, 0 for channel 3.
    const uint8_t r = channel == 1 || channel == 2 ? 255 : 0;
    const uint8_t g = channel == 1 || channel == 3 ? 255 : 0;
    const uint8_t b = channel == 1 || channel == 4 ? 255 : 0;
    FillGradient(x1, int16_t(y2 - 11), x2, y2, 0, 0, 0, r, g, b);
}

void CloseHistogram() { RemoveWindow(HistogramWindow); }
