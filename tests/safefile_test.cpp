// The shared writer of files saved over old ones: the permission rules as an
// ordinary user, links, pipes and names found without regard to case, failures
// that leave the old file whole, and the name a writer that opens the file
// itself is handed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gui/safefile.h"
#include "savekit.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;

class SafeFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        char t[] = "/tmp/vxsafeXXXXXX";
        ASSERT_NE(mkdtemp(t), nullptr);
        dir = t;
        // An unprivileged run must reach the folders inside.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    }
    void TearDown() override {
        std::error_code ec;
        for (const auto& e : fs::recursive_directory_iterator(dir, ec))
            if (e.is_directory()) chmod(e.path().c_str(), 0755);
        fs::remove_all(dir, ec);
    }
    std::string Win(const fs::path& p) const { return W32WindowsPath(p.string()); }
    static ino_t Inode(const fs::path& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    static mode_t Mode(const fs::path& p) {
        struct stat st;
        return lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
};

// A file the user made read-only stays as it is; a writable file in a folder that
// takes no new file is written in place; a new file there cannot be made; a file
// replaced through the temporary file keeps its mode. Root ignores modes, so the
// saves run as an ordinary user.
TEST_F(SafeFiles, PermissionRulesAsAnOrdinaryUser) {
    struct Case {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;   // 0: no file yet
        bool saved;
        bool inPlace;
    };
    const Case cases[] = {
        {"read-only file in a writable folder", 0755, 0444, false, false},
        {"writable file in a read-only folder", 0555, 0666, true, true},
        {"new file in a read-only folder", 0555, 0, false, false},
        {"private file in a writable folder", 0755, 0600, true, false},
    };
    const std::string old = "the old file, longer than the new one";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir / ("case" + std::to_string(&c - cases));
        ASSERT_TRUE(fs::create_directory(folder));
        const fs::path target = folder / "SETTINGS.INI";
        if (c.fileMode != 0) {
            skit::Spit(target, old);
            skit::GiveToRunner(target);
            ASSERT_EQ(chmod(target.c_str(), c.fileMode), 0);
        }
        skit::GiveToRunner(folder);
        ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
        const ino_t inode = Inode(target);
        const std::string win = Win(target);
        const int result = skit::AsUnprivileged([&] { return SaveWholeFile(win, "new bytes", 9); });
        if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user";
        EXPECT_EQ(result, c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_EQ(skit::Slurp(target), "new bytes");
            EXPECT_EQ(Inode(target) == inode, c.inPlace) << "written in place or replaced";
        } else if (c.fileMode != 0) {
            EXPECT_EQ(skit::Slurp(target), old);
            EXPECT_EQ(Inode(target), inode);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        EXPECT_EQ(Mode(target), c.fileMode) << "the mode is the user's";
        EXPECT_EQ(skit::Leftovers(folder), std::vector<std::string>{});
    }
}

// A link keeps naming the file it named, which gets the new bytes; a pipe or a
// device takes them directly; a name in another case replaces the file found.
TEST_F(SafeFiles, LinksPipesAndNamesInAnotherCase) {
    skit::Spit(dir / "real.txt", "old");
    fs::create_symlink("real.txt", dir / "link.txt");
    ASSERT_TRUE(SaveWholeFile(Win(dir / "link.txt"), "through the link", 16));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(skit::Slurp(dir / "real.txt"), "through the link");

    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    const int reader = open((dir / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(SaveWholeFile(Win(dir / "pipe"), "abc", 3));
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
    char got[8] = {};
    EXPECT_EQ(read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got), "abc");
    close(reader);

    skit::Spit(dir / "Mixed.Txt", "old");
    ASSERT_TRUE(SaveWholeFile(Win(dir / "MIXED.TXT"), "new", 3));
    EXPECT_EQ(skit::Slurp(dir / "Mixed.Txt"), "new");
    EXPECT_FALSE(fs::exists(dir / "MIXED.TXT"));
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});
}

// A write that fails, and a save given up, leave the old file and no temporary
// file; a save that works leaves the error code as it was.
TEST_F(SafeFiles, FailuresLeaveTheOldFileWhole) {
    const fs::path target = dir / "data.bin";
    const std::string old(100, 'o');
    skit::Spit(target, old);
    {
        skit::DiskFull full(40);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(SaveWholeFile(Win(target), std::string(60, 'n').data(), 60));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    }
    EXPECT_EQ(skit::Slurp(target), old);
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});

    SafeFile f;
    ASSERT_TRUE(CreateSafeFile(f, Win(target)));
    ASSERT_TRUE(WriteSafeFile(f, "part", 4));
    EXPECT_EQ(skit::Leftovers(dir).size(), 1u);
    EXPECT_TRUE(IsSafeFileTemp(f.temp.substr(f.temp.find_last_of('\\') + 1))) << f.temp;
    DiscardSafeFile(f);
    EXPECT_EQ(skit::Slurp(target), old);
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});

    // A folder in the way of the target, and a folder that is not there.
    ASSERT_TRUE(fs::create_directory(dir / "taken"));
    EXPECT_FALSE(SaveWholeFile(Win(dir / "taken"), "x", 1));
    EXPECT_FALSE(SaveWholeFile(Win(dir / "no" / "such.bin"), "x", 1));
    EXPECT_TRUE(fs::is_directory(dir / "taken"));

    SetLastError(1234);
    ASSERT_TRUE(SaveWholeFile(Win(target), "new", 3));
    EXPECT_EQ(GetLastError(), 1234u);
    EXPECT_EQ(skit::Slurp(target), "new");
}

// A writer that opens the file itself gets a free name beside the target with the
// target's extension; what it wrote replaces the target only on commit.
TEST_F(SafeFiles, AWriterOfItsOwnGetsANameWithTheExtension) {
    const fs::path target = dir / "photo.old.pam";
    skit::Spit(target, "old image");
    SafeFile f;
    ASSERT_TRUE(PrepareSafeFile(f, Win(target)));
    const std::string name = SafeFilePath(f).substr(SafeFilePath(f).find_last_of('\\') + 1);
    EXPECT_EQ(name.substr(0, 8), "photo~vx");
    EXPECT_EQ(name.substr(name.size() - 9), "~.old.pam");
    EXPECT_TRUE(IsSafeFileTemp(name));
    for (const char* own : {"photo.pam", "a~vx0123abc~.pam", "a~vx0123abcdx.pam", "a~vx0123ABCD~.pam"})
        EXPECT_FALSE(IsSafeFileTemp(own)) << own;
    EXPECT_EQ(W32HostPath(SafeFilePath(f)), (dir / name).string());
    EXPECT_FALSE(fs::exists(dir / name)) << "the writer makes it";
    skit::Spit(dir / name, "new image");
    EXPECT_EQ(skit::Slurp(target), "old image");
    ASSERT_TRUE(CommitSafeFile(f));
    EXPECT_EQ(skit::Slurp(target), "new image");
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});

    ASSERT_TRUE(PrepareSafeFile(f, Win(target)));
    skit::Spit(W32HostPath(SafeFilePath(f)), "half");
    DiscardSafeFile(f);
    EXPECT_EQ(skit::Slurp(target), "new image");
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{});
}

}  // namespace
