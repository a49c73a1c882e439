// Saving under trouble: a file-size limit that stands for a full disk, a child
// process killed in the middle of a write, work done as an unprivileged user, and
// the temporary files a save leaves in a folder. Needs no privileges: the limit is
// RLIMIT_FSIZE, which fails a write (SIGXFSZ ignored) or ends the writer at it.
#pragma once
#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace skit {

// While it lives, no file grows past bytes: the write that would fails as on a
// full disk (the signal the limit raises is ignored). Files already longer stay.
class DiskFull {
public:
    explicit DiskFull(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    bool Active() const { return active_; }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool active_ = false;
};

inline void KillSelf(int) { kill(getpid(), SIGKILL); }

// Runs work in a child process that is killed (SIGKILL) at its first write that
// would take a file past bytes: a kill in the middle of a save, once bytes are
// written. True when the child died so; a child that finished its work is false.
inline bool KilledWhileWriting(rlim_t bytes, const std::function<void()>& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        struct sigaction handler {};
        handler.sa_handler = KillSelf;
        sigaction(SIGXFSZ, &handler, nullptr);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        work();
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// The user the unprivileged runs take when the tests run as root, who ignores modes.
constexpr uid_t NobodyId = 65534;

// Hands path to the user an unprivileged run takes (nothing when not root).
inline void GiveToRunner(const std::string& path) {
    if (geteuid() == 0 && chown(path.c_str(), NobodyId, NobodyId) != 0) ADD_FAILURE() << "chown " << path;
}

// Runs work in a child process as an ordinary user: as user and group 65534 when
// the tests run as root, else as the user they run as. The child's result: 1 for
// true, 0 for false, -1 when the child could not drop its privileges.
inline int AsUnprivileged(const std::function<bool()>& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(NobodyId, NobodyId, NobodyId) != 0 ||
                               setresuid(NobodyId, NobodyId, NobodyId) != 0))
            _exit(3);
        _exit(work() ? 1 : 0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
    const int code = WEXITSTATUS(status);
    return code == 3 ? -1 : code == 1 ? 1 : code == 0 ? 0 : -2;
}

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void Spit(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

// Names of the temporary files a save left in folder (its "~vx" mark).
inline std::vector<std::string> Leftovers(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        const std::string n = e.path().filename().string();
        if (n.find("~vx") != std::string::npos) names.push_back(n);
    }
    return names;
}

// The size of the one leftover in folder, -1 when there is not exactly one.
inline long long LeftoverSize(const std::filesystem::path& folder) {
    const std::vector<std::string> names = Leftovers(folder);
    if (names.size() != 1) return -1;
    struct stat st;
    return stat((folder / names[0]).c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

}  // namespace skit
