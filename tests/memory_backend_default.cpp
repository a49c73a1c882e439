// The tests draw on the memory backend unless a test asks for another one: run by
// hand without VIDGATE_BACKEND and without a display, the binary would otherwise
// try to open a window. Tests of the SDL backend set the variable themselves.
#include <cstdlib>

namespace {
const bool MemoryBackendChosen = [] { return ::setenv("VIDGATE_BACKEND", "memory", 0) == 0; }();
}  // namespace
