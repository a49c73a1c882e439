// Bitmap files and skin.ini: part 1 is a skin's "skin.ini", parts 2 to 5 the files
// its four texture keys name (in the order BackgroundTexture, Window_Texture,
// Button_Texture, Menu_Texture). The skin is listed and applied, and its colours,
// amounts and textures paint the desktop, the menu bar and a dialog of every kind of
// control; a message box and a tool window draw over it.
#include "fuzz/fuzz_kit.h"
#include "gui/ctrl.h"
#include "gui/ini.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/window.h"
#include "shell/config.h"

namespace {

uint8_t g_check = 1;
int16_t g_value = 5, g_choice = 1, g_page = 1, g_scroll = 1, g_scrollMax = 9;
ShortString g_text("text");
uint8_t g_items[64];

void SkinDialog() {
    uint8_t* p = g_items;
    AddMenuItem(p, "one", MenuNormal, g_items + sizeof g_items);
    AddMenuItem(p, "two", MenuNormal, g_items + sizeof g_items);
    uint16_t n = AddWindow(40, 40, 360, 300, "\x07Skin\x06 test", CloseBox | MinimizeBox);
    if (n == 0) return;
    BeginControlList();
    AddTabPage("First", &g_page);
    AddLabel(10, 30, "Label", TextColor, 0);
    AddPushButton(10, 45, 70, 62, "Push", CtlBold);
    AddCheckBox(80, 45, &g_check, "Check", 0);
    AddRadioButton(80, 60, "Radio", 1, &g_choice, 0);
    AddEditField(10, 70, 70, 87, g_text, 0);
    AddSpinEdit(10, 90, 70, 107, &g_value, 0, 10, 0);
    AddSlider(80, 150, 100, &g_value, 0, 10);
    AddDropDown(10, 110, 150, 127, g_items, &g_choice);
    AddScrollBar(200, 30, 213, 130, &g_scroll, 1, &g_scrollMax);
    AddGroupBox(5, 135, 300, 200, "Group");
    AddSeparatorLine(5, 300, 210);
    AddTabPage("Second", &g_page);
    EndControlList(n);
    DrawWindow(n);
    uint16_t tool = AddWindow(380, 40, 500, 120, "Tool", FloatingTool | CloseBox);
    if (tool) {
        BeginControlList();
        AddPushButton(5, 5, 60, 22, "Tool", 0);
        EndControlList(tool);
        DrawWindow(tool);
    }
    ShowMessage("A message;on two lines");
    RedrawScreen();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    const std::string ini = fkit::Put("SKINS/FZ/skin.ini", parts[0]);
    fkit::Put("SKINS/Other/skin.ini", "");
    // The texture files the keys name, as far as the input holds them.
    if (LoadIniFile(ini)) {
        const char* keys[4] = {"BackgroundTexture", "Window_Texture", "Button_Texture", "Menu_Texture"};
        std::string names[4];
        for (int i = 0; i < 4; ++i) names[i] = fkit::OwnName(GetIniString(keys[i]).View());
        ClearIniFile();
        for (size_t i = 0; i < 4 && i + 1 < parts.size(); ++i)
            if (!names[i].empty()) fkit::Put("SKINS/FZ/" + names[i], parts[i + 1]);
    }
    Skins = fkit::Windows(fkit::ScratchFolder() + "/SKINS") + "\\";
    ListSkins();
    ActiveSkin = "FZ";
    ApplySkin();
    SkinDialog();
    fkit::EndInput();
    FreeSkinTextures();
    return 0;
}
