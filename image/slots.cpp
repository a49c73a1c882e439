// The document store: image slots, layer insertion, closing with its questions, and
// the sweep of memory blocks that no document holds.
#include "image/slots.h"

#include "image/compose.h"

#include <cstring>
#include <string>
#include "gui/msgbox.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/animation.h"
#include "image/newfile.h"
#include "image/quickzoom.h"
#include "image/clipboard.h"
#include "image/newfile.h"
#include "image/colrange.h"
#include "image/transform.h"
#include "image/undo.h"
#include "image/view.h"
#include "image/compose.h"

ImageSlot ImageSlots[kMaxImages];
uint16_t ImageSlotCursor = 0;
ImageSlot* ImageSlotsAddress = nullptr;
PStr<32> AuthorName;

bool (*SaveImageHook)(uint16_t image) = nullptr;
void (*DiscardUndoHook)(uint16_t image) = nullptr;
int (*ImagesWithUndoHook)() = nullptr;
bool (*ClipboardHoldsDataHook)() = nullptr;
bool (*EffectActiveHook)(uint16_t image) = nullptr;
void (*StopEffectHook)(uint16_t image) = nullptr;
void (*EndEffectHook)(uint16_t image) = nullptr;
void (*ImageStateHook)() = nullptr;

namespace {

constexpr int MaxKeptOwners = 16;
BlockHandle* g_keptOwners[MaxKeptOwners] = {};
bool g_closingForExit = false;   // CloseAllImages runs: yes/no only, effects do not hold

// A fresh layer record with every default a new layer takes.
void SetLayerDefaults(LayerRecord& l) {
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    l.Name = "New layer";
    l.BlendType = 1;
    l.Visible = 1;
    l.ShadowAngle = 135;
    l.ShadowVisibility = 75;
    l.ShadowDistance = 5;
    l.ShadowBlur = 5;
    l.BevelDistance = 3;
    l.BevelIntensity = 6;
    l.BevelBlur = 5;
    l.BevelType = 1;
    l.GridWidth = 16;
    l.GridHeight = 16;
    l.GridLight = 32;
    l.GridType = 1;
}

// Record fields are packed: blocks go in and out of them by value, never by reference.
BlockHandle NewBlock(int64_t size) {
    BlockHandle h = 0;
    AllocBlock(h, int32_t(size));
    return h;
}
void DropBlock(BlockHandle handle) { FreeBlock(handle); }

bool SideAllowed(int32_t side) { return side >= 1 && side <= MaxImageSide; }

// The name up to its first blank.
std::string_view FirstWord(std::string_view name) {
    const size_t blank = name.find(' ');
    return blank == std::string_view::npos ? name : name.substr(0, blank);
}

// Frees every block the slot owns and marks it free.
void ReleaseSlot(uint16_t image) {
    ImageSlot& s = Img(image);
    s.InUse = 0;
    DirtyRegions[image].Shown = 0;
    DirtyRegions[image].Done = 1;
    const int count = s.LayerCount <= kMaxLayers ? s.LayerCount : kMaxLayers;
    for (int n = count; n >= 1; --n) {
        LayerRecord& l = s.Layer(n);
        if (l.HasMask == 1) DropBlock(l.MaskBlock);
        DropBlock(l.PixelBlock);
        l.MaskBlock = l.PixelBlock = 0;
    }
    DropBlock(s.ViewBlock);
    s.ViewBlock = 0;
    if (s.HasSelection == 1) DropBlock(s.SelectionBlock);
    s.SelectionBlock = 0;
    s.HasSelection = 0;
    if (DiscardUndoHook) DiscardUndoHook(image);
}

}  // namespace

void InitImageUnit() {
    std::memset(static_cast<void*>(ImageSlots), 0, sizeof ImageSlots);
    ImageSlotCursor = 0;
    SelectionWeightShift = 1;
    InitUndo();
    InitNewFile();
    InitImageView();
    InitQuickZoom();
    InitAnimation();
    InitImageSize();
    InitColorRange();
    InitClipboard();
    // The other modules of the image core set their own start values: the pending
    // rectangles and render settings (compositor), the selection antialiasing
    // (selection tools).
}

bool ImageOpen(int image) { return image >= 1 && image <= kMaxImages && Img(image).InUse == 1; }

void MarkImageStateChanged() {
    if (ImageStateHook) ImageStateHook();
}

uint16_t FindFreeImageSlot() {
    int n = ImageSlotCursor;
    for (int tries = 0; tries < kMaxImages; ++tries) {
        n = n >= kMaxImages ? 1 : n + 1;
        if (Img(n).InUse == 0) {
            ImageSlotCursor = uint16_t(n);
            return uint16_t(n);
        }
    }
    return 0;
}

uint16_t CreateImage(int32_t width, int32_t height, int32_t resolution, std::string_view name, int16_t content) {
    if (!SideAllowed(width) || !SideAllowed(height)) return 0;
    const uint16_t slot = FindFreeImageSlot();
    if (slot == 0) {
        ShowMessage(NoFreeSlotText);
        return 0;
    }
    ImageSlot& s = Img(slot);
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.InUse = 1;
    s.Name = name;
    s.Author = AuthorName.View();
    s.Width = width;
    s.Height = height;
    s.Resolution = double(resolution);
    s.ShowRed = s.ShowGreen = s.ShowBlue = 1;
    uint8_t r = 255, g = 255, b = 255, t = 0;
    switch (content) {
    case 1: GetPaintBackground(r, g, b); break;
    case 2: break;
    case 3: t = 255; break;
    default: content = 0; break;
    }
    if (content != 0) {
        NewLayer(slot, width, height, r, g, b, t);
        s.CurrentLayer = 1;
    }
    // Without a layer the current layer stays 0, so that the caller's first NewLayer
    // becomes layer 1 rather than an orphan record 2 above an empty first one.
    s.Layer(1).Name = "Background";
    return slot;
}

uint16_t NewLayer(uint16_t image, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t t) {
    if (!ImageOpen(image) || !SideAllowed(width) || !SideAllowed(height)) return 0;
    ImageSlot& s = Img(image);
    if (s.LayerCount >= kMaxLayers) {
        ShowMessage("Maximum amount of layers/frames reached.");
        return 0;
    }
    const int count = s.LayerCount;
    const int n = (s.CurrentLayer < count ? s.CurrentLayer : count) + 1;
    if (n <= count) std::memmove(&s.Layer(n + 1), &s.Layer(n), sizeof(LayerRecord) * size_t(count - n + 1));
    s.CurrentLayer = uint16_t(n);
    LayerRecord& l = s.Layer(n);
    SetLayerDefaults(l);
    l.X = s.Width / 2 - width / 2;
    l.Y = s.Height / 2 - height / 2;
    l.Width = width;
    l.Height = height;
    const int64_t rowBytes = int64_t(width) * 4;
    l.PixelBlock = NewBlock(rowBytes * height);
    static uint8_t row[MaxImageSide * 4];
    for (int32_t x = 0; x < width; ++x) {
        row[4 * x] = r;
        row[4 * x + 1] = g;
        row[4 * x + 2] = b;
        row[4 * x + 3] = t;
    }
    for (int32_t y = 0; y < height; ++y) WriteBlock(row, int32_t(rowBytes), l.PixelBlock, int32_t(rowBytes * y));
    s.LayerCount = uint16_t(count + 1);
    return uint16_t(n);
}

void CloseImageSlot(uint16_t image) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const bool exiting = g_closingForExit;
    if (!exiting && EffectActiveHook && EffectActiveHook(image)) {
        if (AskYesNo("There is effect active on this image, do you want to stop it ?") && StopEffectHook)
            StopEffectHook(image);
        return;
    }
    if (s.Changed != 0) {
        std::string question = "Image \"";
        question += '\x07';
        question += FirstWord(s.Name.View());
        question += '\x06';
        question += "\" was not saved since last change was made, save now?";
        bool save;
        if (exiting) {
            save = AskYesNo(question);
        } else {
            const uint8_t answer = AskYesNoCancel(question);
            if (answer == 3) return;
            save = answer == 1;
        }
        // An image whose save was asked for and did not happen stays open.
        if (save && !(SaveImageHook && SaveImageHook(image))) return;
        // The question's wait ran the idle work; the image may be gone already.
        if (!ImageOpen(image)) return;
    }
    // Nothing may step on the slot once it is freed (the exit closes images with runs).
    if (EndEffectHook) EndEffectHook(image);
    uint16_t window = s.Window;
    ReleaseSlot(image);
    s.Window = 0;
    if (window >= 1 && window <= MaxWindows && WindowTable[window].InUse && WindowTable[window].ImageNumber == image)
        RemoveWindow(window);
    MarkImageStateChanged();
}

void CloseImage() {
    const uint16_t window = ClosingWindow;
    if (window < 1 || window > MaxWindows || !WindowTable[window].InUse) return;
    const uint16_t image = WindowTable[window].ImageNumber;
    if (!ImageOpen(image)) {
        // A window that shows no open image just goes.
        uint16_t w = window;
        RemoveWindow(w);
        return;
    }
    // The slot's record of its window is what closing removes; keep them in step.
    Img(image).Window = window;
    CloseImageSlot(image);
}

void CloseAllImages() {
    g_closingForExit = true;
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        if (!ImageOpen(n)) continue;
        ClosingWindow = Img(n).Window;
        CloseImageSlot(n);
    }
    g_closingForExit = false;
}

void KeepBlockFromSweep(BlockHandle* owner, bool keep) {
    for (BlockHandle*& o : g_keptOwners)
        if (o == owner) {
            if (!keep) o = nullptr;
            return;
        }
    if (!keep || !owner) return;
    for (BlockHandle*& o : g_keptOwners)
        if (!o) {
            o = owner;
            return;
        }
}

void SweepMemoryBlocks() {
    int holders = 0;
    for (int n = 1; n <= kMaxImages; ++n)
        if (Img(n).InUse) ++holders;
    if (ClipboardHoldsDataHook && ClipboardHoldsDataHook()) ++holders;
    if (ImagesWithUndoHook) holders += ImagesWithUndoHook();
    if (holders != 0) return;
    // The table itself says whether any block is left; the system's free-memory figure
    // moves on its own and is no test for it.
    for (int h = 1; h <= MaxBlocks; ++h) {
        if (!BlockTable[h].inUse) continue;
        bool kept = false;
        for (BlockHandle* o : g_keptOwners)
            if (o && *o == h) kept = true;
        if (kept) continue;
        BlockHandle handle = BlockHandle(h);
        FreeBlock(handle);
    }
}
