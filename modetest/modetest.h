// modetest: asks for a screen mode on the console, opens it full screen,
// paints a test picture and measures how many whole frames per second the
// display layer can show in it.
#pragma once
#include <cstdint>
#include <string_view>

// ---- the answers and the measurement ----
extern uint16_t TestWidth, TestHeight, TestBitsPerPixel;
extern uint32_t TestStartTicks, TestEndTicks;   // GetTicks around the speed loop
extern uint32_t PresentCount;                   // presents done in the speed loop
extern int32_t FramesPerSecond;                 // PresentCount / 5, rounded

// ---- procedures ----
void RunDisplayTest();                          // the whole program: dialogue, picture, speed, key
[[noreturn]] void FailWithMessage(std::string_view text); // closes an open display, text, exit code 0
bool ParseAnswer(std::string_view line, uint16_t& value); // a whole number 0..65535, blanks around allowed
int32_t RateFromPresents(uint32_t presents);    // frames per second of presents in five seconds
void DrawTestPicture();                         // the fixed picture, into the frame buffer only
