// The settings dialog: the user-editable settings on five tab pages, bound to
// the live values; OK writes the keys that take effect after a restart.
#pragma once
#include <cstdint>

extern uint16_t SetupWindow;            // 0 while closed
extern int16_t SetupPage;               // the page shown, 1..5 (the Settings menu sets it)
extern int16_t SetupResolution, SetupDepth, SetupRefresh, SetupMemory; // the drop-downs' chosen items
extern int16_t SetupSaverMinutes;       // the screen-saver field
extern uint8_t SetupResolutionList[256], SetupDepthList[256], SetupRefreshList[256], SetupMemoryList[256];

void ShowSetupDialog();                 // opens the dialog on SetupPage, or activates it
void SaveSetup();                       // OK: removes the dialog and writes its keys into VEXAL.INI
void BuildSetupLists();                 // the four drop-down lists and their choices from the settings
