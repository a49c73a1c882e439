// Effect settings files: the input is a ".efs" file. It is loaded into the dialog of
// the shipped effect whose name the file gives (or of one chosen by the input's size),
// the dialog shows the loaded values and its preview, and the effect then runs with
// them over an open image until it is done; the values saved again load back alike.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/effectdlg.h"
#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "fuzz/fuzz_kit.h"
#include "gui/window.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "paint/engine.h"
#include "shell/config.h"

namespace {

const char* const Libraries[] = {"efxspin.so", "efxsmear.so", "efxcalm.so", "efxtiles.so", "efxdabs.so", "efxwash.so",
                                 "efxweave.so", "efxmono.so", "efxbands.so", "efxcarve.so", "efxlines.so"};

std::string g_data;   // the "Data" folder the dialog reads settings files from

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* library : Libraries)
        if (!fkit::KeepCopy(std::string(VX_PLUGIN_DIR) + "/" + library, std::string("plugins/") + library))
            std::abort();
    Plugins = fkit::Windows(fkit::KeptFolder() + "/plugins") + "\\";
    g_data = fkit::KeptFolder() + "/plugins/Data";
    std::filesystem::create_directories(g_data);
    ScanPlugins();
    if (EffectCount < 1) std::abort();
}

// The effect with a dialog whose name the file's name field holds, else one by number.
uint16_t ChooseEffect(const std::string& file, size_t pick) {
    std::vector<uint16_t> dialogs;
    for (uint16_t e = 1; e <= EffectCount; ++e)
        if (EffectTable[e] && (EffectTable[e]->Flags & 2)) dialogs.push_back(e);
    if (dialogs.empty()) return 0;
    if (file.size() >= 37) {
        const size_t n = std::min<size_t>(uint8_t(file[36]), 31);
        const std::string name = file.substr(37, std::min(n, file.size() - 37));
        for (uint16_t e : dialogs)
            if (EffectTable[e]->Name.View().substr(0, 31) == name) return e;
    }
    return dialogs[pick % dialogs.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    Prepare();
    const std::string file(reinterpret_cast<const char*>(data), size);
    std::ofstream(g_data + "/fuzz.efs", std::ios::binary) << file;
    const uint16_t e = ChooseEffect(file, size);
    const uint16_t image = CreateImage(48, 36, 72, "settings", 2);
    if (image && e) {
        RenderNewImage(image);
        OpenImageWindow(image, 1);
        EffectImage = image;
        LastEffect = e;
        ExplorerRendering = 0;
        ShowEffectDialog(e);
        if (EffectDialog) {
            SettingsFileName = "fuzz.efs";
            LoadEffectSettings();
            const PluginRecord loaded = EffectTable[e]->Record;
            DrawWindow(EffectDialog);
            RenderEffectPreview();
            // Saved and loaded again, the values are the same.
            SettingsFileName = "again.efs";
            SaveEffectSettings();
            LoadEffectSettings();
            if (std::memcmp(loaded.Values, EffectTable[e]->Record.Values, sizeof loaded.Values) != 0) {
                std::fprintf(stderr, "vxfuzz: saved settings did not load back the same\n");
                std::abort();
            }
            EffectDialogOK();
            for (int step = 0; step < 100000 && EffectRunActive(image); ++step) StepEffects();
        }
    }
    if (EffectDialog) EffectDialogCancel();
    fkit::EndInput();
    return 0;
}
