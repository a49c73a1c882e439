// Gradient files, the gradient list, the bar painters and the Gradient
// editor's commands.
#include <cmath>
#include <cstring>
#include "gui/vg.h"
#include "tests/paint_testkit.h"
#include "tests/savekit.h"
#include "vidgate/vgmem.h"

namespace {

using ptest::PaintTest;
using ptest::ReadBytes;
using ptest::WriteBytes;

// Holds the five values of a stop in the order of a file line: position, red, green, blue,
// transparency. The default comparison lets whole lists of stops be compared in one check.
struct Stop {
    int position, r, g, b, t;
    bool operator==(const Stop&) const = default;
};

std::vector<Stop> Stops(const GradientRecord& g) {
    std::vector<Stop> s;
    // Slots from StopCount on are left out, so leftover values in them do not make two gradients
    // differ.
    for (int i = 0; i < g.StopCount; ++i) {
        const GradientStop& x = g.Stops[i];
        s.push_back({x.Position, x.Red, x.Green, x.Blue, x.Transparency});
    }
    return s;
}
std::vector<int> Positions(const GradientRecord& g) {
    std::vector<int> p;
    for (int i = 0; i < g.StopCount; ++i) p.push_back(g.Stops[i].Position);
    return p;
}

// Builds the text of a gradient file: the name, the number of stops, then one line per stop. The
// count is taken from the list, so a file whose count is wrong has to be written out by hand.
std::string Grd(const std::string& name, std::initializer_list<const char*> stops, const char* end = "\r\n") {
    std::string s = name + end + std::to_string(stops.size()) + end;
    for (const char* l : stops) s += std::string(l) + end;
    return s;
}

class Gradients : public PaintTest {
protected:
    void SetUp() override {
        PaintTest::SetUp();
        // These globals outlive a test, so each starts from the same values. The six colour
        // channels all differ, which shows in the built-in gradients when two are mixed up.
        ActiveGradient = 1;
        ForegroundColor = {10, 20, 30};
        BackgroundColor = {200, 210, 220};
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> n;
        // The list counts from 1 and its first two entries are the built-ins, so the user's
        // gradients start at 3.
        for (int i = 3; i <= GradientCount; ++i) n.push_back(GradientList[i]->Name.Str());
        return n;
    }
    // A user gradient with the given positions, the editor on it.
    void EditGradient(std::vector<int> positions) {
        std::string text = "Edited\r\n" + std::to_string(positions.size()) + "\r\n";
        for (int p : positions) {
            char line[32];
            std::snprintf(line, sizeof line, "%03d 001 002 003 000\r\n", p);
            text += line;
        }
        // The same file is written on each call, so a test can come back with other positions and
        // still find a single user gradient.
        WriteBytes(Real("edited.grd"), text);
        LoadGradients();
        ASSERT_EQ(GradientCount, 3);
        ActiveGradient = 3;
        // The editor follows the current gradient when it opens, but counts the user gradients
        // alone: list entry 3 is its number 1.
        OpenGradientEditor();
        ASSERT_NE(GradientEditorWindow, 0);
        ASSERT_EQ(EditorGradient, 1);
    }
};

// Each command repaints the open views that show what it changed: the Gradients
// window shows the current gradient, the editor its own selection.
TEST_F(Gradients, CommandsRepaintTheOpenViewsTheyChange) {
    EditGradient({0, 50, 100});
    OpenGradientWindow();
    ASSERT_NE(GradientWindow, 0);
    struct Case {
        const char* name;
        // The captureless lambdas fit this plain function pointer. They choose stop 2 first, since
        // inserting and deleting work on the selected stop.
        void (*command)();
        bool window, editor;
    } cases[] = {
        {"swap", SwapGradientColors, true, true},
        {"insert a stop", [] { EditorStop = 2, InsertGradientColor(); }, false, true},
        {"delete a stop", [] { EditorStop = 2, DeleteGradientColor(); }, false, true},
        {"new", NewGradient, false, true},
    };
    for (const Case& c : cases) {
        // Both windows are marked again before each command, so a repaint seen afterwards belongs
        // to that command and not to an earlier one.
        ASSERT_TRUE(wtest::MarkWindow(GradientWindow));
        ASSERT_TRUE(wtest::MarkWindow(GradientEditorWindow));
        c.command();
        EXPECT_EQ(wtest::Repainted(GradientWindow), c.window) << c.name;
        EXPECT_EQ(wtest::Repainted(GradientEditorWindow), c.editor) << c.name;
    }
    // NewGradient brought the count from 3 to 4. The insertion and the deletion cancel out, which
    // leaves three stops in the edited gradient.
    EXPECT_EQ(GradientCount, 4);
    EXPECT_EQ(GradientList[3]->StopCount, 3);
}

TEST_F(Gradients, FileReadsAndWritesBackByteForByte) {
    // An opaque red to half-clear blue.
    const std::string text = Grd("Red to blue", {"000 255 000 000 000", "100 000 000 255 128"});
    // Real gives the path used by the test's own file helpers and Win the name handed to the
    // gradient functions; both lead to the same file.
    WriteBytes(Real("gb.grd"), text);
    GradientRecord g{};
    ASSERT_TRUE(ReadGradientFile(Win("gb.grd"), g));
    EXPECT_EQ(g.Name.Str(), "Red to blue");
    EXPECT_EQ(Stops(g), (std::vector<Stop>{{0, 255, 0, 0, 0}, {100, 0, 0, 255, 128}}));
    ASSERT_TRUE(WriteGradientFile(Win("out.grd"), g));
    // Equality here also fixes the form of the file: numbers padded to three digits and CR LF
    // after each line.
    EXPECT_EQ(ReadBytes(Real("out.grd")), text);
    // Whatever the line ends, the lines read the same.
    for (const char* end : {"\n", "\r"}) {
        WriteBytes(Real("ends.grd"), Grd("Red to blue", {"000 255 000 000 000", "100 000 000 255 128"}, end));
        GradientRecord e{};
        ASSERT_TRUE(ReadGradientFile(Win("ends.grd"), e)) << int(end[0]);
        EXPECT_EQ(e.Name.Str(), "Red to blue");
        EXPECT_EQ(Stops(e), Stops(g));
    }
}

TEST_F(Gradients, HostileFilesAreSkippedBesideGoodOnes) {
    std::string seventeen = "Seventeen\r\n17\r\n";
    // The positions run 010, 015 and so on to 085, then 100. They are in range and in order, so
    // the count of 17 is the one reason to refuse the file.
    for (int i = 0; i < 17; ++i) seventeen += (i == 16 ? "100" : "0" + std::to_string(10 + i * 5)) + " 000 000 000 000\r\n";
    struct Case { const char* file; std::string text; bool loads; };
    // The good files mark the limits: 16 stops are allowed, so are two at the same position, and
    // numbers need no padding. The bad ones break one rule or another: too many or too few stops,
    // a position above 100, positions that go backwards, fewer lines than announced, or a count
    // that is absent or too large for an integer.
    const std::vector<Case> cases = {
        {"good.grd", Grd("Good", {"000 001 002 003 004", "100 005 006 007 008"}), true},
        {"sixteen.grd", Grd("Sixteen", {"000 0 0 0 0", "006 0 0 0 0", "012 0 0 0 0", "018 0 0 0 0", "024 0 0 0 0",
                                        "030 0 0 0 0", "036 0 0 0 0", "042 0 0 0 0", "048 0 0 0 0", "054 0 0 0 0",
                                        "060 0 0 0 0", "066 0 0 0 0", "072 0 0 0 0", "078 0 0 0 0", "084 0 0 0 0",
                                        "100 0 0 0 0"}),
         true},
        {"same.grd", Grd("Same places", {"000 0 0 0 0", "050 0 0 0 0", "050 0 0 0 0", "100 0 0 0 0"}), true},
        {"seventeen.grd", seventeen, false},
        {"one.grd", Grd("One", {"000 000 000 000 000"}), false},
        {"zero.grd", "Zero\r\n0\r\n", false},
        {"beyond.grd", Grd("Beyond", {"000 000 000 000 000", "101 000 000 000 000"}), false},
        {"wrapped.grd", Grd("Wrapped", {"000 000 000 000 000", "200 000 000 000 000"}), false},
        {"order.grd", Grd("Order", {"000 0 0 0 0", "060 0 0 0 0", "040 0 0 0 0", "100 0 0 0 0"}), false},
        {"truncated.grd", "Truncated\r\n3\r\n000 000 000 000 000\r\n050 000 000 000 000\r\n", false},
        {"nocount.grd", "No count\r\n", false},
        {"badcount.grd", Grd("", {}) + "x\r\n", false},
        {"empty.grd", "", false},
        {"huge.grd", "Huge\r\n99999999999999999999\r\n", false},
    };
    for (const Case& c : cases) WriteBytes(Real(c.file), c.text);
    // The number of open files is compared around the load, so a reader that gives up on a bad
    // file without closing it is caught.
    const size_t files = OpenFiles();
    LoadGradients();
    EXPECT_EQ(OpenFiles(), files);
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.loads) {
            GradientRecord g{};
            ASSERT_TRUE(ReadGradientFile(Win(c.file), g)) << c.file;
            expected.push_back(g.Name.Str());
        }
    // The list is sorted by name, while the table above is in no special order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

TEST_F(Gradients, UserGradientsSortByNameAfterTheBuiltIns) {
    WriteBytes(Real("b.grd"), Grd("Zeta", {"000 0 0 0 0", "100 0 0 0 0"}));
    WriteBytes(Real("a.grd"), Grd("Alpha", {"000 0 0 0 0", "100 0 0 0 0"}));
    WriteBytes(Real("c.grd"), Grd("alpha", {"000 0 0 0 0", "100 0 0 0 0"}));
    // A current gradient beyond the list is brought to the last entry, here 2 + 3 = 5; the 0 set
    // further down is brought to 1.
    ActiveGradient = 50;
    LoadGradients();
    EXPECT_EQ(GradientList[1]->Name.Str(), "Foreground to background");
    EXPECT_EQ(GradientList[2]->Name.Str(), "Foreground to transparent");
    // The order goes by character code, so "Zeta" comes before "alpha".
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Zeta", "alpha"}));
    EXPECT_EQ(GradientFileName[3].Str(), "a.grd") << "file names travel with their records";
    EXPECT_EQ(ActiveGradient, 5);
    ActiveGradient = 0;
    LoadGradients();
    EXPECT_EQ(ActiveGradient, 1);
    // The list holds 64: two built-ins and 62 files.
    for (int i = 0; i < 70; ++i) WriteBytes(Real("g" + std::to_string(i) + ".grd"), Grd("G", {"000 0 0 0 0", "100 0 0 0 0"}));
    LoadGradients();
    EXPECT_EQ(GradientCount, 64);
}

TEST_F(Gradients, BuiltInsFollowThePaintingColours) {
    LoadGradients();
    EXPECT_EQ(Stops(*GradientList[1]), (std::vector<Stop>{{0, 10, 20, 30, 0}, {100, 200, 210, 220, 0}}));
    EXPECT_EQ(Stops(*GradientList[2]), (std::vector<Stop>{{0, 10, 20, 30, 0}, {100, 10, 20, 30, 255}}));
    ActiveGradient = 1;
    // Both built-ins are swapped before the colours change, to show that rebuilding them from new
    // colours keeps the swapped direction.
    SwapGradientColors();
    ActiveGradient = 2;
    SwapGradientColors();
    ForegroundColor = {1, 2, 3};
    BackgroundColor = {4, 5, 6};
    SetDefaultGradients();
    // Swapped, they show background to foreground whatever the colours.
    EXPECT_EQ(Stops(*GradientList[1]), (std::vector<Stop>{{0, 4, 5, 6, 0}, {100, 1, 2, 3, 0}}));
    // The transparent end comes first after the swap. It still carries the foreground colour and
    // differs from the other end in its transparency alone.
    EXPECT_EQ(Stops(*GradientList[2]), (std::vector<Stop>{{0, 1, 2, 3, 255}, {100, 1, 2, 3, 0}}));
    // The Gradients window repaints them from the colours too.
    OpenGradientWindow();
    ASSERT_NE(GradientWindow, 0);
    ForegroundColor = {7, 8, 9};
    RedrawGradientWindow();
    // This built-in is still swapped, so stop 0 is its transparent end, and its red follows the
    // new foreground as well.
    EXPECT_EQ(GradientList[2]->Stops[0].Red, 7);
}

TEST_F(Gradients, SwapReversesStopsAndTwiceRestores) {
    // The red values 1, 2 and 3 serve as labels that show where each stop ends up.
    WriteBytes(Real("s.grd"), Grd("S", {"000 001 000 000 000", "030 002 000 000 000", "100 003 000 000 009"}));
    LoadGradients();
    ActiveGradient = 3;
    const auto before = Stops(*GradientList[3]);
    SwapGradientColors();
    // A stop at p moves to 100 - p and the order turns round: 30 becomes 70. Colour and
    // transparency travel with the stop.
    EXPECT_EQ(Stops(*GradientList[3]), (std::vector<Stop>{{0, 3, 0, 0, 9}, {70, 2, 0, 0, 0}, {100, 1, 0, 0, 0}}));
    EXPECT_EQ(GradientList[3]->Reversed, 1);
    SwapGradientColors();
    EXPECT_EQ(Stops(*GradientList[3]), before);
    EXPECT_EQ(GradientList[3]->Reversed, 0);
    EXPECT_EQ(ReadBytes(Real("s.grd")).substr(0, 1), "S") << "the file is not written";
}

TEST_F(Gradients, SpanBlendsOverTheScreen) {
    // Four columns from black to white, opaque, over a grey screen: the last
    // column holds start + 3 steps of 255 / 4.
    ScreenFillRect(0, 0, 20, 3, MakeColor(100, 100, 100));
    FillGradientSpan(0, 0, 3, 1, 0, 0, 0, 0, 255, 255, 255, 0);
    // The step is 255 / 4 = 63.75, which gives 0, 63.75, 127.5 and 191.25 before rounding.
    // Dividing by the number of columns means the end colour itself is not reached, so that the
    // next span can begin with it.
    const int want[4] = {0, 64, 128, 191};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Rgb(x, 0)[0], want[x]) << x;
        EXPECT_EQ(Rgb(x, 1)[2], want[x]) << x;
    }
    EXPECT_EQ(Rgb(0, 2)[0], 100) << "rows below are left alone";
    // Half clear over grey 100: p + round((255 - t) (c - p) / 255).
    FillGradientSpan(10, 2, 10, 2, 200, 0, 50, 128, 200, 0, 50, 128);
    // With t = 128 the weight is 127 / 255. Red goes from 100 towards 200 by 49.8 to 150, green
    // towards 0 by as much to 50, and blue towards 50 by 24.9 to 75.
    EXPECT_EQ(Rgb(10, 2), (std::array<int, 3>{150, 50, 75}));
    FillGradientSpan(11, 2, 11, 2, 200, 0, 50, 255, 200, 0, 50, 255);
    EXPECT_EQ(Rgb(11, 2), (std::array<int, 3>{100, 100, 100})) << "fully clear leaves the screen";
    // A bar of two stops over 0..100 of a 10-pixel bar: one span of 11 columns
    // (10 to nearest(10 + 10)), clipped to the bar; column 9 holds 9 x 250 / 11.
    GradientRecord g{};
    g.StopCount = 2;
    g.Stops[0] = {0, 0, 0, 0, 0};
    g.Stops[1] = {100, 250, 0, 0, 0};
    // The background is painted past the bar's end, so the span's eleventh column would be seen at
    // x = 20 if it were not clipped.
    ScreenFillRect(0, 5, 30, 6, MakeColor(1, 1, 1));
    DrawGradientBar(10, 5, 19, 6, g);
    EXPECT_EQ(Rgb(10, 5)[0], 0);
    // 9 x 250 / 11 is 204.5, rounded to 205.
    EXPECT_EQ(Rgb(19, 5)[0], 205);
    EXPECT_EQ(Rgb(20, 5)[0], 1) << "clipped to the bar";
}

TEST_F(Gradients, InsertAndDeleteStops) {
    struct Case { std::vector<int> positions; int stop; std::vector<int> after; int selected; };
    // The new stop goes before the selected one, halfway to its neighbour: (50 + 100) / 2 = 75.
    // The half is cut off, so between 0 and 1 it lands on 0, beside the stop already there.
    const Case cases[] = {
        {{0, 50, 100}, 2, {0, 25, 50, 100}, 2},
        {{0, 50, 100}, 3, {0, 50, 75, 100}, 3},
        {{0, 1, 100}, 2, {0, 0, 1, 100}, 2},
    };
    for (const Case& c : cases) {
        EditGradient(c.positions);
        EditorStop = int16_t(c.stop);
        ForegroundColor = {9, 8, 7};
        InsertGradientColor();
        EXPECT_EQ(Positions(*GradientList[3]), c.after);
        EXPECT_EQ(EditorStop, c.selected);
        // EditorStop counts from 1 and Stops from 0. The new stop takes the foreground colour and
        // becomes the selected one, and the editor's colour fields show it as opaque.
        EXPECT_EQ(GradientList[3]->Stops[c.selected - 1].Red, 9);
        EXPECT_EQ(EditorColor[0], 9);
        EXPECT_EQ(EditorColor[3], 0);
        // Closed so that the next EditGradient opens the editor afresh on the newly loaded
        // gradient.
        CloseGradientEditor();
    }
    EditGradient({0, 50, 100});
    EditorStop = 1;
    InsertGradientColor();
    EXPECT_EQ(Positions(*GradientList[3]), (std::vector<int>{0, 50, 100})) << "never before the first";
    // The first and the last stop hold the ends at 0 and 100, so deleting either is refused.
    for (int s : {1, 3}) {
        EditorStop = int16_t(s);
        DeleteGradientColor();
        EXPECT_EQ(Positions(*GradientList[3]), (std::vector<int>{0, 50, 100})) << "the border colours stay";
    }
    EditorStop = 2;
    DeleteGradientColor();
    EXPECT_EQ(Positions(*GradientList[3]), (std::vector<int>{0, 100}));
    DeleteGradientColor();
    EXPECT_EQ(Positions(*GradientList[3]), (std::vector<int>{0, 100})) << "at least two";
    // A selection beyond the stops never edits: it is brought back to the first.
    EditorStop = 9;
    InsertGradientColor();
    EXPECT_EQ(EditorStop, 1);
    EXPECT_EQ(Positions(*GradientList[3]), (std::vector<int>{0, 100}));
    // Sixteen stops are the most a gradient holds.
    CloseGradientEditor();
    EditGradient({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 100});
    EditorStop = 5;
    InsertGradientColor();
    EXPECT_EQ(GradientList[3]->StopCount, 16);
}

TEST_F(Gradients, DraggingAStopStaysBetweenItsNeighbours) {
    struct Case { int toX; int position; };
    // The first two targets lie far outside the strip, so the stop halts one short of its
    // neighbours, at 1 and 99. The third moves 19 pixels from the press at 300: about pixel 113 of
    // 189, which is 59.8 and rounds to 60.
    for (const Case& c : {Case{-500, 1}, Case{2000, 99}, Case{319, 60}}) {
        EditGradient({0, 50, 100});
        // The strip's 189 pixels span 0..100: stop 2 sits at nearest(94.5) = 94.
        DragGradientStop(94, 3);
        ASSERT_EQ(EditorStop, 2) << "the first press selects";
        vgmem::Move(300, 200);
        // Takes in the starting position before the button goes down, since the drag is measured
        // from there.
        VgPoll();
        vgmem::Press(vgmem::ButtonLeft);
        VgPoll();
        vgmem::RunScriptLine("wait 10");
        // The target row is 260 although the drag began on row 200, which puts the confinement
        // checked below to the test.
        vgmem::Move(c.toX, 260);
        vgmem::RunScriptLine("wait 20");
        vgmem::Release(vgmem::ButtonLeft);
        // The press, the moves and the release are all laid out before this call, which returns
        // with the drag finished. Stop 2 was selected by the first call, so this one moves it.
        DragGradientStop(96, 3);
        EXPECT_EQ(GradientList[3]->Stops[1].Position, c.position) << c.toX;
        EXPECT_EQ(MouseY, 200) << "confined to its row";
        EXPECT_EQ(MouseRangeY2, ScreenMaxY) << "the whole screen again";
        CloseGradientEditor();
    }
    // The end stops never move.
    EditGradient({0, 50, 100});
    EditorStop = 1;
    vgmem::Press(vgmem::ButtonLeft);
    vgmem::Move(300, 200);
    vgmem::Release(vgmem::ButtonLeft);
    DragGradientStop(1, 3);
    EXPECT_EQ(Positions(*GradientList[3]), (std::vector<int>{0, 50, 100}));
}

// A save killed half way, and one that finds the disk full, leave the old file as
// it was; the next start does not take the killed save's file for a gradient.
TEST_F(Gradients, AKilledOrFailedSaveLeavesTheOldFileWhole) {
    const std::string old = Grd("Kept", {"000 001 002 003 000", "100 004 005 006 000"});
    WriteBytes(Real("kept.grd"), old);
    LoadGradients();
    ASSERT_EQ(GradientCount, 3);
    // A copy of the record, so renaming it leaves the list alone and the reloads below do not
    // change it.
    GradientRecord g = *GradientList[3];
    // The new name is longer than the 12 bytes let through, so both interrupted saves break off
    // inside the first line.
    g.Name = "A new name for it";
    EXPECT_TRUE(skit::KilledWhileWriting(12, [&] { WriteGradientFile(Win("kept.grd"), g); }));
    EXPECT_EQ(ReadBytes(Real("kept.grd")), old);
    EXPECT_EQ(skit::LeftoverSize(dir), 12);
    {
        // The full disk lasts as long as this object. The braces end it before the later save,
        // which must succeed.
        skit::DiskFull full(12);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(WriteGradientFile(Win("kept.grd"), g));
    }
    EXPECT_EQ(ReadBytes(Real("kept.grd")), old);
    // The one leftover is the killed save's. The save that failed on the full disk was still
    // running and removed its own.
    EXPECT_EQ(skit::Leftovers(dir).size(), 1u);
    LoadGradients();
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"});
    // A leftover from the killed save does not stand in the way of a later one.
    ASSERT_TRUE(WriteGradientFile(Win("kept.grd"), g));
    LoadGradients();
    EXPECT_EQ(Names(), std::vector<std::string>{"A new name for it"});
}

TEST_F(Gradients, EditorSavesWhatReadsBackEqual) {
    LoadGradients();
    OpenGradientEditor();
    NewGradient();
    ASSERT_EQ(GradientCount, 3);
    // The number comes from the place in the list: after the two built-ins the new gradient is the
    // third entry.
    EXPECT_EQ(GradientList[3]->Name.Str(), "Gradient 3");
    EXPECT_EQ(GradientFileName[3].Str(), "grad3.grd");
    EXPECT_EQ(Stops(*GradientList[3]), (std::vector<Stop>{{0, 10, 20, 30, 0}, {100, 200, 210, 220, 0}}));
    EXPECT_FALSE(std::filesystem::exists(Real("grad3.grd"))) << "nothing written yet";
    // Edits through the editor's fields reach the record when it repaints.
    DrawWindow(GradientEditorWindow);
    EditorName = "Mine";
    EditorColor[0] = 111, EditorColor[3] = 77;
    // Painting the editor is what carries the fields into the record, so this has to happen before
    // stop 2 is selected and before saving.
    DrawWindow(GradientEditorWindow);
    EditorStop = 2;
    InsertGradientColor();
    SaveGradient();
    GradientRecord back{};
    ASSERT_TRUE(ReadGradientFile(Win("grad3.grd"), back));
    EXPECT_EQ(back.Name.Str(), "Mine");
    EXPECT_EQ(Stops(back), Stops(*GradientList[3]));
    // The fields changed were red and transparency; green and blue keep the values taken from the
    // foreground colour.
    EXPECT_EQ(Stops(back)[0], (Stop{0, 111, 20, 30, 77}));
    EXPECT_EQ(Positions(back), (std::vector<int>{0, 50, 100}));
    // A new gradient never takes the name of a file already there.
    WriteBytes(Real("grad4.grd"), "not a gradient");
    NewGradient();
    EXPECT_EQ(GradientFileName[4].Str(), "grad5.grd");
}

TEST_F(Gradients, LongFileNamesSaveAndDeleteTheirOwnFile) {
    const std::string name = "averylongfilename.grd";
    WriteBytes(Real(name), Grd("Long", {"000 0 0 0 0", "100 0 0 0 0"}));
    // Its name is the start of the long one, so it would suffer if a shortened name were used for
    // a file.
    WriteBytes(Real("averylongfi"), "a bystander");
    LoadGradients();
    ASSERT_EQ(GradientCount, 3);
    // The record's own field keeps 12 characters, too few for this name. Saving and deleting have
    // to go by the full name, or the save would create "averylongfil".
    EXPECT_EQ(GradientList[3]->FileName.Str(), "averylongfil");
    ActiveGradient = 3;
    OpenGradientEditor();
    EditorColor[1] = 66;
    DrawWindow(GradientEditorWindow);
    SaveGradient();
    GradientRecord back{};
    ASSERT_TRUE(ReadGradientFile(Win(name), back));
    EXPECT_EQ(back.Stops[0].Green, 66);
    EXPECT_FALSE(std::filesystem::exists(Real("averylongfil")));
    // The answer is typed ahead, before DeleteGradient asks its question.
    vgmem::Type("y");
    DeleteGradient();
    EXPECT_FALSE(std::filesystem::exists(Real(name)));
    EXPECT_TRUE(std::filesystem::exists(Real("averylongfi")));
    EXPECT_EQ(GradientCount, 2);
}

TEST_F(Gradients, DeletingMovesTheFollowingGradientIntoPlace) {
    for (const char* n : {"A", "B", "C"})
        WriteBytes(Real(std::string(n) + ".grd"), Grd(n, {"000 0 0 0 0", "100 0 0 0 0"}));
    LoadGradients();
    ActiveGradient = 4;   // B
    OpenGradientEditor();
    ASSERT_EQ(EditorGradient, 2);
    // The editor can show another gradient than the current one. Here it is on A, list entry 3,
    // while B at entry 4 stays current.
    EditorGradient = 1;   // A, before the current one
    DrawWindow(GradientEditorWindow);
    vgmem::Type("n");
    DeleteGradient();
    EXPECT_EQ(GradientCount, 5) << "No keeps it";
    vgmem::Type("y");
    DeleteGradient();
    EXPECT_EQ(Names(), (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(std::filesystem::exists(Real("A.grd")));
    EXPECT_EQ(ActiveGradient, 4) << "the same index: now C";
    // The editor keeps its number 1 as well, which now means B, and the name field is filled again
    // to match.
    EXPECT_EQ(EditorName.Str(), "B");
    // Deleting the last one steps the editor back.
    EditorGradient = 2;
    DrawWindow(GradientEditorWindow);
    vgmem::Type("y");
    DeleteGradient();
    EXPECT_EQ(EditorGradient, 1);
    // Entry 4 no longer exists after C is gone, so the current gradient steps back to the last
    // one.
    EXPECT_EQ(ActiveGradient, 3);
    EXPECT_EQ(GradientList[3]->Name.Str(), "B") << "the name field never lands on another gradient";
    // With no user gradient left the editor edits nothing.
    vgmem::Type("y");
    DeleteGradient();
    EXPECT_EQ(GradientCount, 2);
    // The list now holds the two built-ins alone. None of these commands may fall through to them,
    // which the name and the stop count below confirm.
    SaveGradient();
    DeleteGradient();
    InsertGradientColor();
    DrawWindow(GradientEditorWindow);
    EXPECT_EQ(GradientList[1]->Name.Str(), "Foreground to background");
    EXPECT_EQ(GradientList[2]->StopCount, 2);
}

TEST_F(Gradients, EditorBarShowsTheStopsAndMarksTheSelectedOne) {
    WriteBytes(Real("m.grd"), Grd("Marked", {"000 250 010 010 000", "050 010 250 010 000", "100 010 010 250 000"}));
    LoadGradients();
    ActiveGradient = 3;
    // Set before the window opens, so its first painting already marks the middle stop.
    EditorStop = 2;
    OpenGradientEditor();
    ASSERT_NE(GradientEditorWindow, 0);
    int32_t ox, oy, right, bottom;
    GetClientArea(GradientEditorWindow, ox, oy, right, bottom);
    // Pixels are read in screen coordinates, so the window's corner and the client area's offset
    // within it are added up once here.
    const int32_t cx = WindowTable[GradientEditorWindow].X1 + ox, cy = WindowTable[GradientEditorWindow].Y1 + oy;
    // The bar spans client x 7..195 (189 pixels) above y 40; the markers sit
    // 4..12 rows below it, their middles untouched by the bevel.
    const int marks[3] = {7, 7 + 94, 7 + 189};
    const std::array<int, 3> colours[3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}};
    // Row 48 is eight below the bar's end at 40, the middle of the markers' range.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rgb(cx + marks[i], cy + 48), colours[i]) << i;
    EXPECT_EQ(Px(cx + marks[1] - 4, cy + 48), TextColor) << "the selected stop's outline";
    EXPECT_NE(Px(cx + marks[0] + 4, cy + 48), TextColor);
    EXPECT_EQ(Rgb(cx + 7, cy + 30), colours[0]) << "the bar starts with the first stop";
    // The second span starts at nearest(x1 + 50 x 189 / 100), x1 counted in the
    // window's own coordinates (where the painter draws).
    const int32_t second = int32_t(std::nearbyint(ox + 7 + 94.5)) - ox;
    EXPECT_EQ(Rgb(cx + second, cy + 30), colours[1]) << "the second span starts at its stop";
    // The first column of a span has the stop's exact colour, and the next one is already a step
    // towards the following stop. Together the two checks pin the start to one column.
    EXPECT_NE(Rgb(cx + second + 1, cy + 30), colours[1]);
}

TEST_F(Gradients, TypeCellsChooseLinearOrCircle) {
    LoadGradients();
    OpenGradientWindow();
    // Starts on the circle, so that choosing linear is a visible change.
    GradientType = 2;
    GradientTypeClick(10, 50);
    EXPECT_EQ(GradientType, 1);
    GradientTypeClick(40, 50);
    EXPECT_EQ(GradientType, 2);
    GradientTypeClick(60, 50);
    EXPECT_EQ(GradientType, 2) << "the cross cell cannot be chosen";
    // The x is that of the linear cell but the row lies outside it, so the circle stays chosen.
    GradientTypeClick(10, 30);
    EXPECT_EQ(GradientType, 2);
}

}  // namespace
