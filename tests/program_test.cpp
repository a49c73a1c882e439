// Whole-program runs of the built editor on the memory backend, each in its
// own copy of the program folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "program_kit.h"

namespace {

using pkit::ReadText;

std::vector<std::string> LogLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

class Program : public pkit::ProgramTest {
protected:
    std::string defaultIni = pkit::DefaultIni();

    void SetUp() override { MakeFolder("vxprog"); }
    // The default configuration with some keys given other values.
    std::string IniWith(const pkit::IniKeys& keys) const { return pkit::IniWith(defaultIni, keys); }
};

}  // namespace

// Start with the shipped configuration, leave with Alt+X: exit code 0, no
// error reported, the configuration written back with the exit keys.
TEST_F(Program, StartsAndExitsWithAltX) {
    ASSERT_EQ(Run("wait 50\nkey alt+x\n"), 0) << Output();
    struct stat st;
    EXPECT_NE(stat((dir + "/$debug.log").c_str(), &st), 0) << Log();
    std::string ini = ReadText(dir + "/VEXAL.INI");
    std::vector<std::string> lines = LogLines(ini);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "[Screen]");
    EXPECT_NE(ini.find("\r\nActiveTip=2\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nToolWindow=1,4,24\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nActiveSkin=Blue\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nBrushes=BRUSHES\\\r\n"), std::string::npos);   // directories are kept as written
    EXPECT_NE(ini.find("\r\nBrowserDirectory=IMAGES\r\n"), std::string::npos);
    EXPECT_EQ(lines.size(), LogLines(defaultIni).size());                  // every key was there already
}

TEST_F(Program, FatalErrorsAtStartUp) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> keys;
        std::string env, args, text;
    };
    const std::string resolution = "I will need higher resolution to work with.";
    const Case cases[] = {
        {"argument", {}, "", "picture.vxl", "For now command line is not supported."},
        {"narrow", {{"XResolution", "319"}, {"YResolution", "480"}}, "", "", resolution},
        {"low", {{"XResolution", "640"}, {"YResolution", "199"}}, "", "", resolution},
        {"one -1", {{"XResolution", "-1"}, {"YResolution", "480"}}, "", "", resolution},
        {"no display", {}, "VIDGATE_BACKEND=sdl SDL_VIDEODRIVER=vx_none DISPLAY= WAYLAND_DISPLAY=", "",
         "Your videocard probably does not support VESA standard."},
        {"no pointer", {}, "VIDGATE_POINTER=none", "", "This program requires mouse."},
        {"mode", {{"FullScreen", "TRUE"}, {"BitsPerPixel", "12"}}, "", "",
         "Error while initializing selected video mode. Please edit VEXAL.INI file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((dir + "/$debug.log").c_str());
        WriteIni(IniWith(c.keys));
        EXPECT_EQ(Run("", c.env, c.args), 1) << Output();
        std::vector<std::string> log = LogLines(Log());
        ASSERT_FALSE(log.empty()) << Output();
        EXPECT_EQ(log.back(), c.text);
        EXPECT_EQ(log.size(), 1u);
        EXPECT_EQ(ReadText(dir + "/VEXAL.INI"), IniWith(c.keys));   // a fatal error writes no settings
    }
}

// Without VEXAL.INI the fatal text is logged, and the exit procedure then
// reports the system error that the failed open left behind.
TEST_F(Program, MissingConfiguration) {
    std::remove((dir + "/VEXAL.INI").c_str());
    EXPECT_EQ(Run(""), 1) << Output();
    std::vector<std::string> log = LogLines(Log());
    ASSERT_EQ(log.size(), 3u) << Log();
    EXPECT_EQ(log[0], "Error loading configuration from VEXAL.INI");
    EXPECT_EQ(log[1], "System error No.0 at address 00000000h");
    EXPECT_EQ(log[2].rfind("Windows: ", 0), 0u);
    EXPECT_GT(log[2].size(), 9u);
}

TEST_F(Program, RuntimeErrorsAreReported) {
    struct Case { const char* env; std::vector<std::pair<std::string, std::string>> keys; int code; const char* text; };
    const Case cases[] = {
        {"VEXALON_TEST_FAULT=200", {}, 200, "Division by zero."},
        {"VEXALON_TEST_FAULT=216", {}, 216, "Segmentation fault at 00000010h"},
        // The memory engine refuses every negative memory figure, also those whose
        // byte count would not fit 32 bits.
        {"", {{"MaxMemoryUse", "-1"}}, 204, "Error while operating with memory."},
        {"", {{"MaxMemoryUse", "-3000"}}, 204, "Error while operating with memory."},
        {"", {{"MaxMemoryUse", "-4096"}}, 204, "Error while operating with memory."},
        {"", {{"MaxMemoryUse", "-32768"}}, 204, "Error while operating with memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::remove((dir + "/$debug.log").c_str());
        WriteIni(IniWith(c.keys));
        EXPECT_EQ(Run("", c.env), c.code) << Output();
        // The report is the log's only entry: the bring-up leaves no system
        // error behind that would add a "Windows: " line.
        std::vector<std::string> log = LogLines(Log());
        ASSERT_EQ(log.size(), 1u) << Log();
        EXPECT_EQ(log[0], c.text);
        EXPECT_NE(Output().find(c.text), std::string::npos);
    }
}

namespace {

// The Windows form of the path of a folder made below base, length characters long.
std::string MakeFolderOfLength(const std::string& base, int length) {
    std::string real = base;
    int needed = length - int(2 + real.size());   // "C:" and the path with backslashes
    while (needed > 0) {
        // A separator and a name, never leaving room for a separator alone.
        size_t name = size_t(std::clamp(needed - 1, 1, 100));
        if (needed - 1 - int(name) == 1) --name;
        real.append("/").append(name, 'p');
        needed -= int(name) + 1;
    }
    std::system(("mkdir -p '" + real + "'").c_str());
    return real;
}

}  // namespace

// Started from a folder with a long path, the editor still starts, and its exit
// writes the settings into VEXAL.INI itself, not into a file of a cut name.
TEST_F(Program, LongFolderPathKeepsItsSettings) {
    for (int length : {248, 253}) {
        SCOPED_TRACE(length);
        const std::string folder = MakeFolderOfLength(dir + "/long" + std::to_string(length), length);
        ASSERT_EQ(folder.size() + 2, size_t(length));
        ASSERT_TRUE(pkit::FillFolder(folder, defaultIni));
        EXPECT_EQ(pkit::RunEditor(folder, "wait 50\nkey alt+x\n"), 0) << ReadText(folder + "/$debug.log");
        const std::string ini = ReadText(folder + "/VEXAL.INI");
        EXPECT_NE(ini.find("\r\nActiveTip=2\r\n"), std::string::npos);
        for (const char* stray : {"VEXAL.", "VEXAL", "VEXA", "VEX", "VE", "V"})
            EXPECT_FALSE(std::filesystem::exists(folder + "/" + stray)) << stray;
    }
}

// Run as an ordinary user: a VEXAL.INI the user made read-only stays as it is (the
// refused save is reported at the exit), and a writable one in a folder that takes
// no new file is written in place.
TEST_F(Program, TheSettingsFileFollowsTheUsersPermissions) {
    struct Case { const char* what; mode_t folder, file; bool saved; };
    const Case cases[] = {{"read-only file", 0755, 0444, false}, {"read-only folder", 0555, 0666, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir + (c.saved ? "/in" : "/ro");
        ASSERT_TRUE(std::filesystem::create_directory(folder));
        ASSERT_TRUE(pkit::FillFolder(folder, defaultIni));
        std::ofstream(folder + "/script.txt") << "wait 50\nkey alt+x\n";
        std::ofstream(folder + "/out.txt");
        ASSERT_EQ(std::system(("chmod -R a+rX '" + dir + "'").c_str()), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(std::system(("chown -R 65534:65534 '" + folder + "'").c_str()), 0);
        }
        const std::string ini = folder + "/VEXAL.INI";
        ASSERT_EQ(chmod(ini.c_str(), c.file), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder), 0);
        struct stat before;
        ASSERT_EQ(stat(ini.c_str(), &before), 0);
        const int code = pkit::WaitForEditor(pkit::StartEditor(folder, "wait 50\nkey alt+x\n", "", "", true));
        chmod(folder.c_str(), 0755);
        if (code == 125) GTEST_SKIP() << "cannot run as an ordinary user";
        EXPECT_EQ(code, 0) << ReadText(folder + "/out.txt");
        struct stat after;
        ASSERT_EQ(stat(ini.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 0777, c.file) << "the mode stays the user's";
        EXPECT_EQ(after.st_ino, before.st_ino);
        const std::string text = ReadText(ini);
        if (c.saved) {
            EXPECT_NE(text.find("\r\nActiveTip=2\r\n"), std::string::npos);
            EXPECT_EQ(ReadText(folder + "/out.txt").find("rror"), std::string::npos) << ReadText(folder + "/out.txt");
        } else {
            EXPECT_EQ(text, defaultIni);
            EXPECT_NE(ReadText(folder + "/out.txt").find("Access is denied."), std::string::npos)
                << ReadText(folder + "/out.txt");
        }
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find("~vx"), std::string::npos) << e.path();
    }
}

// A hand-edited VEXAL.INI of more than 255 lines keeps every line, and the
// settings past the 255th are read at start and written back at the exit.
TEST_F(Program, ALongSettingsFileKeepsEveryLineAndTheSettings) {
    std::string notes;
    for (int i = 1; i <= 201; ++i) notes += "; note " + std::to_string(i) + "\r\n";
    const std::string ini = notes + IniWith({{"ActiveTip", "5"}});
    WriteIni(ini);
    ASSERT_EQ(Run("wait 50\nkey alt+x\n"), 0) << Output();
    const std::string after = ReadText(dir + "/VEXAL.INI");
    std::string expected;
    for (int i = 1; i <= 201; ++i) expected += "; note " + std::to_string(i) + "=\r\n";
    EXPECT_EQ(after.substr(0, expected.size()), expected) << "comment lines come back with their \"=\"";
    EXPECT_NE(after.find("\r\nActiveTip=6\r\n"), std::string::npos) << "ActiveTip, past line 255, was read and moved on";
    EXPECT_EQ(LogLines(after).size(), LogLines(ini).size()) << "no line lost, none added";
    ExpectNoLog();
}

// The tip of the day opens at start when enabled; the exit moves ActiveTip on,
// from the last tip back to the first.
TEST_F(Program, ExitAdvancesTheTipFromTheLastToTheFirst) {
    WriteIni(IniWith({{"ShowTipsOnStartup", "FALSE"}}));
    ASSERT_EQ(Run("wait 50\nshot plain.png\nkey alt+x\n"), 0) << Output();
    WriteIni(IniWith({{"ShowTipsOnStartup", "TRUE"}, {"ActiveTip", "46"}}));
    ASSERT_EQ(Run("wait 50\nshot tip.png\nkey alt+x\n"), 0) << Output();
    const std::string ini = ReadText(dir + "/VEXAL.INI");
    EXPECT_NE(ini.find("\r\nActiveTip=1\r\n"), std::string::npos);
    EXPECT_NE(ini.find("\r\nShowTipsOnStartup=TRUE\r\n"), std::string::npos);
    // The tip window stands in the middle of the screen only when enabled.
    xkit::Png plain, tip;
    ASSERT_TRUE(xkit::ReadPng(dir + "/plain.png", plain));
    ASSERT_TRUE(xkit::ReadPng(dir + "/tip.png", tip));
    int differ = 0;
    for (int y = 250; y < 350; ++y)
        for (int x = 300; x < 500; ++x) differ += plain.At(x, y) != tip.At(x, y);
    EXPECT_GT(differ, 5000);
}

// The shipped brushes, patterns and gradients load at start-up; the saved
// choices come back within the lists, and the colour windows and the
// painting colours are written back on exit.
TEST_F(Program, ResourcesLoadAndColourSettingsSurviveTheExit) {
    auto countFiles = [&](const std::string& sub, const std::string& ext) {
        std::string cmd = "ls '" + dir + "/" + sub + "' | grep -ci '\\." + ext + "$' > '" + dir + "/count.txt'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return std::stoi(ReadText(dir + "/count.txt"));
    };
    const int gradients = 2 + countFiles("GRADIENT", "grd");
    const int patterns = countFiles("PATTERNS", "ptx");
    const int brushes = 1 + countFiles("BRUSHES", "brs");
    ASSERT_GE(gradients, 12);
    ASSERT_GE(patterns, 10);
    WriteIni(IniWith({{"ActiveGradient", "60"}, {"ActivePattern", "120"}, {"ActiveBrush", "64"},
                      {"ObjectDrawWith", "0"}, {"ColorWindow", "1,0,0"}, {"GradientWindow", "1,0,0"}, {"LayerWindow", "1,0,0"},
                      {"ActiveColor", "12,34,56"}, {"ActiveBackgroundColor", "7,8,9"}}));
    ASSERT_EQ(Run("wait 50\nkey alt+x\n"), 0) << Output();
    const std::vector<std::string> lines = LogLines(ReadText(dir + "/VEXAL.INI"));
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    EXPECT_TRUE(has("ActiveGradient=" + std::to_string(gradients)));
    EXPECT_TRUE(has("ActivePattern=" + std::to_string(patterns)));
    EXPECT_TRUE(has("ActiveBrush=" + std::to_string(brushes)));
    EXPECT_TRUE(has("ObjectDrawWith=1"));
    EXPECT_TRUE(has("ActiveColor=12,34,56"));
    EXPECT_TRUE(has("ActiveBackgroundColor=7,8,9"));
    // The tool windows were open at the exit, at their default places on an
    // 800 x 600 screen (ScreenMaxX - 200; the Layer window ScreenMaxX - 205).
    EXPECT_TRUE(has("ColorWindow=1,599,113"));
    EXPECT_TRUE(has("GradientWindow=1,599,204"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("LayerWindow=1,594,", 0) == 0; }));
    EXPECT_TRUE(has("PickerWindow=0,0,0"));
}
