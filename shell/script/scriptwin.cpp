// The script interpreter window and its description window.
#include "shell/script/scriptwin.h"

#include "gui/ctrl.h"
#include "gui/filedlg.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "shell/script/script.h"

uint16_t ScriptWindow = 0;
uint16_t ScriptInfoWindow = 0;
ShortString ScriptTitle, ScriptAuthor, ScriptCopyright;
uint8_t ScriptRunning = 0;

namespace {

bool ShortForm() {
    const WindowRecord& w = WindowTable[ScriptWindow];
    return w.Y2 - w.Y1 <= ScriptWindowShortHeight;
}

void PaintScriptDescription(int16_t x1, int16_t y1, int16_t x2, int16_t) {
    SelectFont(1);
    const int32_t width = x2 - x1;
    DrawString(x1, y1, FitTextToWidth(ScriptTitle.View(), width).View(), TextColor);
    DrawString(x1, int16_t(y1 + 15), FitTextToWidth(ScriptAuthor.View(), width).View(), TextColor);
    DrawString(x1, int16_t(y1 + 30), FitTextToWidth(ScriptCopyright.View(), width).View(), TextColor);
    if (ScriptRunning && BusyPicture) ScreenPutSpriteClipped(x1 + 98, y1 + 83, BusyPicture, SpriteKeyColor);
}

void PaintScriptConsole(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (ScriptWindow == 0 || ShortForm()) return;
    DrawSunkenField(x1, y1, x2, y2);
    SelectFont(1);
    const uint32_t grey = MakeColor(63, 63, 63);
    for (int i = 1; i <= ScriptConsoleCount; ++i) {
        std::string_view line = ScriptConsole[i].View();
        const bool error = !line.empty() && line.front() == '#';
        if (error) line.remove_prefix(1);
        DrawString(int16_t(x1 + 6), int16_t(y1 + 6 + 12 * (i - 1)), FitTextToWidth(line, x2 - x1 - 10).View(),
                   error ? TextColor : grey);
    }
}

// Every console write shows at once while the console is out.
void RedrawScriptConsole() {
    if (ScriptConsoleShown()) DrawWindow(ScriptWindow);
}

void ShowConsoleError() {
    if (ScriptWindow != 0 && ShortForm()) ToggleScriptConsole();
    ConsoleWriteLine(ScriptErrorText(ScriptError).View());
}

}  // namespace

void InitScriptWindow() {
    ScriptWindow = 0;
    ScriptInfoWindow = 0;
    ScriptRunning = 0;
}

bool ScriptConsoleShown() {
    return ScriptWindow != 0 && WindowTable[ScriptWindow].InUse && !WindowTable[ScriptWindow].RolledUp &&
           !ShortForm();
}

void CloseScriptWindow() { RemoveWindow(ScriptWindow); }
void CloseScriptInfo() { RemoveWindow(ScriptInfoWindow); }

void ShowScriptWindow() {
    if (ScriptWindow != 0 && WindowTable[ScriptWindow].InUse) {
        const WindowRecord& w = WindowTable[ScriptWindow];
        if (w.Minimized) RestoreWindow(ScriptWindow);
        else if (w.RolledUp) MinimizeWindow(ScriptWindow);   // rolls it down again
        else ActivateWindow(ScriptWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(260, 150, x1, y1, x2, y2);
    ScriptWindow = AddWindow(x1, y1, x2, y2, "\x07Script Interpreter\x06 v1.0", 13);
    if (ScriptWindow == 0) return;
    BeginControlList();
    AddGroupBox(5, 5, 248, 75, "Script");
    AddLabel(65, 25, "Title:", TextColor, LabelRight);
    AddLabel(65, 40, "Author:", TextColor, LabelRight);
    AddLabel(65, 55, "Copyright:", TextColor, LabelRight);
    AddCommandButton(188, 80, 248, 97, "Open", OpenScriptFile, 0);
    AddCommandButton(188, 107, 248, 124, "Execute", ExecuteScript, CtlBold);
    AddCommandButton(60, 107, 128, 124, "Console >>", ToggleScriptConsole, 0);
    AddPaintArea(70, 25, 240, 25, PaintScriptDescription);
    AddEditField(5, 80, 185, 97, ScriptFileName, 0x8080);
    AddSeparatorLine(0, 253, 102);
    AddCommandButton(5, 107, 57, 124, "Info...", ShowScriptInfo, 0);
    AddPaintArea(3, 130, 251, 220, PaintScriptConsole);
    EndControlList(ScriptWindow);
    WindowTable[ScriptWindow].CloseHandler = CloseScriptWindow;
    ScriptConsoleHook = RedrawScriptConsole;
    DrawWindow(ScriptWindow);
}

void OpenScriptFile() {
    ClearFileTypes();
    AddFileType("*.*", "all files");
    AddFileType("*.vxs", "Vexalon Script");
    FileTypeIndex = 2;
    RunFileDialog("Open...");
    if (FileDialogName.Length() == 0) return;
    std::string name = FileDialogName.Str();
    if (name.find('.') == std::string::npos) name += ".vxs";
    std::string path = BrowserDirectory.Str();
    path += '\\';
    path += name;
    OpenScriptPath(path);
}

void OpenScriptPath(std::string_view path) {
    ScriptTitle = "";
    ScriptAuthor = "";
    ScriptCopyright = "";
    ScriptFileName = path;
    if (LoadScript(ScriptFileName.View())) {
        ScriptTitle = GetScriptInitValue("Script").View();
        ScriptAuthor = GetScriptInitValue("Author").View();
        ScriptCopyright = GetScriptInitValue("Copyright").View();
    } else {
        ShowConsoleError();
    }
    if (ScriptWindow != 0) DrawWindow(ScriptWindow);
}

void ExecuteScript() {
    if (ScriptFileName.Length() == 0) return;
    ScriptRunning = 1;
    if (ScriptWindow != 0) DrawWindow(ScriptWindow);
    BeginProgress(ScriptTitle.View());
    if (!RunScript()) ShowConsoleError();
    ScriptRunning = 0;
    if (ScriptWindow != 0) DrawWindow(ScriptWindow);
    EndProgress();
}

void ToggleScriptConsole() {
    if (ScriptWindow == 0 || !WindowTable[ScriptWindow].InUse) return;
    WindowRecord& w = WindowTable[ScriptWindow];
    if (ShortForm()) {
        w.Y2 += ScriptConsoleExtra;
        if (w.Y2 > DesktopArea.y2) {
            w.Y2 = DesktopArea.y2;
            w.Y1 = DesktopArea.y2 - 244;
        }
        DrawWindow(ScriptWindow);
    } else {
        const int32_t oldY2 = w.Y2;
        w.Y2 -= ScriptConsoleExtra;
        RedrawScreenRect(w.X1, w.Y1, w.X2, oldY2);
    }
}

void ShowScriptInfo() {
    if (ScriptInfoWindow != 0) CloseScriptInfo();
    int16_t x1, y1, x2, y2;
    PlaceDialog(260, 155, x1, y1, x2, y2);
    ScriptInfoWindow = AddWindow(x1, y1, x2, y2, "Information", 9);
    if (ScriptInfoWindow == 0) return;
    struct Line {
        const char* label;
        const char* key;
    } lines[] = {{"Title:", "Script"},       {"Author:", "Author"}, {"Copyright:", "Copyright"},
                 {"Date:", "Date"},          {"Language:", "Language"}, {"Web:", "Web"},
                 {"E-Mail:", "Mail"},        {"Comment:", "Comment"}};
    BeginControlList();
    SelectFont(1);   // the values are fitted in the labels' font
    int16_t y = 10;
    for (const Line& l : lines) {
        AddLabel(70, y, l.label, TextColor, LabelRight);
        AddLabel(75, y, FitTextToWidth(GetScriptInitValue(l.key).View(), 180).View(), 0, 0);
        y = int16_t(y + 15);
    }
    EndControlList(ScriptInfoWindow);
    WindowTable[ScriptInfoWindow].CloseHandler = CloseScriptInfo;
    DrawWindow(ScriptInfoWindow);
}
