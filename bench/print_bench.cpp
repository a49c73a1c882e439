// Printing a 2048 x 2048 image at 300 DPI in colour to a file: the whole PCL
// stream (resampling, brightness, dither, three planes, buffered writes),
// beside a memcpy of the same number of bytes; the counter memcpy_ratio is the
// print time over the memcpy time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui/memblock.h"
#include "shell/print/pcl.h"
#include "win32/win32.h"

namespace {

constexpr int Side = 2048;

struct PrintSetup {
    BlockHandle render = 0;
    std::string file;
    PrintJob job;
    bool ok = false;

    PrintSetup() {
        if (!InitMemoryEngine(int64_t(256) << 20)) return;
        std::vector<uint8_t> px(size_t(Side) * Side * 4);
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                uint8_t* p = &px[(size_t(y) * Side + x) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = 0;
            }
        AllocBlock(render, int32_t(px.size()));
        WriteBlock(px.data(), int32_t(px.size()), render, 0);
        char templ[] = "/tmp/vxprintbench-XXXXXX";
        const int fd = mkstemp(templ);
        if (fd < 0) return;
        close(fd);
        file = templ;
        job.width = job.height = Side;
        job.resolution = 300;    // the image prints at its own size: 2048 x 2048 dots
        job.dpi = 300;
        job.colorMode = 2;
        job.brightness = 84;
        ok = true;
    }
    ~PrintSetup() {
        if (!file.empty()) std::remove(file.c_str());
        FreeAllBlocks();
    }
    // One whole print into the file; the stream's size, or -1.
    int64_t Print() {
        PrintFile = CreateFileA(W32WindowsPath(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (PrintFile == INVALID_HANDLE_VALUE) return -1;
        PrintBufferCount = 0;
        PrintWriteFailed = false;
        const bool written = WritePclStream(job, render);
        DWORD high = 0;
        const int64_t size = GetFileSize(PrintFile, &high);
        CloseHandle(PrintFile);
        PrintFile = INVALID_HANDLE_VALUE;
        return written ? size : -1;
    }
};

PrintSetup& Setup() {
    static PrintSetup s;
    return s;
}

// Seconds for a memcpy of n bytes, the best of a few runs.
double MemcpySeconds(size_t n) {
    std::vector<uint8_t> a(n, 0x5A), b(n);
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), n);
        benchmark::DoNotOptimize(b.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_PrintColour2048At300(benchmark::State& state) {
    PrintSetup& s = Setup();
    if (!s.ok) return state.SkipWithError("no render block");
    int64_t bytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bytes = s.Print();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (bytes < 0) return state.SkipWithError("print failed");
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(state.iterations() * int64_t(Side) * Side);
    state.counters["stream_bytes"] = double(bytes);
    state.counters["memcpy_ratio"] = seconds / double(state.iterations()) / MemcpySeconds(size_t(bytes));
}

void BM_MemcpyPrintStream(benchmark::State& state) {
    // The stream of the print above: header, 2048 rows of three 256-byte planes, reset.
    const size_t n = 20 + size_t(Side) * 3 * (7 + Side / 8) + 2;
    std::vector<uint8_t> a(n, 0x5A), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), n);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(n));
}

}  // namespace

BENCHMARK(BM_PrintColour2048At300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyPrintStream)->Unit(benchmark::kMicrosecond);
