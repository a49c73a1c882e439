// Layer masks and mask files.
#include "image/masks.h"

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
#include "image/undo.h"
#include "win32/win32.h"

namespace {

// The current layer of an open image, none otherwise.
LayerRecord* CurrentLayerOf(uint16_t image) {
    // Layers are numbered from 1, so 0 and numbers above LayerCount count as no current layer. The
    // size test refuses an empty or oversized layer here, which bounds the Width * Height products
    // the callers compute in 32 bits.
    if (!ImageOpen(image)) return nullptr;
    ImageSlot& s = Img(image);
    if (s.CurrentLayer < 1 || s.CurrentLayer > s.LayerCount || s.CurrentLayer > kMaxLayers) return nullptr;
    LayerRecord& l = s.Layer(s.CurrentLayer);
    if (l.Width < 1 || l.Height < 1 || l.Width > MaxImageSide || l.Height > MaxImageSide) return nullptr;
    return &l;
}

// The flag alone is not enough: the block must be in use and hold at least one byte per pixel, so
// a 100 x 50 layer needs 5000 bytes. The product is taken in 64 bits so that the comparison itself
// cannot overflow.
bool HasUsableMask(const LayerRecord& l) {
    return l.HasMask == 1 && l.MaskBlock != 0 && BlockTable[l.MaskBlock].inUse &&
           int64_t(BlockTable[l.MaskBlock].size) >= int64_t(l.Width) * l.Height;
}

// After a mask change: the image is changed, the shell redraws its tool windows
// and the composite is brought up to date.
void MaskChanged(uint16_t image) {
    Img(image).Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

// One filled row is written Height times at offsets y * Width, so filling needs one extra row of
// memory, not a second mask. The caller takes over the block and has to store it in MaskBlock.
BlockHandle NewMask(const LayerRecord& l, uint8_t fill) {
    BlockHandle h = 0;
    AllocBlock(h, l.Width * l.Height);
    std::vector<uint8_t> row(size_t(l.Width), fill);
    for (int32_t y = 0; y < l.Height; ++y) WriteBlock(row.data(), l.Width, h, y * l.Width);
    return h;
}

// The handle is cleared together with the flags, so a second call finds 0 and frees nothing. A
// layer without a block just gets its three fields reset.
void FreeMask(LayerRecord& l) {
    BlockHandle h = l.MaskBlock;
    if (h != 0) FreeBlock(h);
    l.MaskBlock = 0;
    l.HasMask = 0;
    l.MaskEnabled = 0;
}

// Shared by saving and loading. The list is emptied first so that types set for an earlier dialog
// do not stay in it.
void MaskFileTypes() {
    ClearFileTypes();
    AddFileType("*.vxm", "Vexalon Mask");
    FileTypeIndex = 1;
}

}  // namespace

bool AddLayerMask(uint16_t image, uint8_t value) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l || l->HasMask == 1) return false;
    // The undo step is taken before the record changes, while the layer still has no mask.
    SaveUndo(image, Img(image).CurrentLayer, UndoMaskAdded, "add mask");
    l->MaskBlock = NewMask(*l, value);
    l->HasMask = 1;
    l->MaskEnabled = 1;
    // Target 1 is the mask, so editing continues on the new mask rather than on the pixels.
    Img(image).EditTarget = 1;
    MaskChanged(image);
    return true;
}

bool RemoveLayerMask(uint16_t image) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l || l->HasMask != 1) return false;
    std::string question = "Are you sure you want to delete mask from layer \"\x07";
    question.append(l->Name.View());
    question += "\x06\" ?";
    // Declining leaves the layer and the undo list as they were.
    if (!AskYesNo(question)) return false;
    l = CurrentLayerOf(image);   // the question's wait may have let the image change
    if (!l || l->HasMask != 1) return false;
    // The undo step must come before FreeMask, while the mask's block still exists.
    SaveUndo(image, Img(image).CurrentLayer, UndoMaskSaved, "remove mask");
    FreeMask(*l);
    // With the mask gone, the edit target has to go back to the pixels.
    Img(image).EditTarget = 0;
    MaskChanged(image);
    return true;
}

bool ApplyLayerMask(uint16_t image) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l || !HasUsableMask(*l)) return false;
    Img(image).EditTarget = 0;
    DiscardUndo(image);   // this step cannot be undone
    // Straight on the blocks: the whole layer takes the mask, whatever the selection
    // or the channel lock, because the mask is gone afterwards.
    const int32_t w = l->Width, h = l->Height;
    // One row of each block is held at a time: four bytes per pixel for the layer at y * w * 4,
    // one byte per pixel for the mask at y * w.
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * 4), mask(static_cast<size_t>(w));
    BeginProgress("Applying mask");
    for (int32_t y = 0; y < h; ++y) {
        ShowProgress(y, h - 1);
        if (!ReadBlock(l->PixelBlock, y * w * 4, pixels.data(), w * 4) || !ReadBlock(l->MaskBlock, y * w, mask.data(), w))
            continue;
        // The fourth byte is the transparency, and the hidden part of the mask is added to it.
        // With T = 100 and mask 200 the result is 100 + 55 = 155; mask 255 leaves T alone and mask
        // 0 always gives 255.
        for (int32_t x = 0; x < w; ++x) pixels[size_t(x) * 4 + 3] = uint8_t(std::min(255, pixels[size_t(x) * 4 + 3] + 255 - mask[size_t(x)]));
        WriteBlock(pixels.data(), w * 4, l->PixelBlock, y * w * 4);
    }
    EndProgress();
    FreeMask(*l);
    MaskChanged(image);
    return true;
}

bool InvertLayerMask(uint16_t image) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l || !HasUsableMask(*l)) return false;
    // The undo step covers the whole layer with the mask as its target.
    ImageSlot& s = Img(image);
    // The edit target is switched only for the undo call and then put back, so the user's own
    // choice survives.
    const uint8_t target = s.EditTarget;
    s.EditTarget = 1;
    // The corners are inclusive and in image coordinates: a layer at X = 10 with Width 5 covers 10
    // to 14.
    SaveUndoRect(image, s.CurrentLayer, l->X, l->Y, l->X + l->Width - 1, l->Y + l->Height - 1, "invert");
    s.EditTarget = target;
    const int32_t w = l->Width, h = l->Height;
    std::vector<uint8_t> mask(static_cast<size_t>(w));
    BeginProgress("Inverting mask");
    for (int32_t y = 0; y < h; ++y) {
        ShowProgress(y, h - 1);
        if (!ReadBlock(l->MaskBlock, y * w, mask.data(), w)) continue;
        // 0 and 255 change places and 100 becomes 155. Inverting twice restores the mask.
        for (uint8_t& m : mask) m = uint8_t(255 - m);
        WriteBlock(mask.data(), w, l->MaskBlock, y * w);
    }
    EndProgress();
    MaskChanged(image);
    return true;
}

bool WriteMaskFile(uint16_t image, const std::string& path, std::string_view name) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l || !HasUsableMask(*l)) return false;
    uint8_t header[MaskHeaderSize];
    // All 13 bytes of the signature are copied, the final control byte included and no terminating
    // zero. Width follows at 13 and height at 17, which fills the 21 bytes; a 10 x 4 mask makes a
    // file of 61 bytes.
    std::memcpy(header, MaskSignature.data(), 13);
    std::memcpy(header + 13, &l->Width, 4);
    std::memcpy(header + 17, &l->Height, 4);
    // The rows go to a file beside the old one, which is replaced once all are written.
    SafeFile f;
    if (!CreateSafeFile(f, path) || !WriteSafeFile(f, header, sizeof header)) {
        DiscardSafeFile(f);
        ShowMessage("Error creating file.");
        return false;
    }
    const int32_t w = l->Width, h = l->Height;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    bool ok = true;
    BeginProgress("Saving mask (" + std::string(name) + ")");
    for (int32_t y = 0; y < h && ok; ++y) {
        ShowProgress(y, h - 1);
        // The first failed read or write clears ok, which ends the loop and sends the new file to
        // be discarded.
        ok = ReadBlock(l->MaskBlock, y * w, row.data(), w) && WriteSafeFile(f, row.data(), size_t(w));
    }
    if (ok) {
        // Replacing the old file can fail as well, so its result becomes the function's.
        ok = CommitSafeFile(f);
    } else {
        DiscardSafeFile(f);
    }
    EndProgress();
    if (!ok) ShowMessage("Error writing to file.");
    return ok;
}

bool ReadMaskFile(uint16_t image, const std::string& path, std::string_view name) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l) return false;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        ShowMessage("Error opening selected file or file does not exist.;" + path);
        return false;
    }
    uint8_t header[MaskHeaderSize];
    if (!ReadExactly(f, header, sizeof header) || std::memcmp(header, MaskSignature.data(), 13) != 0) {
        CloseHandle(f);
        ShowMessage("File corrupt or not Vexalon mask file.");
        return false;
    }
    int32_t w, h;
    std::memcpy(&w, header + 13, 4);
    std::memcpy(&h, header + 17, 4);
    // The layer's size was already checked by CurrentLayerOf, so equality also keeps a negative or
    // huge size in the file from reaching the allocation below.
    if (w != l->Width || h != l->Height) {
        CloseHandle(f);
        ShowMessage("Mask has different resolution than current layer. (" + std::to_string(w) + "x" +
                    std::to_string(h) + ")");
        return false;
    }
    // The header matches the layer: only its rows are read, whatever follows them.
    // The mask is not touched until every row has been read.
    std::vector<uint8_t> bytes(size_t(w) * size_t(h));
    bool ok = true;
    BeginProgress("Loading mask (" + std::string(name) + ")");
    for (int32_t y = 0; y < h && ok; ++y) {
        ShowProgress(y, h - 1);
        ok = ReadExactly(f, bytes.data() + size_t(y) * size_t(w), DWORD(w));
    }
    EndProgress();
    CloseHandle(f);
    if (!ok) {
        ShowMessage("Error reading from file.");
        return false;
    }
    l = CurrentLayerOf(image);
    if (!l) return false;
    // A usable mask is overwritten in place and keeps its MaskEnabled setting. Otherwise the
    // leftovers are released and a new, enabled mask is made.
    if (!HasUsableMask(*l)) {
        FreeMask(*l);
        BlockHandle m = 0;
        AllocBlock(m, w * h);
        l->MaskBlock = m;
        l->HasMask = 1;
        l->MaskEnabled = 1;
    }
    // The rows lie in bytes without gaps, just as in the block, so one write covers them.
    WriteBlock(bytes.data(), w * h, l->MaskBlock, 0);
    // No undo step: loading a mask is not undone.
    MaskChanged(image);
    return true;
}

void SaveMaskFile(uint16_t image) {
    LayerRecord* l = CurrentLayerOf(image);
    if (!l || !HasUsableMask(*l)) return;
    MaskFileTypes();
    // The name is emptied first, so an empty name after the dialog means that nothing was chosen.
    FileDialogName = "";
    RunFileDialog("Save mask...");
    if (FileDialogName.Length() == 0) return;
    std::string name(FileDialogName.View());
    // The name is cut at its first dot: "sky" and "sky.old.png" both become "sky.vxm".
    name = name.substr(0, name.find('.')) + ".vxm";
    WriteMaskFile(image, InDialogDirectory(name), name);
}

void LoadMaskFile(uint16_t image) {
    if (!CurrentLayerOf(image)) return;
    MaskFileTypes();
    FileDialogName = "";
    RunFileDialog("Load mask...");
    if (FileDialogName.Length() == 0) return;
    std::string name(FileDialogName.View());
    // Unlike saving, a name that has a dot is kept: "sky" becomes "sky.vxm", but "sky.bak" is
    // opened as it is.
    if (name.find('.') == std::string::npos) name += ".vxm";
    ReadMaskFile(image, InDialogDirectory(name), name);
}
