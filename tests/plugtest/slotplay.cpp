// A test file-format library that hands back whatever its file says: the host's
// checks of a load are shown (and fuzzed) with results no sound filter would give.
// A file (extension ".slt") holds, little-endian:
//   137 bytes        the slot header, copied over the prepared slot as it stands
//   1 byte L         then L layer records of 116 bytes, copied over layers 1..L
//   1 byte           the OK flag the load reports
//   1 byte n         then n characters: the error text
//   6 bytes each     to the end of the file, block requests: kind (1 layer pixels,
//                    2 layer mask, 3 selection), layer 1..256, int32 size. Each is
//                    allocated through the record straight into that field of the
//                    slot (a packed field, as &layer.PixelBlock) and every byte of the
//                    block is set to 0x40 + kind. Kind 4 instead frees the block
//                    whose handle is the size field; kind 5 allocates a scratch
//                    block of that size and frees it again.
// A request for more than 16 MB or beyond the 64th is ignored.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/api/pluginapi.h"

namespace {

constexpr int32_t MaxRequestBytes = 16 << 20;
constexpr int MaxRequests = 64;

std::string FilePath() {
    std::string dir = PluginData->Strings[0].Str(), name = PluginData->Strings[1].Str();
    std::string path;
    if (dir.size() >= 2 && dir[1] == ':') dir = dir.substr(2);
    for (char c : dir + "\\" + name) path += c == '\\' ? '/' : c;
    return path;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void Load() {
    const std::vector<uint8_t> in = ReadAll(FilePath());
    if (in.size() < 138) return ReportPluginError("Not a slot file.");
    auto* slot = reinterpret_cast<uint8_t*>(&ApiSlot());
    std::memcpy(slot, in.data(), 137);
    size_t at = 137;
    const int layers = in[at++];
    for (int n = 0; n < layers && at + sizeof(LayerRecord) <= in.size(); ++n, at += sizeof(LayerRecord))
        std::memcpy(slot + offsetof(ImageSlot, Layers) + n * sizeof(LayerRecord), &in[at], sizeof(LayerRecord));
    const uint8_t ok = at < in.size() ? in[at++] : 1;
    const size_t textLength = at < in.size() ? in[at++] : 0;
    std::string text;
    for (size_t i = 0; i < textLength && at < in.size(); ++i) text += char(in[at++]);
    for (int request = 0; at + 6 <= in.size(); at += 6, ++request) {
        const uint8_t kind = in[at], layer = in[at + 1];
        int32_t size;
        std::memcpy(&size, &in[at + 2], 4);
        if (request >= MaxRequests || size > MaxRequestBytes) continue;
        if (kind == 4 || kind == 5) {
            uint16_t handle = uint16_t(size);
            if (kind == 5) AllocBlockProc(&handle, size);
            FreeBlockProc(&handle);
            continue;
        }
        uint8_t* field = nullptr;
        const size_t record = offsetof(ImageSlot, Layers) + size_t(layer == 0 ? 255 : layer - 1) * sizeof(LayerRecord);
        if (kind == 1) field = slot + record + offsetof(LayerRecord, PixelBlock);
        else if (kind == 2) field = slot + record + offsetof(LayerRecord, MaskBlock);
        else if (kind == 3) field = slot + offsetof(ImageSlot, SelectionBlock);
        else continue;
        AllocBlockProc(reinterpret_cast<uint16_t*>(field), size);
        uint16_t handle;
        std::memcpy(&handle, field, 2);
        if (handle != 0 && size > 0) {
            const std::vector<uint8_t> fill(size_t(size), uint8_t(0x40 + kind));
            WriteBlockProc(fill.data(), size, handle, 0);
        }
    }
    PluginData->OK = ok;
    PluginData->ErrorText = text;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    if (!CheckPluginApi()) return;
    if (command == PluginRun && PluginData->Command == PluginLoad) Load();
}

VX_EXPORT void PluginThread(int32_t* done) { *done = 1; }
