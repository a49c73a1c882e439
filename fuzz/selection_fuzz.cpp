// Selection files, mask files and the file dialog's native-image preview: part 1 is a
// selection file, part 2 a mask file, part 3 a native image file. The selection is
// loaded into an open image (whose layer takes the mask file's sides when they are
// small), worked on by the Select menu's commands and rendered; saved and loaded
// again it must come back the same. The mask is loaded onto the layer, inverted and
// applied. The file dialog opens on the native file and shows its preview.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "gui/filedlg.h"
#include "gui/memblock.h"
#include "image/compose.h"
#include "image/masks.h"
#include "image/newfile.h"
#include "image/selection.h"
#include "image/slots.h"

namespace {

std::vector<uint8_t> SelectionLevels(uint16_t image) {
    const ImageSlot& s = Img(image);
    if (!s.HasSelection) return {};
    std::vector<uint8_t> v(size_t(s.SelectionWidth) * size_t(s.SelectionHeight));
    if (!ReadBlock(s.SelectionBlock, 0, v.data(), int32_t(v.size()))) std::abort();
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    const std::string selection = fkit::Put("sel.vxs", parts[0]);
    const std::string mask = fkit::Put("mask.vxm", parts.size() > 1 ? parts[1] : "");
    if (parts.size() > 2) fkit::Put("pic.vxl", parts[2]);

    int32_t w = 40, h = 30;
    if (parts.size() > 1 && parts[1].size() >= 21) {
        int32_t mw, mh;
        std::memcpy(&mw, parts[1].data() + 13, 4);
        std::memcpy(&mh, parts[1].data() + 17, 4);
        if (mw >= 1 && mw <= 300 && mh >= 1 && mh <= 300) w = mw, h = mh;
    }
    const uint16_t image = CreateImage(w, h, 72, "selection", 2);
    if (image) {
        RenderNewImage(image);
        OpenImageWindow(image, 1);
    }
    if (image && ReadSelectionFile(image, selection)) {
        InvertSelection(image);
        FlipSelectionHorizontal(image);
        FlipSelectionVertical(image);
        SmoothSelectionBorder(image);
        ExpandSelectionBorder(image);
        RenderImage(image);
        const std::vector<uint8_t> levels = SelectionLevels(image);
        const std::string again = fkit::Windows(fkit::ScratchFolder() + "/again.vxs");
        if (WriteSelectionFile(image, again)) {
            Deselect(image);
            if (!ReadSelectionFile(image, again) || SelectionLevels(image) != levels) {
                std::fprintf(stderr, "vxfuzz: a saved selection did not load back the same\n");
                std::abort();
            }
        }
    }
    if (ImageOpen(image) && ReadMaskFile(image, mask, "mask.vxm")) {
        InvertLayerMask(image);
        RenderImage(image);
        ApplyLayerMask(image);
        RenderImage(image);
    }

    CurrentDirectory = fkit::Windows(fkit::ScratchFolder());
    ClearFileTypes();
    AddFileType("*.*", "all files");
    FileTypeIndex = 1;
    FileDialogName = "pic.vxl";
    fkit::Queue({"key escape"});
    RunFileDialog("Open file...");
    fkit::EndInput();
    return 0;
}
