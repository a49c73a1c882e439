/*
 * Shows one hint from a numbered table in a small dialog and lets the user step through the table
 * as a ring. ActiveTip is the shared state: a step changes it, then BuildTipWindow breaks that
 * hint into TipLines and lays out the controls from them. The same builder opens the window and
 * refits an open one in place, so position and picture survive a step. A TipWindow of 0 means
 * closed, and both opening and stepping branch on it.
 */
#include "shell/tips.h"

#include <algorithm>
#include <string>

#include "gui/ctrl.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/window.h"

// Entry 0 is a filler, so a tip's number is its index. The texts and TipCount must change
// together: one text too many does not compile, and one too few leaves a null pointer at the end
// that BreakTipLines cannot take.
const char* const TipTexts[TipCount + 1] = {
    "",
    "You can speed up Vexalon interface using SciTech Display Doctor ?",
    "You can setup Color Balance, Brightness and Contrast for each layer and this will not modify the image itself so you can change it anytime you want? You can set this values in Layer floating window.",
    "You can easy choose any tool from Tools window by clicking its hotkey? Look at bubble help at tool icons.",
    "Functions in menu are disabled only when they cannot be used in certain time ?",
    "You can use any effect again, on new layer for example, by pressing F6 key ?",
    "If you choose to save animation to format which is not for animations, Vexalon will save each frame as new image ?",
    "You can convert image to animation or animation to image in menu Image/Convert ?",
    "You can configure any tool in Tool options window which can be found in menu Settings/Show tool options ?",
    "There are many BrushFX types, you can access them by clicking on pen icon in Tool window ?",
    "You can create intelligent selections using Magic wand? Click at fill can icon in Tools window.",
    "You can create selection from certain color in image? This function is called Color range and can be found in menu Select.",
    "You can paint with pattern, colored pattern or gradient? Choose paint type in Tools floating window.",
    "You can display all floating windows from menu Settings ?",
    "You can erase to transparent color with holding Alt key while erasing ?",
    "You can create your own gradients by clicking on Edit in Gradients floating window ?",
    "You can use keyboard in windows? Use arrows to select button, Enter to click it and ESC to close the window.",
    "You can use keyboard in Open file window? Use arrows, PgUp, PgDn, Home, End keys to find the file. Enter or double-click to open it.",
    "You can find certain file in Open file window by pressing first character of its name ?",
    "If you are missing some feature in the program or something can be improved, you can send e-mail to author and function will be added in next update ?",
    "You can easily create new image by pressing Ctrl+N hotkey ?",
    "If you have slower computer or video card you can turn off most of graphical effects in menu Settings/Environment ?",
    "You can change brush pressure while drawing with Alt and Shift keys ?",
    "You can add new selection to previous using Alt key ?",
    "You can use arrow keys to scroll the image ?",
    "You can open images by double-clicking on Vexalon desktop ?",
    "You can bring hidden window up by moving mouse cursor to status line ?",
    "Two numbers at bottom left are info about memory usage? First is free memory available for images and second is total memory used.",
    "If you have not enough memory for image, Vexalon will use your disk to store data ?",
    "You can partialy see what is in previous frames in animation by turning on Automatic transparency in Animation control window ?",
    "You can change editing mode (Image,Mask,Selection) by click on layer/mask preview in Layers window ?",
    "You can hide layers from image by clicking on eye icon in Layers window ?",
    "You can paint only to one of three channels (RGB)? You can choose channel from Layers window, section Channels.",
    "You can change visibility or name of each layer in Layers window ?",
    "There are more layer displaying types? You can choose in Layers window, section Setup.",
    "You can change text in layer by clicking on T icon in Layers window ?",
    "You can add live effects to layer, they will be updated each time you modify the layer? You can find them in menu Layer/Live effects.",
    "You can combine more effects or use one effect more times to get more impressive results ?",
    "You can paint different things in different layers and this will not modify previous work? You can get more info about layers in Help.",
    "You can hidden all layers but the active one by Shift-clicking on eye icon in Layers window ?",
    "You can disable layer mask by Shift-clicking on its preview in Layers window ?",
    "You can preview brush or pattern in original size holding down the mouse button on its icon ?",
    "You can easily store selected color to color palette? Right-click on the color palette in Color picker window.",
    "You can change size of Layers window like normal image window ?",
    "You can make screenshot of program in menu Settings/Tools ?",
    "You can change design of program in menu Settings/Select skin ?",
    "You can run this program also fullscreen? Select this option from menu Settings/Screen"};

bool ShowTipsOnStartup = false;
int16_t ActiveTip = 1;
uint16_t TipWindow = 0;
Sprite* TipPicture = nullptr;
int32_t TipPictureSize = 0;
ShortString TipLines[MaxTipLines + 1];
int16_t TipLineCount = 0;

// Greedy wrap, one character at a time: the whole grown line is measured again at each step with
// the font selected at that moment, so the caller selects the font first. An empty text still
// gives one empty line and the count 1.
int16_t BreakTipLines(std::string_view text) {
    // Every slot is cleared, so a short tip after a long one leaves no old lines above the new
    // count.
    for (auto& l : TipLines) l = "";
    int n = 1;
    std::string line;
    for (char c : text) {
        std::string grown = line + c;
        if (TextWidth(grown) > TipLineWidth && n < MaxTipLines) {
            const size_t k = line.rfind(' ');
            if (k != std::string::npos) {
                // The overflowing word moves whole to the next line; the blank is dropped.
                TipLines[n] = line.substr(0, k);
                // With "abc def" held and "g" overflowing, k is 3: "abc" is stored and "defg"
                // starts the next line.
                line = line.substr(k + 1) + c;
            } else {
                // A word wider than a line: broken where it overflows.
                TipLines[n] = line;
                line = std::string(1, c);
            }
            ++n;
        } else {
            line = grown;
        }
    }
    // The loop stores a line only when it overflows, so the last one is still pending here.
    TipLines[n] = line;
    TipLineCount = int16_t(n);
    return TipLineCount;
}

namespace {

// The tip ActiveTip names; a number outside 1..46 is taken as tip 1.
int CurrentTip() {
    // The correction is written back, so a bad setting is repaired for later steps as well: from
    // 0, Next leads to tip 2 and Previous to tip 46.
    if (ActiveTip < 1 || ActiveTip > TipCount) ActiveTip = 1;
    return ActiveTip;
}

}  // namespace

// An open window is only brought back, not rebuilt, so it goes on showing the tip it was last
// built for.
void ShowTipOfTheDay() {
    if (TipWindow != 0) {
        if (WindowTable[TipWindow].Minimized) RestoreWindow(TipWindow);
        else ActivateWindow(TipWindow);
        return;
    }
    BuildTipWindow(true);
}

// The text is broken before anything else because the line count decides the height in both
// branches.
void BuildTipWindow(bool first) {
    SelectFont(1);
    const int n = BreakTipLines(TipTexts[CurrentTip()]);
    int32_t oldY2 = 0;
    if (first) {
        LoadBuiltInPicture(TipPictureData, 64, 68, TipPicture, TipPictureSize);
        int16_t x1, y1, x2, y2;
        // Each line takes 15 pixels, with 130 as the least height: two lines would give 115 and
        // are raised to 130, three give exactly 130, five give 160.
        PlaceDialog(335, n < 3 ? 130 : 85 + 15 * n, x1, y1, x2, y2);
        TipWindow = AddWindow(x1, y1, x2, y2, "Tip of the day...", CloseBox | MinimizeBox);
        if (TipWindow == 0) {
            // Without a window no close handler will run, so the picture just loaded is released
            // here.
            FreeSprite(TipPicture);
            return;
        }
        // The title bar's close box takes the same path as the Close button, so the picture is
        // freed either way.
        WindowTable[TipWindow].CloseHandler = CloseTipWindow;
        WindowTable[TipWindow].FocusedButton = 3;
    } else {
        // A step taken while the window is closed still moves ActiveTip; there is just nothing to
        // refit.
        if (TipWindow == 0) return;
        WindowRecord& w = WindowTable[TipWindow];
        FreeControlList(TipWindow);
        // The old lower edge is kept before it is overwritten; the repaint at the end needs it.
        oldY2 = w.Y2;
        // Y2 is the last row inside the window, so these are the opening heights less one: 159 for
        // five lines makes 160 rows. Both formulas must change together.
        w.Y2 = w.Y1 + (n < 3 ? 129 : 84 + 15 * n);
    }
    BeginControlList();
    // Static, so the string handed to the field outlives this call, as the control list does.
    static ShortString empty;
    empty = "";
    // The disabled field acts as a frame: the 64 x 68 picture at 7, 8 covers 7..70 by 8..75,
    // inside the field's 5..76 by 5..81.
    AddEditField(5, 5, 76, 81, empty, uint16_t(CtlDisabled | EditString));
    AddPicture(7, 8, TipPicture, 0, 0);
    AddLabel(85, 15, "Did you know, that...?", TextColor, CtlBold);
    // The step of 15 must match the 15 per line in the height formulas, or long tips would run
    // into the buttons.
    for (int k = 1; k <= n; ++k) AddLabel(85, int16_t(35 + 15 * (k - 1)), TipLines[k].View(), TextColor, 0);
    AddCheckBox(6, -18, &ShowTipsOnStartup, "Show on startup", 0);
    AddCommandButton(148, -22, 203, -5, "Previous", PreviousTip, 0);
    AddHint(148, -22, 203, -5, "Show previous tip");
    AddCommandButton(208, -22, 263, -5, "Next", ShowNextTip, 0);
    AddHint(208, -22, 263, -5, "Show next tip");
    AddCommandButton(268, -22, 323, -5, "Close", CloseTipWindow, CtlBold);
    EndControlList(TipWindow);
    if (first) {
        DrawWindow(TipWindow);
    } else {
        const WindowRecord& w = WindowTable[TipWindow];
        const int32_t newY2 = w.Y2;   // the record is packed
        // Repaints down to the lower of the two bottom edges. Going from 160 rows to 130 uncovers
        // 30 rows that would otherwise keep the old window's pixels.
        RedrawScreenRect(w.X1, w.Y1, w.X2, std::max(oldY2, newY2));
    }
}

// The rebuild frees the control list holding the button that was clicked, so nothing after it may
// rely on the old controls.
void PreviousTip() {
    ActiveTip = int16_t(CurrentTip() - 1);
    if (ActiveTip < 1) ActiveTip = TipCount;
    BuildTipWindow(false);
}

void ShowNextTip() {
    ActiveTip = int16_t(CurrentTip() + 1);
    if (ActiveTip > TipCount) ActiveTip = 1;
    BuildTipWindow(false);
}

// ActiveTip is left alone, so opening the window again shows the same tip.
void CloseTipWindow() {
    FreeSprite(TipPicture);
    RemoveWindow(TipWindow);
}
