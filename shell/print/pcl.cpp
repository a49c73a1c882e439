/*
 * Turns a rendered RGBA block into a PCL raster stream and hands it to PrintFile through a fixed
 * buffer. WritePclStream takes the dot size from ComputePrintSize, loads two neighbouring image
 * rows at a time through LoadChannels, blends them for each printer row and dithers the result to
 * one bit per dot and plane. The bytes pass through PrintBufferAppend, and PrintBufferFlush does
 * the writing. The caller must set PrintFile, zero PrintBufferCount and clear PrintWriteFailed
 * beforehand, because WritePclStream resets none of them.
 */
#include "shell/print/pcl.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

uint8_t PrintBuffer[PrintBufferSize];
int16_t PrintBufferCount = 0;
HANDLE PrintFile = INVALID_HANDLE_VALUE;
bool PrintWriteFailed = false;

const uint8_t DitherMatrix[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21},
};

// A short write counts as a failure too. PrintWriteFailed is never cleared here, so one failure
// makes later flushes discard their bytes.
void PrintBufferFlush() {
    if (PrintBufferCount > 0 && !PrintWriteFailed) {
        DWORD done = 0;
        if (PrintFile == INVALID_HANDLE_VALUE ||
            !WriteFile(PrintFile, PrintBuffer, DWORD(PrintBufferCount), &done, nullptr) ||
            done != DWORD(PrintBufferCount))
            PrintWriteFailed = true;
    }
    // The count returns to zero even after a failure; otherwise the next append would run past the
    // end of PrintBuffer.
    PrintBufferCount = 0;
}

void PrintBufferAppend(std::string_view bytes) {
    for (char c : bytes) {
        PrintBuffer[PrintBufferCount++] = uint8_t(c);
        // Flushing as soon as the last byte is filled keeps a free place for the next one at all
        // times.
        if (PrintBufferCount > PrintBufferSize - 1) PrintBufferFlush();
    }
}

bool ComputePrintSize(const PrintJob& job, int32_t& widthDots, int32_t& heightDots) {
    widthDots = heightDots = 0;
    // Written as a negation so that a resolution that is not a number is refused along with zero
    // and negative ones.
    if (!(job.resolution > 0) || job.dpi <= 0 || job.width <= 0 || job.height <= 0) return false;
    // Worked out in double precision: the products never wrap.
    const double w = std::nearbyint(double(job.width) / job.resolution * job.dpi);
    // For example, 1000 pixels at 72 dots per inch on a 300 dpi printer give 4166.67, so 4167
    // dots.
    const double h = std::nearbyint(double(job.height) / job.resolution * job.dpi);
    if (!(w <= MaxPrintDots && h <= MaxPrintDots)) return false;   // also a value that is not a number
    widthDots = int32_t(w);
    heightDots = int32_t(h);
    return true;
}

namespace {

// One image row's channel values for each plane, brightness applied.
void LoadChannels(const uint8_t* rgba, int32_t width, int offset, int planes, std::vector<uint8_t> channel[3]) {
    // Clamping keeps the shifted value in a byte: with brightness 84 the offset is 20, and 250
    // becomes 255 instead of wrapping to 14.
    auto adjust = [offset](uint8_t v) {
        const int r = v + offset;
        return r < 0 ? 0 : r > 255 ? 255 : r;
    };
    for (int32_t x = 0; x < width; ++x) {
        const int r = adjust(rgba[4 * x]), g = adjust(rgba[4 * x + 1]), b = adjust(rgba[4 * x + 2]);
        // With one plane only channel[0] is filled, with the mean of the values already shifted
        // and clamped. The fourth byte of the pixel is not used.
        if (planes == 1) {
            channel[0][size_t(x)] = uint8_t((r + g + b) / 3);
        } else {
            channel[0][size_t(x)] = uint8_t(r);
            channel[1][size_t(x)] = uint8_t(g);
            channel[2][size_t(x)] = uint8_t(b);
        }
    }
}

}  // namespace

bool WritePclStream(const PrintJob& job, BlockHandle render, void (*progress)(int32_t, int32_t)) {
    int32_t widthDots, heightDots;
    if (!ComputePrintSize(job, widthDots, heightDots)) return false;
    // Computed in 64 bits so the product cannot wrap. Since the block holds at least this much,
    // the row offsets used below stay inside it.
    const int64_t need = int64_t(job.width) * job.height * 4;
    if (render < 1 || render > MaxBlocks || !BlockTable[render].inUse || BlockTable[render].size < need) return false;

    const int planes = job.colorMode == 1 ? 1 : 3;
    // Rows are sent in whole bytes, so up to seven dots at the right edge are dropped: 1001 dots
    // give 125 bytes, or 1000 dots.
    const int32_t n = widthDots / 8;
    const double sx = double(widthDots) / job.width, sy = double(heightDots) / job.height;
    const int offset = job.brightness - 64;

    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x1b escape. This sequence resets the printer, here and again at the end.
    PrintBufferAppend("\x1b" "E");
    PrintBufferAppend("\x1b*t" + std::to_string(job.dpi) + "R");
    // Selects uncompressed raster data, so each transfer carries exactly n bytes.
    PrintBufferAppend("\x1b*b0M");
    // Selects the three-plane cyan, magenta and yellow palette; the planes must then follow in
    // that order.
    if (planes == 3) PrintBufferAppend("\x1b*r-3U");

    // Per print column: the left source column, its right neighbour and the weight.
    std::vector<int32_t> column0(size_t(n) * 8), column1(size_t(n) * 8);
    std::vector<double> weight(size_t(n) * 8);
    for (int32_t x = 0; x < n * 8; ++x) {
        // At three dots per pixel, column 4 falls at 1.33: source column 1 is blended with column
        // 2 at a weight of 0.33.
        const double xs = x / sx;
        int32_t x0 = int32_t(xs);
        if (x0 > job.width - 1) x0 = job.width - 1;
        column0[size_t(x)] = x0;
        column1[size_t(x)] = x0 + 1 < job.width ? x0 + 1 : x0;   // past the edge: the pixel itself
        weight[size_t(x)] = xs - x0;
    }
    std::vector<uint8_t> row0(size_t(job.width) * 4), row1(size_t(job.width) * 4);
    std::vector<uint8_t> top[3], bottom[3];
    for (int p = 0; p < 3; ++p) top[p].resize(size_t(job.width)), bottom[p].resize(size_t(job.width));
    int32_t loaded = -1;
    std::string transfer(size_t(n), '\0');
    const std::string command = "\x1b*b" + std::to_string(n);

    for (int32_t y = 0; y < heightDots && !PrintWriteFailed; ++y) {
        if (progress) progress(y, heightDots - 1);
        const double ys = y / sy;
        int32_t y0 = int32_t(ys);
        if (y0 > job.height - 1) y0 = job.height - 1;
        const double fy = ys - y0;
        const bool bottomInside = y0 + 1 < job.height;
        // When enlarging, several printer rows share the same source rows, so these are read only
        // when y0 changes. The start value -1 forces the first load.
        if (y0 != loaded) {
            const int32_t y1 = y0 + 1 < job.height ? y0 + 1 : y0;
            const int32_t bytes = job.width * 4;
            if (!ReadBlock(render, y0 * bytes, row0.data(), bytes) || !ReadBlock(render, y1 * bytes, row1.data(), bytes))
                return false;
            LoadChannels(row0.data(), job.width, offset, planes, top);
            LoadChannels(row1.data(), job.width, offset, planes, bottom);
            loaded = y0;
        }
        for (int p = 0; p < planes; ++p) {
            // V sends a plane with more to follow in the same row, W sends the last plane and ends
            // the row.
            PrintBufferAppend(command + (p < planes - 1 ? "V" : "W"));
            const uint8_t* t = top[p].data();
            const uint8_t* b = bottom[p].data();
            for (int32_t i = 0; i < n; ++i) {
                uint8_t byte = 0;
                for (int l = 0; l < 8; ++l) {
                    const int32_t x = 8 * i + l;
                    const int32_t x0 = column0[size_t(x)], x1 = column1[size_t(x)];
                    const double fx = weight[size_t(x)];
                    // p00 = (x0, y0), p01 = (x0, y0 + 1), p10 = (x0 + 1, y0), p11 = (x0 + 1, y0 + 1);
                    // a neighbour outside the image is p00 itself.
                    const double p00 = t[x0];
                    const double p01 = bottomInside ? b[x0] : p00;
                    const double p10 = x1 != x0 ? t[x1] : p00;
                    const double p11 = bottomInside && x1 != x0 ? b[x1] : p00;
                    const double mix = (1 - fx) * (1 - fy) * p00 + (1 - fx) * fy * p01 + fx * (1 - fy) * p10 +
                                       fx * fy * p11;
                    // Inverted because a set bit means ink while a high channel value means light;
                    // red, green and blue thus become cyan, magenta and yellow.
                    const int v = 255 - int(std::nearbyint(mix));
                    // Spreads the matrix values 0..63 over the thresholds 3..255. An ink value of
                    // 128 exceeds those of entries 0..31, so half the dots of a cell are set; a
                    // value of 0 sets none.
                    const int threshold = 4 * DitherMatrix[x & 7][y & 7] + 3;
                    // The leftmost dot of each group of eight is the highest bit.
                    if (threshold < v) byte |= uint8_t(0x80 >> l);
                }
                transfer[size_t(i)] = char(byte);
            }
            PrintBufferAppend(transfer);
        }
    }
    PrintBufferAppend("\x1b" "E");
    PrintBufferFlush();
    return !PrintWriteFailed;
}
