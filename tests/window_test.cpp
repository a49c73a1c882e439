// The window manager on the memory backend: table, stacking, activation,
// modal refusal, placement, minimising and rolling up, removal and painting
// through the masked buffer.
#include "window_testkit.h"

#include <algorithm>
#include <string>

namespace {

using namespace wtest;

// Both corners belong to the rectangle, so its width is x2 - x1 + 1; the pixel loops below rely on
// that.
struct Rect {
    int x1, y1, x2, y2;
    bool Contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

// Grows with every painted list, so a test clears it just before the drawing it wants to observe.
std::vector<uint16_t> g_painted;   // windows whose controls were painted, in order
void RecordPaint(uint16_t n) { g_painted.push_back(n); }

// Gives window n a one-byte list so that painting it calls ControlPainter.
void GiveList(uint16_t n) {
    // The block is handed over to the table: the tests do not free it, and RemoveWindow is
    // expected to leave Controls null.
    WindowTable[n].Controls = static_cast<uint8_t*>(std::malloc(1));
    WindowTable[n].Controls[0] = 0;
    WindowTable[n].ControlListSize = 1;
}

// Returns a copy, so a rectangle taken before a window moves keeps the old place.
Rect RectOf(uint16_t n) {
    const WindowRecord& w = WindowTable[n];
    return {w.X1, w.Y1, w.X2, w.Y2};
}

class Window : public ::testing::Test, public ScreenTest {
protected:
    void SetUp() override { Open(32); }
    void TearDown() override { Close(); }

    std::vector<int> ZOrders(std::initializer_list<uint16_t> ns) {
        std::vector<int> z;
        for (uint16_t n : ns) z.push_back(WindowTable[n].ZOrder);
        return z;
    }
};

TEST_F(Window, CreationStackingAndActivation) {
    const uint16_t a = AddWindow(50, 50, 300, 250, "A", CloseBox);
    const uint16_t b = AddWindow(100, 100, 400, 300, "B", CloseBox);
    const uint16_t t = AddWindow(200, 150, 350, 260, "Tool", FloatingTool);
    const uint16_t c = AddWindow(220, 160, 330, 240, std::string(40, 'x'), 0);
    // AddWindow returns 0 when it fails, so a valid window number is never 0.
    ASSERT_TRUE(a && b && t && c);
    // Stacking numbers run from 1 without gaps, in order of creation.
    EXPECT_EQ(ZOrders({a, b, t, c}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ActiveWindow, c) << "a tool window does not take activation";
    // The unary plus passes a plain value to the macro instead of a reference to the record's
    // field; a one-byte field also becomes an int and prints as a number.
    EXPECT_EQ(+WindowTable[a].FocusedButton, 1);
    EXPECT_EQ(+WindowTable[t].FocusedButton, 0);
    EXPECT_EQ(+WindowTable[c].Title.Length(), 32);
    EXPECT_EQ(+WindowTable[a].MaxWidth, 640);
    // The desktop covers rows 19 to 462, which makes 444 usable rows.
    EXPECT_EQ(+WindowTable[a].MaxHeight, 480 - 19 - 17);
    EXPECT_EQ(+WindowTable[a].MinWidth, 100);

    // The point lies in both t and c. c has the higher stacking number, 4 against 3, but tool
    // windows are tested as a layer of their own above the normal ones.
    EXPECT_EQ(WindowAtPoint(250, 200), t) << "tool windows lie above later normal windows";
    EXPECT_EQ(WindowAtPoint(60, 60), a);
    EXPECT_EQ(WindowAtPoint(120, 120), b);
    EXPECT_EQ(WindowAtPoint(10, 10), 0);

    ActivateWindow(a);
    EXPECT_EQ(ActiveWindow, a);
    // a goes from 1 to the top number 4, and each window that was above it moves down by one.
    EXPECT_EQ(ZOrders({a, b, t, c}), (std::vector<int>{4, 1, 2, 3})) << "raised without a gap";
    EXPECT_EQ(WindowAtPoint(120, 120), a);
    EXPECT_EQ(FindActiveWindow(), a);

    // Neither a tool window nor number 0 may take activation away from a.
    ActivateWindow(t);
    EXPECT_EQ(ActiveWindow, a) << "a tool window never becomes active";
    ActivateWindow(0);
    EXPECT_EQ(ActiveWindow, a);
}

TEST_F(Window, ModalWindowRefusesActivation) {
    const uint16_t a = AddWindow(50, 50, 300, 250, "A", CloseBox);
    const uint16_t m = AddWindow(150, 100, 400, 300, "Modal", CloseBox | Modal);
    // Both windows are drawn first, so the snapshot holds the finished picture that a refused
    // activation must not touch.
    DrawWindow(a);
    DrawWindow(m);
    const auto before = Snapshot();
    const auto z = ZOrders({a, m});
    const int presents = vgmem::PresentCount();
    ActivateWindow(a);
    EXPECT_EQ(ActiveWindow, m);
    EXPECT_EQ(ZOrders({a, m}), z);
    EXPECT_EQ(Snapshot(), before);
    // An unchanged present count shows that nothing was flushed either, which equal pixels alone
    // could not tell.
    EXPECT_EQ(vgmem::PresentCount(), presents);
}

TEST_F(Window, FullTableIsRefusedAndFreedSlotsAreReused) {
    std::vector<uint16_t> ns;
    for (int i = 0; i < MaxWindows; ++i) {
        // Tool windows at one and the same place are enough here, because only the use of slots
        // matters.
        const uint16_t n = AddWindow(0, 19, 50, 60, "T", FloatingTool);
        ASSERT_NE(n, 0);
        ns.push_back(n);
    }
    EXPECT_EQ(AddWindow(0, 19, 50, 60, "one too many", 0), 0);
    EXPECT_EQ(FindFreeWindowSlot(), 0);
    EXPECT_EQ(TopZOrder(), MaxWindows);
    uint16_t gone = ns[40];
    // Keeps the number, because RemoveWindow takes its argument by reference and sets it to 0.
    const uint16_t number = gone;
    RemoveWindow(gone);
    EXPECT_EQ(gone, 0);
    // The freed slot is the only one left, so the new window must get exactly that number.
    EXPECT_EQ(AddWindow(0, 19, 50, 60, "again", FloatingTool), number);
}

TEST_F(Window, RemovalMovesActivationAndIgnoresFreeSlots) {
    const uint16_t a = AddWindow(50, 50, 300, 250, "A", 0);
    const uint16_t b = AddWindow(100, 100, 400, 300, "B", 0);
    const uint16_t t = AddWindow(300, 200, 450, 350, "T", FloatingTool);
    const uint16_t c = AddWindow(120, 60, 380, 200, "C", 0);
    // Without a list, Controls would be null from the start and the check after the removal would
    // show nothing.
    GiveList(b);
    uint16_t var = b;
    RemoveWindow(var);
    EXPECT_EQ(var, 0);
    EXPECT_FALSE(+WindowTable[b].InUse);
    EXPECT_EQ(+WindowTable[b].Controls, nullptr);
    EXPECT_EQ(+WindowTable[b].ZOrder, 0);
    // Taking out number 2 closes the gap: t goes from 3 to 2 and c from 4 to 3.
    EXPECT_EQ(ZOrders({a, t, c}), (std::vector<int>{1, 2, 3}));

    // A second removal through a stale number must change nothing.
    uint16_t stale = b;
    RemoveWindow(stale);
    EXPECT_EQ(stale, 0);
    // Closing the gap a second time would shift t and c again, so a slot that is not in use must
    // be left alone.
    EXPECT_EQ(ZOrders({a, t, c}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ActiveWindow, c);
    uint16_t outOfRange = 500;
    RemoveWindow(outOfRange);
    EXPECT_EQ(ZOrders({a, t, c}), (std::vector<int>{1, 2, 3}));

    uint16_t v = c;
    RemoveWindow(v);
    // t is now the topmost window with number 2, but as a tool window it is passed over.
    EXPECT_EQ(ActiveWindow, a) << "the topmost remaining normal window";
    v = a;
    RemoveWindow(v);
    // With only a tool window left, no window is active, and t still moves down to number 1.
    EXPECT_EQ(ActiveWindow, 0);
    EXPECT_EQ(+WindowTable[t].ZOrder, 1);
}

TEST_F(Window, MinimiseRestoreAndRollUp) {
    const uint16_t a = AddWindow(50, 50, 300, 250, "A", MinimizeBox);
    const uint16_t b = AddWindow(100, 100, 400, 300, "B", MinimizeBox);
    MinimizeWindow(b);
    EXPECT_TRUE(+WindowTable[b].Minimized);
    // Minimising the active window hands activation to the next normal one; restoring it below
    // takes activation back.
    EXPECT_EQ(ActiveWindow, a);
    // The point lies in b only, since a ends at (300, 250), so a hit could not come from the
    // window underneath.
    EXPECT_EQ(WindowAtPoint(350, 280), 0) << "a minimised window is not hit";
    EXPECT_EQ(FindActiveWindow(), a);
    RestoreWindow(b);
    EXPECT_FALSE(+WindowTable[b].Minimized);
    EXPECT_EQ(ActiveWindow, b);
    EXPECT_EQ(WindowAtPoint(350, 280), b);

    const uint16_t t = AddWindow(450, 100, 600, 240, "Tool", FloatingTool | MinimizeBox);
    // For a tool window the same call rolls it up to its title bar, and a second call unrolls it.
    // Y2 becomes 100 + 21, and RolledHeight keeps the difference 240 - 100 for the way back.
    MinimizeWindow(t);
    EXPECT_TRUE(+WindowTable[t].RolledUp);
    EXPECT_EQ(+WindowTable[t].Y2, 121);
    EXPECT_EQ(+WindowTable[t].RolledHeight, 140);
    EXPECT_EQ(WindowAtPoint(500, 200), 0) << "only the title bar is hit";
    EXPECT_EQ(WindowAtPoint(500, 110), t);
    EXPECT_EQ(ActiveWindow, b);
    MinimizeWindow(t);
    EXPECT_FALSE(+WindowTable[t].RolledUp);
    EXPECT_EQ(+WindowTable[t].Y1, 100);
    EXPECT_EQ(+WindowTable[t].Y2, 240);

    // Rolled up near the bottom, the window unrolls upwards to stay inside.
    MinimizeWindow(t);
    WindowTable[t].Y1 = 420;
    WindowTable[t].Y2 = 441;
    // Unrolled downwards from 420, the bottom would be 560, below the last desktop row 462. So the
    // bottom stops at 462 and the top moves up to 322, which keeps the height.
    MinimizeWindow(t);
    EXPECT_EQ(+WindowTable[t].Y2, DesktopArea.y2);
    EXPECT_EQ(+WindowTable[t].Y2 - WindowTable[t].Y1, 140);
}

TEST_F(Window, ClampToDesktopCases) {
    // Small sizes grow to 51 around their centre: 100 to 120 has centre 110 and becomes 85 to 135.
    // A shift keeps the size: 600 to 700 passes the edge 639 by 61 and becomes 539 to 639. Only a
    // rectangle larger than the desktop loses size.
    struct Case {
        Rect in, out;
    } cases[] = {
        {{100, 100, 120, 200}, {85, 100, 135, 200}},    // narrow: 51 wide around the centre
        {{100, 100, 300, 110}, {100, 80, 300, 130}},    // low: 51 high around the centre
        {{-30, 10, 100, 100}, {0, 19, 130, 109}},       // shifted right and down
        {{600, 400, 700, 500}, {539, 362, 639, 462}},   // shifted left and up
        {{-100, 0, 800, 600}, {0, 19, 639, 462}},       // larger than the desktop: cut
    };
    for (const Case& c : cases) {
        // ClampToDesktop changes its arguments in place, so it gets copies and the case stays
        // intact for the failure text.
        int32_t x1 = c.in.x1, y1 = c.in.y1, x2 = c.in.x2, y2 = c.in.y2;
        ClampToDesktop(x1, y1, x2, y2);
        EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{c.out.x1, c.out.y1, c.out.x2, c.out.y2}))
            << c.in.x1 << "," << c.in.y1 << "," << c.in.x2 << "," << c.in.y2;
    }
}

TEST_F(Window, PlaceDialogAvoidsToolWindows) {
    // Beside the left strip a dialog centres on 415. One 600 wide would span 115 to 714 and is
    // shifted left by 75 to 40 to 639; with freeArea set it is cut to 200 to 630 instead. In the
    // last case the gap from 300 to 340 is only 41 wide, so the result grows to 51 around 320.
    struct Case {
        const char* what;
        std::vector<Rect> tools;
        int w, h;
        bool freeArea;
        Rect out;
    } cases[] = {
        {"empty desktop: centred", {}, 200, 100, false, {215, 191, 414, 290}},
        {"tool window at the centre", {{300, 200, 400, 300}}, 200, 100, false, {220, 191, 419, 290}},
        {"tool strip on the left", {{0, 19, 199, 462}}, 200, 100, false, {315, 191, 514, 290}},
        {"too large: shifted inside", {{0, 19, 199, 462}}, 600, 300, false, {40, 91, 639, 390}},
        {"too large, cut to the free area", {{0, 19, 199, 462}}, 600, 300, true, {200, 91, 630, 390}},
        {"cut, then widened to 51", {{0, 19, 299, 462}, {341, 19, 639, 462}}, 200, 100, true, {295, 191, 345, 290}},
    };
    for (const Case& c : cases) {
        // Tool windows left over from the case before would count as obstacles.
        EmptyWindowTable();
        for (const Rect& r : c.tools)
            AddWindow(int16_t(r.x1), int16_t(r.y1), int16_t(r.x2), int16_t(r.y2), "T", FloatingTool);
        // The setting lasts for one placement: PlaceDialog puts it back to 0, so it is set again
        // for each case.
        PlaceInFreeArea = c.freeArea;
        int32_t x1, y1, x2, y2;
        PlaceDialog(c.w, c.h, x1, y1, x2, y2);
        EXPECT_EQ((std::vector<int>{x1, y1, x2, y2}), (std::vector<int>{c.out.x1, c.out.y1, c.out.x2, c.out.y2}))
            << c.what;
        EXPECT_EQ(PlaceInFreeArea, 0) << c.what;
    }
    // A normal window at the centre is no obstacle.
    EmptyWindowTable();
    AddWindow(250, 150, 400, 300, "N", 0);
    EXPECT_TRUE(IsAreaFree(0, 19, 639, 462));
    // Row 18 lies above the desktop, and an area that reaches outside the desktop does not count
    // as free.
    EXPECT_FALSE(IsAreaFree(0, 18, 639, 462));
}

TEST_F(Window, PaintingBelowLeavesUpperWindowsUntouched) {
    const uint16_t a = AddWindow(50, 50, 350, 300, "Lower", CloseBox);
    const uint16_t b = AddWindow(200, 120, 450, 380, "Upper", CloseBox | MinimizeBox);
    const uint16_t t = AddWindow(20, 200, 150, 420, "Tool", FloatingTool);
    RedrawScreen();
    const Rect ra = RectOf(a), rb = RectOf(b), rt = RectOf(t);
    const auto before = Snapshot();

    // With a new face colour, each face pixel that gets repainted differs from the first snapshot,
    // so paint that strays over an upper window is noticed.
    Window_Color = MakeColor(10, 200, 30);
    // Holds for one call only: DrawWindow skips the flush and sets the value back to 1.
    DeferFlush = 0;
    const int presents = vgmem::PresentCount();
    DrawWindow(a);
    EXPECT_EQ(vgmem::PresentCount(), presents) << "DeferFlush 0 keeps the call from flushing";
    EXPECT_EQ(DeferFlush, 1);
    const auto after = Snapshot();
    int changedInA = 0;
    for (int y = 0; y < ScreenH; ++y)
        for (int x = 0; x < ScreenW; ++x) {
            const bool covered = rb.Contains(x, y) || rt.Contains(x, y);
            if (covered || !ra.Contains(x, y)) {
                ASSERT_EQ(At(after, x, y), At(before, x, y)) << "pixel " << x << "," << y << " outside the lower window";
            } else if (At(after, x, y) != At(before, x, y)) {
                ++changedInA;
            }
        }
    // Guards against an empty success: had nothing been painted, the loop above would have passed
    // as well.
    EXPECT_GT(changedInA, 1000);
    EXPECT_EQ(Px(ra.x1 + 100, ra.y1 + 100), MakeColor(10, 200, 30));

    // Tool windows: a lower tool window is painted only where no higher tool window lies.
    const uint16_t t2 = AddWindow(100, 350, 300, 450, "Tool 2", FloatingTool);
    DrawWindow(t2);
    const auto withT2 = Snapshot();
    // b and t both overlap t2, b as a normal window and t as a tool window with a lower stacking
    // number, so neither repaint may change a pixel of t2.
    DrawWindow(b);   // a normal window never paints over tool windows
    DrawWindow(t);
    const auto again = Snapshot();
    const Rect r2 = RectOf(t2);
    for (int y = r2.y1; y <= r2.y2; ++y)
        for (int x = r2.x1; x <= r2.x2; ++x) ASSERT_EQ(At(again, x, y), At(withT2, x, y)) << x << "," << y;
}

TEST_F(Window, MovedWindowRepaintsOnlyTheUncoveredArea) {
    const uint16_t a = AddWindow(50, 50, 400, 400, "A", 0);
    const uint16_t b = AddWindow(100, 100, 250, 250, "Moved", 0);
    const uint16_t c = AddWindow(200, 60, 330, 160, "Above", 0);
    const uint16_t t = AddWindow(90, 200, 180, 300, "Tool", FloatingTool);
    const uint16_t far = AddWindow(500, 300, 600, 400, "Far", 0);
    // The two calls leave b just below c among the normal windows: a, far, b, c from bottom to
    // top. c and the tool window t therefore lie above b.
    ActivateWindow(b);
    ActivateWindow(c);
    for (uint16_t n : {a, b, c, t, far}) GiveList(n);
    ControlPainter = RecordPaint;
    RedrawScreen();

    // Move b as the window mover does: new place drawn, then the old rectangle.
    const Rect old = RectOf(b);
    // The old place is 100 to 250 in both directions and the new one is 160 to 310 by 140 to 290.
    // They overlap, so part of the old rectangle must keep the new picture.
    WindowTable[b].X1 += 60, WindowTable[b].X2 += 60, WindowTable[b].Y1 += 40, WindowTable[b].Y2 += 40;
    const Rect now = RectOf(b);
    DrawWindow(b);
    const auto placed = Snapshot();
    // Forgets the paints from drawing b at its new place, so that only the repair of the old
    // rectangle is recorded.
    g_painted.clear();
    // FullRedraw 0 together with MovedWindow limits the next repaint to windows up to b. It also
    // lasts for one call, as the check after it shows.
    FullRedraw = 0;
    MovedWindow = b;
    RedrawScreenRect(old.x1, old.y1, old.x2, old.y2);
    EXPECT_EQ(FullRedraw, 1);
    std::sort(g_painted.begin(), g_painted.end());
    // c and t touch the old rectangle but lie above b, and far lies below b but away from the
    // rectangle, so none of them is painted. The list was sorted because the order is not the
    // point here.
    EXPECT_EQ(g_painted, (std::vector<uint16_t>{a, b})) << "only windows at or below the moved one";
    const auto moved = Snapshot();
    for (int y = 0; y < ScreenH; ++y)
        for (int x = 0; x < ScreenW; ++x)
            if (!old.Contains(x, y) || now.Contains(x, y) || RectOf(t).Contains(x, y) || RectOf(c).Contains(x, y)) {
                ASSERT_EQ(At(moved, x, y), At(placed, x, y)) << x << "," << y;
            }

    // The result is what a full repaint gives.
    RedrawScreen();
    EXPECT_EQ(Snapshot(), moved);
}

TEST_F(Window, PictureCacheServesLiveDragging) {
    const uint16_t a = AddWindow(100, 100, 300, 250, "Dragged", CloseBox);
    GiveList(a);
    ControlPainter = RecordPaint;
    // Names the window whose picture is to be kept; RefreshWindowPicture asks the next draw to
    // store it, and that draw clears the request.
    CachedWindow = a;
    RefreshWindowPicture = 1;
    DrawWindow(a);
    ASSERT_NE(WindowPicture, nullptr);
    EXPECT_EQ(RefreshWindowPicture, 0);
    EXPECT_EQ(WindowPictureSize, BlockSize(100, 100, 300, 250));
    const uint32_t face = Px(200, 200);

    Window_Color = MakeColor(1, 2, 3);
    g_painted.clear();
    // Only the position changes. The size stays the same, so the stored picture still fits.
    WindowTable[a].X1 += 50, WindowTable[a].X2 += 50;
    DrawWindow(a);
    EXPECT_TRUE(g_painted.empty()) << "the cached picture is reused, not repainted";
    // The face pixel from (200, 200) appears 50 to the right in its old colour although
    // Window_Color has changed, so it can only come from the stored picture.
    EXPECT_EQ(Px(250, 200), face);

    // Removing the window drops its picture: the slot's next window must not inherit it.
    uint16_t v = a;
    RemoveWindow(v);
    EXPECT_EQ(WindowPicture, nullptr);
    EXPECT_EQ(CachedWindow, 0);
}

TEST_F(Window, WindowsOutsideTheScreenStayInsideTheFrameBuffer) {
    struct Case {
        Rect r;
        uint16_t flags;
    } cases[] = {
        {{600, 400, 900, 700}, Fixed},              // fixed place on a small screen
        {{-50, 30, 700, 520}, CloseBox},            // larger than the screen
        {{-300, -40, 100, 100}, CloseBox | MinimizeBox},
        {{-20000, -20000, 20000, 20000}, 0},        // far larger than any buffer
        {{700, 500, 800, 600}, 0},                  // wholly off the screen
    };
    for (const Case& c : cases) {
        EmptyWindowTable();
        ClearScreen(0);
        // All these coordinates fit in 16 bits, but the width of the largest case, 40001, does
        // not, so sizes have to be worked out in a wider type.
        const uint16_t n = AddWindow(int16_t(c.r.x1), int16_t(c.r.y1), int16_t(c.r.x2), int16_t(c.r.y2), "Big", c.flags);
        DrawWindow(n);
        RedrawScreen();
        // Every pixel the window did not cover is still black.
        for (int y = 0; y < ScreenH; ++y)
            for (int x = 0; x < ScreenW; ++x)
                if (!c.r.Contains(x, y) && !(y >= DesktopArea.y1 && y <= DesktopArea.y2)) {
                    // Only rows above 19 and below 462 are looked at, because RedrawScreen paints
                    // the desktop between them.
                    ASSERT_EQ(Px(x, y), 0u) << x << "," << y;
                }
    }
    EmptyWindowTable();
    const uint16_t n = AddWindow(600, 400, 900, 700, "Corner", Fixed);
    DrawWindow(n);
    EXPECT_EQ(Px(610, 440), Window_Color) << "the visible corner is painted";
}

TEST_F(Window, TexturedDesktopRepaintsMatchAFullRedraw) {
    // 7 and 5 do not divide the part positions evenly, so a repaint that starts the pattern at the
    // rectangle's corner instead of the common origin shows up.
    Sprite* tile = AllocSprite(7, 5);
    for (int i = 0; i < 35; ++i) {
        // No channel wraps for i up to 34, where the values are 238, 85 and 102, so all 35 pixels
        // differ and a shift by a single pixel is noticed.
        const uint32_t c = MakeColor(uint8_t(i * 7), uint8_t(255 - i * 5), uint8_t(i * 3));
        std::memcpy(tile->Pixels() + i * BytesPerPixel, &c, BytesPerPixel);
    }
    BackgroundTexture = tile;
    AddWindow(100, 100, 300, 250, "W", 0);
    RedrawScreen();
    const auto full = Snapshot();
    // The second part cuts across the window's corner, the third is exactly one tile at the
    // desktop's top left, and the last touches its bottom right.
    const Rect parts[] = {{13, 27, 101, 93}, {250, 200, 400, 300}, {0, 19, 6, 23}, {633, 455, 639, 462}};
    for (const Rect& r : parts) {
        // Magenta is first filled in, so any pixel the repaint misses stands out.
        ScreenFillRect(r.x1, r.y1, r.x2, r.y2, MakeColor(255, 0, 255));
        RedrawScreenRect(r.x1, r.y1, r.x2, r.y2);
        EXPECT_TRUE(Snapshot() == full) << "RedrawScreenRect " << r.x1 << "," << r.y1;
        ScreenFillRect(r.x1, r.y1, r.x2, r.y2, MakeColor(255, 0, 255));
        RedrawDesktopRect(r.x1, r.y1, r.x2, r.y2);
        // RedrawDesktopRect is compared only outside the window, where the texture is what should
        // show.
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x)
                if (!(x >= 100 && x <= 300 && y >= 100 && y <= 250)) {
                    ASSERT_EQ(Px(x, y), At(full, x, y)) << "RedrawDesktopRect " << x << "," << y;
                }
        // Brings the window part back, so that the next rectangle starts from the full picture
        // again.
        RedrawScreenRect(r.x1, r.y1, r.x2, r.y2);
    }
    // The pointer is cleared before the sprite is freed, so no later repaint can read the released
    // tile.
    BackgroundTexture = nullptr;
    FreeSprite(tile);
}

}  // namespace
