// Windows paths over the POSIX file system: drive C: is the root, components are
// matched without regard to case where they do not exist as written.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "win32/w32_internal.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// Starts with 4096 bytes and doubles on ERANGE, so the sixth and last try has 131072. Other
// failures end the loop and give the root.
std::string HostCwd() {
    std::vector<char> buf(4096);
    for (int i = 0; i < 6; ++i) {
        if (getcwd(buf.data(), buf.size())) return std::string(buf.data());
        if (errno != ERANGE) break;
        buf.resize(buf.size() * 2);
    }
    return "/";
}

// Appends to parts instead of starting afresh, so the current directory can be split first and a
// relative path after it: /home/u followed by "..\x" leaves home and x.
void SplitInto(const std::string& s, std::vector<std::string>& parts) {
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSep(s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !IsSep(s[j])) ++j;
        if (j > i) {
            std::string c = s.substr(i, j - i);
            if (c == ".") {
            } else if (c == "..") {
                // At the root there is nothing to remove, so a surplus ".." is ignored and the
                // path cannot climb above "/".
                if (!parts.empty()) parts.pop_back();
            } else {
                parts.push_back(c);
            }
        }
        i = j;
    }
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// The entry of dir whose name equals name without regard to case; the first in
// byte order when several do.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.c_str());
    if (!d) return false;
    bool have = false;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        // Keeping the smallest match makes the choice independent of the order in which readdir
        // lists the entries.
        if (w32::SameNameNoCase(n, name) && (!have || n < found)) {
            found = n;
            have = true;
        }
    }
    closedir(d);
    return have;
}

bool RootOfDrive(const char* root) {
    // nullptr is the current drive; otherwise a path on drive C: or without a drive.
    if (!root) return true;
    std::string r = root;
    if (r.size() >= 2 && r[1] == ':' && std::isalpha((unsigned char)r[0]))
        return std::toupper((unsigned char)r[0]) == 'C';
    return !r.empty();
}

std::string RootHostPath(const char* root) {
    if (!root) return "/";
    std::string r = root;
    // W32HostPath would resolve a bare "C:" to the current directory; as the name of a volume it
    // means the root.
    if (r.size() == 2 && r[1] == ':') return "/";
    std::string h = W32HostPath(r);
    return h.empty() ? "/" : h;
}

// The label of the device holding the root, from the system's label links.
std::string RootLabel() {
    struct stat rootSt;
    if (stat("/", &rootSt) != 0) return "";
    const char* dirName = "/dev/disk/by-label";
    DIR* d = opendir(dirName);
    if (!d) return "";
    std::string label;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        struct stat st;
        if (stat((std::string(dirName) + "/" + n).c_str(), &st) != 0) continue;
        // The link leads to a block device node, whose own number is st_rdev; it has to equal the
        // device number that files on the root file system carry.
        if (!S_ISBLK(st.st_mode) || st.st_rdev != rootSt.st_dev) continue;
        // udev writes unsafe bytes as \xNN.
        for (size_t i = 0; i < n.size(); ++i) {
            if (n[i] == '\\' && i + 3 < n.size() && n[i + 1] == 'x' && std::isxdigit((unsigned char)n[i + 2]) &&
                std::isxdigit((unsigned char)n[i + 3])) {
                label += char(std::stoi(n.substr(i + 2, 2), nullptr, 16));
                // Together with the loop's own step this passes all four characters, so
                // "My\x20Disk" becomes "My Disk".
                i += 3;
            } else {
                label += n[i];
            }
        }
        break;
    }
    closedir(d);
    return label.substr(0, 32);
}

std::string RootFileSystemName() {
    FILE* f = std::fopen("/proc/self/mounts", "r");
    if (!f) return "UNIX";
    std::string type = "UNIX";
    char line[1024];
    while (std::fgets(line, sizeof line, f)) {
        char dev[256], mnt[512], fs[64];
        // The search goes on after a match, so the last line for "/" decides, being the mount that
        // covers earlier ones. Each width is one less than its array to leave room for the ending
        // zero.
        if (std::sscanf(line, "%255s %511s %63s", dev, mnt, fs) == 3 && std::strcmp(mnt, "/") == 0) type = fs;
    }
    std::fclose(f);
    return type;
}

bool CopyOut(const std::string& s, char* buffer, DWORD size) {
    if (!buffer) return size == 0 || s.empty();
    // The ending zero needs a place too: "abc" requires a size of 4. On failure the buffer is left
    // untouched.
    if (size == 0 || s.size() + 1 > size) return false;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return true;
}

}  // namespace

namespace w32 {

bool SameNameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

void SetMissingError(const std::string& hostPath) {
    size_t slash = hostPath.find_last_of('/');
    // For /a/b/c.txt the directory examined is /a/b. A file directly below the root needs its own
    // case, since cutting at the slash would leave nothing.
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : hostPath.substr(0, slash);
    struct stat st;
    SetError(stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

bool HostArg(const char* winPath, std::string& host) {
    if (!winPath) {
        SetError(ERROR_INVALID_PARAMETER);
        return false;
    }
    host = W32HostPath(winPath);
    if (host.empty()) {
        SetError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

}  // namespace w32

// Builds an absolute path as text first and then fits it to the names on disk. The result need not
// exist, which lets callers create files with it; it is empty only when the path cannot be mapped
// at all.
std::string W32HostPath(const std::string& winPath) {
    // An embedded zero would end the path early in the system calls, which would then act on a
    // shorter name than the one given.
    if (winPath.empty() || winPath.find('\0') != std::string::npos) return "";
    std::string rest = winPath;
    bool absolute = false;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha((unsigned char)rest[0])) {
        if (std::toupper((unsigned char)rest[0]) != 'C') return "";   // no other drive exists
        rest = rest.substr(2);
        absolute = !rest.empty() && IsSep(rest[0]);   // "C:name" is relative to the current directory
    } else if (rest.size() >= 2 && IsSep(rest[0]) && IsSep(rest[1])) {
        return "";                                    // network paths lead nowhere here
    } else {
        absolute = IsSep(rest[0]);
    }
    std::vector<std::string> parts;
    if (!absolute) SplitInto(HostCwd(), parts);
    SplitInto(rest, parts);

    std::string literal = "/";
    for (const std::string& c : parts) literal = Join(literal, c);
    struct stat st;
    // The exact spelling wins, so with both "a" and "A" on disk the one asked for is used, and no
    // directory has to be scanned. lstat lets a link without a target count.
    if (lstat(literal.c_str(), &st) == 0) return literal;

    // Keep the prefix that exists; look up each missing component by scanning its directory.
    std::string cur = "/";
    bool resolving = true;
    for (const std::string& c : parts) {
        std::string next = Join(cur, c);
        // Once a component is found under no spelling, the rest is appended as typed. With only
        // /tmp on disk, C:\TMP\New.txt becomes /tmp/New.txt, so a new file gets its name as
        // written.
        if (resolving && lstat(next.c_str(), &st) != 0) {
            std::string found;
            if (FindNoCase(cur, c, found)) next = Join(cur, found);
            else resolving = false;
        }
        cur = next;
    }
    return cur;
}

std::string W32WindowsPath(const std::string& hostPath) {
    if (hostPath.empty()) return "";
    std::vector<std::string> parts;
    if (hostPath[0] != '/') SplitInto(HostCwd(), parts);
    SplitInto(hostPath, parts);
    std::string w = "C:";
    for (const std::string& c : parts) w += "\\" + c;
    // The root alone ends in a backslash, because W32HostPath would read a bare "C:" as the
    // current directory.
    if (parts.empty()) w += "\\";
    return w;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
    std::string w = W32WindowsPath(HostCwd());
    // The result has two meanings: the size needed including the ending zero when nothing is
    // copied, otherwise the length without it. For C:\tmp, 6 characters long, a size of 6 returns
    // 7 and a size of 7 copies and returns 6.
    if (!buffer || size <= w.size()) return DWORD(w.size() + 1);
    std::memcpy(buffer, w.c_str(), w.size() + 1);
    return DWORD(w.size());
}

BOOL SetCurrentDirectoryA(const char* path) {
    std::string host;
    if (!w32::HostArg(path, host)) return 0;
    if (chdir(host.c_str()) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(host);
        else if (err == ENOTDIR) w32::SetError(ERROR_DIRECTORY);
        else w32::SetErrnoError(err);
        return 0;
    }
    return 1;
}

// Bit 0 stands for drive A, so this is C, the one drive letter W32HostPath accepts.
DWORD GetLogicalDrives() { return 1u << 2; }

BOOL GetDiskFreeSpaceA(const char* root, DWORD* sectorsPerCluster, DWORD* bytesPerSector,
                       DWORD* freeClusters, DWORD* totalClusters) {
    if (!RootOfDrive(root)) {
        w32::SetError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    struct statvfs vs;
    if (statvfs(RootHostPath(root).c_str(), &vs) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetError(ERROR_PATH_NOT_FOUND);
        else w32::SetErrnoError(err);
        return 0;
    }
    // The block counts are given in units of f_frsize; f_bsize is used only when that is zero.
    uint64_t unit = vs.f_frsize ? vs.f_frsize : vs.f_bsize;
    if (unit == 0) unit = 512;
    // A unit of 4096 gives 512-byte sectors, 8 to a cluster. One that is not a multiple of 512
    // counts as a single sector.
    uint64_t sector = unit % 512 == 0 ? 512 : unit;
    uint64_t perCluster = unit / sector;
    uint64_t total = vs.f_blocks, avail = vs.f_bavail;
    // Larger clusters, so that the cluster counts of a big disk fit in 32 bits.
    while (total > 0xFFFFFFFFull && perCluster < 0x80000000ull) {
        // Doubling the cluster while halving both counts keeps the byte totals, apart from
        // rounding. 2^33 blocks of 4096 bytes take two rounds and end as 2^31 clusters of 32
        // sectors.
        perCluster *= 2;
        total /= 2;
        avail /= 2;
    }
    // Applies only when the loop stopped at its limit on the cluster size; the count is then
    // capped rather than cut to its low 32 bits.
    if (total > 0xFFFFFFFFull) total = 0xFFFFFFFFull;
    if (avail > total) avail = total;
    if (sectorsPerCluster) *sectorsPerCluster = DWORD(perCluster);
    if (bytesPerSector) *bytesPerSector = DWORD(sector);
    if (freeClusters) *freeClusters = DWORD(avail);
    if (totalClusters) *totalClusters = DWORD(total);
    return 1;
}

BOOL GetVolumeInformationA(const char* root, char* volumeName, DWORD volumeNameSize,
                           DWORD* serial, DWORD* maxComponent, DWORD* flags,
                           char* fsName, DWORD fsNameSize) {
    if (!RootOfDrive(root)) {
        w32::SetError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    struct stat st;
    if (stat(RootHostPath(root).c_str(), &st) != 0) {
        w32::SetErrnoError(errno);
        return 0;
    }
    // A buffer that is too small fails the whole call, before the serial number, component length
    // or flags are written.
    if (volumeName && !CopyOut(RootLabel(), volumeName, volumeNameSize)) {
        w32::SetError(ERROR_BAD_LENGTH);
        return 0;
    }
    if (fsName && !CopyOut(RootFileSystemName(), fsName, fsNameSize)) {
        w32::SetError(ERROR_BAD_LENGTH);
        return 0;
    }
    uint64_t dev = uint64_t(st.st_dev);
    // Folds the upper half of the device number into the lower, so both take part: 0x100000802
    // gives 0x803.
    if (serial) *serial = DWORD(dev ^ (dev >> 32));
    if (maxComponent) *maxComponent = 255;
    if (flags) *flags = 3;   // case-sensitive search, case-preserved names
    return 1;
}
