// The About, Credits and on-line windows, the text-message form and the
// browser start. Every web address is an inert placeholder.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include "gui/display.h"
#include "gui/pstring.h"

// ---- windows (0 while closed) ----
extern uint16_t AboutWindow, CreditsWindow, OnlineWindow, SmsWindow;
extern Sprite* AboutPicture;            // 32 x 32, owned by the open About box
extern int32_t AboutPictureSize;
extern Sprite* OnlineBanner;            // 314 x 150, owned by the open on-line window
extern int32_t OnlineBannerSize;

// ---- the form's texts, kept while the program runs ----
extern ShortString SmsMail;             // "E-Mail:"
extern ShortString SmsText;             // "Message:"
extern int16_t SmsLength;               // shown in the disabled length field

// ---- addresses and the recipient ----
extern const char* const WebSiteAddress;
extern const char* const MirrorSiteAddress;
extern const char* const SmsGatewayAddress;   // ends with "?"
extern const char* const SmsRecipientNumber;
constexpr int SmsCutLength = 150;             // characters the message and the query keep

// The program OpenInBrowser starts (Windows path): the system's xdg-open, found
// on the search path when the first address is opened; tests put a stand-in here.
extern ShortString BrowserProgram;

// ---- procedures ----
void ShowAboutBox();                    // opens the About box, or activates it
void CloseAboutBox();                   // removes it, frees its picture
void ShowCredits();                     // opens the Credits box, or brings it forward
void CloseCredits();
void OpenOnlineWindow();                // opens the on-line window, or brings it forward
void CloseOnlineWindow();               // frees the banner, removes the window
void OpenSmsForm();                     // the text-message form
void CloseSmsForm();
void UpdateSmsLength(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // paint area: SmsLength
void SendSmsMessage();                  // closes the form, opens the gateway with the query
void OpenHomepage();                    // the web site in the browser
void OpenMirrorPage();                  // its mirror
void OpenUpdatePage();                  // the download page
// The gateway query for an address and a message: "TEL=...&MESSAGE=..." cut
// to SmsCutLength characters, never inside a "%" sequence.
std::string BuildSmsQuery(std::string_view mail, std::string_view text);
// Runs program with argument as its one argument and waits until it ends;
// nothing is reported when it cannot be started.
void OpenInBrowser(std::string_view program, std::string_view argument);
