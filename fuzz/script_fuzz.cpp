// Script sources and the help file: part 1 is a script, part 2 a help file. The
// script opens in the script window, which shows its description, runs it (with 29
// small images open when it may create some, so it creates three at most; Esc stops
// it after a moment) and shows the console. The help viewer shows the main and index
// pages and those of the first eight directory entries.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "gui/window.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "shell/help/help.h"
#include "shell/mainloop.h"
#include "shell/script/script.h"
#include "shell/script/scriptwin.h"

namespace {

void OpenSmallImages(int count) {
    for (int i = 0; i < count; ++i) {
        const uint16_t n = CreateImage(24, 2, 72, "small", 2);
        if (!n) return;
        RenderNewImage(n);
        OpenImageWindow(n, 1);
    }
}

// Whether the script's text, upper-cased without blanks as the loader reads it, holds
// the command that creates images.
bool MayCreateImages(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != ' ' && c != '\t') plain += c >= 'a' && c <= 'z' ? char(c - 32) : c;
    return plain.find("CREATEIMAGE") != std::string::npos;
}

// "main", "idx", then the keys of the first eight directory entries of a help file.
std::vector<std::string> HelpKeys(const std::string& file) {
    std::vector<std::string> keys = {"main", "idx"};
    if (file.size() < HelpHeaderSize) return keys;
    const int count = int16_t(uint8_t(file[18]) | uint8_t(file[19]) << 8);
    for (int i = 0; i < count && i < 8; ++i) {
        const size_t at = HelpHeaderSize + size_t(i) * sizeof(HelpDirectoryEntry);
        if (at + 9 > file.size()) break;
        std::string key;
        for (int k = 1; k <= std::min(8, int(uint8_t(file[at]))); ++k) key += char(SwapNibbles(uint8_t(file[at + k])));
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    static bool once = false;
    if (!once) {
        once = true;
        InitScriptWindow();
    }
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    const std::string script = fkit::Put("script.vxs", parts[0]);
    static std::string help;
    help = fkit::Put("VEXAL.HLP", parts.size() > 1 ? parts[1] : "");

    // A script that may create images finds only three slots free, so what it creates
    // stays within memory; the others run beside two images.
    OpenSmallImages(MayCreateImages(parts[0]) ? kMaxImages - 3 : 2);
    ActiveImage = 1;
    ActiveLayer = 1;
    ShowScriptWindow();
    OpenScriptPath(script);
    ShowScriptInfo();
    fkit::Queue({"wait 40", "key escape"});
    ExecuteScript();
    if (!ScriptConsoleShown()) ToggleScriptConsole();
    fkit::EndInput();

    HelpFileName = help.c_str();
    for (const std::string& key : HelpKeys(parts.size() > 1 ? parts[1] : "")) ShowHelpPage(key);
    if (HelpWindow) CloseHelpWindow();
    fkit::EndInput();
    return 0;
}
