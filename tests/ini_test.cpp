#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "gui/ini.h"
#include "savekit.h"
#include "win32/win32.h"

namespace {

class IniFiles : public ::testing::Test {
protected:
    std::string dir;   // real path of a fresh folder

    void SetUp() override {
        char templ[] = "/tmp/vxini-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        ClearIniFile();
    }
    void TearDown() override {
        ClearIniFile();
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string Real(const std::string& name) const { return dir + "/" + name; }
    std::string Win(const std::string& name) const { return W32WindowsPath(Real(name)); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Real(name), std::ios::binary);
        out << bytes;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Real(name), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return stat(Real(name).c_str(), &st) == 0;
    }
};

std::string Lines(int n, const char* prefix) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += std::string(prefix) + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
    return s;
}

}  // namespace

// Every line is kept as read and written back in order; a comment without "="
// gains one, sections and empty lines come back as they were, keys are cut to 32.
TEST_F(IniFiles, RoundTripKeepsEveryLine) {
    std::string key40(40, 'K');
    Write("a.ini",
          "[Main]\r\n"
          "; a comment\r\n"
          "\r\n"
          "ToolWindow=1,10,20\r\n"
          "A=B=C\r\n"
          "Skins = x\r\n" +
          key40 + "=long\r\n"
          "Dup=1\n"            // LF-only line end
          "dup=2\r"            // lone CR
          "  Spaced  =  v  \r\n"
          "Last=no newline");
    ASSERT_TRUE(LoadIniFile(Win("a.ini")));
    EXPECT_EQ(IniData.count, 11);
    EXPECT_EQ(IniData.entries[0].key.Str(), "[Main]");
    EXPECT_EQ(IniData.entries[1].key.Str(), "; a comment");
    EXPECT_EQ(IniData.entries[1].value.Str(), "");
    EXPECT_EQ(IniData.entries[2].key.Str(), "");
    EXPECT_EQ(GetIniString("ToolWindow").Str(), "1,10,20");
    EXPECT_EQ(GetIniString("A").Str(), "B=C");
    EXPECT_EQ(GetIniString("Skins").Str(), "");      // the key is "Skins " with its space
    EXPECT_EQ(GetIniString("Skins ").Str(), " x");
    EXPECT_EQ(IniData.entries[6].key.Str(), std::string(32, 'K'));
    EXPECT_EQ(GetIniString("DUP").Str(), "1");       // first match, without regard to case
    EXPECT_EQ(GetIniString("  spaced  ").Str(), "  v  ");
    EXPECT_EQ(GetIniString("last").Str(), "no newline");

    ASSERT_TRUE(SaveIniFile());
    EXPECT_EQ(IniData.count, 0);
    EXPECT_EQ(Read("a.ini"),
              "[Main]\r\n"
              "; a comment=\r\n"
              "\r\n"
              "ToolWindow=1,10,20\r\n"
              "A=B=C\r\n"
              "Skins = x\r\n" +
              std::string(32, 'K') + "=long\r\n"
              "Dup=1\r\n"
              "dup=2\r\n"
              "  Spaced  =  v  \r\n"
              "Last=no newline\r\n");
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});
}

TEST_F(IniFiles, SetChangesEveryMatchAndAppendsMissingKeys) {
    Write("s.ini", "Key=1\r\nOther=x\r\nKEY=2\r\n");
    ASSERT_TRUE(LoadIniFile(Win("s.ini")));
    SetIniString("key", std::string(200, 'v'));
    SetIniString("NewKeyThatIsLongerThanThirtyTwoChars", "n");
    ASSERT_TRUE(SaveIniFile());
    EXPECT_EQ(Read("s.ini"), "Key=" + std::string(128, 'v') + "\r\nOther=x\r\nKEY=" + std::string(128, 'v') +
                                 "\r\nNewKeyThatIsLongerThanThirtyTwoC=n\r\n");
}

TEST_F(IniFiles, LongLinesAreCutAt255Characters) {
    Write("l.ini", "K=" + std::string(400, 'x') + "\r\nNext=1\r\n");
    ASSERT_TRUE(LoadIniFile(Win("l.ini")));
    EXPECT_EQ(IniData.count, 2);
    EXPECT_EQ(GetIniString("K").Length(), 128);
    EXPECT_EQ(GetIniInteger("Next"), 1);
}

TEST(Ini, Getters) {
    ClearIniFile();
    struct Case { const char* value; int16_t integer; bool boolean; uint8_t r, g, b; int16_t ta, tb, tc; };
    const Case cases[] = {
        {"12", 12, false, 0, 0, 12, 0, 0, 12},
        {"-5", -5, false, 0, 0, 0, 0, 0, -5},
        {"70000", 4464, false, 0, 0, 0x70, 0, 0, 4464},   // low 16 bits; blue keeps the low 8
        {"abc", 0, false, 0, 0, 0, 0, 0, 0},
        {"", 0, false, 0, 0, 0, 0, 0, 0},
        {"12x", 0, false, 0, 0, 0, 0, 0, 0},
        {"on", 0, true, 0, 0, 0, 0, 0, 0},
        {"Yes", 0, true, 0, 0, 0, 0, 0, 0},
        {"TRUE", 0, true, 0, 0, 0, 0, 0, 0},
        {"1", 1, false, 0, 0, 1, 0, 0, 1},
        {"Y", 0, false, 0, 0, 0, 0, 0, 0},
        {"255", 255, false, 0, 0, 255, 0, 0, 255},       // a lone number is blue
        {"1,2", 0, false, 1, 0, 2, 1, 0, 2},             // the part before the missing comma is empty
        {"1,2,3", 0, false, 1, 2, 3, 1, 2, 3},
        {"256,300,-1", 0, false, 0, 44, 0, 256, 300, -1},
        {"1,2,3,4", 0, false, 1, 2, 0, 1, 2, 0},          // everything after the second comma is the last part
        {",,7", 0, false, 0, 0, 7, 0, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetIniString("V", c.value);
        EXPECT_EQ(GetIniInteger("v"), c.integer);
        EXPECT_EQ(GetIniBoolean("v"), c.boolean);
        uint8_t r = 9, g = 9, b = 9;
        GetIniColor("V", r, g, b);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        int16_t ta = 9, tb = 9, tc = 9;
        GetIniTriple("V", ta, tb, tc);
        EXPECT_EQ(ta, c.ta);
        EXPECT_EQ(tb, c.tb);
        EXPECT_EQ(tc, c.tc);
    }
    // A missing key reads as empty, 0 and false.
    EXPECT_EQ(GetIniString("Missing").Length(), 0);
    EXPECT_EQ(GetIniInteger("Missing"), 0);
    EXPECT_FALSE(GetIniBoolean("Missing"));
    ClearIniFile();
}

// Past the table's 255 entries every line is still kept, found, set and saved, so
// a long hand-edited file keeps its lines and takes the session's settings.
TEST_F(IniFiles, PastThe255thLine) {
    const std::string tail = "; a note\r\n[Section]\r\nK5=again\r\n";
    Write("big.ini", Lines(300, "K") + tail);
    ASSERT_TRUE(LoadIniFile(Win("big.ini")));
    EXPECT_EQ(IniData.count, 255);
    EXPECT_EQ(GetIniInteger("K255"), 255);
    EXPECT_EQ(GetIniInteger("k300"), 300) << "found without regard to case";
    EXPECT_EQ(GetIniString("K5").Str(), "5") << "the first line wins";
    SetIniString("K1", "a");
    SetIniString("K280", "b");
    SetIniString("K5", "c");
    SetIniString("New", "d");
    ASSERT_TRUE(SaveIniFile());
    std::string expected = Lines(300, "K");
    expected.replace(expected.find("K1=1\r\n"), 6, "K1=a\r\n");
    expected.replace(expected.find("K5=5\r\n"), 6, "K5=c\r\n");
    expected.replace(expected.find("K280=280\r\n"), 10, "K280=b\r\n");
    expected += "; a note=\r\n[Section]\r\nK5=c\r\nNew=d\r\n";
    EXPECT_EQ(Read("big.ini"), expected);
    EXPECT_EQ(IniData.count, 0);
    EXPECT_TRUE(IniData.more.empty());

    // Exactly full: a new key goes after the last line, and is found again.
    Write("full.ini", Lines(255, "K"));
    ASSERT_TRUE(LoadIniFile(Win("full.ini")));
    SetIniString("Extra", std::string(200, 'y'));
    SetIniString(std::string(40, 'L'), "z");
    ASSERT_TRUE(SaveIniFile());
    EXPECT_EQ(Read("full.ini"), Lines(255, "K") + "Extra=" + std::string(128, 'y') + "\r\n" + std::string(32, 'L') +
                                    "=z\r\n")
        << "keys and values cut as in the table";
    ASSERT_TRUE(LoadIniFile(Win("full.ini")));
    EXPECT_EQ(GetIniString("EXTRA").Str(), std::string(128, 'y'));
    ClearIniFile();
}

TEST_F(IniFiles, FailedSaveLeavesTheOldFile) {
    Write("VEXAL.INI", "A=1\r\nB=2\r\n");
    ASSERT_TRUE(LoadIniFile(Win("VEXAL.INI")));
    SetIniString("A", "changed");
    {
        skit::DiskFull full(6);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(SaveIniFile());
    }
    EXPECT_EQ(Read("VEXAL.INI"), "A=1\r\nB=2\r\n");
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});
    EXPECT_EQ(IniData.count, 0);

    // Nor does a kill in the middle of the save touch it.
    ASSERT_TRUE(LoadIniFile(Win("VEXAL.INI")));
    SetIniString("A", std::string(100, 'x'));
    EXPECT_TRUE(skit::KilledWhileWriting(8, [] { SaveIniFile(); }));
    ClearIniFile();
    EXPECT_EQ(Read("VEXAL.INI"), "A=1\r\nB=2\r\n");

    // A store whose file could not be loaded has nothing to write back to.
    EXPECT_FALSE(LoadIniFile(Win("missing.ini")));
    SetIniString("A", "1");
    EXPECT_FALSE(SaveIniFile());
    EXPECT_FALSE(Exists("missing.ini"));
}

TEST_F(IniFiles, EmptyFileLoadsNoEntries) {
    Write("e.ini", "");
    ASSERT_TRUE(LoadIniFile(Win("e.ini")));
    EXPECT_EQ(IniData.count, 0);
    EXPECT_TRUE(SaveIniFile());
    EXPECT_EQ(Read("e.ini"), "");
}

// The name as the program spells it finds the file whatever its case, and the
// save replaces that file instead of putting a second one beside it.
TEST_F(IniFiles, SaveReplacesTheFileFoundWithoutRegardToCase) {
    Write("vexal.ini", "A=1\r\n");
    ASSERT_TRUE(LoadIniFile(Win("VEXAL.INI")));
    SetIniString("A", "2");
    ASSERT_TRUE(SaveIniFile());
    EXPECT_EQ(Read("vexal.ini"), "A=2\r\n");
    EXPECT_FALSE(Exists("VEXAL.INI"));
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});
}

// Hand-edited lines whose key is empty or starts a section keep every
// character: the "=" and whatever follows it come back with them.
TEST_F(IniFiles, OddLinesComeBackWhole) {
    const std::string text =
        "[Main]\r\n"
        "=orphan value\r\n"
        "[Sec=tion]\r\n"
        "=\r\n"
        "\r\n"
        "[Empty=]\r\n"
        "Key=1\r\n";
    Write("odd.ini", text);
    ASSERT_TRUE(LoadIniFile(Win("odd.ini")));
    EXPECT_EQ(IniData.count, 7);
    EXPECT_EQ(GetIniString("[Sec").Str(), "tion]");
    SetIniString("Key", "2");
    ASSERT_TRUE(SaveIniFile());
    std::string expected = text;
    expected.replace(expected.find("Key=1"), 5, "Key=2");
    EXPECT_EQ(Read("odd.ini"), expected);
}

// However long the folder's path, the save goes to exactly the file that was
// loaded, and nothing else appears beside it.
TEST_F(IniFiles, LongFolderPathsSaveToTheFileLoaded) {
    for (int length : {245, 248, 250, 252, 253, 255, 256, 300}) {
        SCOPED_TRACE(length);
        // Nested folders bring the Windows form of the folder's path (without its
        // closing backslash) to the length.
        std::string real = dir + "/n" + std::to_string(length);
        int needed = length - int(W32WindowsPath(real).size());
        while (needed > 0) {
            // A separator and a name, never leaving room for a separator alone.
            size_t name = size_t(std::clamp(needed - 1, 1, 100));
            if (needed - 1 - int(name) == 1) --name;
            real.append("/").append(name, 'd');
            needed -= int(name) + 1;
        }
        ASSERT_EQ(std::system(("mkdir -p '" + real + "'").c_str()), 0);
        const std::string folder = W32WindowsPath(real);
        ASSERT_EQ(folder.size(), size_t(length));
        std::ofstream(real + "/VEXAL.INI", std::ios::binary) << "[Screen]\r\nActiveTip=1\r\n";

        ASSERT_TRUE(LoadIniFile(folder + "\\VEXAL.INI"));
        SetIniString("ActiveTip", "2");
        ASSERT_TRUE(SaveIniFile());
        std::ifstream in(real + "/VEXAL.INI", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        EXPECT_EQ(ss.str(), "[Screen]\r\nActiveTip=2\r\n");
        int files = 0;
        for (const auto& e : std::filesystem::directory_iterator(real)) files += e.is_regular_file();
        EXPECT_EQ(files, 1);
    }
}
