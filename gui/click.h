// Click dispatch: one left click in a window becomes the action its
// ControlList describes (title-bar boxes, move and resize starts, buttons,
// fields, sliders, drop-downs, options, scroll bars, tab headers, click
// areas). Also the idle hook that every waiting loop calls, and the modal
// loop that the question boxes run over one window.
#pragma once
#include <cstdint>
#include <string_view>

// ---- state ----
extern uint16_t ModalResult;   // list position of the push button pressed and released, 255 close box, 0 none
extern void (*IdleHook)();     // called once per pass by the waiting loops; the empty procedure until start-up
extern void (*RenderHook)();   // the last step of each idle pass; null until start-up installs the compositor
extern uint8_t NoArrowHeld;    // 1 normally, 0 while a scroll-bar arrow is held down

// ---- procedures ----
void EmptyIdleHook();          // does nothing: IdleHook before start-up installs the effect stepper
void InitClickDispatch();      // IdleHook empty, NoArrowHeld 1, popups and scroll-bar painter hooked up
// Handles the left click at the pointer for window n; returns once the
// buttons are released. Read ModalResult afterwards.
void HandleWindowClick(uint16_t n);
// The modal loop over window n: returns the push button (list position
// 1..lastButton) read from ModalResult, 255 for its close box, or for a key
// letter its 1-based place in keyLetters (upper case). Clicks outside the
// window and other keys beep. 0 when the window disappears meanwhile.
int RunModalLoop(uint16_t n, int lastButton, std::string_view keyLetters);
