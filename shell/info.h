// The image Information window (name, author, size, resolution, memory use and
// one chosen layer's facts) and the System Info text (processor, memory,
// display and measured speeds). Both only read; both are rebuilt at each opening.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr int MaxInfoPieces = 256;
constexpr int InfoPieceLength = 96;
constexpr int InfoLayerListSize = 256 * 36 + 16;   // every layer name as one item

// ---- image Information window ----
extern uint16_t ImageInfoWindow;          // 0 while closed
extern uint16_t InfoImage;                // the image it shows
extern int16_t InfoLayer;                 // the layer chosen in its drop-down, 1 at each opening
extern uint8_t InfoLayerList[InfoLayerListSize]; // the layer names of InfoImage

void ShowImageInfo(uint16_t image);       // opens (or brings forward) the window for an image
void CloseImageInfo();                    // its close handler
void PaintLayerInfo(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the chosen layer's lines

// ---- System Info ----
// Byte figures of modules that hold undo steps and clipboard data; none: 0 bytes.
extern int64_t (*UndoBytesHook)();        // sum of the undo entries' areas x 4
extern int64_t (*ClipboardBytesHook)();   // width x height x 5 while the clipboard holds data

void ClearInfoPieces();                   // no pieces
void AddInfoPiece(std::string_view text); // one piece, cut to 96 characters; beyond 256 pieces dropped
void AddInfoLine(std::string_view text);  // the text, then carriage return and line feed
std::string JoinInfoPieces();             // the pieces in order
std::string GroupedNumber(int64_t n);     // "," between groups of three digits
std::string VideoSpeedLine(int32_t frameBufferSize, int32_t videoSpeed);
std::string RenderSpeedLine(int32_t renderTicks, int64_t renderedPixels);
void BuildSystemInfo();                   // the 25 lines as pieces
void ShowSystemInfo();                    // builds them and opens the text viewer "System Info"
