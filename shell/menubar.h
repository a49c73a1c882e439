// The menu bar: the title ranges, tracking the pointer across the titles, the
// nine pull-down menus rebuilt at every opening from the current state, and
// the action of every item. An item whose command is not in the program yet
// is shown disabled.
#pragma once
#include <cstdint>
#include <string_view>

// ---- state ----
extern int16_t MenuTitleLeft[10], MenuTitleRight[10]; // x range of titles 1..9
extern uint16_t OpenTitle;                    // the title TrackMenuBar opened last, 0 none

constexpr int MenuListSize = 8192;            // the shared top-level list
constexpr int MaxMenuSubLists = 40;           // submenu lists a menu may build
constexpr int MenuSubListSize = 2048;

// A menu as built: the top-level list and the submenu lists it points into.
struct MenuBuild {
    uint8_t top[MenuListSize];
    uint8_t sub[MaxMenuSubLists][MenuSubListSize];
    int subCount = 0;
    int recentEntry[5] = {};                  // recent entry behind File items 14..17
    int16_t effectOf[33][33] = {};            // Effects menu: category, position -> EffectTable index
    int filterOf[2][65] = {};                 // Settings/Help plug-in lists -> FilterTable / EffectTable index
    uint16_t windowOf[MaxMenuSubLists * 4] = {}; // Window menu: k -> window number
};
extern MenuBuild MenuLists;                   // the shared buffers

// ---- procedures ----
void LayoutMenuBar();                         // the title ranges from font 1's widths
void TrackMenuBar();                          // a left click in the menu-bar strip
void OpenMenuByNumber(int n);                 // Alt+letter: menu n without tracking
void SinkMenuTitle(int n);                    // the title's relief pressed in
void RaiseMenuTitle(int n);                   // and out again
void BuildMenu(int n, MenuBuild& b);          // menu n's lists for the current state
void RunMenuAction(int n, int result, const MenuBuild& b); // what choosing result in menu n does
void RunMenu(int n);                          // builds menu n, shows it under its title, runs the choice
void FileMenu();                              // the nine menus, each RunMenu of its number
void EditMenu();
void ImageMenu();
void LayerMenu();
void EffectsMenu();
void SelectMenu();
void SettingsMenu();
void WindowMenu();
void HelpMenu();
