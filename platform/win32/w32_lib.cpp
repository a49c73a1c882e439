// Dynamic libraries over dlopen, and the program's own directory.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>
#include <vector>
#include "win32/w32_internal.h"

namespace {

// Every handle LoadLibraryA gave out and not yet freed (once per successful load),
// so that a stale or made-up handle is refused instead of reaching dlclose.
std::vector<void*>* LoadedModules() {
    static std::vector<void*>* list = new std::vector<void*>();
    return list;
}

bool HasSeparator(const std::string& s) {
    return s.find_first_of("\\/:") != std::string::npos;
}

bool IsFile(const std::string& host) {
    struct stat st;
    return stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string HostProgramDirectory() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    std::string exe(buf.data(), size_t(n));
    size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? "" : slash == 0 ? "/" : exe.substr(0, slash);
}

// The real file a library name stands for: a path as given, or a bare name looked
// for in the program's directory and then the current one (each also with ".so"
// when the name has no extension). Empty when none is found.
std::string FindLibrary(const std::string& name) {
    std::vector<std::string> names{name};
    if (name.find('.') == std::string::npos) names.push_back(name + ".so");
    if (HasSeparator(name)) {
        for (const std::string& n : names) {
            std::string host = W32HostPath(n);
            if (!host.empty() && IsFile(host)) return host;
        }
        return "";
    }
    std::string progDir = HostProgramDirectory();
    for (const std::string& n : names) {
        if (!progDir.empty()) {
            std::string host = W32HostPath(progDir + "/" + n);
            if (IsFile(host)) return host;
        }
        std::string host = W32HostPath(n);
        if (IsFile(host)) return host;
    }
    return "";
}

DWORD LoaderErrorCode(const std::string& text, bool fileFound) {
    if (!fileFound) return ERROR_MOD_NOT_FOUND;
    if (text.find("undefined symbol") != std::string::npos) return ERROR_PROC_NOT_FOUND;
    if (text.find("No such file") != std::string::npos) return ERROR_MOD_NOT_FOUND;   // a library it needs
    if (text.find("Permission denied") != std::string::npos) return ERROR_ACCESS_DENIED;
    return ERROR_BAD_EXE_FORMAT;
}

}  // namespace

HMODULE LoadLibraryA(const char* fileName) {
    if (!fileName || !*fileName) {
        w32::SetError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string name = fileName;
    std::string host = FindLibrary(name);
    bool found = !host.empty();
    if (!found && HasSeparator(name)) {
        // No such file: the loader's own words, without a search of its own.
        std::string shown = W32HostPath(name);
        if (shown.empty()) shown = name;
        w32::SetLibraryError(ERROR_MOD_NOT_FOUND,
                             shown + ": cannot open shared object file: No such file or directory");
        return nullptr;
    }
    // A bare name found nowhere near the program goes to the system's library search.
    dlerror();
    void* module = dlopen(found ? host.c_str() : name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* e = dlerror();
        std::string text = e ? e : name + ": cannot be loaded";
        w32::SetLibraryError(LoaderErrorCode(text, found || text.find("No such file") == std::string::npos), text);
        return nullptr;
    }
    LoadedModules()->push_back(module);
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    std::vector<void*>& list = *LoadedModules();
    bool known = false;
    for (void* m : list) known |= m == module;
    if (!module || !known) {
        w32::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A value below 64K is an ordinal, which these libraries do not export by.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        w32::SetError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* p = dlsym(module, name);
    if (!p) {
        w32::SetError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(p);
}

BOOL FreeLibrary(HMODULE module) {
    std::vector<void*>& list = *LoadedModules();
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i] == module) {
            list.erase(list.begin() + long(i));
            if (dlclose(module) != 0) {
                const char* e = dlerror();
                w32::SetLibraryError(ERROR_INVALID_HANDLE, e ? e : "");
                return 0;
            }
            return 1;
        }
    }
    w32::SetError(ERROR_INVALID_HANDLE);
    return 0;
}

std::string W32ProgramDirectory() {
    std::string dir = HostProgramDirectory();
    if (dir.empty()) dir.assign(1, '.');
    std::string w = W32WindowsPath(dir);
    if (w.empty() || w.back() != '\\') w += '\\';
    return w;
}
