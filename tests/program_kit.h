// Shared pieces of the tests that run the built editor as a child process on
// the memory backend, driven by an event script, each in its own copy of the
// program folder: making the copy, setting VEXAL.INI keys, running the editor,
// reading its output, log and screenshots.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "xvfb_kit.h"

namespace pkit {

using IniKeys = std::vector<std::pair<std::string, std::string>>;

// A whole file as text ("" when it cannot be read).
inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The shipped VEXAL.INI; the program folder's own may hold an earlier run's settings.
inline std::string DefaultIni() { return ReadText(VX_SOURCE_DIR "/data/VEXAL.INI"); }

// ini with some keys given other values; a key it lacks fails the calling test.
inline std::string IniWith(std::string ini, const IniKeys& keys) {
    for (const auto& [key, value] : keys) EXPECT_TRUE(xkit::SetIniKey(ini, key, value)) << key;
    return ini;
}

// Copies the built program folder into folder (which exists), without an earlier
// run's log, with ini as its VEXAL.INI; false when the copy fails.
inline bool FillFolder(const std::string& folder, const std::string& ini) {
    if (!xkit::Sh("cp -r '" VX_BIN_DIR "/.' '" + folder + "/'")) return false;
    std::filesystem::remove(folder + "/$debug.log");
    std::ofstream(folder + "/VEXAL.INI", std::ios::binary) << ini;
    return true;
}

// Words of text split at spaces.
inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Starts the editor of folder on the memory backend with script as its event
// script, its output in folder/out.txt; env holds NAME=value words set on top
// (an empty value sets the name empty), args the words of its command line. An
// editor that hangs is ended after a minute. With ordinaryUser the editor runs as
// user and group 65534 when the tests run as root (who ignores file modes); it
// ends with 125 when it cannot.
inline pid_t StartEditor(const std::string& folder, const std::string& script, const std::string& env = "",
                         const std::string& args = "", bool ordinaryUser = false) {
    std::ofstream(folder + "/script.txt") << script;
    const pid_t child = fork();
    if (child != 0) return child;
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("VIDGATE_BACKEND", "memory", 1);
    setenv("VIDGATE_SCRIPT", (folder + "/script.txt").c_str(), 1);
    for (const std::string& w : Words(env)) {
        const size_t eq = w.find('=');
        if (eq != std::string::npos) setenv(w.substr(0, eq).c_str(), w.substr(eq + 1).c_str(), 1);
    }
    const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
    }
    if (ordinaryUser && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
        _exit(125);
    std::vector<std::string> words = Words(args);
    std::vector<char*> argv{const_cast<char*>("vexalon")};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    alarm(60);
    execv("./vexalon", argv.data());
    _exit(127);
}

// Waits for an editor StartEditor started: its exit status (-1 for a signal).
inline int WaitForEditor(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the editor of folder with a script to its end; its exit status.
inline int RunEditor(const std::string& folder, const std::string& script, const std::string& env = "",
                     const std::string& args = "") {
    return WaitForEditor(StartEditor(folder, script, env, args));
}

// A test in its own temporary copy of the program folder, removed afterwards.
class ProgramTest : public ::testing::Test {
protected:
    std::string dir;

    // Makes the copy, its VEXAL.INI the shipped one with keys set; a test's SetUp calls it.
    void MakeFolder(const std::string& prefix, const IniKeys& keys = {}) {
        dir = xkit::MakeTempDir(prefix);
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(FillFolder(dir, IniWith(DefaultIni(), keys)));
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    void WriteIni(const std::string& text) const { std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << text; }
    int Run(const std::string& script, const std::string& env = "", const std::string& args = "") const {
        return RunEditor(dir, script, env, args);
    }
    std::string Output() const { return ReadText(dir + "/out.txt"); }
    std::string Log() const { return ReadText(dir + "/$debug.log"); }
    // No error was logged.
    void ExpectNoLog() const { EXPECT_FALSE(std::filesystem::exists(dir + "/$debug.log")) << Log(); }
    // A screenshot the script took, by its file name.
    xkit::Png Shot(const std::string& name) const {
        xkit::Png png;
        EXPECT_TRUE(xkit::ReadPng(dir + "/" + name, png)) << name;
        return png;
    }
};

}  // namespace pkit
