// Selection files: the mask's levels behind a signature and the two sides. A loaded mask
// of another size than the current one is centred on the image.
#include "image/selection.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "gui/filedlg.h"
#include "gui/memblock.h"
#include "gui/msgbox.h"
#include "gui/safefile.h"
#include "gui/strip.h"
#include "gui/winsvc.h"
#include "image/compose.h"
#include "image/slots.h"
#include "win32/win32.h"

namespace {

constexpr const char* CorruptText = "File corrupted or not Vexalon selection file.";

void SelectionFileTypes() {
    ClearFileTypes();
    AddFileType("*.vxs", "Vexalon Selection");
    FileTypeIndex = 1;
}

// The mask's levels when the record and its block agree, else nullptr.
const uint8_t* MaskLevels(const ImageSlot& s, int32_t& w, int32_t& h) {
    w = s.SelectionWidth, h = s.SelectionHeight;
    const BlockHandle b = s.SelectionBlock;
    if (!s.HasSelection || w < 1 || h < 1 || b < 1 || b > MaxBlocks || !BlockTable[b].inUse) return nullptr;
    if (int64_t(BlockTable[b].size) < int64_t(w) * h) return nullptr;
    return static_cast<const uint8_t*>(BlockTable[b].memory);
}

}  // namespace

bool WriteSelectionFile(uint16_t image, const std::string& path) {
    if (!ImageOpen(image)) return false;
    int32_t w, h;
    if (!MaskLevels(Img(image), w, h)) return false;
    uint8_t header[SelectionHeaderSize];
    std::memcpy(header, SelectionSignature.data(), SelectionSignature.size());
    std::memcpy(header + 18, &w, 4);
    std::memcpy(header + 22, &h, 4);
    // The rows go to a file beside the old one, which is replaced once all are written.
    SafeFile f;
    if (!CreateSafeFile(f, path) || !WriteSafeFile(f, header, sizeof header)) {
        DiscardSafeFile(f);
        ShowMessage("Error creating file.");
        return false;
    }
    bool ok = true;
    BeginProgress("Saving selection");
    for (int32_t y = 0; y < h && ok; ++y) {
        ShowProgress(y, h - 1);
        const uint8_t* levels = MaskLevels(Img(image), w, h);
        ok = levels && WriteSafeFile(f, levels + int64_t(y) * w, size_t(w));
    }
    EndProgress();
    if (ok) {
        ok = CommitSafeFile(f);
    } else {
        DiscardSafeFile(f);
    }
    if (!ok) ShowMessage("Error writing to file.");
    return ok;
}

bool ReadSelectionFile(uint16_t image, const std::string& path) {
    if (!ImageOpen(image)) return false;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        ShowMessage(CorruptText);
        return false;
    }
    uint8_t header[SelectionHeaderSize];
    int32_t w = 0, h = 0;
    bool ok = ReadExactly(f, header, sizeof header) &&
              std::memcmp(header, SelectionSignature.data(), SelectionSignature.size()) == 0;
    if (ok) {
        std::memcpy(&w, header + 18, 4);
        std::memcpy(&h, header + 22, 4);
        // The sides a mask may have, and a file that really holds all the rows, before
        // anything is allocated or read: the size is worked out in 64 bits.
        const DWORD size = GetFileSize(f, nullptr);
        ok = w >= 1 && h >= 1 && w <= MaxImageSide && h <= MaxImageSide && size != INVALID_FILE_SIZE &&
             int64_t(size) >= SelectionHeaderSize + int64_t(w) * int64_t(h);
    }
    if (!ok) {
        CloseHandle(f);
        ShowMessage(CorruptText);
        return false;
    }
    // Every row is read before the selection is touched, so a failed read leaves it whole.
    std::vector<uint8_t> levels(size_t(w) * size_t(h));
    BeginProgress("Loading selection");
    for (int32_t y = 0; y < h && ok; ++y) {
        ShowProgress(y, h - 1);
        ok = ReadExactly(f, levels.data() + size_t(y) * size_t(w), DWORD(w));
    }
    EndProgress();
    CloseHandle(f);
    if (!ok) {
        ShowMessage("Error reading from file.");
        return false;
    }
    if (!ImageOpen(image)) return false;
    ImageSlot& s = Img(image);
    int32_t ow, oh;
    if (s.HasSelection && (!MaskLevels(s, ow, oh) || ow != w || oh != h)) {
        BlockHandle b = s.SelectionBlock;
        if (b >= 1 && b <= MaxBlocks && BlockTable[b].inUse) FreeBlock(b);
        s.SelectionBlock = 0;
        s.HasSelection = 0;
    }
    if (!s.HasSelection) {
        // A mask of another size is centred on the image, perhaps partly outside it.
        BlockHandle b = 0;
        AllocBlock(b, w * h);
        s.SelectionBlock = b;
        s.SelectionWidth = w, s.SelectionHeight = h;
        s.SelectionX = s.Width / 2 - w / 2;
        s.SelectionY = s.Height / 2 - h / 2;
        s.HasSelection = 1;
    }
    std::memcpy(BlockTable[s.SelectionBlock].memory, levels.data(), levels.size());
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
    return true;
}

void SaveSelectionFile(uint16_t image) {
    if (!ImageOpen(image) || !Img(image).HasSelection) return;
    SelectionFileTypes();
    FileDialogName = "";
    RunFileDialog("Save selection...");
    if (FileDialogName.Length() == 0) return;
    std::string name(FileDialogName.View());
    name = name.substr(0, name.find('.')) + ".vxs";
    WriteSelectionFile(image, InDialogDirectory(name));
}

void LoadSelectionFile(uint16_t image) {
    if (!ImageOpen(image)) return;
    SelectionFileTypes();
    FileDialogName = "";
    RunFileDialog("Load selection...");
    if (FileDialogName.Length() == 0) return;
    std::string name(FileDialogName.View());
    if (name.find('.') == std::string::npos) name += ".vxs";
    ReadSelectionFile(image, InDialogDirectory(name));
}
