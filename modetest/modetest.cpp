// modetest: the console dialogue, the test picture and the speed test.
#include "modetest/modetest.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/util.h"

uint16_t TestWidth = 0, TestHeight = 0, TestBitsPerPixel = 0;
uint32_t TestStartTicks = 0, TestEndTicks = 0;
uint32_t PresentCount = 0;
int32_t FramesPerSecond = 0;

namespace {

constexpr char ProgramTitle[] = "Video Testing Program v2.0 for Vexalon";
constexpr size_t MaxAnswerLength = 255;   // characters of an answer line that are kept

// Set from the moment the gateway is asked for a mode, so a failure closes
// whatever part of the display came up.
bool DisplayOpen = false;

void WriteText(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void WriteLine(std::string_view text) {
    WriteText(text);
    WriteText("\n");
}

// One line of standard input, at most MaxAnswerLength characters of it kept;
// the rest of an overlong line is read and dropped, so a hostile input cannot
// make the reader grow. False at end of input before any character, or when
// the line was too long to be an answer.
bool ReadAnswerLine(std::string& line) {
    line.clear();
    bool any = false, tooLong = false;
    for (;;) {
        const int c = std::getchar();
        if (c == EOF) break;
        any = true;
        if (c == '\n') break;
        if (line.size() < MaxAnswerLength) line.push_back(char(c));
        else tooLong = true;
    }
    return any && !tooLong;
}

// Writes the prompt and reads one whole number; anything else ends the program.
uint16_t AskNumber(std::string_view prompt) {
    WriteText(prompt);
    std::string line;
    uint16_t value = 0;
    if (!ReadAnswerLine(line) || !ParseAnswer(line, value)) {
        WriteLine("\r\nPlease enter a whole number from 0 to 65535...");
        std::exit(1);
    }
    return value;
}

void DrawText(int32_t x, int32_t y, std::string_view text) {
    DrawString(int16_t(x), int16_t(y), text, WhiteColor);
}

void PutBothSquarePixels(int32_t x, int32_t y) {
    DitherX = x;
    DitherY = y;
    const uint8_t r = uint8_t(x), g = uint8_t(y), b = uint8_t(255 - ((x + y) >> 1));
    ScreenPutPixelClipped(x + 10, y + 10, MakeColor(r, g, b));
    ScreenPutPixelClipped(x + 270, y + 10, MakeDitheredColor(r, g, b));
}

// One plain and one dithered ramp of 256 x 16 at the given places.
void DrawRampPair(int32_t left, int32_t plainTop, int32_t ditheredTop, bool red, bool green, bool blue) {
    for (int32_t y = 0; y <= 15; ++y)
        for (int32_t x = 0; x <= 255; ++x) {
            DitherX = x;
            DitherY = y;
            const uint8_t v = uint8_t(255 - x);
            const uint8_t r = red ? v : 0, g = green ? v : 0, b = blue ? v : 0;
            ScreenPutPixelClipped(x + left, y + plainTop, MakeColor(r, g, b));
            ScreenPutPixelClipped(x + left, y + ditheredTop, MakeDitheredColor(r, g, b));
        }
}

}  // namespace

bool ParseAnswer(std::string_view line, uint16_t& value) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    size_t start = 0, end = line.size();
    while (start < end && blank(line[start])) ++start;
    while (end > start && blank(line[end - 1])) --end;
    if (start == end) return false;
    uint32_t n = 0;
    for (size_t i = start; i < end; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        n = n * 10 + uint32_t(line[i] - '0');
        if (n > 0xFFFF) return false;
    }
    value = uint16_t(n);
    return true;
}

int32_t RateFromPresents(uint32_t presents) {
    // Nearest whole number, a half going to the even neighbour.
    return int32_t(std::nearbyint(double(presents) / 5.0));
}

void FailWithMessage(std::string_view text) {
    if (DisplayOpen) {
        CloseDisplay();
        DisplayOpen = false;
    }
    WriteLine(text);
    std::exit(0);
}

void DrawTestPicture() {
    ClearScreen(0);
    const uint32_t grey = MakeColor(127, 127, 127);
    const uint32_t lightGrey = MakeColor(191, 191, 191);
    DrawLine(0, 0, ScreenMaxX, ScreenMaxY, grey);
    DrawLine(ScreenMaxX, 0, 0, ScreenMaxY, grey);

    // Grid every 10 pixels, lighter every 100, over the diagonals.
    for (int32_t y = 0; y <= ScreenMaxY; ++y)
        for (int32_t x = 0; x <= ScreenMaxX; ++x) {
            if (x % 10 == 0) ScreenPutPixel(x, y, grey);
            if (y % 10 == 0) ScreenPutPixel(x, y, grey);
            if (x % 100 == 0) ScreenPutPixel(x, y, lightGrey);
            if (y % 100 == 0) ScreenPutPixel(x, y, lightGrey);
        }

    // The border stays untouched by everything after it.
    DrawRectOutline(0, 0, ScreenMaxX, ScreenMaxY, WhiteColor);
    PushClip(1, 1, ScreenMaxX - 1, ScreenMaxY - 1);

    for (int32_t y = 0; y <= 255; ++y)
        for (int32_t x = 0; x <= 255; ++x) PutBothSquarePixels(x, y);

    SelectFont(2);
    DrawShadowText(15, 15, "Normal", WhiteColor);
    DrawShadowText(275, 15, "Dithered", WhiteColor);
    SelectFont(1);

    DrawText(10, 270, "Red");
    DrawText(10, 330, "Green");
    DrawText(10, 390, "Blue");
    DrawText(270, 270, "RGB");

    DrawRampPair(10, 285, 305, true, false, false);
    DrawRampPair(10, 345, 365, false, true, false);
    DrawRampPair(10, 405, 425, false, false, true);
    DrawRampPair(270, 285, 305, true, true, true);

    // Line patterns: horizontal lines, a one-pixel checkerboard, vertical lines.
    for (int32_t y = 0; y <= 63; ++y) {
        if (y % 2 == 0) ScreenFillRectClipped(540, y + 10, 629, y + 10, WhiteColor);
        for (int32_t x = 0; x <= 89; ++x) {
            if ((x + y) % 2 == 0) ScreenPutPixelClipped(x + 540, y + 80, WhiteColor);
            if (x % 2 == 0) ScreenFillRectClipped(x + 540, 150, x + 540, 213, WhiteColor);
        }
    }

    SelectFont(2);
    DrawText(280, 345, ProgramTitle);
    SelectFont(1);
    DrawText(280, 380, "Resolution: " + NumberToText(TestWidth).Str() + "x" + NumberToText(TestHeight).Str() +
                           ", " + NumberToText(TestBitsPerPixel).Str() + "bit");
    DrawText(280, 395, "Framebuffer: " + NumberToText(FrameBufferSize >> 10).Str() + "kB");
    DrawText(280, 415, "Video speed:");
}

void RunDisplayTest() {
    WriteLine(ProgramTitle);
    WriteLine("");
    WriteLine("Select mode to test...");
    TestWidth = AskNumber("X Resolution: ");
    TestHeight = AskNumber("Y Resolution: ");
    TestBitsPerPixel = AskNumber("BitsPerPixel: ");
    WriteLine("");

    if (TestBitsPerPixel != 8 && TestBitsPerPixel != 15 && TestBitsPerPixel != 16 && TestBitsPerPixel != 32)
        FailWithMessage("\r\nFor now only 8,15,16,32bit modes supported...");
    DisplayOpen = true;
    if (!SetVideoMode(TestWidth, TestHeight, TestBitsPerPixel, true)) FailWithMessage("\r\nFailed to set mode...");
    MapFrameBuffer();
    // A mode without a frame buffer cannot be drawn into.
    if (!FrameBuffer) FailWithMessage("\r\nFailed to set mode...");

    DrawTestPicture();

    // Nothing but whole-screen presents of the unchanged picture.
    TestStartTicks = uint32_t(GetTicks());
    PresentCount = 0;
    do {
        FlushScreen();
        ++PresentCount;
        TestEndTicks = uint32_t(GetTicks());
    } while (TestEndTicks - TestStartTicks <= 91);
    FramesPerSecond = RateFromPresents(PresentCount);
    DrawText(350, 415, "\x07" + NumberToText(FramesPerSecond).Str() + "\x06 frames per second");
    FlushScreen();

    // The key read does not wait, so wait until one is there.
    while (KeyPressed() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (ReadKey() == 0) ReadKey();
    CloseDisplay();
    DisplayOpen = false;
}
