// Animation settings, frame steps, image/animation conversion and frame doubling.
#include "image/animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "gui/memblock.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"

int16_t FrameTicks = 2;
uint8_t PreviewShowSelection = 1;
uint8_t PreviewHideWindows = 0;
int16_t PreviewPlayer = 2;
int16_t PreviewShow = 1;

namespace {

bool IsAnimationImage(uint16_t image) { return ImageOpen(image) && Img(image).IsAnimation == 1; }

void RedrawImageWindow(uint16_t image) {
    const uint16_t w = Img(image).Window;
    if (w >= 1 && w <= MaxWindows && WindowTable[w].InUse && WindowTable[w].ImageNumber == image) {
        WindowTable[w].IconKind = Img(image).IsAnimation ? 2 : 1;
        DrawWindow(w);
    }
}

BlockHandle CopyBlock(BlockHandle source) {
    if (source < 1 || source > MaxBlocks || !BlockTable[source].inUse) return 0;
    BlockHandle h = 0;
    const int32_t size = BlockTable[source].size;
    AllocBlock(h, size);
    if (h != 0 && BlockTable[h].memory && BlockTable[source].memory)
        std::memcpy(BlockTable[h].memory, BlockTable[source].memory, size_t(size));
    return h;
}

void Finish(uint16_t image) {
    Img(image).Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

}  // namespace

void InitAnimation() {
    FrameTicks = 2;
    PreviewShowSelection = 1;
    PreviewHideWindows = 0;
    PreviewPlayer = 2;
    PreviewShow = 1;
}

bool SetCurrentFrame(uint16_t image, int32_t frame) {
    if (!IsAnimationImage(image)) return false;
    ImageSlot& s = Img(image);
    const int32_t count = std::min<int32_t>(s.LayerCount, kMaxLayers);
    if (frame < 1 || frame > count || frame == s.CurrentLayer) return false;
    s.CurrentLayer = uint16_t(frame);
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
    return true;
}

void FirstFrame(uint16_t image) { SetCurrentFrame(image, 1); }
void PreviousFrame(uint16_t image) {
    if (IsAnimationImage(image)) SetCurrentFrame(image, Img(image).CurrentLayer - 1);
}
void NextFrame(uint16_t image) {
    if (IsAnimationImage(image)) SetCurrentFrame(image, Img(image).CurrentLayer + 1);
}
void LastFrame(uint16_t image) {
    if (IsAnimationImage(image)) SetCurrentFrame(image, std::min<int32_t>(Img(image).LayerCount, kMaxLayers));
}

void ConvertImageAnimation(uint16_t image) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const int count = std::min<int>(s.LayerCount, kMaxLayers);
    if (s.IsAnimation) {
        if (!AskYesNo("Convert animation to image? Undo is not possible.")) return;
        if (!ImageOpen(image)) return;
        for (int n = 1; n <= count; ++n) {
            LayerRecord& l = s.Layer(n);
            l.Visible = 1;
            l.Transparency = 0;
            l.Name = n == 1 ? std::string("Background") : "Layer " + NumberToText(n).Str();
        }
        s.IsAnimation = 0;
    } else {
        if (!AskYesNo("Convert image to animation? Undo is not possible.")) return;
        if (!ImageOpen(image)) return;
        uint8_t bg[3];
        GetPaintBackground(bg[0], bg[1], bg[2]);
        BeginProgress("Converting");
        std::vector<uint8_t> row;
        for (int n = 1; n <= count; ++n) {
            ShowProgress(n, count);
            LayerRecord& l = s.Layer(n);
            if (l.HasMask == 1) {
                BlockHandle mask = l.MaskBlock;
                FreeBlock(mask);
            }
            l.MaskBlock = 0;
            l.HasMask = 0;
            l.MaskEnabled = 0;
            const BlockHandle h = l.PixelBlock;
            const int32_t w = l.Width, height = l.Height;
            if (h >= 1 && h <= MaxBlocks && BlockTable[h].inUse && BlockTable[h].memory &&
                int64_t(BlockTable[h].size) >= int64_t(w) * height * 4) {
                uint8_t* p = static_cast<uint8_t*>(BlockTable[h].memory);
                for (int64_t i = 0, end = int64_t(w) * height; i < end; ++i, p += 4) {
                    const int t = p[3];
                    if (t == 0) continue;
                    for (int k = 0; k < 3; ++k)
                        p[k] = uint8_t(bg[k] + std::lround(double(255 - t) * (int(p[k]) - bg[k]) / 255.0));
                    p[3] = 0;
                }
            }
            l.Name = "Frame " + NumberToText(n).Str();
        }
        EndProgress();
        s.IsAnimation = 1;
        if (s.CurrentLayer < 1 || s.CurrentLayer > count) s.CurrentLayer = 1;
    }
    DiscardUndo(image);
    RedrawImageWindow(image);
    Finish(image);
}

void DuplicateAllFrames(uint16_t image) {
    if (!IsAnimationImage(image)) return;
    ImageSlot& s = Img(image);
    const int n = s.LayerCount;
    // Twice the frames must still fit the frame table.
    if (n < 1 || 2 * n > kMaxLayers) {
        ShowMessage(FrameLimitText);
        return;
    }
    const bool swap = AskYesNo("Do you want to swap frame order in animation copy ?");
    if (!IsAnimationImage(image) || s.LayerCount != n) return;
    BeginProgress("Duplicating animation");
    for (int i = 1; i <= n; ++i) {
        ShowProgress(i, n);
        const int from = swap ? n - i + 1 : i;
        LayerRecord& l = s.Layer(n + i);
        std::memcpy(static_cast<void*>(&l), &s.Layer(from), sizeof l);
        l.PixelBlock = CopyBlock(s.Layer(from).PixelBlock);
        l.MaskBlock = l.HasMask == 1 ? CopyBlock(s.Layer(from).MaskBlock) : 0;
        if (l.MaskBlock == 0) l.HasMask = 0;
        s.LayerCount = uint16_t(n + i);
        SaveUndo(image, uint16_t(n + i), UndoLayerAdded, "duplicate frame");
    }
    EndProgress();
    Finish(image);
}
