// Starting a program and waiting for it, without a shell.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>
#include "win32/w32_internal.h"

extern char** environ;

namespace {

// The Windows rules for splitting a command line: blanks separate arguments,
// double quotes group, 2n backslashes before a quote give n and the quote acts,
// 2n+1 give n and a literal quote, "" inside quotes gives a quote.
std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    size_t i = 0, n = line.size();
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Blanks are skipped before this test, so trailing blanks add no argument, while a bare ""
        // still adds an empty one.
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
            if (line[i] == '\\') {
                size_t run = 0;
                while (i < n && line[i] == '\\') { ++run; ++i; }
                if (i < n && line[i] == '"') {
                    arg.append(run / 2, '\\');
                    // With three backslashes before a quote, one backslash and the quote are
                    // stored. With two, one backslash is stored and the quote stays at i, for the
                    // next pass to switch quoting.
                    if (run % 2) { arg += '"'; ++i; }
                } else {
                    arg.append(run, '\\');
                }
            } else if (line[i] == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') { arg += '"'; i += 2; }
                else { quoted = !quoted; ++i; }
            } else {
                arg += line[i++];
            }
        }
        args.push_back(arg);
    }
    return args;
}

}  // namespace

BOOL W32RunAndWait(const char* program, const char* commandLine, DWORD* exitCode) {
    std::string host;
    if (!w32::HostArg(program, host)) return 0;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(host);
        else w32::SetErrnoError(err);
        return 0;
    }
    if (!S_ISREG(st.st_mode)) {
        w32::SetError(ERROR_ACCESS_DENIED);
        return 0;
    }
    std::vector<std::string> args{host};
    for (std::string& a : SplitCommandLine(commandLine ? commandLine : "")) args.push_back(a);
    std::vector<char*> argv;
    // argv holds pointers into the strings of args, so args must not grow or change between here
    // and the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    // posix_spawn returns the error number itself, so r is reported and not errno. The child gets
    // this process's environment.
    int r = posix_spawn(&pid, host.c_str(), nullptr, nullptr, argv.data(), environ);
    if (r != 0) {
        w32::SetErrnoError(r);
        return 0;
    }
    int status = 0;
    // A signal handler can interrupt the wait, which then starts again; giving up would leave the
    // ended child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            w32::SetErrnoError(errno);
            return 0;
        }
    }
    if (exitCode) {
        // Exit code 3 is stored as 3, and an end by signal 9 as 137.
        if (WIFEXITED(status)) *exitCode = DWORD(WEXITSTATUS(status));
        else if (WIFSIGNALED(status)) *exitCode = DWORD(128 + WTERMSIG(status));
        else *exitCode = 0;
    }
    return 1;
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }
