// Menu item lists and popup menus. A MenuItemList is a packed run of items
// (16-bit flags, short-string text, and for a submenu item a native pointer to
// the submenu's list and a 16-bit base), ended by the flags value 0xFFFF.
// RunPopupMenu shows a list straight on the screen, tracks the pointer, opens
// submenus and puts back the pixels it covered when it closes.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"

// ---- item flags (compared as whole values when drawing) ----
constexpr uint16_t MenuNormal = 0;
constexpr uint16_t MenuDefault = 1;           // drawn bold
constexpr uint16_t MenuSubmenu = 2;           // bit 1: submenu data follows the text
constexpr uint16_t MenuSeparator = 4;         // etched line, with a group caption when the text is not empty
constexpr uint16_t MenuDisabled = 128;        // grey, cannot be chosen
constexpr uint16_t MenuListEnd = 0xFFFF;
constexpr int MenuSubmenuDataSize = int(sizeof(void*)) + 2;
constexpr int MaxPopupDepth = 8;              // nested submenus open at once; a deeper one is refused

// One item as read from a list.
struct MenuItem {
    uint16_t flags = 0;
    std::string_view text;                    // caption[|key][;hint]
    const uint8_t* submenu = nullptr;         // submenu items only
    uint16_t base = 0;
};

// ---- popup state ----
extern int16_t PopupResult;                   // the last RunPopupMenu's choice, 0 none
extern int16_t PopupMinWidth;                 // not 0: the width of the next popup
extern uint8_t PopupOpen;                     // 1 while a popup menu or hover hint is on the screen
extern int16_t PendingImageRedraw;            // image to redraw once the popup has closed, 0 none
extern void (*PendingRedrawProc)();           // draws that image's window and clears PendingImageRedraw
extern const uint8_t* LastScrolledList;       // the scrolling list closed last
extern int16_t LastScrolledTop;               // and its top item then
// Called once each pass of the popup's waiting loop; the click dispatcher
// points it at IdleHook. None calls nothing.
extern void (*PopupIdleProc)();

// ---- settings ----
extern bool MenuShadows;                      // popups draw a shadow
extern bool MenuAnimation;                    // popups open animated

// ---- lists ----
// Writes an item and the end mark after it; pos ends on the end mark. With end
// given, an item that would not fit before end is refused (false, nothing written).
bool AddMenuItem(uint8_t*& pos, std::string_view text, uint16_t flags, const uint8_t* end = nullptr);
// The submenu data of the item just added (address and base), then the end mark.
bool AddMenuItemData(uint8_t*& pos, const uint8_t* submenu, uint16_t base, const uint8_t* end = nullptr);
// The whole text of item n (1-based, separators counted); empty when there is none.
void GetMenuItemText(ShortString& out, int n, const uint8_t* list);
bool GetMenuItem(int n, const uint8_t* list, MenuItem& item);   // item n, false when there is none
int CountMenuItems(const uint8_t* list);      // items before the end mark
// Splits an item text into caption, key text (after "|") and hint (after ";").
void SplitMenuText(std::string_view text, std::string_view& caption, std::string_view& key,
                   std::string_view& hint);

// ---- popup ----
// Shows list with its corner at (x, y) (moved onto the screen), waits for a
// choice and leaves it in result and PopupResult: the item's number, base +
// the number for a submenu's item, 0 when cancelled.
void RunPopupMenu(int16_t x, int16_t y, const uint8_t* list, int16_t& result);
