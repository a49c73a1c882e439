// Ready-made message windows: the non-modal message box with its queue of
// texts that arrive while one is showing (shown newest first), the yes/no and
// yes/no/cancel question boxes that wait in the modal loop, the scrollable
// text viewer and the buttonless wait box. Message texts break lines at ";".
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"

constexpr int MessageQueueSize = 10;   // texts that can wait at once
constexpr int MaxMessageLines = 16;    // lines a box shows; the rest of a longer text is left out

// ---- state ----
extern uint16_t MessageWindow;         // the open message window, 0 none
extern int16_t MessageQueueCount;      // texts waiting in MessageQueue[1..count], oldest first
extern ShortString MessageQueue[MessageQueueSize + 1];
extern uint16_t TextViewerWindow;      // the open text viewer, 0 none
extern int16_t TextViewerPosition, TextViewerMaximum; // its scroll position and maximum
extern uint16_t WaitBox;               // the wait box, 0 none

// ---- procedures ----
void InitMessageBoxes();               // no message window, empty queue, no viewer, no wait box
// Shows text, or queues it while a message is open or a window is being
// painted; false when it can be neither shown nor queued (the queue is full).
bool ShowMessage(std::string_view text);
bool PopMessageQueue();                // shows the newest waiting text; false when none waits
bool AskYesNo(std::string_view text);  // true for Yes (button or key Y)
uint8_t AskYesNoCancel(std::string_view text); // 1 Yes, 2 No, 3 Cancel; one line, ";" not interpreted
// Opens the text viewer over a whole-file buffer (closing an open one); the
// viewer owns the buffer from now on and frees it when it closes.
void ShowTextWindow(int16_t width, int16_t height, std::string_view title, uint8_t* buffer);
void CloseTextWindow();                // closes the viewer and frees its text; nothing when none
void ShowWaitBox(std::string_view text); // puts up the wait box (replacing one still up)
void CloseWaitBox();                   // takes it down
