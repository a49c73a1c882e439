// Plug-in trailers, control lists and information lines: part 1 is the end of a
// library file, scanned for its trailer beside nothing else; the menus that list
// plug-ins are built and shown from what the scan filed. Part 2 is what a describe
// call hands back and part 3 what an information call hands back (the fuzzing
// library plays them): the effect dialog is built from the controls and painted with
// its preview, and the information box shows the lines.
#include <cstdlib>
#include <filesystem>

#include "effects/effectdlg.h"
#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "fuzz/fuzz_kit.h"
#include "gui/window.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "paint/engine.h"
#include "shell/config.h"
#include "shell/menubar.h"

namespace {

std::string g_players;   // the folder holding the fuzzing library

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!fkit::KeepCopy(std::string(VX_FUZZ_DATA) + "/fzplay.so", "players/fzplay.so")) std::abort();
    g_players = fkit::Windows(fkit::KeptFolder() + "/players") + "\\";
    ::setenv("VXFUZZ_PLAY", (fkit::ScratchFolder() + "/play").c_str(), 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    Prepare();
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    fkit::Put("plugins/fuzz.so", parts[0]);
    fkit::Put("play.describe", parts.size() > 1 ? parts[1] : "");
    fkit::Put("play.info", parts.size() > 2 ? parts[2] : "");

    Plugins = fkit::Windows(fkit::ScratchFolder() + "/plugins") + "\\";
    ScanPlugins();
    // Every menu is built from the tables; the Effects menu, which lists the effect
    // groups, is shown for every fourth input (a popup waits a moment when it opens).
    for (int n = 1; n <= 9; ++n) BuildMenu(n, MenuLists);
    if (size % 4 == 0) {
        fkit::Queue({"key escape"});
        OpenMenuByNumber(5);
    }

    Plugins = g_players;
    ScanPlugins();
    const uint16_t image = CreateImage(48, 36, 72, "plugins", 2);
    if (image && EffectCount >= 1) {
        RenderNewImage(image);
        OpenImageWindow(image, 1);
        EffectImage = image;
        LastEffect = 1;
        ExplorerRendering = 0;
        ShowEffectDialog(1);
        if (EffectDialog) {
            DrawWindow(EffectDialog);
            RenderEffectPreview();
            EffectDialogCancel();
        }
        ShowPluginInfo(1, 1);
        if (PluginInfoWindow) ClosePluginInfo();
    }
    fkit::EndInput();
    ResetBrushFXList();
    return 0;
}
