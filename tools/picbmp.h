// picbmp: writes uncompressed 8-bit palette BMP files, for the texture
// generator (skingen) and for tests that need BMP files of a known layout.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PicBmpLayout {
    int infoSize = 40;      // 40, 108 or 124: the info header's version
    bool topDown = false;   // rows from the top (a negative height) instead of from the bottom
    int colorsUsed = 0;     // palette entries written and named in the header; 0: 256, header 0
};

// palette: colours x (red, green, blue); indices: width x height, rows from the top.
inline std::vector<uint8_t> PicBmpEncode(int width, int height, const std::vector<uint8_t>& palette,
                                         const std::vector<uint8_t>& indices, PicBmpLayout layout = {}) {
    int colors = layout.colorsUsed ? layout.colorsUsed : 256;
    uint32_t rowBytes = (uint32_t(width) + 3) & ~3u;
    uint32_t paletteOffset = 14 + uint32_t(layout.infoSize);
    uint32_t dataOffset = paletteOffset + 4 * uint32_t(colors);
    uint32_t fileSize = dataOffset + rowBytes * uint32_t(height);
    std::vector<uint8_t> out(fileSize, 0);
    auto put16 = [&](size_t at, uint32_t v) { out[at] = uint8_t(v); out[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, fileSize);
    put32(10, dataOffset);
    put32(14, uint32_t(layout.infoSize));
    put32(18, uint32_t(width));
    put32(22, uint32_t(layout.topDown ? -height : height));
    put16(26, 1);
    put16(28, 8);
    put32(30, 0);
    put32(34, rowBytes * uint32_t(height));
    put32(38, 2835);
    put32(42, 2835);
    put32(46, uint32_t(layout.colorsUsed));
    put32(50, uint32_t(layout.colorsUsed));
    if (layout.infoSize >= 108) put32(14 + 56, 0x73524742);   // "sRGB" colour space
    for (int i = 0; i < colors && size_t(3 * i + 2) < palette.size(); ++i) {
        out[paletteOffset + 4 * i] = palette[3 * i + 2];
        out[paletteOffset + 4 * i + 1] = palette[3 * i + 1];
        out[paletteOffset + 4 * i + 2] = palette[3 * i];
    }
    for (int y = 0; y < height; ++y) {
        int fileRow = layout.topDown ? y : height - 1 - y;
        for (int x = 0; x < width; ++x)
            out[dataOffset + size_t(fileRow) * rowBytes + x] = indices[size_t(y) * width + x];
    }
    return out;
}

inline bool PicBmpWrite(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
