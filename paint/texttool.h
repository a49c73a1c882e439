// The text tool: a press on an image makes a transparent layer "Text" and opens the
// "Text" window (font, style, size, kerning, leading, alignment, target); typed
// characters are rendered at the pen through the gateway's TrueType glyphs in the
// foreground colour until Esc or a close box. The tool keeps the input in a modal
// loop of its own that calls the IdleHook. Typed bytes are Windows-1252 characters,
// which the gateway turns into Unicode for the glyph lookup.
#pragma once
#include <cstdint>

// ---- settings (size and alignment are kept between uses, the rest start afresh) ----
extern int16_t TextSize;                      // font size in pixels, 8..300 (24)
extern int16_t TextKerning;                   // extra advance after each glyph, -32..32
extern int16_t TextLeading;                   // line to line, 0..300; TextSize at start and size changes
extern int16_t TextAlignment;                 // 1 left, 2 centre, 3 right of the press column (1)
extern int16_t TextFont;                      // 1 "none", 2.. the FontList names in their order
extern int16_t TextStyle;                     // 1 "Regular", 2 "Italic", 3 "Bold", 4 "Bold Italic"
extern int16_t TextTarget;                    // 1 "Image": the text layer stays; 2 "Selection": the text's
                                              // coverage becomes the selection when the tool ends
extern uint16_t TextWindow;                   // the "Text" window, 0 while the tool does not run

constexpr int MaxTextChars = 4096;            // records the typed-text list holds
constexpr uint16_t TextLineBreak = 13;        // the record code of Enter

// One typed character. The fields after Advance keep what a redraw needs to put the
// glyph back exactly as it was typed, whatever the settings are by then.
struct TextCharRecord {
    uint16_t Code;                            // 13 line break; an extended key: scan code x 256
    uint16_t Font;                            // TextFont when typed
    uint16_t Size;                            // TextSize when typed
    uint16_t LineSize;                        // the size at the first character of its line
    uint16_t Advance;                         // the pen's move by the glyph, as the gateway reported it
    uint16_t Style;                           // TextStyle when typed
    int16_t Kerning;                          // TextKerning when typed
    uint8_t Rgb[3];                           // the foreground colour when typed
    uint8_t Align;                            // a line break: the alignment of the line it ends
    int32_t PenX, PenY;                       // the pen before the character, laid out from the left
    int16_t BoxLeft, BoxTop;                  // the glyph box from the pen; empty when nothing was drawn
    uint16_t BoxWidth, BoxHeight;
};

// ---- the tool ----
// The mouse handler reaches it through its TextToolProc (paint/mouse.h), which start-up sets.
void RunTextTool(uint16_t image, int32_t px, int32_t py); // px, py: the view point of the press
void RenderTextGlyph(uint16_t code);          // one character at the pen into the text layer; pen advances
void AppendTextChar(uint16_t code);           // a record for the character just typed
void RedrawTextLayer();                       // clears the text layer and renders the records again
void ToggleTextCaret();                       // shows or hides the caret at the pen
