// A test brush-effect library: one covered pixel of a dab, inverted by the coverage.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) void PluginMain(int32_t x, int32_t y, uint32_t coverage,
                                                                  uint8_t* pixel) {
    (void)x, (void)y;
    for (int i = 0; i < 3; ++i) pixel[i] = uint8_t(pixel[i] + ((255 - 2 * pixel[i]) * int(coverage & 255)) / 255);
}
