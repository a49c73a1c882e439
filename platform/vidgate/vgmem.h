// vgmem: the memory backend's test interface.
// Tests fill the input queue and read the frame buffer as the screen shows it.
#pragma once
#include <cstdint>
#include <string>

namespace vgmem {

enum : int { ModCtrl = 1, ModAlt = 2, ModLeftShift = 8, ModRightShift = 16 };
enum : int { ButtonLeft = 1, ButtonRight = 2 };

void Reset();                                   // empties the queue, buttons up, pointer at 0,0
void Move(int x, int y);                        // queues a pointer move
void Press(int button);                         // queues a button press at the current position
void Release(int button);                       // queues a button release
void Click(int button, int x, int y);           // move, press, release
void Key(int ascii, int scan = 0, int mods = 0);// queues a key: ascii, or 0 and a scan code
bool KeyByName(const std::string& name);        // queues a key written as in scripts ("alt+x", "f2", "a")
void Type(const std::string& text);             // queues the characters of text
void Modifiers(int mods);                       // modifier bits from now on
size_t Pending();                               // events still queued
void Close();                                   // as the window's close button

// The presented screen: what ordinals 7 and 8 last showed, 0x00RRGGBB.
uint32_t ShownPixel(int x, int y);
// The frame buffer as drawn (not yet presented), 0x00RRGGBB.
uint32_t FramePixel(int x, int y);
int Width();
int Height();
int Depth();
int PresentCount();                             // calls of ordinals 7 and 8 so far
bool SavePng(const std::string& path, bool shown = true); // writes the screen as PNG
bool RunScriptLine(const std::string& line);    // one event-script line, queued

}  // namespace vgmem
