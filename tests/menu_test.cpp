// Menu item lists and popup menus, driven through the memory backend's event
// queue: choosing by pointer, by release and by Enter, cancelling, submenus,
// scrolling lists, placement on the screen and the exact restore.
#include "window_testkit.h"

#include <string>

#include "gui/menu.h"
#include "gui/strip.h"

namespace {

using namespace wtest;

// What the popup's idle pass saw while it was open.
struct Seen {
    int passes = 0;
    std::vector<uint32_t> screen;      // the first pass's frame buffer
    std::string status;                // the status text at the latest pass
    std::vector<uint8_t> open;         // PopupOpen at each pass
    bool triggerRedraw = false;
} g_seen;

std::vector<uint32_t> Screen() {
    std::vector<uint32_t> s(size_t(ScreenW) * ScreenH);
    for (int y = 0; y < ScreenH; ++y)
        for (int x = 0; x < ScreenW; ++x) s[size_t(y) * ScreenW + x] = ScreenGetPixel(x, y);
    return s;
}

void IdleProbe() {
    if (g_seen.passes++ == 0) g_seen.screen = Screen();
    g_seen.status = StatusText.Str();
    g_seen.open.push_back(PopupOpen);
    if (g_seen.triggerRedraw) PendingImageRedraw = 7;
}

int g_redraws = 0;
uint8_t g_openAtRedraw = 9;
void RedrawProbe() {
    ++g_redraws;
    g_openAtRedraw = PopupOpen;
    PendingImageRedraw = 0;
}

struct Box { int x1 = 1 << 30, y1 = 1 << 30, x2 = -1, y2 = -1; };

class MenuPopup : public ::testing::Test, public ScreenTest {
protected:
    ClipRectangle desktop{};
    bool shadows = false, animation = false;
    void SetUp() override {
        desktop = DesktopArea;
        Open(32);
        SelectFont(1);
        shadows = MenuShadows;
        animation = MenuAnimation;
        MenuShadows = MenuAnimation = false;
        Menu_Color = MakeColor(200, 200, 190);
        Menu_TextColor = MakeColor(0, 0, 90);
        Menu_Texture = nullptr;
        InitStatusStrip();
        g_seen = Seen{};
        PopupIdleProc = IdleProbe;
        PendingRedrawProc = RedrawProbe;
        PendingImageRedraw = 0;
        g_redraws = 0;
        LastScrolledList = nullptr;
        // A busy background, so that a missed or stray pixel shows.
        for (int y = 0; y < ScreenH; ++y)
            for (int x = 0; x < ScreenW; ++x) ScreenPutPixel(x, y, MakeColor(uint8_t(x * 7), uint8_t(y * 3), 40));
        DrawStatusStrip();
        FlushScreen();
    }
    void TearDown() override {
        MenuShadows = shadows;
        MenuAnimation = animation;
        PopupIdleProc = nullptr;
        PendingRedrawProc = nullptr;
        Close();
        // Later suites may open other screen sizes without setting the desktop.
        DesktopArea = desktop;
    }
    static void Script(std::initializer_list<const char*> lines) {
        for (const char* l : lines) ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
    }
    static int16_t Run(int x, int y, const uint8_t* list) {
        int16_t result = -1;
        RunPopupMenu(int16_t(x), int16_t(y), list, result);
        EXPECT_EQ(result, PopupResult);
        EXPECT_EQ(PopupOpen, 0);
        while (vgmem::Pending()) VgPoll();
        MouseButtons = 0;
        return result;
    }
    // The rectangle the popup covered at its first idle pass.
    static Box Covered(const std::vector<uint32_t>& before, bool withoutStrip = false) {
        Box b;
        for (int y = 0; y < ScreenH; ++y)
            for (int x = 0; x < ScreenW; ++x)
                if (At(g_seen.screen, x, y) != At(before, x, y) && (!withoutStrip || y < ScreenH - 17)) {
                    b.x1 = std::min(b.x1, x), b.y1 = std::min(b.y1, y);
                    b.x2 = std::max(b.x2, x), b.y2 = std::max(b.y2, y);
                }
        return b;
    }
    static std::string Line(const char* cmd, int x, int y) {
        return std::string(cmd) + " " + std::to_string(x) + " " + std::to_string(y);
    }
};

// The three-item list of the file menu's edge.
struct FileList {
    uint8_t bytes[256];
    FileList() {
        uint8_t* w = bytes;
        AddMenuItem(w, "Open|F3;Open image previously stored on disk or import from another format.", 0);
        AddMenuItem(w, "", MenuSeparator);
        AddMenuItem(w, "Exit|Alt+X;Exit this program.", 0);
    }
};

TEST(MenuList, BuildAndRead) {
    uint8_t sub[64], list[128];
    uint8_t* w = sub;
    ASSERT_TRUE(AddMenuItem(w, "A", 0));
    ASSERT_TRUE(AddMenuItem(w, "B", 0));
    w = list;
    ASSERT_TRUE(AddMenuItem(w, "#1", 0));
    ASSERT_TRUE(AddMenuItem(w, "View", MenuSubmenu));
    ASSERT_TRUE(AddMenuItemData(w, sub, 200));
    ASSERT_TRUE(AddMenuItem(w, "", MenuSeparator));
    EXPECT_EQ(w - list, (3 + 2) + (3 + 4 + MenuSubmenuDataSize) + 3) << "the write position rests on the end mark";
    EXPECT_EQ(w[0], 0xFF);
    EXPECT_EQ(w[1], 0xFF);
    EXPECT_EQ(CountMenuItems(list), 3);

    ShortString t("junk");
    struct Case { int n; const char* text; };
    for (const Case& c : {Case{0, ""}, Case{1, "#1"}, Case{2, "View"}, Case{3, ""}, Case{4, ""}, Case{-1, ""}}) {
        GetMenuItemText(t, c.n, list);
        EXPECT_EQ(t.Str(), c.text) << c.n;
    }
    MenuItem item;
    ASSERT_TRUE(GetMenuItem(2, list, item));
    EXPECT_EQ(item.submenu, sub);
    EXPECT_EQ(item.base, 200);
    ASSERT_TRUE(GetMenuItem(1, list, item));
    EXPECT_EQ(item.submenu, nullptr) << "a caption starting with # is no submenu";

    std::string_view caption, key, hint;
    SplitMenuText("Open|F3;Open image.|x", caption, key, hint);
    EXPECT_EQ(caption, "Open");
    EXPECT_EQ(key, "F3");
    EXPECT_EQ(hint, "Open image.");

    // A bounded buffer refuses the item that would not fit with its end mark.
    uint8_t small[10];
    w = small;
    EXPECT_TRUE(AddMenuItem(w, "abc", 0, small + sizeof small));
    EXPECT_FALSE(AddMenuItem(w, "d", 0, small + sizeof small));
    EXPECT_EQ(w, small + 6);
    EXPECT_EQ(CountMenuItems(small), 1);
}

TEST_F(MenuPopup, ChoosesByClickWithHintAndRestoresTheScreen) {
    MenuShadows = MenuAnimation = true;
    FileList f;
    const auto before = Snapshot();
    // Item 1 is hovered first (hint), then item 3 is clicked.
    Script({Line("move", 110, 109).c_str(), "wait 300", Line("move", 110, 139).c_str(), "wait 300", "down left",
            "up left"});
    EXPECT_EQ(Run(100, 100, f.bytes), 3);
    const Box b = Covered(before, true);
    EXPECT_EQ(b.x1, 100);
    EXPECT_EQ(b.y1, 100);
    EXPECT_EQ(b.y2 - 4 - b.y1, 54) << "3 x 15 + 9 rows, plus the 4-row shadow";
    EXPECT_EQ(Snapshot(), before) << "every pixel put back";
    for (int y = 0; y < ScreenH; y += 7)
        for (int x = 0; x < ScreenW; x += 5) ASSERT_EQ(vgmem::ShownPixel(x, y), At(before, x, y) & 0xFFFFFF);
    EXPECT_EQ(StatusText.Str(), "Ready.") << "the default status text is back";
}

TEST_F(MenuPopup, ClickInTheSamePollAsTheMoveTakesTheItemUnderThePointer) {
    FileList f;
    Script({"wait 300", Line("move", 110, 139).c_str(), "down left", "up left"});
    EXPECT_EQ(Run(100, 100, f.bytes), 3);
}

// A typed key ends an input batch, so the press that follows it reaches the
// popup through the key check's poll; the click is still taken.
TEST_F(MenuPopup, PressHandedOnByTheKeyCheckIsTaken) {
    FileList f;
    Script({"wait 300", Line("move", 110, 139).c_str(), "key shift+a", "down left", "up left", "wait 300",
            "key escape"});
    EXPECT_EQ(Run(100, 100, f.bytes), 3);
}

TEST_F(MenuPopup, HoverShowsTheHint) {
    FileList f;
    Script({Line("move", 110, 109).c_str(), "wait 400", "key escape"});
    EXPECT_EQ(Run(100, 100, f.bytes), 0);
    EXPECT_EQ(g_seen.status, "Open image previously stored on disk or import from another format.");
    // The key text "F3" is drawn right-aligned to end at x + w - 8 (row 1 is
    // highlighted, so its ink is lightened by ShadeAmount).
    const int w = std::max(TextWidth("Open|F3"), TextWidth("Exit|Alt+X")) + 24;
    const uint32_t ink = MakeColor(30, 30, 120);
    int right = -1;
    for (int x = 100; x <= 100 + w; ++x)
        for (int y = 105; y <= 119; ++y)
            if (At(g_seen.screen, x, y) == ink) right = std::max(right, x);
    EXPECT_EQ(right, 100 + w - 8 - 1) << "the last ink column, the key's trailing gap at x + w - 8";
}

TEST_F(MenuPopup, ChoosesByReleaseAndByEnter) {
    FileList f;
    // Press-drag-release: the button is still down when the popup opens.
    Script({Line("move", 50, 50).c_str(), "down left", "wait 300", Line("move", 110, 139).c_str(), "wait 200",
            "up left"});
    EXPECT_EQ(Run(100, 100, f.bytes), 3);
    Script({Line("move", 110, 109).c_str(), "wait 300", "key enter"});
    EXPECT_EQ(Run(100, 100, f.bytes), 1);
    // A disabled row or the separator is never chosen.
    Script({Line("move", 110, 124).c_str(), "wait 300", "key enter"});
    EXPECT_EQ(Run(100, 100, f.bytes), 0);
}

TEST_F(MenuPopup, CancelsAndRestoresExactly) {
    MenuShadows = true;
    FileList f;
    const auto before = Snapshot();
    const std::vector<std::vector<std::string>> ways = {
        {Line("move", 110, 109), "wait 300", "key escape"},
        {Line("move", 110, 109), "wait 300", "key alt+x"},
        {Line("move", 110, 109), "wait 300", Line("click right", 110, 109)},
        {Line("move", 110, 109), "wait 300", Line("click left", 400, 300)},
    };
    for (const auto& way : ways) {
        for (const auto& l : way) ASSERT_TRUE(vgmem::RunScriptLine(l));
        EXPECT_EQ(Run(100, 100, f.bytes), 0) << way.back();
        EXPECT_EQ(Snapshot(), before) << way.back();
    }
}

TEST_F(MenuPopup, SubmenuAddsItsBaseAndHashCaptionIsAnItem) {
    uint8_t sub[64], list[128];
    uint8_t* w = sub;
    AddMenuItem(w, "First", 0);
    AddMenuItem(w, "Second", 0);
    w = list;
    AddMenuItem(w, "#1", 0);
    AddMenuItem(w, "Transform", MenuSubmenu);
    AddMenuItemData(w, sub, 200);
    const auto before = Snapshot();
    // Open the submenu from row 2 (it opens at that row, 10 pixels inside the
    // parent's right edge), then click its second row.
    const int parentW = std::max(TextWidth("#1"), TextWidth("Transform")) + 24;
    const int subX = 100 + parentW - 10, subY = 100 + 8 + 15;
    Script({Line("move", 110, 124).c_str(), "wait 300", "down left", "up left", "wait 300",
            Line("move", subX + 20, subY + 8 + 15 + 4).c_str(), "wait 300", "down left", "up left"});
    const int16_t r = Run(100, 100, list);
    EXPECT_EQ(r, 202);
    EXPECT_EQ(Snapshot(), before);
    for (uint8_t o : g_seen.open) EXPECT_EQ(o, 1) << "open from the first pass to the last";

    Script({Line("move", 110, 109).c_str(), "wait 300", "key enter"});
    EXPECT_EQ(Run(100, 100, list), 1) << "an item named #1 is chosen like any other";
}

TEST_F(MenuPopup, NestedPopupKeepsOpenUntilTheOutermostCloses) {
    uint8_t sub[64], list[128];
    uint8_t* w = sub;
    AddMenuItem(w, "Inner", 0);
    w = list;
    AddMenuItem(w, "Outer", 0);
    AddMenuItem(w, "More", MenuSubmenu);
    AddMenuItemData(w, sub, 100);
    // Open the submenu, cancel it by clicking back on the parent's first row
    // (the parent stays open), then leave the parent with Escape.
    Script({Line("move", 110, 124).c_str(), "wait 300", "down left", "up left", "wait 400",
            Line("click left", 110, 109).c_str(), "wait 400", "key escape"});
    g_seen.open.clear();
    EXPECT_EQ(Run(100, 100, list), 0);
    ASSERT_GT(g_seen.open.size(), 2u);
    for (uint8_t o : g_seen.open) EXPECT_EQ(o, 1);
}

TEST_F(MenuPopup, DeferredImageRedrawClosesThePopupFirst) {
    FileList f;
    g_seen.triggerRedraw = true;
    Script({Line("move", 110, 109).c_str()});
    EXPECT_EQ(Run(100, 100, f.bytes), 0);
    EXPECT_EQ(g_redraws, 1);
    EXPECT_EQ(g_openAtRedraw, 0) << "the image is drawn once the popup is gone";
}

TEST_F(MenuPopup, StaysOnTheScreen) {
    FileList f;
    const auto before = Snapshot();
    Script({"wait 300", "key escape"});
    EXPECT_EQ(Run(630, 470, f.bytes), 0);
    const Box b = Covered(before);
    EXPECT_EQ(b.x2, ScreenW - 1 - 5) << "ends 5 pixels inside the right edge";
    EXPECT_EQ(b.y2, ScreenH - 1 - 5) << "and the bottom edge";

    // A drop-down popup takes the given width and shortens its captions.
    uint8_t list[300];
    uint8_t* w = list;
    AddMenuItem(w, std::string(120, 'W'), 0);
    // Any width that is not 0 is the width, however narrow, also for a list
    // that scrolls.
    std::vector<uint8_t> longList(60 * 12 + 2);
    uint8_t* lw = longList.data();
    for (int i = 1; i <= 60; ++i) AddMenuItem(lw, "Item " + std::to_string(i), 0);
    struct Case { int width; const uint8_t* list; };
    for (const Case& c : {Case{80, list}, Case{12, list}, Case{30, longList.data()}, Case{3, longList.data()}}) {
        SCOPED_TRACE(c.width);
        PopupMinWidth = int16_t(c.width);
        g_seen = Seen{};
        Script({"wait 300", "key escape"});
        EXPECT_EQ(Run(50, 60, c.list), 0);
        PopupMinWidth = 0;
        const Box d = Covered(before, true);
        EXPECT_EQ(d.x1, 50);
        EXPECT_EQ(d.x2 - d.x1, c.width);
        EXPECT_EQ(Snapshot(), before);
    }
    LastScrolledList = nullptr;
}

// A submenu's choice made with the pointer still inside the parent popup
// (the submenu overlaps the parent's right edge) keeps the parent waiting: a
// later choice there replaces the result; with the pointer outside, the
// submenu's choice is the answer.
TEST_F(MenuPopup, SubmenuChoiceInsideTheParentLetsTheParentWait) {
    uint8_t sub[64], list[128];
    uint8_t* w = sub;
    AddMenuItem(w, "Inner", 0);
    AddMenuItem(w, "Second inner", 0);
    w = list;
    AddMenuItem(w, "Outer", 0);
    AddMenuItem(w, "More", MenuSubmenu);
    AddMenuItemData(w, sub, 100);
    const int parentW = std::max(TextWidth("Outer"), TextWidth("More")) + 24;
    const int subX = 100 + parentW - 10, subRow1 = 100 + 8 + 15 + 8;
    const auto before = Snapshot();
    // The submenu's first row, 5 pixels into it: still inside the parent.
    Script({Line("move", 110, 124).c_str(), "wait 300", "down left", "up left", "wait 400",
            Line("move", subX + 5, subRow1 + 1).c_str(), "wait 300", "down left", "up left", "wait 400",
            Line("move", 110, 109).c_str(), "wait 300", "down left", "up left"});
    EXPECT_EQ(Run(100, 100, list), 1);
    EXPECT_EQ(Snapshot(), before);

    // The same choice, then Escape: the later answer, 0, replaces 101.
    g_seen = Seen{};
    Script({Line("move", 110, 124).c_str(), "wait 300", "down left", "up left", "wait 400",
            Line("move", subX + 5, subRow1 + 1).c_str(), "wait 300", "down left", "up left", "wait 400",
            "key escape"});
    EXPECT_EQ(Run(100, 100, list), 0);

    // Chosen further right, outside the parent: the submenu's answer stands.
    g_seen = Seen{};
    Script({Line("move", 110, 124).c_str(), "wait 300", "down left", "up left", "wait 400",
            Line("move", subX + 30, subRow1 + 15 + 1).c_str(), "wait 300", "down left", "up left"});
    EXPECT_EQ(Run(100, 100, list), 102);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(MenuPopup, LongListScrollsAndRemembersItsTop) {
    std::vector<uint8_t> list(60 * 12 + 2);
    uint8_t* w = list.data();
    int widest = 0;
    for (int i = 1; i <= 60; ++i) {
        const std::string t = "Item " + std::to_string(i);
        widest = std::max<int>(widest, TextWidth(t));
        AddMenuItem(w, t, 0);
    }
    const auto before = Snapshot();
    const int x = 100, y = 30, width = widest + 24 + 13;
    const int h = (479 - 5 - y - 45) / 15 * 15 + 9;
    // One step down with the lower arrow, then cancel.
    Script({"wait 300", Line("click left", x + width - 6, y + h - 6).c_str(), "wait 300", "key escape"});
    EXPECT_EQ(Run(x, y, list.data()), 0);
    const Box b = Covered(before);
    EXPECT_EQ(b.x1, x);
    EXPECT_EQ(b.y1, y);
    EXPECT_EQ(b.x2, x + width);
    EXPECT_EQ(b.y2, y + h);
    EXPECT_EQ(LastScrolledTop, 2);
    EXPECT_EQ(Snapshot(), before);

    // Reopened, it starts at item 2: the first row chooses item 2.
    g_seen = Seen{};
    Script({Line("move", x + 10, y + 9).c_str(), "wait 300", "key enter"});
    EXPECT_EQ(Run(x, y, list.data()), 2);

    // Any popup that closes becomes the last list, so after a short one the
    // long list opens at its first item again.
    FileList f;
    g_seen = Seen{};
    Script({"wait 300", "key escape"});
    EXPECT_EQ(Run(300, 300, f.bytes), 0);
    EXPECT_EQ(LastScrolledList, f.bytes);
    g_seen = Seen{};
    Script({Line("move", x + 10, y + 9).c_str(), "wait 300", "key enter"});
    EXPECT_EQ(Run(x, y, list.data()), 1);

    // Opened low on the screen it moves up and still shows rows.
    g_seen = Seen{};
    LastScrolledList = nullptr;
    Script({"wait 300", "key escape"});
    EXPECT_EQ(Run(x, 470, list.data()), 0);
    const Box low = Covered(before);
    EXPECT_GE(low.y1, 0);
    EXPECT_LE(low.y2, ScreenH - 1 - 5);
    EXPECT_GE(low.y2 - low.y1, 15 * 3 + 9);
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
