/*
 * Opens four small windows (about box, credits, on-line window and text-message form) and hands
 * web addresses to a browser program. Each opener follows the same path: a non-zero window number
 * means the window is already open and is only brought forward; otherwise a window is added, its
 * close handler set and its controls listed between BeginControlList and EndControlList before it
 * is drawn. Button handlers lead on to another window or into OpenAddress, which looks up the
 * browser and runs it through OpenInBrowser. The form's texts live in globals, so they outlast its
 * window.
 */
#include "shell/about.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "gui/ctrl.h"
#include "gui/sprite.h"
#include "gui/vg.h"
#include "gui/window.h"
#include "shell/startup.h"
#include "win32/win32.h"

uint16_t AboutWindow = 0, CreditsWindow = 0, OnlineWindow = 0, SmsWindow = 0;
Sprite* AboutPicture = nullptr;
int32_t AboutPictureSize = 0;
Sprite* OnlineBanner = nullptr;
int32_t OnlineBannerSize = 0;

ShortString SmsMail("your.name@mail.invalid");
ShortString SmsText;
int16_t SmsLength = 0;

// Reserved host names: nothing answers them, so no button can reach a real site.
const char* const WebSiteAddress = "http://www.vexalon.invalid";
const char* const MirrorSiteAddress = "http://mirror.vexalon.invalid";
const char* const SmsGatewayAddress = "http://sms.vexalon.invalid/sms/sms.asp?";
const char* const SmsRecipientNumber = "0000000000";

ShortString BrowserProgram;

namespace {

// Brings an open window forward: restored when minimised, else activated.
void BringForward(uint16_t n) {
    if (WindowTable[n].Minimized) RestoreWindow(n);
    else ActivateWindow(n);
}

// xdg-open from the search path, in Windows form; empty when there is none.
ShortString FindBrowserProgram() {
    const char* path = std::getenv("PATH");
    std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The "<=" lets the loop look at the last piece; there end equals the size, start becomes size
    // + 1 and the loop stops. For "/usr/bin:/bin" the pieces begin at 0 and 9.
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // Empty and relative entries are skipped, so the result does not depend on the current
        // directory.
        if (!dir.empty() && dir[0] == '/') {
            std::string candidate = dir + "/xdg-open";
            struct stat st;
            // The first regular file with an execute bit for owner, group or others wins; a
            // directory of that name is passed over.
            if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111))
                return ShortString(W32WindowsPath(candidate));
        }
        start = end + 1;
    }
    return ShortString();
}

// The argument as one argument of a Windows command line: quoted, with the
// backslashes before a quote doubled and the quote itself escaped.
std::string QuoteArgument(std::string_view a) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : a) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // The text a\"b has one backslash before its quote, so three backslashes and the quote
        // come out. Before other characters the backslashes are written unchanged.
        if (c == '"') out.append(backslashes * 2 + 1, '\\');
        else out.append(backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    // A run at the end stands before the closing quote, so it is doubled as well; otherwise its
    // last backslash would escape that quote and the argument would not end.
    out.append(backslashes * 2, '\\');
    out += '"';
    return out;
}

void OpenAddress(std::string_view address) {
    // The result is kept, so a successful search is made once; a program already set is used as it
    // is. When nothing is found the text stays empty, OpenInBrowser does nothing, and the next
    // address searches again.
    if (BrowserProgram.Length() == 0) BrowserProgram = FindBrowserProgram();
    OpenInBrowser(BrowserProgram.View(), address);
}

}  // namespace

void OpenInBrowser(std::string_view program, std::string_view argument) {
    if (program.empty()) return;
    const std::string p(program);
    DWORD exitCode = 0;
    W32RunAndWait(p.c_str(), QuoteArgument(argument).c_str(), &exitCode);
}

// ---- About ----

void ShowAboutBox() {
    // This box has no minimise button, so activating it is enough and BringForward is not needed.
    if (AboutWindow != 0) {
        ActivateWindow(AboutWindow);
        return;
    }
    // The picture is loaded before the window exists because the control list refers to it. If no
    // window can be had it is freed again below, since the close handler has not been set yet.
    LoadBuiltInPicture(AboutPictureData, 32, 32, AboutPicture, AboutPictureSize);
    int16_t x1, y1, x2, y2;
    PlaceDialog(295, 230, x1, y1, x2, y2);
    AboutWindow = AddWindow(x1, y1, x2, y2, "About author", CloseBox);
    if (AboutWindow == 0) {
        FreeSprite(AboutPicture);
        return;
    }
    WindowTable[AboutWindow].CloseHandler = CloseAboutBox;
    BeginControlList();
    AddPicture(10, 10, AboutPicture, 0, PictureShadow);
    AddLabel(55, 15, "Vexalon v0.99.4/Win32", TextColor, CtlBold);
    AddLabel(55, 30, "A raster image editor with layers,", TextColor, 0);
    AddLabel(55, 50, "Written by the Orvenstad team.", TextColor, 0);
    AddLabel(55, 65, "Contact: author@vexalon.invalid", TextColor, 0);
    AddLabel(55, 90, "This program is freeware. Use it", TextColor, 0);
    AddLabel(55, 105, "at your own risk; the author takes", TextColor, 0);
    AddLabel(55, 120, "no responsibility for any damage", TextColor, 0);
    AddLabel(55, 135, "it may cause.", TextColor, 0);
    AddCommandButton(217, 113, 277, 130, "OK", CloseAboutBox, CtlBold);
    AddCommandButton(217, 133, 277, 150, "Credits", ShowCredits, 0);
    EndControlList(AboutWindow);
    DrawWindow(AboutWindow);
}

void CloseAboutBox() {
    RemoveWindow(AboutWindow);
    FreeSprite(AboutPicture);
}

// ---- Credits ----

void ShowCredits() {
    if (CreditsWindow != 0) {
        BringForward(CreditsWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(280, 265, x1, y1, x2, y2);
    CreditsWindow = AddWindow(x1, y1, x2, y2, "Credits", CloseBox | MinimizeBox);
    if (CreditsWindow == 0) return;
    WindowTable[CreditsWindow].CloseHandler = CloseCredits;
    // The version number packs three parts: the bits from 16 up, then one byte each. 0x010203
    // would read as v1.2.3.
    const uint32_t v = uint32_t(VgVersion());
    const std::string gateway = "Video Gateway (v" + std::to_string(v >> 16) + "." +
                                std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF) + ")";
    BeginControlList();
    AddLabel(138, 7, gateway, TextColor, CtlBold | LabelCentered);
    AddLabel(138, 22, "by the gateway team, gate@vexalon.invalid", 0, LabelCentered);
    AddLabel(138, 42, "Sponsorship", TextColor, CtlBold | LabelCentered);
    AddLabel(138, 57, "Example Sponsor, fund@sponsor.invalid", 0, LabelCentered);
    AddLabel(138, 77, "Betatesting", TextColor, CtlBold | LabelCentered);
    static const char* const testers[6] = {
        "A. Tester, a.tester@test.invalid",   "B. Tester, b.tester@test.invalid",
        "C. Tester, c.tester@test.invalid",   "D. Tester, d.tester@test.invalid",
        "E. Tester, e.tester@test.invalid",   "F. Tester, f.tester@test.invalid"};
    for (int i = 0; i < 6; ++i) AddLabel(138, int16_t(92 + 15 * i), testers[i], 0, LabelCentered);
    // The escape stands in a literal of its own: written together with "Clang", the C would be
    // read as another hex digit and change the character.
    std::string compiler = "\x07";
#if defined(__clang__)
    compiler += "Clang " + std::string(__clang_version__);
#elif defined(__GNUC__)
    compiler += "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
                std::to_string(__GNUC_PATCHLEVEL__);
#else
    compiler += "C++ compiler";
#endif
    compiler += "\x06 (Win32, i386)";
    AddLabel(138, 187, compiler, TextColor, LabelCentered);
    AddLabel(138, 202, BuildDate.Str() + " at " + BuildTime.Str(), 0, LabelCentered);
    AddCommandButton(108, 220, 168, 237, "OK", CloseCredits, CtlBold);
    EndControlList(CreditsWindow);
    DrawWindow(CreditsWindow);
}

void CloseCredits() { RemoveWindow(CreditsWindow); }

// ---- On-line window ----

void OpenOnlineWindow() {
    if (OnlineWindow != 0) {
        BringForward(OnlineWindow);
        return;
    }
    LoadBuiltInPicture(OnlineBannerData, 314, 150, OnlineBanner, OnlineBannerSize);
    uint32_t key = 0;
    // The banner's first pixel gives the colour key for the keyed picture below. The key starts at
    // zero, so with fewer than four bytes per pixel the remaining bytes stay zero.
    std::memcpy(&key, OnlineBanner->Pixels(), BytesPerPixel);
    int16_t x1, y1, x2, y2;
    PlaceDialog(320, 172, x1, y1, x2, y2);
    OnlineWindow = AddWindow(x1, y1, x2, y2, "Orvenstad On-Line", CloseBox | MinimizeBox);
    if (OnlineWindow == 0) {
        FreeSprite(OnlineBanner);
        return;
    }
    WindowTable[OnlineWindow].CloseHandler = CloseOnlineWindow;
    BeginControlList();
    AddPicture(0, 0, OnlineBanner, key, PictureKeyed);
    AddLabel(161, 60, "Website:", MakeColor(127, 127, 127), CtlBold | LabelCentered);
    AddLabel(161, 75, WebSiteAddress, TextColor, LabelCentered);
    AddCommandButton(7, 103, 67, 120, "SMS", OpenSmsForm, 0x20);
    AddCommandButton(72, 125, 142, 142, "Homepage", OpenHomepage, 0x20);
    AddCommandButton(147, 125, 207, 142, "Mirror", OpenMirrorPage, 0x20);
    AddCommandButton(235, 125, 305, 142, "Update", OpenUpdatePage, 0x21);
    AddHint(7, 103, 67, 120, "Send short SMS message to my mobile phone.");
    AddHint(72, 125, 142, 142, "Open english internet pages");
    AddHint(147, 125, 207, 142, "Open UK mirror internet pages");
    AddHint(235, 125, 305, 142, "Get latest version from internet");
    EndControlList(OnlineWindow);
    DrawWindow(OnlineWindow);
}

void CloseOnlineWindow() {
    FreeSprite(OnlineBanner);
    RemoveWindow(OnlineWindow);
}

void OpenHomepage() { OpenAddress(WebSiteAddress); }
void OpenMirrorPage() { OpenAddress(MirrorSiteAddress); }
void OpenUpdatePage() { OpenAddress(std::string(WebSiteAddress) + "/download.htm"); }

// ---- the text-message form ----

void OpenSmsForm() {
    if (SmsWindow != 0) {
        BringForward(SmsWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(300, 120, x1, y1, x2, y2);
    SmsWindow = AddWindow(x1, y1, x2, y2, "Send SMS message...", CloseBox | MinimizeBox);
    if (SmsWindow == 0) return;
    WindowTable[SmsWindow].CloseHandler = CloseSmsForm;
    BeginControlList();
    AddLabel(60, 14, "E-Mail:", TextColor, LabelRight);
    AddLabel(60, 34, "Message:", TextColor, LabelRight);
    // Both fields edit the global texts, so what was typed is there again when the form is
    // reopened.
    AddEditField(65, 10, 217, 27, SmsMail, EditString);
    AddEditField(65, 30, 285, 47, SmsText, EditString);
    // The area has no extent; it is there for its handler, which brings SmsLength up to date, and
    // it is listed ahead of the field that shows the number.
    AddPaintArea(0, 0, 0, 0, UpdateSmsLength);
    AddEditField(250, 50, 285, 67, &SmsLength, uint16_t(CtlDisabled | EditInt16));
    AddHint(250, 50, 285, 67, "Actual length of SMS message.");
    AddLabel(20, 55, "Your message with e-mail can have max.", 0, CtlDisabled);
    AddLabel(20, 68, "150 characters. To send this message you", 0, CtlDisabled);
    AddLabel(20, 81, "will need connection to internet and Windows.", 0, CtlDisabled);
    AddCommandButton(225, 10, 285, 27, "Send", SendSmsMessage, CtlBold);
    AddHint(225, 10, 285, 27, "Send this mail and message as SMS to my mobile phone.");
    EndControlList(SmsWindow);
    DrawWindow(SmsWindow);
}

void CloseSmsForm() { RemoveWindow(SmsWindow); }

void UpdateSmsLength(int16_t, int16_t, int16_t, int16_t) {
    // The 1 counts the space BuildSmsQuery puts between the two texts: a 22-character address and
    // a 10-character message give 33.
    SmsLength = int16_t(SmsMail.Length() + 1 + SmsText.Length());
}

std::string BuildSmsQuery(std::string_view mail, std::string_view text) {
    std::string m = std::string(mail) + " " + std::string(text);
    // This first cut is made on the plain text, the second, in the loop, on the finished query.
    // "TEL=", the ten-digit number and "&MESSAGE=" take 23 characters, so 127 of the 150 are left
    // for the encoded text.
    if (m.size() > size_t(SmsCutLength)) m.resize(SmsCutLength);
    static const char hex[] = "0123456789ABCDEF";
    std::string q = std::string("TEL=") + SmsRecipientNumber + "&MESSAGE=";
    // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15 and can index hex. A
    // space becomes "+", while "@" (0x40) becomes "%40" and takes three characters.
    for (unsigned char c : m) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        std::string piece = c == ' ' ? std::string("+") : plain ? std::string(1, char(c))
                                                                 : std::string{'%', hex[c >> 4], hex[c & 15]};
        // The cut keeps whole pieces, so no "%" sequence is ever split.
        if (q.size() + piece.size() > size_t(SmsCutLength)) break;
        q += piece;
    }
    return q;
}

void SendSmsMessage() {
    // OpenAddress waits until the started program ends, so the form is taken away first; the texts
    // are globals and are still there to build the query.
    RemoveWindow(SmsWindow);
    OpenAddress(std::string(SmsGatewayAddress) + BuildSmsQuery(SmsMail.View(), SmsText.View()));
}
