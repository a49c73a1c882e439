// The menu bar's nine menus built for given states (no image, an image with
// and without undo, an animation, a layer with a mask, installed effects),
// driven through the main loop by click and by Alt+letter, and the recent
// files with the settings dialog writing VEXAL.INI.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "effects/plugins.h"
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/filedlg.h"
#include "gui/ini.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "image/masks.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/engine.h"
#include "paint/loaders.h"
#include "shell/config.h"
#include "shell/fileio.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"
#include "shell/recent.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "win32/win32.h"
#include "window_testkit.h"

namespace {

// One line per item: "+" enabled, "-" grey, "*" bold, ">" submenu, "=" separator.
std::vector<std::string> Items(const uint8_t* list) {
    // Reads the list by position until GetMenuItem fails. Positions start at 1 and count
    // separators too, so the entry at index 13 of the result is the item other calls address as
    // 14.
    std::vector<std::string> out;
    MenuItem item;
    for (int n = 1; GetMenuItem(n, list, item); ++n) {
        if (item.flags == MenuSeparator) {
            out.push_back("=");
            continue;
        }
        // The submenu flag is tested as a bit and comes first, so a submenu shows ">" whatever
        // else is set. Grey and bold are whole-value comparisons: an item with a further flag
        // beside one of them would show "+".
        const char mark = (item.flags & MenuSubmenu) ? '>' : item.flags == MenuDisabled ? '-'
                          : item.flags == MenuDefault ? '*' : '+';
        out.push_back(std::string(1, mark) + std::string(item.text));
    }
    return out;
}

// Reads the submenu of the n-th item of a list that is already built. A wrong position or an item
// without a submenu gives a one-element marker list, so a comparison fails with a readable text
// rather than with an empty list.
std::vector<std::string> SubItems(const uint8_t* list, int n) {
    MenuItem item;
    if (!GetMenuItem(n, list, item) || !item.submenu) return {"(no submenu)"};
    return Items(item.submenu);
}

// The enabled state of the items whose caption starts with the text.
std::string State(const std::vector<std::string>& items, const std::string& caption) {
    // Compares behind the mark character and returns the mark of the first match, so a short
    // prefix such as "Remove " depends on the item order. A separator "=" has nothing behind its
    // mark and matches only an empty caption. "absent" keeps a missing item apart from a grey one.
    for (const auto& s : items)
        if (s.substr(1, caption.size()) == caption) return s.substr(0, 1);
    return "absent";
}

// Fixture that builds menus straight from the global image, undo and recent-file state, without
// the main loop. Tests set up that state, call Menu or BuildMenu, then read the result through
// Items and SubItems.
class MenuState : public ::testing::Test, public wtest::ScreenTest {
protected:
    // Owned by the fixture, from SetUp to TearDown. Each build writes into this one object, so
    // SubItems(b->top, n) reads whichever menu was built last.
    MenuBuild* b = nullptr;
    // The caller's recent files, kept during the test. Slots 1 to 4 are used, to match the
    // numbering of RecentName and RecentPath; slot 0 stays unused.
    ShortString names[5], paths[5];
    void SetUp() override {
        // If a test hangs in an event loop, SIGALRM ends the process after 60 seconds. TearDown
        // cancels the alarm, so the limit applies to each test and not to the whole run.
        alarm(60);
        Open(32);
        InitImageUnit();
        InitUndo();
        ActiveImage = ActiveLayer = 0;
        // Saves and empties the recent list in one pass. With a filled entry the File menu would
        // grow beyond its 12 fixed items and the exact comparisons would fail.
        for (int i = 1; i <= 4; ++i) names[i] = RecentName[i], paths[i] = RecentPath[i], RecentName[i] = "", RecentPath[i] = "";
        b = new MenuBuild;
    }
    void TearDown() override {
        delete b;
        // Each slot loses its changed mark and its undo steps before the images are closed, and
        // InitImageUnit then resets the unit for the next test. The active image and layer are
        // zeroed as well, so no later menu is built for an image that is gone.
        for (int n = 1; n <= kMaxImages; ++n) Img(n).Changed = 0;
        for (int n = 1; n <= kMaxImages; ++n) DiscardUndo(uint16_t(n));
        CloseAllImages();
        InitImageUnit();
        for (int i = 1; i <= 4; ++i) RecentName[i] = names[i], RecentPath[i] = paths[i];
        ActiveImage = ActiveLayer = 0;
        Close();
        alarm(0);
    }
    // Returns copies of the item texts, so the vector stays valid when the next call rebuilds b.
    // The submenus do not: read them before building another menu.
    std::vector<std::string> Menu(int n) {
        BuildMenu(n, *b);
        return Items(b->top);
    }
    // The image part of TearDown, for tests that loop over cases: each case starts without images.
    // ActiveLayer keeps its value here, and Image sets it to 1 again.
    static void DropImages() {
        for (int n = 1; n <= kMaxImages; ++n) Img(n).Changed = 0;
        for (int n = 1; n <= kMaxImages; ++n) DiscardUndo(uint16_t(n));
        CloseAllImages();
        InitImageUnit();
        ActiveImage = 0;
    }
    // Creates a 32 x 16 image with the given number of layers and makes it the active one.
    // CurrentLayer is set after the layers are added, so a test starts on layer 1 whatever
    // NewLayer selected. For an animation the same layers are its frames.
    uint16_t Image(int layers = 1, bool animation = false) {
        const uint16_t n = CreateImage(32, 16, 72, "img", 2);
        for (int i = 2; i <= layers; ++i) NewLayer(n, 32, 16, 0, 0, 0, 0);
        Img(n).IsAnimation = animation;
        Img(n).CurrentLayer = 1;
        ActiveImage = int16_t(n);
        ActiveLayer = 1;
        return n;
    }
};

TEST_F(MenuState, FileMenuWithoutImageAndWithRecentFiles) {
    const std::vector<std::string> none = {
        "+New|Ctrl+N;Create new image or animation specifying its resolution.",
        "+Open|F3;Open image previously stored on disk or import from another format.",
        "-Save|F2;Save image immediately in Vexalon format.",
        "-Save as...|Shift+F2;Save image with new name or format.",
        "-Close|Alt+F4;Close current image, you will be asked for saving changes.",
        "=",
        "-Print file|Ctrl+P;Print current image on printer.",
        "=",
        "+Web OnLine...;Visit our company web server.",
        "=",
        "-DOS Shell|F4;This function is available only in DOS version of Vexalon.",
        "+Exit|Alt+X;Exit this program.",
    };
    EXPECT_EQ(Menu(1), none);

    Image();
    auto with = Menu(1);
    // The bar in "Save|" matters: State matches prefixes, and a plain "Save" would fit "Save
    // as..." as well.
    for (const char* c : {"Save|", "Save as", "Close", "Print file"}) EXPECT_EQ(State(with, c), "+") << c;

    // Entry 1 empty: the item of entry 2 carries its own number and opens entry 2.
    RecentName[2] = "Two";
    RecentPath[2] = "C:\\two.pam";
    RecentName[3] = "Three";
    // Entry 3 has a name but no path and is still listed, so the name alone decides. The count is
    // 12 fixed items, one separator and two files, which makes 15.
    with = Menu(1);
    ASSERT_EQ(with.size(), 15u);
    EXPECT_EQ(with[12], "=");
    EXPECT_EQ(with[13], std::string("+2.\x09\x09Two|Alt+2;Open this image."));
    EXPECT_EQ(with[14], std::string("+3.\x09\x09Three|Alt+3;Open this image."));
    // recentEntry translates the place among the listed files to the entry number. Entry 1 is
    // empty, so place 1 holds entry 2 and place 2 holds entry 3; without the table, choosing the
    // first file would open the empty entry.
    EXPECT_EQ(b->recentEntry[1], 2);
    EXPECT_EQ(b->recentEntry[2], 3);
}

TEST_F(MenuState, EditMenuFollowsTheUndoHistory) {
    struct Case {
        bool image, undo;
        std::string undoItem, removeUndo, zoom;
    } cases[] = {
        {false, false, "-Undo|Ctrl+Z;Undo last action on this image.", "-", "-"},
        {true, false, "-Undo|Ctrl+Z;Undo last action on this image.", "-", "+"},
        {true, true, "+Undo Brush stroke|Ctrl+Z;Undo last action on this image.", "+", "+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.undoItem);
        if (c.image) {
            const uint16_t n = Image();
            const int16_t steps = UndoSteps;
            // The configured number of undo steps could be too small to keep a step, so it is
            // raised just for the save and put back at once.
            UndoSteps = 8;
            if (c.undo) SaveUndo(n, 1, 1, "Brush stroke");
            UndoSteps = steps;
        }
        const auto items = Menu(2);
        EXPECT_EQ(items[0], c.undoItem);
        EXPECT_EQ(State(items, "Remove undo"), c.removeUndo);
        // The third item of the Edit menu built above opens the zoom list. Its "50%" entry is
        // expected grey in all three cases, while the entries compared with c.zoom follow the
        // presence of an image.
        const auto view = SubItems(b->top, 3);
        ASSERT_EQ(view.size(), 12u);
        EXPECT_EQ(view[0], c.zoom + "UnZoom");
        EXPECT_EQ(view[5], "-50%");
        EXPECT_EQ(view[6], c.zoom + "100%|F9");
        EXPECT_EQ(view[11], c.zoom + "1000%");
        DropImages();
    }
}

// Each case names the expected mark or text for one kind of image. An animation swaps the wording
// from layers to frames and leaves the merge items out altogether, which is why those are compared
// with "absent" and not with "-".
TEST_F(MenuState, LayerMenuForImageAnimationAndMask) {
    struct Case {
        int layers;
        bool animation, mask;
        std::string first, arrange, arrangeFirst, removeMask, addMask, enable, disable;
        bool merges;
    } cases[] = {
        {1, false, false, "New layer;Create new layer in image.", "Arrange layer",
         "-To the top|Shift+[;Move layer to top of image.", "-", "+", "-", "-", true},
        {2, true, false, "New frame;Create new frame in animation.", "Arrange frame",
         "+To the end|Shift+[;Move frame to end of animation.", "-", "-", "-", "-", false},
        {2, false, true, "New layer;Create new layer in image.", "Arrange layer",
         "+To the top|Shift+[;Move layer to top of image.", "+", "-", "-", "+", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const uint16_t n = Image(c.layers, c.animation);
        if (c.mask) {
            ASSERT_TRUE(AddLayerMask(n, 255));
        }
        const auto items = Menu(4);
        EXPECT_EQ(items[0].substr(1), c.first);
        EXPECT_EQ(items[13], ">" + c.arrange);
        // Item 14 is the entry items[13] checked above. Moving to the top needs a second layer, so
        // it is grey in the one-layer case.
        EXPECT_EQ(SubItems(b->top, 14)[0], c.arrangeFirst);
        EXPECT_EQ(State(items, "Remove layer mask"), c.removeMask);
        EXPECT_EQ(SubItems(b->top, 9)[0].substr(0, 1), c.addMask);
        const auto ops = SubItems(b->top, 11);
        // A mask that was just added is enabled, so with a mask "enable" is grey and "disable" is
        // available. Without one both are grey.
        EXPECT_EQ(ops[0].substr(0, 1), c.enable);
        EXPECT_EQ(ops[1].substr(0, 1), c.disable);
        EXPECT_EQ(State(items, "Flatten layers") != "absent", c.merges);
        // "Remove layer mask" fits this prefix too, but the item that removes the layer or frame
        // comes earlier and is the one found. In the animation case this shows: the mask item is
        // grey while this one is enabled.
        EXPECT_EQ(State(items, "Remove "), c.layers > 1 ? "+" : "-");
        EXPECT_EQ(State(items, "New "), "+");
        EXPECT_EQ(State(items, "Merge visible") != "absent", c.merges);
        DropImages();
    }
}

// Action numbers are the submenu's base plus the position inside it. The effects submenu has base
// 100: live[4] is position 5 and runs as 105, live[7] is position 8 and runs as 108. In the same
// way 402 is the second mask operation and 202 is "Mask" in the Image menu's target list.
TEST_F(MenuState, LiveEffectAndMaskItemsAct) {
    const uint16_t n = Image(2);
    Img(n).Layer(1).ShadowOn = 1;
    Img(n).Layer(1).GridOn = 1;
    Img(n).Layer(1).GridWidth = 7;
    // The comma makes the build finish before the submenu is read; as two function arguments the
    // order would be open.
    auto live = (BuildMenu(4, *b), SubItems(b->top, 5));
    EXPECT_EQ(live[4], "+Clear all effects");
    EXPECT_EQ(live[7], "+Clear layer shadow");
    EXPECT_EQ(live[8], "-Clear bevel and emboss");
    RunMenuAction(4, 106, *b);   // copy effects to all layers
    // The unary plus gives EXPECT_EQ a promoted copy of the field instead of a reference into the
    // layer record, and a failure prints it as a number.
    EXPECT_EQ(+Img(n).Layer(2).GridOn, 1);
    EXPECT_EQ(int16_t(Img(n).Layer(2).GridWidth), 7);
    // Clearing the shadow must leave the grid alone. Only action 105 afterwards, which clears all
    // effects, switches the grid off.
    RunMenuAction(4, 108, *b);
    EXPECT_EQ(+Img(n).Layer(1).ShadowOn, 0);
    EXPECT_EQ(+Img(n).Layer(1).GridOn, 1);
    RunMenuAction(4, 105, *b);
    EXPECT_EQ(+Img(n).Layer(1).GridOn, 0);
    EXPECT_EQ(+Img(n).Changed, 1);

    RunMenuAction(4, 301, *b);   // Show all
    ASSERT_EQ(+Img(n).Layer(1).HasMask, 1);
    // The mask was added after the last build, so the menu is built again before one of its mask
    // items is run.
    BuildMenu(4, *b);
    RunMenuAction(4, 402, *b);   // disable
    EXPECT_EQ(+Img(n).Layer(1).MaskEnabled, 0);
    // The target being edited is the grey one. With EditTarget 0 "Image" is grey and "Mask" can be
    // chosen; action 202 sets it to 1, and the next build shows the marks swapped.
    Img(n).EditTarget = 0;
    BuildMenu(3, *b);
    EXPECT_EQ(SubItems(b->top, 2)[0], "-Image;Edit image content.");
    EXPECT_EQ(SubItems(b->top, 2)[1], "+Mask;Edit mask content.");
    RunMenuAction(3, 202, *b);
    EXPECT_EQ(+Img(n).EditTarget, 1);
    BuildMenu(3, *b);
    EXPECT_EQ(SubItems(b->top, 2)[0], "+Image;Edit image content.");
    EXPECT_EQ(SubItems(b->top, 2)[1], "-Mask;Edit mask content.");
}

TEST_F(MenuState, EffectsMenuGroupsSortsAndCaps) {
    // The test replaces the global effect table, so the count and the pointers are copied first.
    // The records made here belong to the vector made, not to the table: resetting EffectCount to
    // 0 reuses the slots but frees nothing.
    const int savedCount = EffectCount;
    EffectRecord* saved[MaxEffects + 1];
    std::copy(std::begin(EffectTable), std::end(EffectTable), std::begin(saved));
    std::vector<EffectRecord*> made;
    auto add = [&](const char* name, const char* group) {
        auto* r = new EffectRecord{};
        r->Name = name;
        r->Group = group;
        made.push_back(r);
        // The table is filled from slot 1, so the count is raised before the store. This is why
        // EffectTable[2] below is the second effect added.
        EffectTable[++EffectCount] = r;
    };
    EffectCount = 0;
    add("Zeta", "blur");
    add("Alpha", "Tone");
    add("Beta", "BLUR");
    add("Gamma", "Blur");
    // 34 more groups: only 32 categories fit.
    for (int i = 0; i < 34; ++i) add("X", ("G" + std::to_string(100 + i)).c_str());
    // "blur", "BLUR" and "Blur" fall together regardless of case, so there are two groups before
    // the numbered ones. That leaves room for 30 of the 34: G100 to G129 make 32 in all, and G130
    // is the first one dropped.
    const auto items = Menu(5);
    // Categories sort by character code: upper-case names first, the "blur" group named as its first member wrote it.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0], "-Repeat effect|F6;Repeat last used effect on this image.");
    // The cap goes by the order in which groups are found and the sorting comes on top of it:
    // "blur" was found first and keeps its place, yet it is listed behind "G100" and "Tone"
    // because lower-case letters have higher codes.
    EXPECT_EQ(items[3], ">G100");
    int categories = 0;
    for (const auto& s : items) categories += s[0] == '>';
    EXPECT_EQ(categories, 32);
    EXPECT_EQ(State(items, "blur"), ">");
    EXPECT_EQ(State(items, "Tone"), ">");
    EXPECT_EQ(State(items, "G129"), ">");
    EXPECT_EQ(State(items, "G130"), "absent");   // the 33rd and later groups found have no room
    for (int n = 1; n <= int(items.size()); ++n) {
        if (items[n - 1] == ">blur") {
            // The members come from three spellings of the group and are sorted by name, not by
            // table order. They are grey because no image is open yet.
            EXPECT_EQ(SubItems(b->top, n), (std::vector<std::string>{"-Beta", "-Gamma", "-Zeta"}));
        }
    }
    EXPECT_EQ(items.back(), "+Script interpreter");

    // Enabled with an image; an animation-only effect only for an animation; a running one never.
    EffectCount = 0;
    add("Plain", "A");
    add("Frames", "A");
    add("Busy", "A");
    EffectTable[2]->Flags = 4;
    EffectTable[3]->Running = 1;
    Image(2);
    BuildMenu(5, *b);
    // The table order is Plain, Frames, Busy, so this also checks the sorting. Two layers alone do
    // not enable "Frames"; it becomes available once IsAnimation is set, while "Busy" stays grey
    // in both lists.
    EXPECT_EQ(SubItems(b->top, 4), (std::vector<std::string>{"-Busy", "-Frames", "+Plain"}));
    Img(ActiveImage).IsAnimation = 1;
    BuildMenu(5, *b);
    EXPECT_EQ(SubItems(b->top, 4), (std::vector<std::string>{"-Busy", "+Frames", "+Plain"}));
    EffectTable[3]->Running = 0;
    DropImages();

    // One group of 40 effects keeps 32.
    EffectCount = 0;
    for (int i = 0; i < 40; ++i) add(("E" + std::to_string(10 + i)).c_str(), "one");
    BuildMenu(5, *b);
    EXPECT_EQ(SubItems(b->top, 4).size(), 32u);
    // The old count and pointers go back before the records are deleted, so the global table does
    // not keep pointers to freed memory.
    EffectCount = savedCount;
    std::copy(std::begin(saved), std::end(saved), std::begin(EffectTable));
    for (auto* r : made) delete r;
}

TEST_F(MenuState, SelectionEnablesCropsAndTheEditTransforms) {
    const uint16_t n = Image();
    for (int selected = 0; selected <= 1; ++selected) {
        Img(n).HasSelection = uint8_t(selected);
        const std::string on = selected ? "+" : "-";
        EXPECT_EQ(State(Menu(3), "Crop image"), on);
        EXPECT_EQ(State(Menu(4), "Crop layer"), on);
        // The two Menu calls above left the Layer menu in b, so the Edit menu has to be built
        // before its item 17 is read.
        BuildMenu(2, *b);
        const auto transform = SubItems(b->top, 17);
        EXPECT_EQ(transform[0], on + "Resize");
        EXPECT_EQ(transform[7], on + "Vertical flip");
        EXPECT_EQ(State(Items(b->top), "Copy|"), on);
        // The image's own transforms need only the image.
        BuildMenu(3, *b);
        EXPECT_EQ(SubItems(b->top, 4)[3], "+Horizontal flip;Flip image horizontaly.");
    }
    Img(n).HasSelection = 0;
}

TEST_F(MenuState, SelectMenuOffersTheBorderAndFileCommandsWithASelection) {
    const uint16_t n = Image();
    for (int selected = 0; selected <= 1; ++selected) {
        Img(n).HasSelection = uint8_t(selected);
        const std::string on = selected ? "+" : "-";
        // Loading a selection needs no existing one and is enabled in both rounds, whereas saving
        // follows HasSelection. "Crunch border" is expected grey in both.
        EXPECT_EQ(State(Menu(6), "Load selection"), "+");
        EXPECT_EQ(State(Menu(6), "Save selection"), on);
        BuildMenu(6, *b);
        const auto transform = SubItems(b->top, 7);
        EXPECT_EQ(State(transform, "Smooth border"), on);
        EXPECT_EQ(State(transform, "Expand border"), on);
        EXPECT_EQ(State(transform, "Crunch border"), "-");
    }
    Img(n).HasSelection = 0;
}

TEST_F(MenuState, WindowMenuListsNormalWindows) {
    // The list shows this title as "Picture ": the leading control character and the bracketed
    // zoom are cut, the space before the bracket stays.
    const uint16_t a = AddWindow(50, 50, 200, 150, std::string("\x01Picture (100%)"), CloseBox | MinimizeBox);
    const uint16_t t = AddWindow(300, 50, 350, 150, "Tools", FloatingTool);
    const uint16_t c = AddWindow(60, 60, 210, 160, "Second", CloseBox | MinimizeBox);
    ActivateWindow(c);
    auto items = Menu(8);
    // Five fixed items, a separator and two windows. The floating tool window is not listed, so
    // "Second" gets number 2 although it was added third. The "^" in its key column marks the
    // active window.
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0], "+Hide tools|F11;Hide all floating tool windows.");
    EXPECT_EQ(items[2], "-Tile windows;Display all working documents in tiles format.");
    EXPECT_EQ(items[6], std::string("+1.\x09\x09Picture "));
    EXPECT_EQ(items[7], std::string("+2.\x09\x09Second|^"));
    // Item 7 is the first window entry, items[6]. Choosing it must move the activation from
    // "Second" to "Picture".
    RunMenuAction(8, 7, *b);
    EXPECT_EQ(ActiveWindow, a);
    WindowTable[t].Hidden = 1;
    EXPECT_EQ(Menu(8)[0], "+Show tools|F11;Show all floating tool windows.");
    uint16_t w = a;
    RemoveWindow(w);
    w = t;
    RemoveWindow(w);
    w = c;
    RemoveWindow(w);
    EXPECT_EQ(Menu(8).size(), 5u);   // no separator without a normal window
}


// ---------------------------------------------------------------- through the main loop

std::vector<std::string> g_shown;   // the first item of each menu seen open
// Runs as the popup's idle procedure, so it sees the menu from inside the modal loop. It reads
// MenuLists, the build used by the main loop, and not the fixture's b. Many passes over one open
// menu add a single entry, because a text equal to the last one is skipped; the same menu opened
// twice in a row would count once too.
void MenuProbe() {
    ShortString first;
    GetMenuItemText(first, 1, MenuLists.top);
    if (PopupOpen && (g_shown.empty() || g_shown.back() != first.View())) g_shown.push_back(std::string(first.View()));
}

class MenuLoop : public MenuState {
protected:
    void SetUp() override {
        // The base fixture opens the screen and resets the images, so it has to run before the
        // menu bar is laid out and the dialogs are initialised.
        MenuState::SetUp();
        ControlPainter = PaintControlList;
        IdlePhaseLimit = 450;
        LastClickTick = -1000;
        InitNewFile();
        InitMessageBoxes();
        LayoutMenuBar();
        g_shown.clear();
        PopupIdleProc = MenuProbe;
    }
    void TearDown() override {
        // A test may end with the New file dialog still open, as the one choosing New by Enter
        // does. It is closed while the screen and the image unit still exist.
        if (NewFileWindow) CloseNewFileDialog();
        PopupIdleProc = nullptr;
        IdlePhaseLimit = 0;
        InitMessageBoxes();
        MenuState::TearDown();
    }
    static void Script(std::initializer_list<std::string> lines) {
        for (const auto& l : lines) ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
    }
    static void RunQueued() {
        // Runs the main loop until the scripted events and any waiting key are used up. The limit
        // of 60 passes stops the test from spinning for ever if something stays in the queue.
        for (int i = 0; i < 60 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    }
    static std::string Move(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y); }
    // A y inside the n-th row of an open menu: the popup starts at 17, the first row is hit 9
    // pixels below that, and rows are 15 high. Item 1 gives 26 and item 10 gives 161. Separators
    // take a row and count in n.
    static int ItemY(int n) { return 17 + 9 + 15 * (n - 1); }
};

TEST_F(MenuLoop, EveryAltLetterOpensItsMenu) {
    const char* keys[] = {"alt+f", "alt+e", "alt+i", "alt+l", "alt+c", "alt+s", "alt+t", "alt+w", "alt+h"};
    // All nine sequences are queued before the loop runs. Escape closes each menu without a
    // choice, so no command disturbs the menus that follow.
    for (const char* k : keys) Script({std::string("key ") + k, "wait 300", "key escape", "wait 100"});
    RunQueued();
    const std::vector<std::string> firsts = {
        "New|Ctrl+N;Create new image or animation specifying its resolution.",
        "Undo|Ctrl+Z;Undo last action on this image.", "Adjust",
        "New layer;Create new layer in image.", "Repeat effect|F6;Repeat last used effect on this image.",
        "Select all|Ctrl+A;Select current image.", "Redraw desktop|F7;Redraw screen.",
        "Hide tools|F11;Hide all floating tool windows.", "Help|F1;Starting to work with program."};
    EXPECT_EQ(g_shown, firsts);
}

TEST_F(MenuLoop, TitleClickAndEnterChooseNew) {
    // The title range: "File" starts 6 pixels left of x 10.
    EXPECT_EQ(MenuTitleLeft[1], 4);
    EXPECT_LT(MenuTitleRight[1], MenuTitleLeft[2]);
    Script({"wait 300", "click left " + std::to_string(MenuTitleLeft[1] + 8) + " 8", "wait 300",
            Move(MenuTitleLeft[1] + 20, ItemY(1)), "wait 300", "down left", "up left", "wait 200"});
    RunQueued();
    ASSERT_NE(NewFileWindow, 0) << "a click on New opens the New file dialog";
    CloseNewFileDialog();
    // Enter takes the row under the pointer, so the move has to come after the menu is open and
    // before the key.
    Script({"wait 300", "key alt+f", "wait 300", Move(MenuTitleLeft[1] + 20, ItemY(1)), "wait 300", "key enter",
            "wait 200"});
    RunQueued();
    EXPECT_NE(NewFileWindow, 0) << "Enter on New opens it too";
}

TEST_F(MenuLoop, SlidingToAnotherTitleOpensItsMenu) {
    // Open File by a click, cancel it with a click on the Help title: Help opens at once.
    Script({"wait 300", "click left " + std::to_string(MenuTitleLeft[1] + 8) + " 8", "wait 300",
            "click left " + std::to_string(MenuTitleLeft[9] + 8) + " 8", "wait 300", "key escape", "wait 100",
            Move(400, 300), "wait 200"});
    RunQueued();
    // Exactly two menus were seen, File and then Help, so the one click on the Help title both
    // cancelled the first and opened the second. The last move takes the pointer off the bar,
    // after which no title may count as open.
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1], "Help|F1;Starting to work with program.");
    EXPECT_EQ(OpenTitle, 0);
}

TEST_F(MenuLoop, HelpReadmeShowsTheShippedReadmeWholeInTheViewer) {
    const LongString program = ProgramDirectory;
    // Points the program directory at the build output, where README.TXT lies, and is undone right
    // after the events have run, ahead of the assertions that can leave the test early.
    ProgramDirectory = W32WindowsPath(VX_BIN_DIR) + "\\";
    Script({"wait 300", "key alt+h", "wait 300", Move(MenuTitleLeft[9] + 20, ItemY(10)), "wait 300", "key enter",
            "wait 200"});
    RunQueued();
    ProgramDirectory = program;
    EXPECT_EQ(MessageWindow, 0) << "no \"Cannot find file README.TXT\"";
    ASSERT_NE(TextViewerWindow, 0);
    EXPECT_EQ(WindowTable[TextViewerWindow].Title.Str(), "README.TXT");
    // Lines end in CR LF, and every line fits the viewer's text area as it opens.
    std::ifstream in(VX_BIN_DIR "/README.TXT", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    ASSERT_GT(text.size(), 2000u);
    ControlCursor c;
    int32_t x1 = 0, x2 = 0;
    // Walks the window's controls to find the text view. If there is none, x1 and x2 both stay 0
    // and the assertion below stops the test.
    for (bool more = FirstControl(TextViewerWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlTextView) x1 = c.x1, x2 = c.x2;
    ASSERT_GT(x2, x1);
    // The painter draws from x1 + 5 and clips at x2 - 19, beside the scroll bar.
    const int32_t room = (x2 - 19) - (x1 + 5) + 1;
    // TextWidth measures in the selected font, so the choice has to be made before the lines are
    // measured.
    SelectFont(1);
    int lines = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t cr = text.find('\r', at);
        ASSERT_NE(cr, std::string::npos) << "the last line ends too";
        // If the CR is the very last byte, text[cr + 1] is the string's terminating null and the
        // assertion fails without reading past the end.
        ASSERT_EQ(text[cr + 1], '\n');
        const std::string line = text.substr(at, cr - at);
        EXPECT_EQ(line.find('\n'), std::string::npos);
        // The viewer splits at the CR: the LF leads the next line and is drawn as a gap.
        EXPECT_LE(TextWidth("\n" + line), room) << line;
        ++lines;
        at = cr + 2;
    }
    EXPECT_GT(lines, 100);
    CloseTextWindow();
}

// ---------------------------------------------------------------- recent files and the settings dialog

class RecentFiles : public MenuState {
protected:
    std::string dir;
    LongString program;
    void SetUp() override {
        MenuState::SetUp();
        // mkdtemp writes the generated name into its argument, so this must be a writable array
        // and not a pointer to a literal.
        char templ[] = "/tmp/vxrecent-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        program = ProgramDirectory;
        // The trailing backslash is needed because file names are appended directly, as in
        // ProgramDirectory.Str() + "VEXAL.INI". The test therefore writes its settings in its own
        // directory and leaves the real file alone.
        ProgramDirectory = W32WindowsPath(dir) + "\\";
        // The file starts with a setting that has nothing to do with recent files, so a test can
        // tell an update of the file from a rewrite that loses other keys.
        std::ofstream(dir + "/VEXAL.INI") << "[Vexalon]\r\nUndoSteps=5\r\nRecent1=\r\n";
    }
    void TearDown() override {
        ProgramDirectory = program;
        std::filesystem::remove_all(dir);
        MenuState::TearDown();
    }
    std::string Ini() const {
        std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(RecentFiles, FifthFilePushesTheOldestOutAndDuplicatesChangeNothing) {
    for (const char* name : {"One", "Two", "Three", "Four"}) AddRecentFile(name, std::string("C:\\img\\") + name + ".pam");
    AddRecentFile("Two", "D:\\other\\two.pam");   // same display name: untouched, even with another path
    EXPECT_EQ(RecentPath[2].View(), "C:\\img\\Two.pam");
    // The list is One, Two, Three, Four at this point. Five drops entry 1, moves the others down
    // by one and takes entry 4. The expected names have an empty slot 0 so that the index equals
    // the entry number.
    AddRecentFile("Five", "C:\\img\\Five.pam");
    const std::string names[] = {"", "Two", "Three", "Four", "Five"};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(RecentName[i].View(), names[i]);
    const std::string ini = Ini();
    EXPECT_NE(ini.find("Recent1=Two\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Recent4=Five\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Recent4path=C:\\img\\Five.pam\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("UndoSteps=5"), std::string::npos);

    // The list as the next start reads it: same order.
    ASSERT_TRUE(LoadIniFile(ProgramDirectory.Str() + "VEXAL.INI"));
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(GetIniString("Recent" + std::to_string(i)).View(), names[i]);
    // Drops the loaded values, which would otherwise stay in the global INI store for later tests.
    ClearIniFile();
}

TEST_F(RecentFiles, ControlCharactersNeverReachTheFile) {
    const std::string before = Ini();
    // Written as it is, this name would end the Recent1 line and add an UndoSteps line of its own.
    // The calls cover a line break in the name, one in the path and a tab; each entry is refused
    // as a whole, so neither the file nor slot 1 changes.
    AddRecentFile("Evil\r\nUndoSteps=99", "C:\\a.pam");
    AddRecentFile("Fine", std::string("C:\\a\nb.pam"));
    AddRecentFile(std::string("Tab\tname"), "C:\\t.pam");
    EXPECT_EQ(Ini(), before);
    EXPECT_EQ(RecentName[1].Length(), 0);
}

TEST_F(RecentFiles, SettingsDialogWritesItsKeysWithinRange) {
    wtest::ScreenTest::Close();
    Open(32);
    ControlPainter = PaintControlList;
    InitMessageBoxes();
    // The dialog reads and writes global settings, so the ones this test touches are kept here and
    // put back at the end.
    const int16_t undo = UndoSteps, move = ImageMoveValue;
    const int32_t memory = MaxMemoryUse, saver = ScreenSaverMin;
    const ShortString brushes = Brushes;
    const bool full = FullScreen;
    // MaxMemoryUse is in bytes and the dialog and the file use megabytes: 40 * 1048576 shows as
    // "40 Mb" and is written as 40. ScreenSaverMin is divided by 1080 in the same way, giving 3
    // minutes.
    MaxMemoryUse = 40 * 1048576;
    ScreenSaverMin = 3 * 1080;
    FullScreen = true;
    SetupPage = 3;
    ShowSetupDialog();
    ASSERT_NE(SetupWindow, 0);
    EXPECT_EQ(WindowTable[SetupWindow].Title.View(), "Vexalon Configuration");
    EXPECT_EQ(SetupMemory, 8);                 // 40 Mb is not listed: an extra item, chosen
    EXPECT_EQ(SetupSaverMinutes, 3);
    ShortString text;
    GetMenuItemText(text, 8, SetupMemoryList);
    EXPECT_EQ(text.View(), "40 Mb");
    // The screen is 640 x 480 at 32 bits.
    EXPECT_EQ(SetupResolution, 3);
    EXPECT_EQ(SetupDepth, 5);
    UndoSteps = 77;                            // what a typed value may leave behind
    SetupDepth = 7;                            // window mode keeps the depth key
    // A folder below the program directory is stored relative to it, so this path is expected in
    // the file as just BR\.
    Brushes = W32WindowsPath(dir) + "\\BR\\";
    SaveSetup();
    EXPECT_EQ(SetupWindow, 0);
    EXPECT_EQ(UndoSteps, 32);
    const std::string ini = Ini();
    // Keys with a value include the line end, so that 32 does not match the start of a longer
    // number. Those ending in "=" only have to be present, since their values depend on the
    // settings in force.
    for (const char* key : {"XResolution=640\r\n", "YResolution=480\r\n", "FullScreen=FALSE\r\n",
                            "MaxMemoryUse=40\r\n", "UndoSteps=32\r\n", "ScreenSaverMin=3\r\n", "Brushes=BR\\\r\n",
                            "Gradients=", "Images=", "Patterns=", "Plugins=", "Scripts=", "Fonts=", "ReadFontNames=",
                            "MenuShadows=", "MenuAnimation=", "RealTimeDithering=", "ImageMoveValue="})
        EXPECT_NE(ini.find(key), std::string::npos) << key << "\n" << ini;
    for (const char* key : {"BitsPerPixel", "SmoothMovement", "ShowTipsOnStartup", "RulerCursor", "Recent1path"})
        EXPECT_EQ(ini.find(key), std::string::npos) << key;
    UndoSteps = undo, ImageMoveValue = move, MaxMemoryUse = memory, ScreenSaverMin = saver;
    Brushes = brushes;
    FullScreen = full;
    InitMessageBoxes();
}

// The Screen page's picture is keyed with 191, 191, 191: around the monitor the
// window shows through, at every depth where that grey differs from the window's.
TEST_F(RecentFiles, ScreenPagePictureShowsNoKeyColour) {
    for (int depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        wtest::ScreenTest::Close();
        Open(depth);
        ControlPainter = PaintControlList;
        InitMessageBoxes();
        SetupPage = 2;
        ShowSetupDialog();
        ASSERT_NE(SetupWindow, 0);
        const WindowRecord& w = WindowTable[SetupWindow];
        int32_t ox, oy, right, bottom;
        GetClientArea(SetupWindow, ox, oy, right, bottom);
        const int32_t px = w.X1 + ox + 10, py = w.Y1 + oy + 25;   // the picture's corner
        // MakeColor packs for the current depth, so both colours are computed inside the loop,
        // after the screen has been opened at that depth.
        const uint32_t key = MakeColor(191, 191, 191), magenta = MakeColor(252, 0, 252);
        int keyed = 0;
        for (int32_t y = py; y < py + 120; ++y)
            for (int32_t x = px; x < px + 120; ++x) {
                const uint32_t c = Px(x, y);
                keyed += c == key || c == magenta;
            }
        EXPECT_EQ(keyed, 0);
        // The four corners and a point near the top edge lie outside the monitor and must show the
        // window's own colour. The point at 60, 30 lies on it and proves that the picture was
        // drawn at all, which a blank area would not.
        for (auto [dx, dy] : {std::pair{0, 0}, std::pair{119, 0}, std::pair{0, 119}, std::pair{119, 119}, std::pair{60, 2}})
            EXPECT_EQ(Px(px + dx, py + dy), Window_Color) << dx << "," << dy;
        EXPECT_NE(Px(px + 60, py + 30), Window_Color) << "the monitor itself is drawn";
        SaveSetup();
        EXPECT_EQ(SetupWindow, 0);
        InitMessageBoxes();
    }
}

TEST_F(RecentFiles, AltNumberSplitsThePathAndOpensWithoutTheDialog) {
    InitMessageBoxes();
    const ShortString browser = BrowserDirectory;
    RecentName[2] = "Pic";
    RecentPath[2] = "C:\\dir\\sub\\pic.zzq";
    OpenRecentFile(1);                    // an empty entry does nothing
    EXPECT_EQ(BrowserDirectory.View(), browser.View());
    // The path is split at its last backslash: the folder goes to BrowserDirectory without the
    // closing backslash, the rest to FileDialogName.
    OpenRecentFile(2);
    EXPECT_EQ(BrowserDirectory.View(), "C:\\dir\\sub");
    EXPECT_EQ(FileDialogName.View(), "pic.zzq");
    // The File menu's first recent item shows entry 2 (entry 1 is empty) and opens entry 2.
    RecentPath[2] = "C:\\other\\pic.zzq";
    BuildMenu(1, *b);
    // Twelve fixed items and the separator take positions 1 to 13, so 14 is the first listed file,
    // and recentEntry leads from there to entry 2.
    RunMenuAction(1, 14, *b);
    EXPECT_EQ(BrowserDirectory.View(), "C:\\other");
    BrowserDirectory = browser;
    InitMessageBoxes();
}

}  // namespace

namespace {
TEST_F(MenuState, AnimationItemsFollowTheCurrentFrame) {
    struct Case {
        int frames, current;
        bool animation;
        std::string preview, first, previous, next, last, duplicate;
    } cases[] = {
        {1, 1, false, "-", "-", "-", "-", "-", "-"},
        {1, 1, true, "-", "-", "-", "-", "-", "-"},
        {3, 1, true, "+", "-", "-", "+", "+", "+"},
        {3, 2, true, "+", "+", "+", "+", "+", "+"},
        {3, 3, true, "+", "+", "+", "-", "-", "+"},
    };
    // Movement items need more than one frame, so a single frame greys them even in an animation.
    // With three frames "first" and "previous" are grey on frame 1, "next" and "last" on frame 3,
    // and frame 2 has all four.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames, current " + std::to_string(c.current));
        const uint16_t n = Image(c.frames, c.animation);
        Img(n).CurrentLayer = uint16_t(c.current);
        const auto items = Menu(3);
        EXPECT_EQ(State(items, "Duplicate image"), "+");
        EXPECT_EQ(State(items, "Convert"), "+");
        const auto anim = SubItems(b->top, 16);
        ASSERT_EQ(anim.size(), 8u);
        EXPECT_EQ(anim[0].substr(0, 1), c.preview);
        EXPECT_EQ(anim[2].substr(0, 1), c.first);
        EXPECT_EQ(anim[3].substr(0, 1), c.previous);
        EXPECT_EQ(anim[4].substr(0, 1), c.next);
        EXPECT_EQ(anim[5].substr(0, 1), c.last);
        EXPECT_EQ(anim[7].substr(0, 1), c.duplicate);
        // This builds the Select menu over the Image menu in b, so it comes after the animation
        // submenu has been copied out.
        EXPECT_EQ(State(Menu(6), "Color range"), "+");
        DropImages();
    }
    // The last case has dropped its image, so the same two items are now checked without one.
    EXPECT_EQ(State(Menu(3), "Duplicate image"), "-");
    EXPECT_EQ(State(Menu(6), "Color range"), "-");
}
}  // namespace
