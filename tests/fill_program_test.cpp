// The built editor's fill can by event script on the memory backend: the tool letter
// opens the fill kinds, a press floods the new white image with the foreground
// colour, and Ctrl+Z takes the whole fill back; both checked on the screenshots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "xvfb_kit.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void SetKey(std::string& ini, const std::string& key, const std::string& value) {
    const size_t at = ini.find("\n" + key + "=");
    ASSERT_NE(at, std::string::npos) << key;
    const size_t end = ini.find('\n', at + 1);
    ini.replace(at + 1, end - at - 1, key + "=" + value);
}

class FillProgram : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char templ[] = "/tmp/vxfillrun-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ASSERT_EQ(std::system(("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'").c_str()), 0);
        std::filesystem::remove(dir + "/$debug.log");
        std::string ini = ReadText(std::string(VX_SOURCE_DIR) + "/data/VEXAL.INI");
        SetKey(ini, "ShowTipsOnStartup", "FALSE");
        SetKey(ini, "ActiveColor", "200,30,40");
        std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << ini;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    int Run(const std::string& script) const {
        std::ofstream(dir + "/script.txt") << script;
        const pid_t child = fork();
        if (child == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            setenv("VIDGATE_BACKEND", "memory", 1);
            setenv("VIDGATE_SCRIPT", (dir + "/script.txt").c_str(), 1);
            const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) dup2(out, 1), dup2(out, 2);
            alarm(60);
            execl("./vexalon", "vexalon", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    xkit::Png Shot(const std::string& name) const {
        xkit::Png png;
        EXPECT_TRUE(xkit::ReadPng(dir + "/" + name, png)) << name;
        return png;
    }
};

TEST_F(FillProgram, FillCanClickAndUndo) {
    // F with no fill kind chosen yet opens the kinds at the pointer; the first is the fill can.
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        "move 340 280\nwait 100\nkey f\nwait 400\nmove 348 286\nwait 100\nclick left 348 286\nwait 400\n"
        "move 400 300\nwait 100\nclick left 400 300\nwait 600\nshot filled.png\n"
        "key ctrl+z\nwait 600\nshot undone.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";   // the changed image is not saved
    ASSERT_EQ(Run(script), 0) << ReadText(dir + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir + "/$debug.log")) << ReadText(dir + "/$debug.log");
    const uint32_t red = 0xC81E28, white = 0xFFFFFF;
    const xkit::Png filled = Shot("filled.png"), undone = Shot("undone.png");
    ASSERT_GT(filled.w, 460);
    // The whole white image took the colour: the clicked point and points far from it.
    for (int x = 340; x <= 460; x += 20)
        for (int y = 270; y <= 330; y += 20) {
            EXPECT_EQ(filled.At(x, y), red) << x << "," << y;
            EXPECT_EQ(undone.At(x, y), white) << x << "," << y;
        }
}

}  // namespace
