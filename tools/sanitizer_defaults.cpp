// Sanitizer defaults for the sanitized test build, so a run started by ctest,
// by hand or by a test behaves the same: a report fails the run, and leaks
// inside the system's display and font libraries are not ours to report.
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
}
