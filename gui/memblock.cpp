// Memory blocks: a table of 1024 heap allocations found by a cyclic search.
#include "gui/memblock.h"
#include <sys/sysinfo.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

// Keeps heap buffers in a fixed table and hands out small numbers instead of pointers. AllocBlock
// picks an entry and fills it, WriteBlock and ReadBlock copy through BlockRange, which checks
// handle and bounds first, and FreeBlock empties the entry for reuse. BlockTable and BlockRoots
// change together. Running out of memory or entries goes to MemoryErrorHandler and ends the
// program, while a bad handle or range just gives false. InitMemoryEngine empties the table, so
// handles taken before it no longer count. Processor facts are gathered here too.
BlockEntry BlockTable[MaxBlocks + 1];
BlockHandle BlockCursor = 0;

// The packed table keeps most addresses at offsets the leak checker, which reads
// only aligned words, does not look at: this aligned copy keeps every live block
// reachable, so only memory that nothing holds is reported.
void* BlockRoots[MaxBlocks + 1];
int32_t DiskSwapSize = 0;

PStr<12> CpuVendor("            ");
bool CpuHasMmx = false;
bool CpuHasCpuid = false;
bool CpuIsIntel = false;

namespace {

// Formats into a stack buffer and calls write directly, so reporting an exhausted heap needs no
// stream buffers. _exit then skips atexit handlers and static destructors.
void DefaultMemoryError(int code) {
    char text[48];
    int n = std::snprintf(text, sizeof text, "Runtime error %d\n", code);
    if (n > 0) {
        ssize_t r = write(STDERR_FILENO, text, size_t(n));
        (void)r;
    }
    _exit(1);
}

[[noreturn]] void MemoryError(int code) {
    MemoryErrorHandler(code);
    _exit(1);   // a handler must not return; nothing may run on after it
}

// More bytes than memory and swap together hold can never be supplied, whatever
// the system promises for address space it has not backed.
bool BeyondSystem(uint64_t bytes) {
    struct sysinfo si;
    // When the system gives no figures, malloc alone decides.
    if (sysinfo(&si) != 0) return false;
    uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    uint64_t total = (uint64_t(si.totalram) + uint64_t(si.totalswap)) * unit;
    return bytes > total;
}

void* HeapGet(uint64_t bytes) {
    if (BeyondSystem(bytes)) return nullptr;
    // malloc(0) may return null, which callers would take for exhausted memory, so an empty block
    // still gets one byte.
    return std::malloc(bytes ? size_t(bytes) : 1);
}

}  // namespace

void (*MemoryErrorHandler)(int code) = DefaultMemoryError;

bool InitMemoryEngine(int64_t maxMemoryUse) {
    DiskSwapSize = 0;
    for (int h = 1; h <= MaxBlocks; ++h) {
        std::free(BlockTable[h].memory);
        BlockTable[h] = BlockEntry{0, 0, 0, nullptr};
        BlockRoots[h] = nullptr;
    }
    DetectProcessor();
    if (maxMemoryUse < 0) MemoryError(204);
    // The probe is only allocated and freed, never written, so it reserves nothing for later
    // blocks.
    void* probe = HeapGet(uint64_t(maxMemoryUse / 2));
    if (!probe) MemoryError(203);
    std::free(probe);
    return true;
}

bool AllocBlock(BlockHandle& handle, int32_t size) {
    handle = 0;
    if (size < 0) return false;
    int found = 0;
    int h = BlockCursor;
    for (int tries = 0; tries < MaxBlocks; ++tries) {
        // The search starts after the entry taken last and wraps from 1024 to 1, skipping entry 0.
        // With the cursor at 1024 it tries 1 first and 1024 last, so a freed number is not reused
        // at once.
        h = h >= MaxBlocks ? 1 : h + 1;
        if (!BlockTable[h].inUse && !BlockTable[h].memory) {
            found = h;
            break;
        }
    }
    // Every handle taken: callers cannot go on without a block, as when memory runs out.
    if (!found) MemoryError(203);
    BlockCursor = BlockHandle(found);
    BlockEntry& e = BlockTable[found];
    e.inUse = 1;
    e.size = size;
    void* memory = HeapGet(uint64_t(size));
    if (!memory) MemoryError(203);
    e.memory = memory;
    BlockRoots[found] = memory;
    handle = BlockHandle(found);
    return true;
}

void FreeBlock(BlockHandle& handle) {
    if (handle < 1 || handle > MaxBlocks || !BlockTable[handle].inUse) return;
    BlockEntry& e = BlockTable[handle];
    std::free(e.memory);
    e.memory = nullptr;
    BlockRoots[handle] = nullptr;
    e.inUse = 0;
    e.size = 0;
    // Clearing the caller's variable makes a second FreeBlock on it do nothing. Copies of the
    // handle keep the number, which a later AllocBlock can give to another block.
    handle = 0;
}

namespace {
// The entry's memory at offset when count bytes from there lie inside the block.
inline uint8_t* BlockRange(BlockHandle handle, int32_t offset, int32_t count) {
    if (handle < 1 || handle > MaxBlocks) return nullptr;
    const BlockEntry& e = BlockTable[handle];
    if (!e.inUse || !e.memory) return nullptr;
    // The sum is taken in 64 bits so that it cannot wrap. For a block of 100 bytes, offset 90 with
    // count 10 passes and count 11 fails; offset 100 passes only with count 0.
    if (offset < 0 || count < 0 || int64_t(offset) + int64_t(count) > int64_t(e.size)) return nullptr;
    return static_cast<uint8_t*>(e.memory) + offset;
}
}  // namespace

bool WriteBlock(const void* source, int32_t count, BlockHandle handle, int32_t offset) {
    uint8_t* p = BlockRange(handle, offset, count);
    if (!p) return false;
    // A zero count succeeds even with a null source, but the handle and offset must still be
    // valid.
    if (count == 0) return true;
    if (!source) return false;
    std::memcpy(p, source, size_t(count));
    return true;
}

bool ReadBlock(BlockHandle handle, int32_t offset, void* destination, int32_t count) {
    uint8_t* p = BlockRange(handle, offset, count);
    if (!p) return false;
    if (count == 0) return true;
    if (!destination) return false;
    std::memcpy(destination, p, size_t(count));
    return true;
}

void FreeAllBlocks() {
    for (int h = 1; h <= MaxBlocks; ++h) {
        BlockEntry& e = BlockTable[h];
        std::free(e.memory);
        e = BlockEntry{0, 0, 0, nullptr};
        BlockRoots[h] = nullptr;
    }
}

uint32_t MemoryAvailable() {
    uint64_t bytes = 0;
    bool known = false;
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                // Shifting by 10 turns kB into bytes; a figure too large for the shift saturates.
                bytes = kb > (UINT64_MAX >> 10) ? UINT64_MAX : uint64_t(kb) << 10;
                known = true;
                break;
            }
        }
        std::fclose(f);
    }
    if (!known) {
        struct sysinfo si;
        if (sysinfo(&si) == 0) bytes = uint64_t(si.freeram) * (si.mem_unit ? si.mem_unit : 1);
    }
    // With 8388608 kB available, the 8589934592 bytes are reported as 4294967295.
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(bytes);
}

uint32_t MemoryInUse() {
    uint64_t total = MemoryAvailable();
    for (int h = 1; h <= MaxBlocks; ++h)
        if (BlockTable[h].inUse) total += uint64_t(BlockTable[h].size > 0 ? BlockTable[h].size : 0);
    return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(total);
}

uint32_t SwapInUse() { return 0; }

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    // Evaluated once, on the first call. The explicit init is needed because static start-up code
    // may ask before the runtime has set up its processor data.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return false;
#endif
}

bool CpuHasAvx512Bw() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has =
        (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"));
    return has;
#else
    return false;
#endif
}

void DetectProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    CpuHasCpuid = maxLeaf != 0;
    if (maxLeaf >= 1) {
        unsigned a, b, c, d;
        __cpuid(0, a, b, c, d);
        char vendor[12];
        // CPUID leaf 0 spreads the vendor text over EBX, EDX and ECX in that order, not
        // alphabetically.
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        CpuVendor.Set(std::string_view(vendor, 12));
        CpuIsIntel = CpuVendor.View() == "GenuineIntel";
        __cpuid(1, a, b, c, d);
        CpuHasMmx = (d >> 23) & 1;
    }
#endif
}
