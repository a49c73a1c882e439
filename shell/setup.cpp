// The settings dialog. Check boxes and edit fields write straight into the
// settings; the four drop-downs and the minutes are read back by SaveSetup.
#include "shell/setup.h"

#include <algorithm>
#include <string>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/ini.h"
#include "gui/menu.h"
#include "gui/move.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/loaders.h"
#include "shell/config.h"
#include "shell/fileio.h"
#include "shell/mainloop.h"
#include "shell/startup.h"
#include "shell/tips.h"

uint16_t SetupWindow = 0;
int16_t SetupPage = 1;
int16_t SetupResolution = 1, SetupDepth = 1, SetupRefresh = 1, SetupMemory = 1;
int16_t SetupSaverMinutes = 0;
uint8_t SetupResolutionList[256], SetupDepthList[256], SetupRefreshList[256], SetupMemoryList[256];

namespace {

Sprite* SetupPicture = nullptr;
int32_t SetupPictureSize = 0;

uint32_t SetupPictureKey() { return MakeColor(191, 191, 191); }

const char* const Resolutions[] = {"400x300", "640x400", "640x480", "800x600", "1024x768", "1200x1024", "1600x1200"};
const int Megabytes[] = {8, 16, 24, 32, 48, 64};

// The values the edit fields may leave are brought back into their keys' ranges.
void KeepInRange() {
    UndoSteps = std::clamp<int16_t>(UndoSteps, 0, 32);
    ImageMoveValue = std::max<int16_t>(ImageMoveValue, 0);
    SetupSaverMinutes = std::clamp<int16_t>(SetupSaverMinutes, 0, 32767);
}

std::string ItemText(const uint8_t* list, int n) {
    ShortString s;
    GetMenuItemText(s, n, list);
    std::string t(s.View());
    return t.substr(0, t.find_first_of("|;"));
}

}  // namespace

void BuildSetupLists() {
    uint8_t* p = SetupResolutionList;
    const uint8_t* end = SetupResolutionList + sizeof SetupResolutionList;
    SetupResolution = 0;
    for (int i = 0; i < 7; ++i) {
        AddMenuItem(p, Resolutions[i], MenuNormal, end);
        if (std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight) == Resolutions[i]) SetupResolution = int16_t(i + 1);
    }
    if (SetupResolution == 0) {
        AddMenuItem(p, "", MenuSeparator, end);
        AddMenuItem(p, std::to_string(ScreenWidth) + "x" + std::to_string(ScreenHeight), MenuNormal, end);
        SetupResolution = 9;
    }

    p = SetupDepthList;
    end = SetupDepthList + sizeof SetupDepthList;
    AddMenuItem(p, "256 colors", MenuNormal, end);
    AddMenuItem(p, "HiColor (15bit)", MenuNormal, end);
    AddMenuItem(p, "HiColor (16bit)", MenuNormal, end);
    AddMenuItem(p, "TrueColor", MenuDisabled, end);
    AddMenuItem(p, "TrueColor (32bit)", MenuNormal, end);
    AddMenuItem(p, "", MenuSeparator, end);
    AddMenuItem(p, "Window mode", MenuNormal, end);
    switch (ScreenBitsPerPixel) {
    case 8: SetupDepth = 1; break;
    case 15: SetupDepth = 2; break;
    case 16: SetupDepth = 3; break;
    case 24: SetupDepth = 4; break;
    default: SetupDepth = 5; break;
    }
    if (!FullScreen) SetupDepth = 7;

    p = SetupRefreshList;
    end = SetupRefreshList + sizeof SetupRefreshList;
    AddMenuItem(p, "Windows default", MenuNormal, end);
    for (const char* r : {"25 Hz", "38 Hz", "60 Hz", "70 Hz", "75 Hz"}) AddMenuItem(p, r, MenuDisabled, end);
    SetupRefresh = 1;

    p = SetupMemoryList;
    end = SetupMemoryList + sizeof SetupMemoryList;
    const int32_t mb = MaxMemoryUse / 1024 / 1024;
    SetupMemory = 0;
    for (int i = 0; i < 6; ++i) {
        AddMenuItem(p, std::to_string(Megabytes[i]) + " Mb", MenuNormal, end);
        if (mb == Megabytes[i]) SetupMemory = int16_t(i + 1);
    }
    if (SetupMemory == 0) {
        AddMenuItem(p, "", MenuSeparator, end);
        AddMenuItem(p, std::to_string(mb) + " Mb", MenuNormal, end);
        SetupMemory = 8;
    }
}

void ShowSetupDialog() {
    if (SetupWindow != 0) {
        ActivateWindow(SetupWindow);
        return;
    }
    if (SetupPage < 1 || SetupPage > 5) SetupPage = 1;
    BuildSetupLists();
    SetupSaverMinutes = int16_t(std::min<int32_t>(ScreenSaverMin / 60 / 18, 32767));
    // Drawn with 191, 191, 191 as its key, which a 6-bit palette cannot give at
    // 24 and 32 bits: the picture's transparent pixels are made that colour.
    LoadKeyedPicture(SettingsPictureData, 120, 120, SetupPictureKey(), SetupPicture, SetupPictureSize);

    int16_t x1, y1, x2, y2;
    PlaceDialog(330, 200, x1, y1, x2, y2);
    SetupWindow = AddWindow(x1, y1, x2, y2, "Vexalon Configuration", 0);
    if (SetupWindow == 0) {
        FreeSprite(SetupPicture);
        return;
    }
    WindowTable[SetupWindow].CloseHandler = SaveSetup;
    BeginControlList();
    AddSeparatorLine(2, 321, 154);
    AddCommandButton(260, 158, 320, 175, "OK", SaveSetup, CtlBold);

    AddTabPage("Environment", &SetupPage);
    AddCheckBox(10, 30, &MenuShadows, "Draw shadows for pop-up menus", 0);
    AddCheckBox(10, 45, &MenuAnimation, "Animated pop-up menus", 0);
    AddCheckBox(10, 60, &RealTimeDithering, "Realtime dithering in HiColor a 256 color", 0);
    AddCheckBox(10, 75, &SmoothMovement, "Smooth movement of windows", 0);
    AddCheckBox(10, 90, &ShowTipsOnStartup, "Show tips on startup", 0);
    AddSeparatorLine(2, 321, 124);
    AddLabel(90, 133, "Screen saver:", TextColor, LabelRight);
    AddEditField(95, 129, 125, 146, &SetupSaverMinutes, EditInt16);
    AddLabel(130, 133, "min.", TextColor, 0);

    AddTabPage("Screen", &SetupPage);
    AddLabel(160, 32, "Resolution:", TextColor, 0);
    AddLabel(160, 69, "Color depth:", TextColor, 0);
    AddLabel(160, 116, "Refresh rate:", TextColor, 0);
    if (SetupPicture) AddPicture(10, 25, SetupPicture, SetupPictureKey(), PictureKeyed);
    AddDropDown(160, 45, 308, 62, SetupResolutionList, &SetupResolution);
    AddDropDown(160, 82, 308, 99, SetupDepthList, &SetupDepth);
    AddDropDown(160, 129, 308, 146, SetupRefreshList, &SetupRefresh);
    AddLabel(10, 162, FitTextToWidth(DisplayDriverName.View(), 240).View(), TextColor, LabelShadowed);

    AddTabPage("Editing", &SetupPage);
    AddLabel(120, 30, "Maximum undo steps:", TextColor, LabelRight);
    AddLabel(120, 50, "Move image step:", TextColor, LabelRight);
    AddLabel(170, 30, "from 0 to 32", TextColor, 0);
    AddEditField(125, 26, 165, 43, &UndoSteps, EditInt16);
    AddEditField(125, 46, 165, 63, &ImageMoveValue, EditInt16);
    AddCheckBox(10, 80, &RulerCursor, "Show cursor position on rulers", 0);
    AddCheckBox(10, 95, &DisplayFrameNumber, "Show frame number in document", 0);
    AddCheckBox(10, 110, &AutodetectAnimations, "Autodetect animations while opening image", 0);

    AddTabPage("Directories", &SetupPage);
    const char* const labels[] = {"Brushes:", "Gradients:", "Images:", "Patterns:", "Plugins:", "Scripts:"};
    ShortString* const dirs[] = {&Brushes, &Gradients, &Images, &Patterns, &Plugins, &Scripts};
    for (int i = 0; i < 6; ++i) {
        const int16_t y = int16_t(32 + 20 * i);
        AddLabel(65, y, labels[i], TextColor, LabelRight);
        AddEditField(70, int16_t(y - 4), 308, int16_t(y + 13), *dirs[i], 0);
    }

    AddTabPage("Other", &SetupPage);
    AddDropDown(248, 30, 308, 47, SetupMemoryList, &SetupMemory);
    AddLabel(15, 32, "Maximum amount of memory, which will", TextColor, 0);
    AddLabel(15, 47, "used by program. But also plugins will need", TextColor, 0);
    AddLabel(15, 62, "some memory to run correctly too. For example", TextColor, 0);
    AddLabel(15, 77, "if you have 32Mb of memory, here you can select 24Mb.", TextColor, 0);
    AddGroupBox(5, 20, 318, 95, "");
    AddLabel(45, 110, "Fonts:", TextColor, LabelRight);
    AddEditField(50, 106, 300, 123, Fonts, 0);
    AddCheckBox(50, 130, &ReadFontNames, "Read fonts names from Windows registry", 0);
    EndControlList(SetupWindow);
    DrawWindow(SetupWindow);
}

void SaveSetup() {
    if (SetupWindow != 0) RemoveWindow(SetupWindow);
    FreeSprite(SetupPicture);
    KeepInRange();
    ScreenSaverMin = int32_t(SetupSaverMinutes) * 1080;
    if (LoadIniFile(ProgramDirectory.Str() + "VEXAL.INI")) {
        const std::string res = ItemText(SetupResolutionList, SetupResolution);
        const size_t x = res.find('x');
        if (x != std::string::npos) {
            SetIniString("XResolution", res.substr(0, x));
            SetIniString("YResolution", res.substr(x + 1));
        }
        SetIniString("FullScreen", "TRUE");
        switch (SetupDepth) {
        case 1: SetIniString("BitsPerPixel", "8"); break;
        case 2: SetIniString("BitsPerPixel", "15"); break;
        case 3: SetIniString("BitsPerPixel", "16"); break;
        case 4: SetIniString("BitsPerPixel", "24"); break;
        case 5: SetIniString("BitsPerPixel", "32"); break;
        case 7: SetIniString("FullScreen", "FALSE"); break;
        default: break;
        }
        const char* const keys[] = {"Brushes", "Gradients", "Images", "Patterns", "Plugins", "Scripts"};
        const ShortString* const dirs[] = {&Brushes, &Gradients, &Images, &Patterns, &Plugins, &Scripts};
        for (int i = 0; i < 6; ++i) SetIniString(keys[i], StoredDirectory(dirs[i]->View()).View());
        const std::string mem = ItemText(SetupMemoryList, SetupMemory);
        SetIniString("MaxMemoryUse", mem.substr(0, mem.find(' ')));
        SetIniString("Fonts", StoredDirectory(Fonts.View()).View());
        auto flag = [](bool b) { return b ? "TRUE" : "FALSE"; };
        SetIniString("ReadFontNames", flag(ReadFontNames));
        SetIniString("MenuShadows", flag(MenuShadows));
        SetIniString("MenuAnimation", flag(MenuAnimation));
        SetIniString("RealTimeDithering", flag(RealTimeDithering));
        SetIniString("ScreenSaverMin", std::to_string(SetupSaverMinutes));
        SetIniString("UndoSteps", std::to_string(UndoSteps));
        SetIniString("ImageMoveValue", std::to_string(ImageMoveValue));
        SaveIniFile();
    }
    ShowMessage("Some of settings will apply after program restart.");
}
