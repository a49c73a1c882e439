// The menu-bar strip, the clock, the bottom strip with the status line and
// the task bar, and the progress display, on the memory backend.
#include "window_testkit.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gui/font.h"
#include "gui/strip.h"

namespace {

using namespace wtest;

int g_hour = 0, g_minute = 0;
void FakeClock(int& hour, int& minute) {
    hour = g_hour;
    minute = g_minute;
}

class StatusStrip : public ::testing::Test, public ScreenTest {
protected:
    ClipRectangle desktop{};
    void SetUp() override {
        desktop = DesktopArea;
        Open(32);
        InitStatusStrip();
        SelectFont(1);
        ReadClockTime = FakeClock;
    }
    void TearDown() override {
        ReadClockTime = saved;
        FreeStripPictures();
        Close();
        // Later suites may open other screen sizes without setting the desktop.
        DesktopArea = desktop;
    }
    void (*saved)(int&, int&) = ReadClockTime;
    static constexpr int Y = ScreenH - 1;
};

TEST_F(StatusStrip, ClockText) {
    struct Case { int h, m; const char* text; };
    for (const Case& c : {Case{9, 5, "09:05AM"}, Case{14, 5, "14:05PM"}, Case{0, 7, "00:07AM"},
                          Case{12, 30, "12:30PM"}, Case{23, 59, "23:59PM"}})
        EXPECT_EQ(ClockText(c.h, c.m).Str(), c.text);
}

// Every time of day fits the clock's box: the text's last ink column (its
// width less the one-pixel gap after the last letter) lies inside the 40
// columns the clock clears.
TEST_F(StatusStrip, EveryClockTextFitsItsBox) {
    SelectFont(1);
    int widest = 0;
    for (int h = 0; h < 24; ++h)
        for (int m = 0; m < 60; ++m) widest = std::max<int>(widest, TextWidth(ClockText(h, m).View()) - 1);
    EXPECT_LE(widest, 40);
}

// A new time leaves nothing of the old one, at 8 and 32 bits: after any
// sequence of times the box shows exactly what one drawing of the last time
// on a fresh menu bar shows, and nothing right of the box changes.
TEST(ClockDepths, NewTimeLeavesNoOldInk) {
    for (int depth : {8, 32}) {
        SCOPED_TRACE(depth);
        ScreenTest screen;
        screen.Open(depth);
        InitStatusStrip();
        void (*saved)(int&, int&) = ReadClockTime;
        ReadClockTime = FakeClock;
        const int X = ScreenW - 1;
        auto box = [&] {
            std::vector<uint32_t> pixels;
            for (int y = 1; y <= 16; ++y)
                for (int x = X - 51; x <= X; ++x) pixels.push_back(ScreenGetPixel(x, y));
            return pixels;
        };
        DrawMenuBar();
        LastClockMinute = 60;
        g_hour = 11, g_minute = 11;
        DrawClock();
        const auto fresh = box();
        for (auto [h, m] : {std::pair{0, 0}, {20, 58}, {23, 59}, {11, 11}}) {
            g_hour = h, g_minute = m;
            DrawClock();
            for (int y = 1; y <= 16; ++y)
                for (int x = X - 6; x <= X; ++x) ASSERT_EQ(ScreenGetPixel(x, y), fresh[(y - 1) * 52 + x - (X - 51)]);
        }
        EXPECT_EQ(box(), fresh);
        ReadClockTime = saved;
        FreeStripPictures();
        screen.Close();
    }
}

TEST_F(StatusStrip, ClockRedrawsOnlyWhenTheMinuteChanges) {
    DrawMenuBar();
    const int X = ScreenW - 1;
    LastClockMinute = 60;
    g_hour = 9, g_minute = 5;
    DrawClock();
    EXPECT_EQ(LastClockMinute, 5);
    bool ink = false;
    for (int x = X - 46; x <= X - 7; ++x)
        for (int y = 5; y <= 13; ++y) ink |= Px(x, y) == 0;
    EXPECT_TRUE(ink);
    for (int x = X - 46; x <= X - 7; ++x) ASSERT_EQ(vgmem::ShownPixel(x, 9), Px(x, 9)) << "the clock box is flushed";

    const auto shown = Snapshot();
    ScreenPutPixel(X - 7, 13, MakeColor(1, 2, 3));
    DrawClock();
    EXPECT_EQ(Px(X - 7, 13), MakeColor(1, 2, 3)) << "same minute: nothing drawn";
    g_hour = 14;
    g_minute = 6;
    DrawClock();
    EXPECT_NE(Snapshot(), shown);
    EXPECT_EQ(Px(X - 7, 13), WhiteColor);
    // A new menu bar (a new skin) empties the box: the same minute is drawn again.
    const auto drawn = Snapshot();
    DrawMenuBar();
    DrawClock();
    EXPECT_EQ(Snapshot(), drawn);
}

TEST_F(StatusStrip, MenuBarAndStatusLine) {
    DrawMenuBar();
    const int X = ScreenW - 1;
    const auto desk = Rgb(200, 2);
    EXPECT_EQ(desk, (std::array<int, 3>{150, 150, 140}));
    EXPECT_EQ(Rgb(200, 0), (std::array<int, 3>{195, 195, 185})) << "row 0 lightened by 45";
    EXPECT_EQ(Rgb(200, 17), (std::array<int, 3>{105, 105, 95}));
    EXPECT_EQ(Rgb(X - 95, 8), (std::array<int, 3>{120, 120, 110}));
    EXPECT_EQ(Px(300, 18), 0u);
    bool titleInk = false;
    for (int x = 10; x < 60; ++x) titleInk |= Px(x, 8) == TextColor;
    EXPECT_TRUE(titleInk);
    EXPECT_EQ(vgmem::ShownPixel(300, 18), 0u) << "the whole screen is flushed";

    SetStatusText(std::string(300, 'x'));
    EXPECT_EQ(Px(300, Y - 16), 0u);
    EXPECT_EQ(Rgb(300, Y - 15), (std::array<int, 3>{180, 180, 170}));
    EXPECT_EQ(Rgb(100, Y - 5), (std::array<int, 3>{120, 120, 110}));
    EXPECT_EQ(Rgb(101, Y - 5), (std::array<int, 3>{180, 180, 170}));
    bool pastRoom = false;
    for (int x = ScreenW - 24; x < ScreenW; ++x)
        for (int y = Y - 12; y < Y - 1; ++y) pastRoom |= Px(x, y) == TextColor;
    EXPECT_FALSE(pastRoom) << "a long status text is shortened to its room";
    ResetStatusText();
    EXPECT_EQ(StatusText.Str(), "Ready.");
}

TEST_F(StatusStrip, TaskButtonWidths) {
    // Room R = ScreenMaxX - 131; 100 pixels a button while they fit.
    struct Case { int width, windows, button; };
    for (const Case& c : {Case{640, 1, 100}, Case{640, 5, 100}, Case{640, 20, 25}, Case{800, 7, 95}}) {
        const int32_t saved = ScreenMaxX;
        ScreenMaxX = c.width - 1;
        EXPECT_EQ(TaskButtonWidth(c.windows), c.button) << c.width << " " << c.windows;
        ScreenMaxX = saved;
    }
}

TEST_F(StatusStrip, TaskBarDrawsOneButtonPerNormalWindow) {
    for (int i = 0; i < 5; ++i) AddWindow(20, 30, 200, 200, "Window " + std::to_string(i + 1), CloseBox);
    AddWindow(300, 30, 400, 200, "Tool", FloatingTool);
    uint16_t list[129];
    ASSERT_EQ(TaskBarWindows(list), 5) << "tool windows have no button";
    ActivateWindow(list[1]);
    StatusMode = 2;
    DrawStatusStrip();
    // Button k starts at 106 + 100 k; the active one (the second) is sunken.
    const auto desk = std::array<int, 3>{150, 150, 140};
    EXPECT_EQ(Rgb(206, Y - 8), (std::array<int, 3>{90, 90, 80}));
    EXPECT_EQ(Rgb(206 + 97, Y - 5), (std::array<int, 3>{210, 210, 200}));
    EXPECT_EQ(Rgb(106, Y - 8), (std::array<int, 3>{210, 210, 200})) << "the others are raised";
    EXPECT_EQ(Rgb(106 + 97, Y - 5), (std::array<int, 3>{90, 90, 80}));
    EXPECT_EQ(Rgb(106 + 98, Y - 5), desk) << "a 3-pixel gap between buttons";
    bool text = false;
    for (int x = 112; x < 190; ++x)
        for (int y = Y - 12; y < Y - 2; ++y) text |= Px(x, y) == TextColor;
    EXPECT_TRUE(text);
    StatusMode = 1;
}

TEST_F(StatusStrip, ProgressWaitsEighteenTicksAndStepsByTen) {
    DrawStatusStrip();
    const auto before = Snapshot();
    // A short operation shows nothing at all.
    BeginProgress("Rendering");
    for (int i = 1; i <= 5; ++i) ShowProgress(i, 5);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(StatusText.Str(), "Ready.");
    EndProgress();

    BeginProgress("Rendering");
    ShowProgress(10, 1000);
    EXPECT_EQ(Snapshot(), before) << "nothing before 18 ticks";
    ProgressStart -= 18;
    ShowProgress(9, 1000);
    EXPECT_EQ(Snapshot(), before) << "only every tenth step";
    ShowProgress(10, 1000);
    EXPECT_EQ(StatusText.Str(), "Rendering...");
    EXPECT_EQ(LastPercent, 1);
    for (int y = Y - 13; y <= Y - 2; ++y) {
        EXPECT_EQ(Px(2, y), TextColor);
        EXPECT_EQ(Px(3, y), TextColor);
        EXPECT_EQ(Px(4, y), DesktopColor);
    }
    ShowProgress(1000, 1000);
    EXPECT_EQ(LastPercent, 100);
    EXPECT_EQ(Px(97, Y - 13), TextColor);
    EXPECT_EQ(Px(98, Y - 13), DesktopColor);
    // The percentage shows in inverse video under the bar.
    bool inverse = false;
    for (int x = 40; x <= 60; ++x)
        for (int y = Y - 12; y <= Y - 3; ++y) inverse |= Px(x, y) == DesktopColor;
    EXPECT_TRUE(inverse);
    EXPECT_EQ(vgmem::ShownPixel(97, Y - 13), TextColor);

    // Degenerate ranges draw inside the progress area and do not divide by zero.
    for (auto [i, n] : {std::pair{0, 0}, {5000, 1000}}) {
        LastPercent = 65535;
        ShowProgress(i, n);
        EXPECT_EQ(LastPercent, 100);
        EXPECT_EQ(Px(98, Y - 13), DesktopColor);
        EXPECT_EQ(Rgb(100, Y - 5), (std::array<int, 3>{120, 120, 110}));
    }
    EndProgress();
    EXPECT_EQ(StatusText.Str(), "Ready.");
}

TEST_F(StatusStrip, CornerPicture) {
    DrawStatusStrip();
    const uint32_t plain = Px(ScreenW - 10, Y - 7);
    LoadStripPictures();
    ASSERT_NE(CornerPicture, nullptr);
    DrawStatusStrip();
    EXPECT_NE(Px(ScreenW - 10, Y - 7), plain);
    EXPECT_EQ(Px(ScreenW - 18, Y - 15), Px(ScreenW - 30, Y - 15)) << "its transparent pixels show the strip";
}

}  // namespace
