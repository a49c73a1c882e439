// SDL2 backend (being written).
#include "vg_internal.h"
namespace vg {
static bool SdlInit() { return false; }
static bool SdlOpen(int32_t&, int32_t&, int32_t, bool) { return false; }
static void SdlPresent(int32_t, int32_t, int32_t, int32_t) {}
static void SdlNone() {}
static void SdlWarp(int32_t, int32_t) {}
static void SdlCaption(const char*) {}
static void* SdlWindow() { return nullptr; }
static int SdlDepth() { return 32; }
const Backend SdlBackend = {"sdl", SdlInit, SdlOpen, SdlPresent, SdlNone, SdlNone, SdlWarp,
                            SdlCaption, SdlWindow, SdlDepth, SdlNone, nullptr};
}  // namespace vg
