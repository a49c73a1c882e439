// A small plug-in host for the filter tests and benchmarks: one image of one layer
// held in plain memory behind the record's procedures (outside the layer a read
// gives the background white with transparency 255, rows 255 in every byte), the
// memory-block procedures of the editor, and a loader that runs a library through
// the real record.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gui/memblock.h"
#include "gui/winsvc.h"
#include "plugins/api/vxplugin.h"
#include "win32/win32.h"

namespace pkit {

struct Image {
    int32_t w = 0, h = 0;
    std::vector<PluginPixel> px;
    std::vector<int> writes;               // per pixel: how often the library wrote it
    PluginPixel& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

inline Image g_image;
inline ImageSlot* g_slots = new ImageSlot[kMaxImages]();
inline int g_progressCalls = 0;

inline bool Ours(uint32_t image, uint32_t layer) { return image == 1 && layer == 1; }

extern "C" {
inline void KitProgress(int32_t, int32_t) { ++g_progressCalls; }
inline void KitGetPixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel* p) {
    *p = Ours(image, layer) && g_image.Inside(x, y) ? g_image.At(x, y) : PluginPixel{255, 255, 255, 255};
}
inline void KitPutPixel(uint32_t image, uint32_t layer, int32_t x, int32_t y, PluginPixel p) {
    if (!Ours(image, layer) || !g_image.Inside(x, y)) return;
    g_image.At(x, y) = p;
    ++g_image.writes[size_t(y) * size_t(g_image.w) + size_t(x)];
}
inline void KitGetRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, PluginPixel* b) {
    for (int32_t x = x1; x <= x2; ++x)
        b[x - x1] = Ours(image, layer) && g_image.Inside(x, y) ? g_image.At(x, y) : PluginPixel{255, 255, 255, 255};
}
inline void KitPutRow(uint32_t image, uint32_t layer, int32_t x1, int32_t y, int32_t x2, PluginPixel* b) {
    for (int32_t x = x1; x <= x2; ++x) KitPutPixel(image, layer, x, y, b[x - x1]);
}
inline void KitAlloc(uint16_t* h, int32_t size) {
    BlockHandle b = 0;
    if (size > 0) AllocBlock(b, size);
    *h = b;
}
inline void KitFree(uint16_t* h) {
    BlockHandle b = *h;
    FreeBlock(b);
    *h = b;
}
inline uint8_t KitRead(uint32_t h, int32_t offset, void* d, int32_t n) { return ReadBlock(BlockHandle(h), offset, d, n); }
inline uint8_t KitWrite(const void* s, int32_t n, uint32_t h, int32_t offset) {
    return WriteBlock(s, n, BlockHandle(h), offset);
}
inline void KitBlend(uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2, uint32_t b2, uint32_t alpha,
                     uint8_t* r, uint8_t* g, uint8_t* b) {
    auto mix = [&](int c1, int c2) {
        int d = (c2 - c1) * (255 - int(alpha));
        return uint8_t(c1 + (d >= 0 ? d / 256 : -((-d + 255) / 256)));
    };
    *r = mix(int(r1), int(r2)), *g = mix(int(g1), int(g2)), *b = mix(int(b1), int(b2));
}
}

// A w x h image of one layer as image 1, every pixel from f(x, y).
template <typename F>
void MakeImage(int32_t w, int32_t h, F f) {
    g_image.w = w, g_image.h = h;
    g_image.px.assign(size_t(w) * size_t(h), PluginPixel{});
    g_image.writes.assign(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g_image.At(x, y) = f(x, y);
    ImageSlot& s = g_slots[0];
    s.InUse = 1;
    s.Width = w, s.Height = h;
    s.LayerCount = 1, s.CurrentLayer = 1;
    s.Layer(1).Width = w, s.Layer(1).Height = h;
}

inline PluginRecord MakeRecord(uint8_t command, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    PluginRecord r{};
    r.Version = PluginApiVersion;
    r.Images = g_slots;
    r.ScreenBytes = 4, r.ScreenBits = 32;
    r.ProgressProc = KitProgress;
    r.GetPixelProc = KitGetPixel;
    r.PutPixelProc = KitPutPixel;
    r.GetRowProc = KitGetRow;
    r.PutRowProc = KitPutRow;
    r.AllocBlockProc = KitAlloc;
    r.FreeBlockProc = KitFree;
    r.ReadBlockProc = KitRead;
    r.WriteBlockProc = KitWrite;
    r.BlendColorProc = KitBlend;
    r.ImageNumber = 1;
    r.Layer = 1;
    r.X1 = x1, r.Y1 = y1, r.X2 = x2, r.Y2 = y2;
    r.Command = command;
    r.OK = 1;
    return r;
}

// One effect library of the program folder, loaded for the life of the object.
struct Library {
    HMODULE module = nullptr;
    PluginRecord** data = nullptr;
    PluginMainType main = nullptr;
    PluginThreadType thread = nullptr;
    PluginThreadDoneType done = nullptr;

    explicit Library(const std::string& hostPath) {
        module = LoadPluginLibrary(W32WindowsPath(hostPath).c_str());
        if (!module) return;
        data = static_cast<PluginRecord**>(GetPluginProc(module, "PluginData"));
        main = reinterpret_cast<PluginMainType>(GetPluginProc(module, "PluginMain"));
        thread = reinterpret_cast<PluginThreadType>(GetPluginProc(module, "PluginThread"));
        done = reinterpret_cast<PluginThreadDoneType>(GetPluginProc(module, "PluginThreadDone"));
    }
    ~Library() {
        if (module) FreePluginLibrary(module);
    }
    bool Loaded() const { return module && data && main && thread; }

    // PluginMain(4), then PluginThread until done, then PluginThreadDone; the steps taken.
    int Run(PluginRecord& r) {
        *data = &r;
        main(PluginRun);
        int steps = 0;
        if (r.OK) {
            int32_t finished = 0;
            while (!finished && steps < 1000000) {
                thread(&finished);
                ++steps;
                if (!r.OK) break;
            }
        }
        if (done) done();
        return steps;
    }
    void Call(PluginRecord& r, int32_t command) {
        *data = &r;
        main(command);
    }
};

inline std::string EffectPath(const char* file) { return std::string(VX_PLUGIN_DIR) + "/" + file; }

}  // namespace pkit
