// Shared set-up of the tests that run the program's effect libraries through the
// editor: a plug-in folder of their own, scanned as the editor scans it.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "effects/plugins.h"
#include "paint/engine.h"
#include "win32/win32.h"

namespace etest {

// A temporary folder holding copies of the program's effect libraries and of the
// named test libraries, made the plug-in folder and scanned while the test runs.
struct PluginFolder {
    std::string dir;
    ShortString saved;

    // The folder ("" when it could not be made); the test libraries come from the test tree.
    std::string Make(const std::string& prefix, std::initializer_list<const char*> testLibraries = {}) {
        namespace fs = std::filesystem;
        std::string tmpl = "/tmp/" + prefix + "XXXXXX";
        if (!mkdtemp(tmpl.data())) return "";
        dir = tmpl;
        for (const fs::directory_entry& f : fs::directory_iterator(VX_PLUGIN_DIR))
            if (f.path().extension() == ".so") fs::copy_file(f.path(), dir + "/" + f.path().filename().string());
        for (const char* name : testLibraries)
            fs::copy_file(std::string(VX_TEST_PLUGIN_DIR) + "/" + name, dir + "/" + name);
        saved = Plugins;
        Plugins = W32WindowsPath(dir) + "\\";
        ScanPlugins();
        return dir;
    }
    // The plug-in folder of before scanned again, this one removed.
    void Restore() {
        if (dir.empty()) return;
        Plugins = saved;
        ScanPlugins();
        std::filesystem::remove_all(dir);
    }
};

}  // namespace etest
