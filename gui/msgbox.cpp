// Message boxes, the message queue, the text viewer and the wait box.
#include "gui/msgbox.h"

#include <algorithm>
#include <cstring>
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/window.h"

uint16_t MessageWindow = 0;
int16_t MessageQueueCount = 0;
ShortString MessageQueue[MessageQueueSize + 1];
uint16_t TextViewerWindow = 0;
int16_t TextViewerPosition = 0, TextViewerMaximum = 0;
uint16_t WaitBox = 0;

namespace {

Sprite* MessagePicture = nullptr;   // made for each message window, freed with it
uint8_t* TextViewerBuffer = nullptr;

// The boxes take the width their text gives; only a text so short that its
// buttons would not fit between the client edges (a negative position would
// count from the far edge) gets the narrowest width that holds them.
constexpr int32_t MinMessageWidth = 77, MinYesNoWidth = 133, MinYesNoCancelWidth = 201;

const std::string_view YesCaption("Y\x05" "es"), NoCaption("N\x05" "o"), CancelCaption("C\x05" "ancel");

struct Lines {
    ShortString text;
    std::string_view line[MaxMessageLines];
    int count = 0;
    int32_t widest = 0;   // TextWidth in font 1
};

// Cuts text at each ";"; a trailing ";" adds no empty line.
void SplitLines(std::string_view text, Lines& out) {
    out.text = text;
    const std::string_view t = out.text.View();
    out.count = 0;
    size_t start = 0;
    while (out.count < MaxMessageLines) {
        const size_t semi = t.find(';', start);
        if (semi == std::string_view::npos) {
            if (start < t.size() || out.count == 0) out.line[out.count++] = t.substr(start);
            break;
        }
        out.line[out.count++] = t.substr(start, semi - start);
        start = semi + 1;
        if (start >= t.size()) break;
    }
    SelectFont(1);
    out.widest = 0;
    for (int k = 0; k < out.count; ++k) out.widest = std::max<int32_t>(out.widest, TextWidth(out.line[k]));
}

// The screen colour of a built-in picture's transparent pixels.
uint32_t PictureKey(const uint8_t* picture) {
    BuiltInPicture h;
    std::memcpy(&h, picture, sizeof h);
    const uint32_t code = h.transparentIndex;
    return MakeColor(uint8_t(64 * (code & 3) + 63), uint8_t(64 * ((code >> 2) & 3) + 63),
                     uint8_t(64 * ((code >> 4) & 3) + 63));
}

// A new dialog window of w x h in the free middle of the desktop.
uint16_t OpenBox(int32_t w, int32_t h, std::string_view title, uint16_t flags) {
    int16_t x1, y1, x2, y2;
    PlaceDialog(w, h, x1, y1, x2, y2);
    return AddWindow(x1, y1, x2, y2, title, flags);
}

bool QueueMessage(std::string_view text) {
    if (MessageQueueCount >= MessageQueueSize) return false;
    MessageQueue[++MessageQueueCount] = text;
    return true;
}

void CloseMessage();
void CloseViewer();

// Window n is still the box a handler was given to (not closed behind our
// back, its slot not handed to another window).
bool StillOpen(uint16_t n, void (*handler)()) {
    return n >= 1 && n <= MaxWindows && WindowTable[n].InUse && WindowTable[n].CloseHandler == handler;
}

void CloseMessage() {
    if (StillOpen(MessageWindow, CloseMessage))
        RemoveWindow(MessageWindow);
    else
        MessageWindow = 0;
    FreeSprite(MessagePicture);
    PopMessageQueue();
}

void CloseViewer() {
    if (StillOpen(TextViewerWindow, CloseViewer))
        RemoveWindow(TextViewerWindow);
    else
        TextViewerWindow = 0;
    FreeWholeFile(TextViewerBuffer);
}

// The modal loop's answer over a question box, the box removed afterwards.
int AskInBox(uint16_t n, int buttons, std::string_view keys) {
    const int answer = RunModalLoop(n, buttons, keys);
    RemoveWindow(n);
    return answer;
}

}  // namespace

void InitMessageBoxes() {
    MessageWindow = 0;
    MessageQueueCount = 0;
    TextViewerWindow = 0;
    TextViewerPosition = TextViewerMaximum = 0;
    WaitBox = 0;
    FreeSprite(MessagePicture);
    FreeWholeFile(TextViewerBuffer);
}

bool ShowMessage(std::string_view text) {
    // A message window closed without its handler (say by a plain
    // RemoveWindow) must not hold back every later message.
    if (MessageWindow != 0 && !StillOpen(MessageWindow, CloseMessage)) {
        MessageWindow = 0;
        FreeSprite(MessagePicture);
    }
    if (MessageWindow != 0 || MaskedBufferActive()) return QueueMessage(text);

    Lines lines;
    SplitLines(text, lines);
    const int32_t width = std::max(lines.widest + 60, MinMessageWidth);
    const int32_t height = lines.count == 1 ? 85 : 70 + 15 * lines.count;
    const uint16_t n = OpenBox(width, height, "Message", CloseBox);
    if (n == 0) return false;
    FreeSprite(MessagePicture);
    LoadBuiltInSprite(MessagePictureData, MessagePicture);
    const uint32_t key = SpriteKeyColor;
    MessageWindow = n;
    WindowTable[n].CloseHandler = CloseMessage;

    BeginControlList();
    AddPicture(8, 12, MessagePicture, key, PictureKeyed);
    for (int k = 0; k < lines.count; ++k) AddLabel(40, int16_t(18 + 15 * k), lines.line[k], TextColor, 0);
    const int32_t y = 18 + 15 * lines.count, mid = (width - 6) / 2;
    AddCommandButton(int16_t(mid - 35), int16_t(y + 7), int16_t(mid + 35), int16_t(y + 24), "OK", CloseMessage,
                     CtlBold);
    EndControlList(n);
    DrawWindow(n);
    return true;
}

bool PopMessageQueue() {
    if (MessageQueueCount <= 0) return false;
    const ShortString text = MessageQueue[MessageQueueCount--];
    ShowMessage(text.View());
    return true;
}

bool AskYesNo(std::string_view text) {
    Lines lines;
    SplitLines(text, lines);
    const int32_t width = std::max(lines.widest + 50, MinYesNoWidth);
    const int32_t height = lines.count == 1 ? 72 : 57 + 15 * lines.count;
    const uint16_t n = OpenBox(width, height, "Message", FloatingTool);
    if (n == 0) return false;
    BeginControlList();
    const int32_t y = 14 + 15 * lines.count;
    AddPushButton(int16_t(width / 2 - 60), int16_t(y), int16_t(width / 2 - 2), int16_t(y + 17), YesCaption, 0);
    AddPushButton(int16_t(width / 2 + 2), int16_t(y), int16_t(width / 2 + 60), int16_t(y + 17), NoCaption, 0);
    if (QuestionPicture) AddPicture(5, 5, QuestionPicture, PictureKey(QuestionPictureData), PictureKeyed);
    for (int k = 0; k < lines.count; ++k) AddLabel(35, int16_t(12 + 15 * k), lines.line[k], TextColor, 0);
    EndControlList(n);
    DrawWindow(n);
    return AskInBox(n, 2, "YN") == 1;
}

uint8_t AskYesNoCancel(std::string_view text) {
    const ShortString line(text);
    SelectFont(1);
    const int32_t width = std::max<int32_t>(TextWidth(line.View()) + 48, MinYesNoCancelWidth);
    // Without a box there is nothing to answer: Cancel leaves everything as it is.
    const uint16_t n = OpenBox(width, 74, "Message", FloatingTool);
    if (n == 0) return 3;
    const int32_t mid = width / 2;
    BeginControlList();
    AddPushButton(int16_t(mid - 94), 31, int16_t(mid - 34), 48, YesCaption, 0);
    AddPushButton(int16_t(mid - 30), 31, int16_t(mid + 30), 48, NoCaption, 0);
    AddPushButton(int16_t(mid + 34), 31, int16_t(mid + 94), 48, CancelCaption, 0);
    if (QuestionPicture) AddPicture(5, 5, QuestionPicture, PictureKey(QuestionPictureData), PictureKeyed);
    AddLabel(35, 13, line.View(), 0, 0);
    EndControlList(n);
    DrawWindow(n);
    const int answer = AskInBox(n, 3, "YNC");
    return answer >= 1 && answer <= 3 ? uint8_t(answer) : 3;
}

void ShowTextWindow(int16_t width, int16_t height, std::string_view title, uint8_t* buffer) {
    CloseTextWindow();
    TextViewerBuffer = buffer;
    const uint16_t n = OpenBox(width, height, title, CloseBox | Resizable | MinimizeBox);
    if (n == 0) {
        FreeWholeFile(TextViewerBuffer);
        return;
    }
    TextViewerWindow = n;
    WindowTable[n].CloseHandler = CloseViewer;
    BeginControlList();
    AddTextView(0, 1, -2, -26, TextViewerBuffer, &TextViewerPosition, &TextViewerMaximum, 0);
    AddSeparatorLine(0, -1, -23);
    AddCommandButton(-62, -19, -2, -2, "OK", CloseViewer, CtlBold);
    EndControlList(n);
    TextViewerPosition = 0;
    DrawWindow(n);
}

void CloseTextWindow() {
    if (TextViewerWindow != 0 || TextViewerBuffer) CloseViewer();
}

void ShowWaitBox(std::string_view whole) {
    CloseWaitBox();
    const ShortString label(whole);
    const std::string_view text = label.View();
    SelectFont(1);
    const uint16_t n = OpenBox(TextWidth(text) + 40, 60, "Message", FloatingTool);
    if (n == 0) return;
    WaitBox = n;
    BeginControlList();
    if (BusyPicture) AddPicture(5, 5, BusyPicture, PictureKey(BusyPictureData), PictureKeyed);
    AddLabel(25, 8, text, TextColor, 0);
    EndControlList(n);
    DrawWindow(n);
}

void CloseWaitBox() {
    if (WaitBox != 0) RemoveWindow(WaitBox);
}
