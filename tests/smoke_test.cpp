/*
 * Opens the memory backend, writes one pixel into its frame buffer, presents that single-pixel
 * rectangle and reads the pixel back as shown.
 */
#include <gtest/gtest.h>
#include "gui/vg.h"
#include "vidgate/vgmem.h"

TEST(Gateway, MemoryBackendOpensAndShows) {
    ASSERT_NE(VgInitialize(), 0);
    ASSERT_NE(VgSetMode(64, 48, 32, 1), 0);
    int32_t w, h, row;
    auto* fb = static_cast<uint32_t*>(VgFrameBuffer(w, h, row));
    ASSERT_NE(fb, nullptr);
    EXPECT_EQ(w, 64);
    fb[5 * row + 3] = 0x123456;
    VgPresentRect(3, 5, 3, 5);
    EXPECT_EQ(vgmem::ShownPixel(3, 5), 0x123456u);
    VgClose();
}
