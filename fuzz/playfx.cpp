// A fuzzing library filed as an effect with a dialog: its describe and information
// calls hand back whatever two files hold, so the host's checks of control lists,
// item lists and information lines meet every byte a library could write. The files
// are the value of VXFUZZ_PLAY followed by ".describe" and ".info"; each holds, as
// far as it goes: the count byte, the 256-byte control list (describe only), the 32
// value slots, then the 16 string slots. A run does nothing and is done at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plugins/api/pluginapi.h"

namespace {

void Play(const char* suffix, bool controls) {
    const char* base = std::getenv("VXFUZZ_PLAY");
    if (!base) return;
    FILE* f = std::fopen((std::string(base) + suffix).c_str(), "rb");
    if (!f) return;
    PluginRecord& r = *PluginData;
    uint8_t count = 0;
    if (std::fread(&count, 1, 1, f) == 1) r.Count = count;
    if (controls) std::fread(r.Controls, 1, sizeof r.Controls, f);
    std::fread(r.Values, 1, sizeof r.Values, f);
    std::fread(r.Strings, 1, sizeof r.Strings, f);
    std::fclose(f);
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    if (!CheckPluginApi()) return;
    if (command == PluginDescribe) Play(".describe", true);
    else if (command == PluginRun && PluginData->Command == PluginInfo) Play(".info", false);
}

VX_EXPORT void PluginThread(int32_t* done) { *done = 1; }
