// Sanitizer defaults for the sanitized test build, so a run started by ctest,
// by hand or by a test behaves the same: a report fails the run, and leaks
// inside the system's display and font libraries are not ours to report.
#include <dlfcn.h>
#include <link.h>
#include <cstring>

extern "C" {
const char* __asan_default_options() { return "detect_leaks=1:halt_on_error=1:abort_on_error=0"; }
const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
const char* __lsan_default_suppressions() {
    return "leak:libX11\n"
           "leak:libxcb\n"
           "leak:libSDL2\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libXi\n"
           "leak:libXcursor\n"
           "leak:libGLX\n"
           "leak:libEGL\n"
           "leak:swrast_dri\n";
}

// The display libraries SDL loads (X extensions, the GL driver) are unloaded
// when it closes; what they leaked would then be named after no library and
// escape the suppressions. A system library therefore stays loaded until the
// program ends; the program's own libraries (plug-ins) are unloaded as usual.
int dlclose(void* handle) {
    using Close = int (*)(void*);
    static Close realClose = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "dlclose"));
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        const char* name = map->l_name;
        if (std::strncmp(name, "/usr/", 5) == 0 || std::strncmp(name, "/lib", 4) == 0) return 0;
    }
    return realClose ? realClose(handle) : 0;
}
}
