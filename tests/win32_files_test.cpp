// The Win32 layer's paths, files, searches and processes on real temporary folders.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "win32/win32.h"

namespace {

// Each test gets its own folder on the real disk, known by a host path for direct checks and by a
// Windows path for the calls under test. Results can so be verified without relying on the layer
// itself.
class Win32Fs : public ::testing::Test {
protected:
    std::string root;       // real path of a fresh folder
    std::string winRoot;    // the same in Windows form
    // Some tests change the process-wide current directory, which has to be put back for the next
    // one.
    std::string savedCwd;

    void SetUp() override {
        // mkdtemp writes the generated name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/vxw32XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        winRoot = W32WindowsPath(root);
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        savedCwd = buf;
    }
    void TearDown() override {
        // The process leaves the folder before it is deleted. If that fails, the assertion returns
        // and nothing is removed.
        ASSERT_EQ(chdir(savedCwd.c_str()), 0);
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // One level is made at a time, so a parent folder must be created before its child.
    void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir((root + "/" + rel).c_str(), 0777), 0); }
    // The stream is a temporary that is closed at the end of the statement, so the content is on
    // disk when the function returns. An existing file is overwritten.
    void MakeFile(const std::string& rel, const std::string& text = "x") {
        std::ofstream(root + "/" + rel, std::ios::binary) << text;
    }
    // A file that can't be opened gives an empty string, the same as an empty file; tests that
    // care about existence use access.
    std::string Slurp(const std::string& rel) {
        std::ifstream f(root + "/" + rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }
    static std::string Upper(std::string s) {
        // The cast matters because toupper is undefined for negative values, which a plain char
        // can have.
        for (char& c : s) c = char(std::toupper((unsigned char)c));
        return s;
    }
};

TEST_F(Win32Fs, HostPathFindsComponentsWithoutRegardToCase) {
    MakeDir("MixedDir");
    MakeDir("MixedDir/Sub");
    MakeFile("MixedDir/Sub/File.TXT");
    // The whole path in other case, even the folders above the temporary one.
    EXPECT_EQ(W32HostPath(Upper(winRoot) + "\\mixeddir\\SUB\\file.txt"), root + "/MixedDir/Sub/File.TXT");
    // The folder x doesn't exist, yet the path resolves: ".." takes away the name before it
    // without looking on the disk. Forward and backward slashes are treated alike.
    EXPECT_EQ(W32HostPath(winRoot + "/MIXEDDIR/sub/./x/../File.txt"), root + "/MixedDir/Sub/File.TXT");
    // What does not exist keeps the found prefix and the rest as written.
    EXPECT_EQ(W32HostPath(winRoot + "\\MIXEDDIR\\NoSuch\\New.txt"), root + "/MixedDir/NoSuch/New.txt");
    // Relative paths and "C:name" count from the current directory.
    ASSERT_EQ(chdir(root.c_str()), 0);
    // The result is absolute although the input is relative, with the current directory put in
    // front.
    EXPECT_EQ(W32HostPath("mixeddir\\sub"), root + "/MixedDir/Sub");
    EXPECT_EQ(W32HostPath("C:MIXEDDIR"), root + "/MixedDir");
    EXPECT_EQ(W32HostPath("\\"), "/");
    EXPECT_EQ(W32HostPath("c:\\"), "/");
    // Going up from the root stays at the root.
    EXPECT_EQ(W32HostPath("C:\\..\\.."), "/");
    // No other drive and no network share exists.
    EXPECT_EQ(W32HostPath("D:\\file.txt"), "");
    EXPECT_EQ(W32HostPath("\\\\server\\share\\f"), "");
    // An empty result means that there is no host path, for an empty name just as for a foreign
    // drive.
    EXPECT_EQ(W32HostPath(""), "");
}

TEST_F(Win32Fs, WindowsPathAndCurrentDirectory) {
    EXPECT_EQ(W32WindowsPath("/"), "C:\\");
    // Doubled slashes become one and the trailing one goes; the root alone keeps its backslash.
    EXPECT_EQ(W32WindowsPath("/usr//share/"), "C:\\usr\\share");
    MakeDir("Work");
    ASSERT_TRUE(SetCurrentDirectoryA((winRoot + "\\WORK").c_str()));
    char buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    // The folder was entered as WORK, but it is reported with the spelling on disk.
    EXPECT_EQ(std::string(buf), winRoot + "\\Work");
    // On success the count leaves out the terminating zero: one backslash and the four letters of
    // Work make 5.
    EXPECT_EQ(n, DWORD(winRoot.size() + 5));
    // Too small a buffer: the size needed, terminating zero included, and nothing written.
    char tiny[4] = "abc";
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), n + 1);
    EXPECT_STREQ(tiny, "abc");
    EXPECT_EQ(W32WindowsPath("x.txt"), winRoot + "\\Work\\x.txt");

    // The error is cleared so that the code checked below must come from the failing call.
    SetLastError(0);
    EXPECT_FALSE(SetCurrentDirectoryA((winRoot + "\\Missing").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    MakeFile("plain");
    EXPECT_FALSE(SetCurrentDirectoryA((winRoot + "\\plain").c_str()));
    // A name that exists but is no folder has its own error, distinct from one that isn't found.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
}

TEST_F(Win32Fs, CreateFileDispositions) {
    std::string f = winRoot + "\\Data.bin";
    MakeFile("Data.bin", "hello");
    // The cases run in order on one file, so each starts with what the last one left. The content
    // is "hello" until TRUNCATE_EXISTING empties it, and it stays empty from there on.
    struct Case { DWORD disposition; bool ok; DWORD error; const char* contentAfter; };
    const Case cases[] = {
        {CREATE_NEW, false, ERROR_FILE_EXISTS, "hello"},
        {OPEN_EXISTING, true, ERROR_SUCCESS, "hello"},
        {OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "hello"},
        {TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {99, false, ERROR_INVALID_PARAMETER, ""},
    };
    for (const Case& c : cases) {
        // The odd value shows that successful calls set the error too: OPEN_EXISTING must reset it
        // to ERROR_SUCCESS, and OPEN_ALWAYS must report that the file was there although it
        // returns a valid handle.
        SetLastError(12345);
        HANDLE h = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.disposition;
        EXPECT_EQ(GetLastError(), c.error) << c.disposition;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // The file is read after the handle is closed, and the refused calls are checked as well:
        // they must leave the content alone.
        EXPECT_EQ(Slurp("Data.bin"), c.contentAfter) << c.disposition;
    }
    // New files: no "already exists"; found in other case when the name differs only so.
    HANDLE h = CreateFileA((winRoot + "\\NEW.TXT").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
    CloseHandle(h);
    // CREATE_NEW must see NEW.TXT as the same name, although the host's file system could hold
    // both.
    h = CreateFileA((winRoot + "\\new.txt").c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));

    // Missing file, missing folder, another drive, a folder opened as a file.
    struct Miss { std::string name; DWORD error; };
    MakeDir("Folder");
    // The error depends on which part is absent: the last name gives "file not found", a folder
    // before it or the drive gives "path not found".
    const Miss misses[] = {
        {winRoot + "\\nothing.txt", ERROR_FILE_NOT_FOUND},
        {winRoot + "\\NoDir\\nothing.txt", ERROR_PATH_NOT_FOUND},
        {"Q:\\nothing.txt", ERROR_PATH_NOT_FOUND},
        {winRoot + "\\Folder", ERROR_ACCESS_DENIED},
    };
    for (const Miss& m : misses) {
        EXPECT_EQ(CreateFileA(m.name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE) << m.name;
        EXPECT_EQ(GetLastError(), m.error) << m.name;
    }
    EXPECT_EQ(GetFileAttributesA((winRoot + "\\NoDir\\x").c_str()), INVALID_FILE_ATTRIBUTES);
    // Asking for attributes follows the same distinction as opening a file.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(Win32Fs, ReadWriteSeekAndSize) {
    std::string f = winRoot + "\\rw.bin";
    HANDLE h = CreateFileA(f.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &done, nullptr));
    EXPECT_EQ(done, 10u);
    // The 77 must be overwritten with zero, as the size fits into the low half.
    DWORD high = 77;
    EXPECT_EQ(GetFileSize(h, &high), 10u);
    EXPECT_EQ(high, 0u);
    // Writing left the position at 10, so the file has to be wound back before anything can be
    // read. Reading three bytes from 2 then moves it to 5.
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(h, buf, 3, &done, nullptr));
    // ReadFile adds no terminating zero, so the string is built from the number of bytes reported.
    EXPECT_EQ(std::string(buf, done), "234");
    EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_END), 9u);
    // From 9, four back is 5. The next move of -6 would lead to -1 and is refused, so the read
    // after it still starts at 5 and gets the five bytes that remain of the 16 asked for.
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 5u);
    // Before the start: refused, the position stays.
    EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    ASSERT_TRUE(ReadFile(h, buf, 16, &done, nullptr));
    EXPECT_EQ(std::string(buf, done), "56789");
    // At the end a read succeeds with nothing.
    ASSERT_TRUE(ReadFile(h, buf, 16, &done, nullptr));
    EXPECT_EQ(done, 0u);
    // A 64-bit move through the high part.
    LONG hi = 0;
    // The high half is input and output: it extends the distance and receives the upper part of
    // the new position.
    EXPECT_EQ(SetFilePointer(h, 3, &hi, FILE_BEGIN), 3u);
    EXPECT_EQ(hi, 0);
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));

    // A handle once closed, or one never given out, is refused.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    // The closed handle is still refused by other calls, so a stale value isn't treated as an open
    // file.
    EXPECT_FALSE(ReadFile(h, buf, 1, &done, nullptr));
    // A value that no call returned must be recognised without being followed as a pointer.
    EXPECT_FALSE(WriteFile(reinterpret_cast<HANDLE>(uintptr_t(0x1234)), "a", 1, &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST_F(Win32Fs, WriteToFullDiskFails) {
    // On Linux /dev/full opens normally and fails every write for lack of space, which gives a
    // full disk without filling one.
    HANDLE h = CreateFileA("C:\\dev\\full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The count starts at 99 so that the zero checked below must have been written by the failing
    // call.
    DWORD done = 99;
    std::vector<char> data(4096, 'z');
    EXPECT_FALSE(WriteFile(h, data.data(), DWORD(data.size()), &done, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DISK_FULL));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(W32ErrorText(GetLastError()), "There is not enough space on the disk.\r\n");
    CloseHandle(h);
}

TEST_F(Win32Fs, DeleteMoveAndDirectories) {
    MakeFile("a.txt", "A");
    MakeFile("b.txt", "B");
    // No replacing unless asked.
    EXPECT_FALSE(MoveFileExA((winRoot + "\\A.TXT").c_str(), (winRoot + "\\B.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // The refused move leaves the target's content untouched.
    EXPECT_EQ(Slurp("b.txt"), "B");
    EXPECT_TRUE(MoveFileExA((winRoot + "\\A.TXT").c_str(), (winRoot + "\\B.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(Slurp("b.txt"), "A");
    EXPECT_NE(access((root + "/a.txt").c_str(), F_OK), 0);
    // A change of case only renames.
    EXPECT_TRUE(MoveFileExA((winRoot + "\\b.txt").c_str(), (winRoot + "\\B.TXT").c_str(), 0));
    EXPECT_EQ(Slurp("B.TXT"), "A");
    // The host tells the two spellings apart, so this proves a real rename. The target found
    // without regard to case is the source itself and doesn't count as already existing, even
    // without the replace flag.
    EXPECT_NE(access((root + "/b.txt").c_str(), F_OK), 0);
    EXPECT_FALSE(MoveFileExA((winRoot + "\\gone").c_str(), (winRoot + "\\x").c_str(), 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    // The file is called B.TXT by now and is deleted under its other spelling.
    EXPECT_TRUE(DeleteFileA((winRoot + "\\b.txt").c_str()));
    EXPECT_FALSE(DeleteFileA((winRoot + "\\b.txt").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    std::string dir = winRoot + "\\NewDir";
    EXPECT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA((winRoot + "\\newdir").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Just the last folder of a path is created; the ones above it must exist.
    EXPECT_FALSE(CreateDirectoryA((winRoot + "\\No\\Deeper").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(dir.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));
    // Files and folders have separate calls: DeleteFileA refuses a folder here, and
    // RemoveDirectoryA refuses a file below with ERROR_DIRECTORY.
    EXPECT_FALSE(DeleteFileA(dir.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    MakeFile("NewDir/inner");
    EXPECT_FALSE(RemoveDirectoryA(dir.c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectoryA((winRoot + "\\NewDir\\INNER").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIRECTORY));
    // The folder must be empty before it can be removed.
    ASSERT_TRUE(DeleteFileA((dir + "\\inner").c_str()));
    EXPECT_TRUE(RemoveDirectoryA((winRoot + "\\NEWDIR").c_str()));

    MakeFile("ro.txt");
    ASSERT_EQ(chmod((root + "/ro.txt").c_str(), 0444), 0);
    DWORD a = GetFileAttributesA((winRoot + "\\RO.TXT").c_str());
    // Mode 0444 has no write bit, which appears as the read-only attribute.
    EXPECT_TRUE(a & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(a & FILE_ATTRIBUTE_DIRECTORY);
    MakeFile(".hidden");
    // A leading dot, the host's sign for hidden files, is turned into the hidden attribute.
    EXPECT_TRUE(GetFileAttributesA((winRoot + "\\.hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// The error is set on both ways out: the reason when nothing is found, and otherwise the code that
// ended the search.
std::vector<std::string> FindAll(const std::string& pattern, DWORD& error) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return names;
    }
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for.
    do names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    // The code is fetched before FindClose, which could replace it.
    error = GetLastError();
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(Win32Fs, FindFilesByPattern) {
    MakeFile("Alpha.TXT", "12345");
    MakeFile("beta.txt");
    MakeFile("gamma.bmp");
    MakeFile("Delta");
    MakeDir("Sub");
    using V = std::vector<std::string>;
    struct Case { const char* pattern; V names; };
    const Case cases[] = {
        {"*", {".", "..", "Alpha.TXT", "beta.txt", "Delta", "gamma.bmp", "Sub"}},
        {"*.*", {".", "..", "Alpha.TXT", "beta.txt", "Delta", "gamma.bmp", "Sub"}},
        {"*.txt", {"Alpha.TXT", "beta.txt"}},
        {"?ETA.*", {"beta.txt"}},
        {"*a.*", {"Alpha.TXT", "beta.txt", "gamma.bmp"}},
        {"G*", {"gamma.bmp"}},
        {"*.", {".", "..", "Delta", "Sub"}},
        {"alpha.txt", {"Alpha.TXT"}},
        {"?????", {"Delta"}},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(FindAll(winRoot + "\\" + c.pattern, error), c.names) << c.pattern;
        EXPECT_EQ(error, DWORD(ERROR_NO_MORE_FILES)) << c.pattern;
    }
    // Details of a found entry; forward slashes and a relative pattern work too.
    WIN32_FIND_DATAA d;
    ASSERT_EQ(chdir(root.c_str()), 0);
    HANDLE h = FindFirstFileA("./ALPHA.txt", &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.nFileSizeLow, 5u);
    EXPECT_FALSE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_GT(d.modified, 0);
    // A pattern without wildcards gives one entry, after which the search ends like any other.
    EXPECT_FALSE(FindNextFileA(h, &d));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    // A search handle can be closed once; the second attempt is refused.
    EXPECT_FALSE(FindClose(h));

    DWORD error = 0;
    // A folder without a match and a folder that doesn't exist are told apart by the error code.
    EXPECT_TRUE(FindAll(winRoot + "\\zzz*", error).empty());
    EXPECT_EQ(error, DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(FindAll(winRoot + "\\NoDir\\*", error).empty());
    EXPECT_EQ(error, DWORD(ERROR_PATH_NOT_FOUND));
    // A drive's root has no "." and "..".
    V rootNames = FindAll("C:\\*", error);
    EXPECT_EQ(std::count(rootNames.begin(), rootNames.end(), "."), 0);
    EXPECT_EQ(std::count(rootNames.begin(), rootNames.end(), ".."), 0);
    // The folder tmp is certain to be there because SetUp creates its folder in it.
    EXPECT_EQ(std::count(rootNames.begin(), rootNames.end(), "tmp"), 1);
}

TEST_F(Win32Fs, RunAndWaitSplitsTheCommandLineWithoutAShell) {
    DWORD code = 0;
    // The quotes keep "exit 7" together as the one argument that sh expects after -c; split at the
    // space, the shell would run exit without the 7.
    ASSERT_TRUE(W32RunAndWait("C:\\bin\\sh", "-c \"exit 7\"", &code));
    EXPECT_EQ(code, 7u);
    // "$#" counts what follows the zeroth argument x: the quoted pair, the escaped
    // quote and the ";" reach the program as three plain arguments.
    ASSERT_TRUE(W32RunAndWait("C:\\bin\\sh", "-c \"exit $#\" x \"a b\" c\\\"d ;rm", &code));
    EXPECT_EQ(code, 3u);
    // The command line is no shell text: a file named by it is not touched.
    MakeFile("keep");
    ASSERT_TRUE(W32RunAndWait("C:\\bin\\true", ("; rm " + root + "/keep").c_str(), &code));
    EXPECT_EQ(code, 0u);
    // The program ignores its arguments and succeeds, so the surviving file shows that the ";"
    // started no second command.
    EXPECT_EQ(access((root + "/keep").c_str(), F_OK), 0);
    // A program that can't be found makes the call itself fail; it isn't reported through an exit
    // code.
    EXPECT_FALSE(W32RunAndWait((winRoot + "\\explorer.exe").c_str(), "http://x", &code));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST(Win32Drives, OnlyDriveCStandsForTheRoot) {
    // Each drive is one bit, with A at bit 0, so C is bit 2.
    EXPECT_EQ(GetLogicalDrives(), 1u << 2);
    DWORD spc = 0, bps = 0, fc = 0, tc = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &fc, &tc));
    // The cast makes the whole product 64-bit; in 32 bits the size of a large disk would overflow.
    EXPECT_GT(uint64_t(spc) * bps * tc, 0u);
    EXPECT_LE(fc, tc);
    EXPECT_FALSE(GetDiskFreeSpaceA("D:\\", &spc, &bps, &fc, &tc));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    char label[64] = "junk", fs[64] = "";
    DWORD serial, maxc, flags;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", label, sizeof label, &serial, &maxc, &flags, fs, sizeof fs));
    EXPECT_LT(std::string(label).size(), 33u);
    EXPECT_EQ(maxc, 255u);
    EXPECT_FALSE(GetVolumeInformationA("E:\\", label, sizeof label, &serial, &maxc, &flags, fs, sizeof fs));
}

TEST(Win32Errors, TextsEndInALineBreak) {
    EXPECT_EQ(W32ErrorText(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(W32ErrorText(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified.\r\n");
    EXPECT_EQ(W32ErrorText(ERROR_ACCESS_DENIED), "Access is denied.\r\n");
    std::string unknown = W32ErrorText(987654);
    // With fewer than two characters size() - 2 would wrap round to a huge number and substr would
    // throw, so the length is asserted first.
    ASSERT_GE(unknown.size(), 2u);
    EXPECT_EQ(unknown.substr(unknown.size() - 2), "\r\n");
}

}  // namespace
