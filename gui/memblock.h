// Numbered memory blocks: every large buffer lives in a block reached by handle and
// byte offset; the start-up step also records a few facts about the processor.
#pragma once
#include <cstddef>
#include <cstdint>
#include "gui/pstring.h"

using BlockHandle = uint16_t;                 // 1..MaxBlocks, 0 = no block
constexpr int MaxBlocks = 1024;

#pragma pack(push, 1)
struct BlockEntry {
    uint8_t inUse;                            // 1 = in use
    uint8_t reserved;
    int32_t size;                             // bytes
    void* memory;                             // nullptr when none
};
#pragma pack(pop)
static_assert(offsetof(BlockEntry, size) == 2 && offsetof(BlockEntry, memory) == 6);
static_assert(sizeof(BlockEntry) == 14);

extern BlockEntry BlockTable[MaxBlocks + 1];  // indexed by handle; entry 0 is never used
extern BlockHandle BlockCursor;               // the handle taken last (0 at start)
extern void* BlockRoots[MaxBlocks + 1];       // each entry's address again, aligned for the leak checker
extern int32_t DiskSwapSize;                  // always 0: every block stays in memory

// Processor facts, filled by DetectProcessor.
extern PStr<12> CpuVendor;                    // CPUID vendor text, 12 blanks until known
extern bool CpuHasMmx;
extern bool CpuHasCpuid;
extern bool CpuIsIntel;                       // CpuVendor is "GenuineIntel"

// Ends the program with a run-time error (203 out of memory, 204 memory misuse); never
// returns. Start-up points it at the program's run-time error exit.
extern void (*MemoryErrorHandler)(int code);

bool InitMemoryEngine(int64_t maxMemoryUse);  // frees every entry, tests the heap for maxMemoryUse / 2
bool AllocBlock(BlockHandle& handle, int32_t size);   // a new block in handle; ends the program when none
void FreeBlock(BlockHandle& handle);          // frees an in-use block and sets handle to 0
bool WriteBlock(const void* source, int32_t count, BlockHandle handle, int32_t offset); // into a block
bool ReadBlock(BlockHandle handle, int32_t offset, void* destination, int32_t count);   // out of a block
void FreeAllBlocks();                         // gives back every block (end of the program)
uint32_t MemoryAvailable();                   // bytes the system reports free, at most 2^32 - 1
uint32_t MemoryInUse();                       // MemoryAvailable plus all block sizes, saturated
uint32_t SwapInUse();                         // always 0
void DetectProcessor();                       // fills the processor facts from CPUID
// The vector sets the pixel loops choose between; known at any time, even before
// DetectProcessor (they are asked during static start-up).
bool CpuHasAvx2();
bool CpuHasAvx512Bw();                        // AVX-512 F and BW
