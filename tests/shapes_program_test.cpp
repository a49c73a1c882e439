// The editor on the memory backend by event script: a filled rectangle dragged
// with the shape tool on a new image shows on the screenshot, and Ctrl+Z takes
// it back.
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

class ShapeProgram : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        char templ[] = "/tmp/vxshaperun-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ASSERT_EQ(std::system(("cp -r '" VX_BIN_DIR "/.' '" + dir + "/'").c_str()), 0);
        std::filesystem::remove(dir + "/$debug.log");
        std::string ini = ReadText(std::string(VX_SOURCE_DIR) + "/data/VEXAL.INI");
        SetKey(ini, "ShowTipsOnStartup", "FALSE");
        SetKey(ini, "ActiveBrush", "5");   // "Round 9 hard"
        SetKey(ini, "ActiveColor", "200,30,40");
        SetKey(ini, "ActiveBackgroundColor", "20,40,200");
        SetKey(ini, "ObjectFill", "TRUE");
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

TEST_F(ShapeProgram, AFilledRectangleAndItsUndo) {
    const std::string script =
        "wait 600\nkey ctrl+n\nwait 300\nkey enter\nwait 600\n"
        "key a\nmove 350 250\nwait 100\ndown left\nwait 100\n"
        "move 380 270\nwait 60\nmove 420 300\nwait 60\nup left\nwait 300\nshot rect.png\n"
        "key ctrl+z\nwait 400\nshot undone.png\n"
        "key alt+x\nwait 300\nkey n\nwait 300\n";   // the changed image is not saved
    ASSERT_EQ(Run(script), 0) << ReadText(dir + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(dir + "/$debug.log")) << ReadText(dir + "/$debug.log");
    const uint32_t red = 0xC81E28;
    const xkit::Png rect = Shot("rect.png"), undone = Shot("undone.png");
    ASSERT_GT(rect.w, 420);
    for (auto [x, y] : {std::pair{350, 250}, {420, 300}, {385, 275}, {350, 300}, {420, 250}})
        EXPECT_EQ(rect.At(x, y), red) << x << "," << y;
    for (auto [x, y] : {std::pair{349, 275}, {421, 275}, {385, 249}, {385, 301}})
        EXPECT_NE(rect.At(x, y), red) << x << "," << y;
    for (auto [x, y] : {std::pair{350, 250}, {385, 275}, {420, 300}}) EXPECT_EQ(undone.At(x, y), 0xFFFFFFu) << x << "," << y;
}

}  // namespace
