// Memory blocks: the cyclic handle search, bounds of reads and writes, and the
// run-time errors that end the program.
#include <gtest/gtest.h>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>
#include "gui/memblock.h"

namespace {

class MemBlock : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(InitMemoryEngine(1 << 20));
        BlockCursor = 0;
    }
    void TearDown() override {
        FreeAllBlocks();
        BlockCursor = 0;
    }
    static BlockHandle Alloc(int32_t size) {
        BlockHandle h = 999;
        EXPECT_TRUE(AllocBlock(h, size));
        return h;
    }
};

TEST_F(MemBlock, HandlesAreSearchedCyclicallyFromTheLastTaken) {
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(Alloc(16), i);
    BlockHandle five = 5;
    FreeBlock(five);
    EXPECT_EQ(five, 0);
    // Not 5: the search goes on after the cursor.
    EXPECT_EQ(Alloc(16), 11);
    for (int i = 12; i <= MaxBlocks; ++i) ASSERT_EQ(Alloc(1), i);
    // Past 1024 the search wraps and finds 5 again.
    EXPECT_EQ(Alloc(8), 5);
    EXPECT_EQ(BlockCursor, 5);
    BlockHandle three = 3;
    FreeBlock(three);
    EXPECT_EQ(Alloc(0), 3);   // a block of no bytes is still a block
    EXPECT_TRUE(WriteBlock("", 0, 3, 0));
    EXPECT_FALSE(WriteBlock("x", 1, 3, 0));
}

TEST_F(MemBlock, ReadsAndWritesStayInsideTheBlock) {
    BlockHandle h = Alloc(100);
    const std::vector<uint8_t> zeros(100, 0), marks(200, 0xAB);
    std::vector<uint8_t> dst(200, 0);
    struct Case { int32_t offset, count; bool ok; };
    const Case cases[] = {
        {95, 10, false}, {90, 10, true}, {0, 100, true}, {0, 101, false}, {100, 0, true}, {101, 0, false},
        {-1, 1, false}, {-1, 0, false}, {0, -1, false}, {50, -10, false},
        {INT32_MAX, 1, false}, {1, INT32_MAX, false}, {INT32_MAX, INT32_MAX, false}, {INT32_MIN, 10, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBlock(zeros.data(), 100, h, 0));
        EXPECT_EQ(WriteBlock(marks.data(), c.count, h, c.offset), c.ok) << c.offset << "," << c.count;
        EXPECT_EQ(ReadBlock(h, c.offset, dst.data(), c.count), c.ok) << c.offset << "," << c.count;
        // Exactly the accepted range changed, nothing when refused.
        ASSERT_TRUE(ReadBlock(h, 0, dst.data(), 100));
        for (int i = 0; i < 100; ++i) {
            bool inside = c.ok && i >= c.offset && i < c.offset + c.count;
            ASSERT_EQ(dst[size_t(i)], inside ? 0xAB : 0) << c.offset << "," << c.count << " at " << i;
        }
    }

    uint8_t byte = 0;
    EXPECT_FALSE(ReadBlock(0, 0, &byte, 1));
    EXPECT_FALSE(ReadBlock(MaxBlocks + 1, 0, &byte, 1));
    EXPECT_FALSE(ReadBlock(BlockHandle(h + 1), 0, &byte, 1));
    EXPECT_FALSE(WriteBlock(&byte, 1, 0xFFFF, 0));
}

TEST_F(MemBlock, FreeingAndRefusals) {
    BlockHandle h = Alloc(10);
    BlockHandle copy = h;
    FreeBlock(h);
    EXPECT_EQ(h, 0);
    FreeBlock(h);   // 0: nothing happens
    EXPECT_EQ(h, 0);
    // A handle no longer in use is left as it was, and its block is gone.
    FreeBlock(copy);
    EXPECT_EQ(copy, 1);
    uint8_t b;
    EXPECT_FALSE(ReadBlock(copy, 0, &b, 1));
    BlockHandle wild = 4000;
    FreeBlock(wild);
    EXPECT_EQ(wild, 4000);

    BlockHandle neg = 7;
    EXPECT_FALSE(AllocBlock(neg, -1));
    EXPECT_EQ(neg, 0);
    EXPECT_EQ(BlockCursor, 1);   // a refused request takes no handle
}

TEST_F(MemBlock, FiguresAndProcessorFacts) {
    EXPECT_EQ(DiskSwapSize, 0);
    EXPECT_EQ(SwapInUse(), 0u);
    EXPECT_GT(MemoryAvailable(), 0u);
    uint32_t before = MemoryInUse();
    Alloc(64 << 20);
    // In use grows by the block (give or take what the system did meanwhile), never wrapping.
    uint32_t after = MemoryInUse();
    if (before < 0xFFFFFFFFu - (128u << 20)) EXPECT_GT(after, before + (32u << 20));
    else EXPECT_GE(after, before - (64u << 20));
    EXPECT_EQ(CpuVendor.Length(), 12);
#if defined(__x86_64__)
    EXPECT_TRUE(CpuHasCpuid);
    EXPECT_TRUE(CpuHasMmx);
    EXPECT_EQ(CpuIsIntel, CpuVendor.View() == "GenuineIntel");
    EXPECT_NE(CpuVendor.View(), "            ");
#endif
}

void ReturningHandler(int) {}

TEST(MemBlockDeathTest, RunTimeErrorsEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Every handle in use: the search ends, and so does the program.
    EXPECT_EXIT(
        {
            InitMemoryEngine(0);
            BlockHandle h;
            for (int i = 0; i < MaxBlocks; ++i) AllocBlock(h, 1);
            AllocBlock(h, 1);
            std::fprintf(stderr, "went on\n");
        },
        ::testing::ExitedWithCode(1), "Runtime error 203");
    EXPECT_EXIT(InitMemoryEngine(-1), ::testing::ExitedWithCode(1), "Runtime error 204");
    EXPECT_EXIT(InitMemoryEngine(INT64_MAX), ::testing::ExitedWithCode(1), "Runtime error 203");
    // A handler that returns does not let the program go on.
    EXPECT_EXIT(
        {
            MemoryErrorHandler = ReturningHandler;
            InitMemoryEngine(-5);
            std::fprintf(stderr, "went on\n");
            _exit(0);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
