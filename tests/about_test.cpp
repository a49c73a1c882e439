// The About, Credits and on-line windows, the text-message query and the
// browser start (a stand-in program records its arguments), and the tip of
// the day: wrapping, window height, stepping and repainting in place.
#include "window_testkit.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "gui/ctrl.h"
#include "gui/vg.h"
#include "shell/about.h"
#include "shell/startup.h"
#include "shell/tips.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

// The text is a copy, so a collected label stays valid after its window is rebuilt or closed.
struct Label {
    std::string text;
    int x, y;
    uint16_t flags;
};

// Labels come out in control list order and the tests address them by position, so inserting a
// label in a window shifts the indexes expected here.
std::vector<Label> Labels(uint16_t n) {
    std::vector<Label> out;
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel)
            out.push_back({std::string(ControlText(c, LabelTextAt)), c.header.X1, c.header.Y1, c.header.Flags});
    return out;
}

std::vector<std::string> Texts(uint16_t n) {
    std::vector<std::string> out;
    for (const Label& l : Labels(n)) out.push_back(l.text);
    return out;
}

// Each test gets a fresh screen and a temporary directory. The window numbers are globals that
// outlive a test, so whatever a test leaves open is closed before the screen goes away.
class Windows : public ::testing::Test, public ScreenTest {
protected:
    std::string dir;
    void SetUp() override {
        Open(32);
        LoadWidgetPictures();
        SelectFont(1);
        ControlPainter = PaintControlList;
        // mkdtemp writes the final name into this array, so it has to be writable, and dir is
        // copied from it only afterwards.
        char templ[] = "/tmp/vxabout-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        RedrawScreen();
    }
    void TearDown() override {
        // Pointers are used because a close handler sets its window's number back to 0. Going
        // through the handler also frees the window's pictures.
        for (uint16_t* w : {&AboutWindow, &CreditsWindow, &OnlineWindow, &SmsWindow, &TipWindow})
            if (*w) WindowTable[*w].CloseHandler();
        // Reset so that no later test starts a script from the directory removed below.
        BrowserProgram = "";
        Close();
        std::filesystem::remove_all(dir);
    }
    // A stand-in browser: writes each argument on a line of its own.
    std::string StandInBrowser() {
        const std::string script = dir + "/browser.sh", out = dir + "/args.txt";
        // Quoting "$@" keeps an argument with blanks on one line, and appending collects several
        // starts in one file. The temporary stream closes at the end of the statement, so the
        // script is complete before it is run.
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << out << "'\n";
        chmod(script.c_str(), 0755);
        BrowserProgram = W32WindowsPath(script);
        return out;
    }
    // A file that does not exist gives an empty list, so a browser that was not started shows up
    // as a wrong count.
    static std::vector<std::string> Lines(const std::string& file) {
        std::ifstream in(file);
        std::vector<std::string> v;
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
};

TEST_F(Windows, AboutBoxTextsAndItsCreditsButton) {
    ShowAboutBox();
    ASSERT_NE(AboutWindow, 0);
    EXPECT_EQ(WindowTable[AboutWindow].Title.View(), "About author");
    EXPECT_EQ(int(WindowTable[AboutWindow].Flags), int(CloseBox));
    const std::vector<Label> labels = Labels(AboutWindow);
    ASSERT_EQ(labels.size(), 8u);
    EXPECT_EQ(labels[0].text, "Vexalon v0.99.4/Win32");
    EXPECT_EQ(labels[0].flags & CtlBold, CtlBold);
    // Lines of one group are 15 pixels apart; the steps of 20 and 25 separate the groups.
    const int ys[8] = {15, 30, 50, 65, 90, 105, 120, 135};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(labels[size_t(i)].y, ys[i]) << i;
    EXPECT_NE(AboutPicture, nullptr);
    const uint16_t about = AboutWindow;
    ShowAboutBox();
    EXPECT_EQ(AboutWindow, about) << "a second call only activates it";

    ShowCredits();   // the About box's "Credits" button
    ASSERT_NE(CreditsWindow, 0);
    EXPECT_GT(WindowTable[CreditsWindow].ZOrder, WindowTable[AboutWindow].ZOrder);
    // Closes the lower window first, to show that the two do not share a lifetime or a picture.
    WindowTable[AboutWindow].CloseHandler();
    EXPECT_EQ(AboutWindow, 0);
    EXPECT_EQ(AboutPicture, nullptr);
    EXPECT_NE(CreditsWindow, 0) << "closing About leaves Credits open";
}

TEST_F(Windows, CreditsShowTheGatewayVersionAndTheBuildDate) {
    // Fixed values make the last credit line predictable, whatever the program was built with.
    BuildDate = "1999/09/16";
    BuildTime = "09:28:05";
    ShowCredits();
    ASSERT_NE(CreditsWindow, 0);
    const std::vector<std::string> texts = Texts(CreditsWindow);
    ASSERT_EQ(texts.size(), 13u);
    // The version is packed with the major number above bit 16 and one byte each for the other two
    // parts: 0x010203 reads as 1.2.3.
    const uint32_t v = uint32_t(VgVersion());
    EXPECT_EQ(texts[0], "Video Gateway (v" + std::to_string(v >> 16) + "." + std::to_string((v >> 8) & 255) + "." +
                            std::to_string(v & 255) + ")");
    EXPECT_EQ(texts[2], "Sponsorship");
    EXPECT_EQ(texts[4], "Betatesting");
    EXPECT_EQ(texts[11].front(), '\x07');
    // The blank after \x06 also ends the hex escape; a hex digit there would be taken into it.
    EXPECT_NE(texts[11].find("\x06 (Win32, i386)"), std::string::npos);
    EXPECT_EQ(texts[12], "1999/09/16 at 09:28:05");
    for (const std::string& t : texts)
        if (t.find('@') != std::string::npos) {
            EXPECT_NE(t.find(".invalid"), std::string::npos) << t;
        }
}

// The address and the text are joined by one blank, which is encoded as a plus sign, so an empty
// address still leaves a leading plus. The whole query, head included, may take 150 characters.
TEST_F(Windows, MessageQueriesAreEncodedAndCut) {
    const std::string head = "TEL=" + std::string(SmsRecipientNumber) + "&MESSAGE=";
    const std::string longText(200, 'x');
    struct Case {
        const char* what;
        std::string mail, text, expected;
    };
    // A cut that would fall inside "%26" keeps the sequence out whole.
    const size_t room = 150 - head.size();
    // The last case uses room - 3 letters. With the plus before them and "%26" after them that
    // makes room + 1, one too many, so all three characters of the sequence go and the query ends
    // at 148.
    const std::string padded(room - 2, 'y');
    const Case cases[] = {
        {"blank separator with no address", "", "a b", head + "+a+b"},
        {"reserved characters", "me@x.invalid", "50% & more~_-.", head + "me%40x.invalid+50%25+%26+more~_-."},
        {"characters above 127", "", "\xe9", head + "+%E9"},
        {"the message and the query are cut", "", longText, head + "+" + std::string(room - 1, 'x')},
        {"no split sequence", "", padded.substr(1) + "&", head + "+" + padded.substr(1)},
    };
    for (const Case& c : cases) {
        const std::string q = BuildSmsQuery(c.mail, c.text);
        EXPECT_EQ(q, c.expected) << c.what;
        EXPECT_LE(q.size(), 150u) << c.what;
    }
}

TEST_F(Windows, TheBrowserGetsTheAddressAsItsOneArgument) {
    const std::string args = StandInBrowser();
    OpenOnlineWindow();
    ASSERT_NE(OnlineWindow, 0);
    EXPECT_EQ(WindowTable[OnlineWindow].Title.View(), "Orvenstad On-Line");
    EXPECT_EQ(Texts(OnlineWindow), (std::vector<std::string>{"Website:", WebSiteAddress}));
    OpenHomepage();
    OpenMirrorPage();
    OpenUpdatePage();
    OpenSmsForm();
    ASSERT_NE(SmsWindow, 0);
    SmsMail = "me@x.invalid";
    // Quotes, a dollar sign and backticks are characters a shell would act on; they must arrive
    // percent-encoded and unexpanded. The bare ampersand between the two query fields would split
    // a shell command as well.
    SmsText = "Hello \"world\" & $HOME `id`";
    // The variables were set behind the form's back, so it is drawn once before the length is
    // checked.
    DrawWindow(SmsWindow);
    // The length counts characters before encoding: 12 for the address, 1 for the separating
    // blank, 26 for the text.
    EXPECT_EQ(SmsLength, 12 + 1 + 26);
    SendSmsMessage();
    EXPECT_EQ(SmsWindow, 0);
    EXPECT_EQ(SmsText.View(), "Hello \"world\" & $HOME `id`") << "the texts outlive the form";
    const std::vector<std::string> got = Lines(args);
    // Four starts and four lines: one argument each.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], WebSiteAddress);
    EXPECT_EQ(got[1], MirrorSiteAddress);
    EXPECT_EQ(got[2], std::string(WebSiteAddress) + "/download.htm");
    EXPECT_EQ(got[3], std::string(SmsGatewayAddress) + "TEL=" + SmsRecipientNumber +
                          "&MESSAGE=me%40x.invalid+Hello+%22world%22+%26+%24HOME+%60id%60");
    for (const char* a : {WebSiteAddress, MirrorSiteAddress, SmsGatewayAddress})
        EXPECT_NE(std::string(a).find(".invalid"), std::string::npos) << a;
    WindowTable[OnlineWindow].CloseHandler();
    EXPECT_EQ(OnlineBanner, nullptr);

    BrowserProgram = W32WindowsPath(dir + "/missing");
    OpenHomepage();   // nothing happens, nothing is reported
    // The count is unchanged, so the failed start did not fall back to the earlier script.
    EXPECT_EQ(Lines(args).size(), 4u);
}

// ---- tip of the day ----

std::vector<std::string> SplitWords(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;) w.push_back(x);
    return w;
}

TEST_F(Windows, TipsWrapByTextWidthWithoutSplittingWords) {
    EXPECT_STREQ(TipTexts[1], "You can speed up Vexalon interface using SciTech Display Doctor ?");
    EXPECT_STREQ(TipTexts[46], "You can run this program also fullscreen? Select this option from menu Settings/Screen");
    // The first and last tips are included, with long and short ones between them. The font is
    // selected again before measuring, since the widths depend on it.
    for (int t : {1, 2, 17, 27, 46}) {
        SelectFont(1);
        const int n = BreakTipLines(TipTexts[t]);
        ASSERT_GE(n, 1);
        std::string joined;
        for (int k = 1; k <= n; ++k) {
            SelectFont(1);
            EXPECT_LE(TextWidth(TipLines[k].View()), TipLineWidth) << t << ":" << k;
            // Puts back the blank dropped at each break, so the joined text equals the original
            // only if no character was lost and no word was cut.
            joined += (k > 1 ? " " : "") + TipLines[k].Str();
            if (k < n) {
                // The line is full: the next line's first word and the blank after it would overflow it.
                const std::string next = SplitWords(TipLines[k + 1].Str()).at(0);
                EXPECT_GT(TextWidth(TipLines[k].Str() + " " + next + " "), TipLineWidth) << t << ":" << k;
            }
        }
        EXPECT_EQ(joined, TipTexts[t]) << "every word whole, in order";
    }
}

TEST_F(Windows, TipWindowHeightSteppingAndRepaintInPlace) {
    // A tip of five lines next to one of at most two (either side).
    int longTip = 0, step = 0;
    // The pair is searched for instead of fixed, because the number of lines depends on the font's
    // widths. The checks on t keep the neighbour inside 1..46.
    for (int t = 1; t <= TipCount && !longTip; ++t) {
        SelectFont(1);
        if (BreakTipLines(TipTexts[t]) != 5) continue;
        if (t > 1 && BreakTipLines(TipTexts[t - 1]) <= 2) longTip = t, step = -1;
        else if (t < TipCount && BreakTipLines(TipTexts[t + 1]) <= 2) longTip = t, step = 1;
    }
    ASSERT_NE(longTip, 0);
    // Taken before the window opens, as the reference for the rows it later uncovers.
    const std::vector<uint32_t> desktop = Snapshot();
    ActiveTip = int16_t(longTip);
    ShowTipOfTheDay();
    ASSERT_NE(TipWindow, 0);
    // The reference stays good across the step because the rebuild changes this same record.
    WindowRecord& w = WindowTable[TipWindow];
    EXPECT_EQ(w.Title.View(), "Tip of the day...");
    // Five lines: 85 + 15 x 5 = 160.
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 160);
    EXPECT_EQ(w.X2 - w.X1 + 1, 335);
    EXPECT_EQ(int(w.FocusedButton), 3);
    // The heading is a label too, so five lines of text make six.
    EXPECT_EQ(Texts(TipWindow).size(), 6u);
    const int32_t x1 = w.X1, y1 = w.Y1, oldY2 = w.Y2;
    if (step > 0) ShowNextTip();
    else PreviousTip();
    EXPECT_EQ(ActiveTip, longTip + step);
    EXPECT_EQ(int32_t(w.X1), x1);
    EXPECT_EQ(int32_t(w.Y1), y1);
    // At most two lines give the least height, so the 30 rows between the new and the old lower
    // edge have to be repainted.
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 130);
    // What lay under the lower part is the desktop again.
    for (int y = w.Y2 + 1; y <= oldY2; ++y) EXPECT_EQ(Px(x1 + 40, y), At(desktop, x1 + 40, y)) << y;

    ActiveTip = 1;
    PreviousTip();
    EXPECT_EQ(ActiveTip, 46);
    // Label 0 is the heading, so label 1 is the first line of the tip; it must match the freshly
    // broken text and not the previous tip's.
    EXPECT_EQ(Texts(TipWindow).at(1), TipLines[1].Str());
    ShowNextTip();
    EXPECT_EQ(ActiveTip, 1);
    const uint16_t n = TipWindow;
    ShowTipOfTheDay();
    EXPECT_EQ(TipWindow, n) << "one window at most";
    WindowTable[TipWindow].CloseHandler();
    EXPECT_EQ(TipWindow, 0);
    EXPECT_EQ(TipPicture, nullptr);
}

}  // namespace
