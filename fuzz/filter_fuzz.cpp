// What a file-format plug-in hands back: each part is a file for the slot-play
// library (tests/plugtest/slotplay.cpp), which copies the header and layer records it
// holds into the prepared slot and allocates the blocks it asks for. One part opens
// as one image; several open as a numbered sequence (the question answered Yes).
// Another image is open meanwhile: whatever a load hands back, that image's blocks
// and undo data stay as they were, and a loaded image renders and closes with every
// block given back.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "effects/plugins.h"
#include "fuzz/fuzz_kit.h"
#include "gui/filedlg.h"
#include "gui/memblock.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/selection.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/engine.h"
#include "shell/config.h"
#include "shell/fileio.h"

namespace {

std::string g_filters;

void Prepare() {
    static bool done = false;
    if (done) return;
    done = true;
    if (!fkit::KeepCopy(std::string(VX_FUZZ_DATA) + "/fzslot.so", "filters/fzslot.so")) std::abort();
    g_filters = fkit::Windows(fkit::KeptFolder() + "/filters") + "\\";
}

std::vector<std::pair<BlockHandle, std::vector<uint8_t>>> Held(uint16_t image) {
    const ImageSlot& s = Img(image);
    std::vector<std::pair<BlockHandle, std::vector<uint8_t>>> held;
    for (BlockHandle h : {BlockHandle(s.ViewBlock), BlockHandle(s.Layer(1).PixelBlock),
                          BlockHandle(UndoTable[image].Entry(1).DataBlock)}) {
        std::vector<uint8_t> bytes;
        if (h >= 1 && h <= MaxBlocks && BlockTable[h].inUse)
            bytes.assign(static_cast<const uint8_t*>(BlockTable[h].memory),
                         static_cast<const uint8_t*>(BlockTable[h].memory) + BlockTable[h].size);
        held.emplace_back(h, std::move(bytes));
    }
    return held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    Prepare();
    fkit::EmptyScratch();
    Plugins = g_filters;
    ScanPlugins();
    InitFileIO();
    UndoSteps = 32;
    const std::vector<std::string> parts = fkit::Parts(data, size);
    const bool sequence = parts.size() > 1;
    for (size_t k = 0; k < parts.size(); ++k)
        fkit::Put(sequence ? "seq" + std::to_string(k + 1) + ".slt" : "image.slt", parts[k]);

    const uint16_t other = CreateImage(40, 30, 72, "other", 2);
    if (!other) std::abort();
    RenderNewImage(other);
    OpenImageWindow(other, 1);
    SaveUndo(other, 1, UndoLayerDeleted, "keep");
    const auto before = Held(other);

    BrowserDirectory = fkit::Windows(fkit::ScratchFolder());
    AutodetectAnimations = sequence;
    FileDialogName = sequence ? "seq1.slt" : "image.slt";
    if (sequence) fkit::Queue({"key y"});
    OpenImage(false);
    if (Held(other) != before) {
        std::fprintf(stderr, "vxfuzz: a load changed another image's blocks\n");
        std::abort();
    }
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        if (n == other || !ImageOpen(n)) continue;
        RenderImage(n);
        SelectAll(n);
        InvertSelection(n);
        RenderImage(n);
    }
    fkit::EndInput();
    AutodetectAnimations = false;
    return 0;
}
