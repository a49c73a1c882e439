// The "Animation" tool window: the frame strip, Play, and the onion-skin and
// preview settings.
#include <algorithm>
#include <cmath>
#include <string>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/animation.h"
#include "image/checker.h"
#include "image/compose.h"
#include "image/layericons.h"
#include "image/layers.h"
#include "image/slots.h"

// Builds the Animation tool window and draws its frame strip. The controls edit the shared
// settings through their addresses, so a change takes effect without a message to this code.
// RefreshOnionSkin, hung on empty paint areas, notices changed onion settings and invalidates the
// image. The strip follows the active window: DrawFrameStrip keeps the scroll position and limit
// in step with the frame count, and SelectStripFrame turns a click into a frame number from that
// same position.
uint16_t AnimationWindow = 0;
int16_t AnimationPage = 1;
int16_t FrameStripFirst = 1;
int16_t FrameStripMaximum = -1;
uint8_t PreviewPlayerList[64], PreviewShowList[64];
WindowPosition AnimationWindowPosition;

namespace {

// A snapshot of the four onion-skin settings. The defaulted comparison covers each field, so a
// field added here is compared as well.
struct OnionState {
    uint8_t on;
    int16_t before, after, percent;
    bool operator==(const OnionState&) const = default;
};
// The settings RefreshOnionSkin last acted on, held once for all animations and not per image.
OnionState g_seen{0, 1, 0, 25};

// The active window's animation, 0 none.
uint16_t ActiveAnimation() {
    if (ActiveWindow < 1 || ActiveWindow > MaxWindows || !WindowTable[ActiveWindow].InUse) return 0;
    const uint16_t image = WindowTable[ActiveWindow].ImageNumber;
    return ImageOpen(image) && Img(image).IsAnimation == 1 ? image : 0;
}

// Writes both lists from their start again, with end guarding the 64 bytes. The order of the items
// matters, because the drop-downs store the item's number in PreviewPlayer and PreviewShow, which
// the players test.
void BuildLists() {
    uint8_t* pos = PreviewPlayerList;
    const uint8_t* end = PreviewPlayerList + sizeof PreviewPlayerList;
    AddMenuItem(pos, "black border", MenuNormal, end);
    AddMenuItem(pos, "window", MenuNormal, end);
    AddMenuItem(pos, "fullscreen", MenuDisabled, end);
    pos = PreviewShowList;
    end = PreviewShowList + sizeof PreviewShowList;
    AddMenuItem(pos, "realtime", MenuNormal, end);
    AddMenuItem(pos, "rendered preview", MenuNormal, end);
}

void PlayActiveAnimation() { MakeAnimationPreview(ActiveAnimation()); }

// Rounds halves to the even neighbour in the default rounding mode: 0.5 gives 0, 1.5 gives 2 and
// 2.5 also gives 2.
int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }


// The frame buttons carry the Layer window's pictures, 2 pixels in from each button's left.
void PaintFrameButtons(int16_t x1, int16_t y1, int16_t, int16_t) {
    DrawNewLayerIcon(x1, y1);
    // The step of 20 matches the distance between the buttons at 160, 180 and 200, so the pictures
    // must move together with them.
    DrawDuplicateLayerIcon(x1 + 20, y1);
    DrawDeleteLayerIcon(x1 + 40, y1);
}

}  // namespace

void ShowAnimationWindow() {
    if (AnimationWindow != 0 && WindowTable[AnimationWindow].InUse) return;
    const WindowPosition saved = AnimationWindowPosition;
    int32_t x1, y1, x2, y2;
    // A saved place counts only when both coordinates are non-zero. Otherwise the window opens at
    // the lower left of the desktop. Either way it measures 230 x 124 pixels.
    if (saved.x != 0 && saved.y != 0) {
        x1 = saved.x, y1 = saved.y, x2 = x1 + 229, y2 = y1 + 123;
    } else {
        const int32_t bottom = DesktopArea.y2;
        x1 = 5, y1 = bottom - 128, x2 = 234, y2 = bottom - 5;
    }
    // A saved place may lie outside the present desktop, for instance after a change of screen
    // size.
    ClampToDesktop(x1, y1, x2, y2);
    AnimationPage = 1;
    BuildLists();
    AnimationWindow = AddWindow(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), "Animation",
                                CloseBox | MinimizeBox | FloatingTool);
    if (AnimationWindow == 0) return;
    WindowTable[AnimationWindow].CloseHandler = CloseAnimationWindow;
    BeginControlList();
    AddTabPage("Control", &AnimationPage);
    AddCommandButton(177, 61, 217, 77, "Play", PlayActiveAnimation, 0);
    AddCheckBox(5, 88, &OnionSkin, "Automatic transparency", 0);
    AddPaintArea(5, 24, 208, 61, DrawFrameStrip);
    AddClickArea(5, 24, 208, 61, SelectStripFrame);
    // The limit is passed by address because it changes with the frame count. DrawFrameStrip
    // renews it whenever the strip is painted.
    AddScrollBar(5, 63, 100, 76, &FrameStripFirst, 1, &FrameStripMaximum);
    AddSeparatorLine(0, 223, 80);
    AddCommandButton(160, 84, 178, 100, "", NewLayerDialog, 0);
    AddCommandButton(180, 84, 198, 100, "", DuplicateLayerDialog, 0);
    AddCommandButton(200, 84, 218, 100, "", DeleteLayer, 0);
    AddPaintArea(162, 84, 217, 99, PaintFrameButtons);
    AddHint(160, 84, 178, 100, "New frame");
    AddHint(180, 84, 198, 100, "Duplicate frame");
    AddHint(200, 84, 218, 100, "Delete frame");
    // An empty area that draws nothing: it makes each painting of this page check the onion-skin
    // settings. The Options page has one too, because both pages hold controls that change them.
    AddPaintArea(0, 0, 0, 0, RefreshOnionSkin);
    AddTabPage("Options", &AnimationPage);
    AddLabel(90, 26, "Frame ticks:", TextColor, LabelRight);
    AddLabel(90, 46, "Show frames:", TextColor, LabelRight);
    AddLabel(90, 66, "Show frames:", TextColor, LabelRight);
    AddLabel(90, 86, "Visibility:", TextColor, LabelRight);
    AddLabel(140, 46, "before active", TextColor, 0);
    AddLabel(140, 66, "after active", TextColor, 0);
    AddLabel(210, 86, "%", TextColor, 0);
    AddSpinEdit(95, 22, 135, 39, &FrameTicks, 0, 25, 0);
    AddSpinEdit(95, 42, 135, 59, &OnionFramesBefore, 1, 10, 0);
    AddSpinEdit(95, 62, 135, 79, &OnionFramesAfter, 0, 10, 0);
    AddSlider(98, 167, 88, &OnionTransparency, 0, 100);
    // Shows the slider's value as a number. The field is disabled, so the slider beside it does
    // the editing.
    AddEditField(175, 82, 205, 99, &OnionTransparency, EditInt16 | CtlDisabled);
    AddPaintArea(0, 0, 0, 0, RefreshOnionSkin);
    AddTabPage("Preview", &AnimationPage);
    AddCheckBox(5, 26, &PreviewShowSelection, "Show selection while previewing", 0);
    AddCheckBox(5, 41, &PreviewHideWindows, "Hide windows while previewing", 0);
    AddLabel(55, 62, "Player:", TextColor, LabelRight);
    AddLabel(55, 82, "Show:", TextColor, LabelRight);
    AddDropDown(60, 58, 150, 75, PreviewPlayerList, &PreviewPlayer);
    AddDropDown(60, 78, 170, 95, PreviewShowList, &PreviewShow);
    EndControlList(AnimationWindow);
    DrawWindow(AnimationWindow);
}

// Stores the position before the window is removed, while its record is still valid, so that the
// next opening can use it.
void CloseAnimationWindow() {
    if (AnimationWindow != 0 && WindowTable[AnimationWindow].InUse) {
        AnimationWindowPosition.x = int16_t(WindowTable[AnimationWindow].X1);
        AnimationWindowPosition.y = int16_t(WindowTable[AnimationWindow].Y1);
    }
    RemoveWindow(AnimationWindow);
}

void RedrawAnimationWindow() {
    if (AnimationWindow != 0 && WindowTable[AnimationWindow].InUse && WindowVisible(AnimationWindow) &&
        !WindowTable[AnimationWindow].RolledUp)
        DrawWindow(AnimationWindow);
}

void RefreshOnionSkin(int16_t, int16_t, int16_t, int16_t) {
    const uint16_t image = ActiveAnimation();
    if (image == 0) return;
    const OnionState now{OnionSkin, OnionFramesBefore, OnionFramesAfter, OnionTransparency};
    // Without this test each painting of the window would invalidate the image again, even when
    // nothing had changed.
    if (now == g_seen) return;
    g_seen = now;
    InvalidateImage(image);
}

void DrawFrameStrip(int16_t x1, int16_t y1, int16_t, int16_t) {
    const uint16_t image = ActiveAnimation();
    if (image == 0) {
        FrameStripFirst = 0;
        FrameStripMaximum = -1;
        return;
    }
    const ImageSlot& s = Img(image);
    const int32_t count = std::min<int32_t>(s.LayerCount, kMaxLayers);
    // Keeps five frames in view where there are that many: with 9 frames a first frame of 8 is
    // pulled back to 5, showing 5 to 9. With fewer than five frames the strip starts at 1.
    FrameStripFirst = int16_t(std::clamp<int32_t>(FrameStripFirst, 1, std::max(count - 4, 1)));
    FrameStripMaximum = int16_t(count - 4);
    SelectFont(1);
    std::string counter = NumberToText(s.CurrentLayer).Str() + "/" + NumberToText(count).Str();
    // The shorter prefix makes room when the numbers are wider than 30 pixels.
    counter = (TextWidth(counter) > 30 ? "Frm: " : "Frame ") + counter;
    DrawString(int16_t(x1 + 102), int16_t(y1 + 41), counter, TextColor);
    const int32_t W = s.Width, H = s.Height;
    // Each axis has its own scale, so the whole frame fills the 41 x 34 box and its proportions
    // may change. For an image 410 wide, box column 40 shows image column 400.
    const double fx = 41.0 / W, fy = 34.0 / H;
    for (int k = 0; k < 5; ++k) {
        const int32_t bx = x1 + 43 * k, by = y1;
        DrawCheckerboard(bx, by, bx + 40, by + 33);
        const int32_t frame = FrameStripFirst + k;
        if (frame <= count) {
            for (int32_t v = 0; v < 34; ++v)
                for (int32_t u = 0; u < 41; ++u) {
                    Pixel p{};
                    // Reads the layer's own pixel whatever the EditTarget is, so the thumbnails do
                    // not change to mask values while a mask is being edited.
                    GetLayerPixel(image, uint16_t(frame), Nearest(u / fx), Nearest(v / fy), p);
                    if (p.T == 255) continue;
                    uint8_t r, g, b;
                    // The checkerboard drawn above is read back from the screen as the backdrop,
                    // so it has to be drawn before the pixels.
                    ColorToRgb(ScreenGetPixel(bx + u, by + v), r, g, b);
                    const int a = 255 - p.T;
                    auto mix = [a](int screen, int pixel) {
                        // With T = 128, so a = 127, a screen value of 200 and a pixel value of 100
                        // give 200 - 50 = 150.
                        return uint8_t(screen + Nearest(double(a) * (pixel - screen) / 255.0));
                    };
                    ScreenPutPixelClipped(bx + u, by + v, ActiveMakeColor(mix(r, p.R), mix(g, p.G), mix(b, p.B)));
                }
        }
        DrawRaisedBevel(int16_t(bx), int16_t(by), int16_t(bx + 40), int16_t(by + 33));
        // The outline lies one pixel outside the box. Boxes are 41 wide and start 43 apart, so it
        // fits into the gap.
        if (frame == s.CurrentLayer) DrawRectOutline(bx - 1, by - 1, bx + 41, by + 34, TextColor);
    }
}

void SelectStripFrame(int16_t x, int16_t) {
    const uint16_t image = ActiveAnimation();
    if (image == 0 || x < 0) return;
    // Inverts the layout of DrawFrameStrip: x = 90 falls in box 2, which covers 86 to 126, while x
    // = 42 lies in the gap after box 0 and is ignored.
    const int k = x / 43;
    if (k > 4 || x > 43 * k + 40) return;
    // A click on an empty box beyond the last frame is refused by SetCurrentFrame, so nothing is
    // redrawn.
    if (SetCurrentFrame(image, FrameStripFirst + k)) RedrawAnimationWindow();
}
