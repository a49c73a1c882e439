// Animations: the settings the Animation window edits (onion skin, frame time,
// preview options), stepping between frames, the conversion between images and
// animations, and the doubling of every frame.
#pragma once
#include <cstdint>
#include "gui/window.h"

// ---- settings (the onion-skin values themselves live with the compositor) ----
extern int16_t FrameTicks;                    // 0..25 ticks a frame is shown (2)
extern uint8_t PreviewShowSelection;          // 1: previews show the selection (1)
extern uint8_t PreviewHideWindows;            // 1: the desktop is cleared around a preview (0)
extern int16_t PreviewPlayer;                 // 1 black border, 2 window, 3 fullscreen (2)
extern int16_t PreviewShow;                   // 1 realtime, 2 rendered preview (1)

void InitAnimation();                         // start values of the settings

// ---- frames of the image's animation; nothing when it is none or the frame stays ----
void FirstFrame(uint16_t image);
void PreviousFrame(uint16_t image);
void NextFrame(uint16_t image);
void LastFrame(uint16_t image);
bool SetCurrentFrame(uint16_t image, int32_t frame); // makes a frame current and renders; false when unchanged

// Asks, then turns an animation into an image of layers or an image into an
// animation (masks dropped, pixels flattened onto the background colour).
void ConvertImageAnimation(uint16_t image);
// Appends a copy of every frame, in order or swapped; refused above 128 frames.
void DuplicateAllFrames(uint16_t image);
constexpr const char* FrameLimitText = "Maximum amount of layers/frames reached.";

// ---- the players; Esc or a click of either button stops them ----
// "Play": the realtime player, or with PreviewShow 2 every frame composited into a
// swap file first and streamed from it into the frame buffer. Nothing for a single frame.
void MakeAnimationPreview(uint16_t image);
void PlayRealtime(uint16_t image);            // each frame's own pixels over the background colour
constexpr const char* SwapFileErrorText = "Disk error occured while creating animation.";
// The swap file of the preview running now, empty otherwise (a private file in the
// temporary directory: TMPDIR, else /tmp).
const char* AnimationSwapFileName();
// Called once for every frame a player shows (tests watch the playback through it).
extern void (*FrameShownHook)(uint16_t image, int32_t frame);

// ---- the "Animation" tool window ----
extern uint16_t AnimationWindow;              // 0 while closed
extern WindowPosition AnimationWindowPosition; // setting: its saved place
extern int16_t AnimationPage;                 // 1 Control, 2 Options, 3 Preview
extern int16_t FrameStripFirst;               // the frame of the strip's first box
extern int16_t FrameStripMaximum;             // the strip's scroll limit, frame count - 4
extern uint8_t PreviewPlayerList[64], PreviewShowList[64];
void ShowAnimationWindow();                   // opens the window; nothing when it is open
void CloseAnimationWindow();                  // its close handler
void RedrawAnimationWindow();                 // when it is open and not rolled up
void DrawFrameStrip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);  // five thumbnails and the counter
void SelectStripFrame(int16_t x, int16_t y);  // a box's frame becomes current
void RefreshOnionSkin(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // re-renders after an onion-skin change
