// The script interpreter window: choosing a script file, its description,
// running it with the busy picture shown, and the console below the buttons
// that the Console button folds out and in.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"

constexpr int32_t ScriptWindowShortHeight = 149;   // Y2 - Y1 without the console
constexpr int32_t ScriptConsoleExtra = 95;         // rows the console adds

// ---- state ----
extern uint16_t ScriptWindow;              // 0 while closed
extern uint16_t ScriptInfoWindow;          // the description window, 0 while closed
extern ShortString ScriptTitle, ScriptAuthor, ScriptCopyright; // from the INIT keys
extern uint8_t ScriptRunning;              // 1 while a script runs

// ---- procedures ----
void InitScriptWindow();                   // both windows closed, nothing running
void ShowScriptWindow();                   // builds the window, or brings it back
void OpenScriptFile();                     // the Open button: the file dialog, then OpenScriptPath
void OpenScriptPath(std::string_view path); // loads a chosen file: description, or the error in the console
void ExecuteScript();                      // runs the chosen file; an error goes to the console
void ToggleScriptConsole();                // folds the console out or in
void ShowScriptInfo();                     // the description window of every INIT key
bool ScriptConsoleShown();                 // the window is open in its long form
void CloseScriptWindow();                  // close handler: removes the window
void CloseScriptInfo();                    // close handler of the description window
