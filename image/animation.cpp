// Animation settings, frame steps, image/animation conversion and frame doubling.
#include "image/animation.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/sprite.h"
#include "gui/winsvc.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"

// Steps through, converts, doubles and plays back animations, where a frame is a layer of the
// image and CurrentLayer is the frame being shown. Converting and doubling end in Finish, which
// marks the image changed and renders it again. MakeAnimationPreview either hands over to
// PlayRealtime, which mixes frames straight into the image's view block, or has the frames
// rendered into a swap file and streams them from there to the screen. Both players borrow
// CurrentLayer while they run and put it back before their last render, and both wait and listen
// for a stop through WaitFrame.
int16_t FrameTicks = 2;
uint8_t PreviewShowSelection = 1;
uint8_t PreviewHideWindows = 0;
int16_t PreviewPlayer = 2;
int16_t PreviewShow = 1;

namespace {

bool IsAnimationImage(uint16_t image) { return ImageOpen(image) && Img(image).IsAnimation == 1; }

// Redraws the window only while it still belongs to this image, since the slot's window number
// alone does not prove that. The icon is chosen from IsAnimation, so a conversion must set that
// flag before calling this.
void RedrawImageWindow(uint16_t image) {
    const uint16_t w = Img(image).Window;
    if (w >= 1 && w <= MaxWindows && WindowTable[w].InUse && WindowTable[w].ImageNumber == image) {
        WindowTable[w].IconKind = Img(image).IsAnimation ? 2 : 1;
        DrawWindow(w);
    }
}

// Gives the copy a block of its own, so that a duplicated frame never shares pixels or a mask with
// its source. An unused or out-of-range handle gives 0, which callers treat as no block.
BlockHandle CopyBlock(BlockHandle source) {
    if (source < 1 || source > MaxBlocks || !BlockTable[source].inUse) return 0;
    BlockHandle h = 0;
    const int32_t size = BlockTable[source].size;
    AllocBlock(h, size);
    if (h != 0 && BlockTable[h].memory && BlockTable[source].memory)
        std::memcpy(BlockTable[h].memory, BlockTable[source].memory, size_t(size));
    return h;
}

// Closing step of operations that alter the image's content. SetCurrentFrame does not use it,
// because stepping to another frame must not set Changed.
void Finish(uint16_t image) {
    Img(image).Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

}  // namespace

// Puts the settings and the strip's scroll state back to their start values. The Animation
// window's saved position and its page are not touched here.
void InitAnimation() {
    AnimationWindow = 0;
    FrameStripFirst = 1;
    FrameStripMaximum = -1;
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
    // Stepping never wraps: PreviousFrame on frame 1 asks for 0 and NextFrame on the last frame
    // asks for count + 1, and both are refused here. Asking for the current frame is refused too,
    // which saves a needless render.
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
        // The image is tested again because it may have been closed while the question was open.
        if (!ImageOpen(image)) return;
        for (int n = 1; n <= count; ++n) {
            LayerRecord& l = s.Layer(n);
            // Frames become plain layers that are all visible and fully opaque, so the topmost
            // ones may now cover the rest.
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
                // The block is freed through a local copy of the handle, and the record's own
                // handle is zeroed right after, so the layer never keeps the number of a freed
                // block.
                BlockHandle mask = l.MaskBlock;
                FreeBlock(mask);
            }
            l.MaskBlock = 0;
            l.HasMask = 0;
            l.MaskEnabled = 0;
            const BlockHandle h = l.PixelBlock;
            const int32_t w = l.Width, height = l.Height;
            // The block must really hold width x height x 4 bytes before the loop walks it. The
            // product is taken in 64 bits so that large sizes cannot overflow the test. A layer
            // that fails it keeps its pixels, but still loses its mask and gets its new name.
            if (h >= 1 && h <= MaxBlocks && BlockTable[h].inUse && BlockTable[h].memory &&
                int64_t(BlockTable[h].size) >= int64_t(w) * height * 4) {
                uint8_t* p = static_cast<uint8_t*>(BlockTable[h].memory);
                for (int64_t i = 0, end = int64_t(w) * height; i < end; ++i, p += 4) {
                    const int t = p[3];
                    if (t == 0) continue;
                    // Mixes the pixel over the background in proportion to its opacity, 255 - t.
                    // With background 255, component 0 and t = 128 this gives 255 + round(127 x
                    // -255 / 255) = 128. A fully clear pixel becomes exactly the background
                    // colour.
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
    // The undo steps describe the layers as they were before the masks, names and pixels changed,
    // so they are dropped rather than replayed onto the converted image.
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
    // The question may have let the image change. A different frame count would make n, and with
    // it the target positions, wrong.
    if (!IsAnimationImage(image) || s.LayerCount != n) return;
    BeginProgress("Duplicating animation");
    for (int i = 1; i <= n; ++i) {
        ShowProgress(i, n);
        // With swap the copies run backwards: for three frames, sources 3, 2, 1 land in 4, 5, 6,
        // so the result plays forwards and then back.
        const int from = swap ? n - i + 1 : i;
        LayerRecord& l = s.Layer(n + i);
        std::memcpy(static_cast<void*>(&l), &s.Layer(from), sizeof l);
        // The copied record still holds the source's block handles. They are replaced by fresh
        // copies, otherwise two frames would own the same block.
        l.PixelBlock = CopyBlock(s.Layer(from).PixelBlock);
        l.MaskBlock = l.HasMask == 1 ? CopyBlock(s.Layer(from).MaskBlock) : 0;
        // A mask that could not be copied is switched off, so that HasMask never stands without a
        // block behind it.
        if (l.MaskBlock == 0) l.HasMask = 0;
        // The count grows one frame at a time and before SaveUndo, so the layer number passed
        // there already exists. Each copy gets an undo step of its own.
        s.LayerCount = uint16_t(n + i);
        SaveUndo(image, uint16_t(n + i), UndoLayerAdded, "duplicate frame");
    }
    EndProgress();
    Finish(image);
}

// ---------------------------------------------------------------- the players

void (*FrameShownHook)(uint16_t image, int32_t frame) = nullptr;

namespace {

std::string g_swapName;

// One poll of the keyboard and the buttons: Esc or a click ends the playback; any
// other key is taken and dropped.
bool StopRequested() {
    while (KeyPressed()) {
        const uint8_t k = ReadKey();
        if (k == 27) return true;
        // A zero byte announces a key that sends a second byte. Reading it here keeps that second
        // byte from being taken for a key of its own, such as Esc when it happens to be 27.
        if (k == 0) ReadKey();
    }
    return MouseButtonDown(LeftButton | RightButton);
}

// Waits until FrameTicks have passed since start, polling; true when stopped. The
// poll runs at least once, so a frame time of 0 stops as readily as any other.
bool WaitFrame(int32_t start) {
    for (;;) {
        if (StopRequested()) return true;
        // The caller takes start before it draws, so drawing time counts as part of the frame.
        // With FrameTicks 2 and start 100 the wait ends at tick 102, or at once if drawing already
        // took that long.
        if (FrameTicks <= 0 || GetTicks() - start >= FrameTicks) return false;
        RestForInput();
    }
}

// Drops the input left over from playback, so that the keys and the click that stopped it do not
// act on the windows afterwards.
void EmptyKeyboard() {
    while (KeyPressed()) ReadKey();
    MouseButtons = 0;
}

// Returns null unless the block can hold the whole image at the screen's pixel size, since both
// players address Width x Height x BytesPerPixel bytes of it without further tests.
uint8_t* ViewMemory(const ImageSlot& s) {
    const BlockHandle h = s.ViewBlock;
    if (h < 1 || h > MaxBlocks || !BlockTable[h].inUse || !BlockTable[h].memory) return nullptr;
    if (int64_t(BlockTable[h].size) < int64_t(s.Width) * s.Height * BytesPerPixel) return nullptr;
    return static_cast<uint8_t*>(BlockTable[h].memory);
}

std::string TemporaryDirectory() {
    const char* t = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp. Trailing slashes are then cut, but a lone "/"
    // stays.
    std::string d = t && *t ? t : "/tmp";
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    return d;
}

// A new file only this user can read, which cannot have existed before nor be a link.
int CreateSwapFile() {
    std::string name = TemporaryDirectory() + "/$VXL$ANM.XXXXXX";
    // mkstemp writes the final name over the X characters, so it needs a writable, zero-terminated
    // buffer.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd < 0) return -1;
    // Set only once the file exists, so a non-empty name tells the cleanup that there is a file to
    // remove.
    g_swapName = buffer.data();
    return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t n) {
    while (n > 0) {
        // write may accept fewer bytes than asked, so the rest is offered again until nothing is
        // left. An error or a zero result counts as failure.
        const ssize_t k = write(fd, data, n);
        if (k <= 0) return false;
        data += k;
        n -= size_t(k);
    }
    return true;
}

bool ReadAt(int fd, uint8_t* data, size_t n, off_t offset) {
    while (n > 0) {
        // pread takes its own offset and leaves the file position alone, which lets playback jump
        // back to the first frame without seeking. Reaching the end of the file early counts as
        // failure.
        const ssize_t k = pread(fd, data, n, offset);
        if (k <= 0) return false;
        data += k;
        n -= size_t(k);
        offset += k;
    }
    return true;
}

}  // namespace

// The pointer belongs to g_swapName and must not be kept, because starting or ending a preview
// changes that string.
const char* AnimationSwapFileName() { return g_swapName.c_str(); }

void PlayRealtime(uint16_t image) {
    if (!IsAnimationImage(image)) return;
    ImageSlot& s = Img(image);
    const int32_t count = std::min<int32_t>(s.LayerCount, kMaxLayers);
    uint8_t* view = ViewMemory(s);
    if (count < 1 || !view) return;
    // The frame to come back to is the one current when this player starts.
    const uint16_t remembered = s.CurrentLayer;
    SetPointerShape(3);
    const int32_t W = s.Width, H = s.Height, bpp = BytesPerPixel;
    uint8_t bg[3];
    GetPaintBackground(bg[0], bg[1], bg[2]);
    std::vector<Pixel> row(static_cast<size_t>(W));
    int32_t f = 1;
    for (;;) {
        const int32_t start = GetTicks();
        for (int32_t y = 0; y < H; ++y) {
            ReadImageRow(image, uint16_t(f), 0, y, W - 1, row.data());
            for (Pixel& p : row) {
                if (p.T == 0) continue;
                // T = 0 is skipped above because MixColor divides by 256 and would darken opaque
                // pixels slightly: 255 over 0 would give 254. The results can go back into p
                // because the inputs are passed by value.
                MixColor(bg[0], bg[1], bg[2], p.R, p.G, p.B, p.T, p.R, p.G, p.B);
            }
            DitherX = 0;
            DitherY = y;
            ActiveRgbRunToScreen(reinterpret_cast<const uint8_t*>(row.data()), 4, W, view + int64_t(y) * W * bpp);
        }
        // Set directly instead of through SetCurrentFrame, which would render the image over the
        // rows just written to the view.
        s.CurrentLayer = uint16_t(f);
        const uint16_t w = s.Window;
        if (w >= 1 && w <= MaxWindows && WindowTable[w].InUse) DrawWindow(w);
        if (FrameShownHook) FrameShownHook(image, f);
        if (WaitFrame(start)) break;
        f = f >= count ? 1 : f + 1;
    }
    EmptyKeyboard();
    SetPointerShape(1);
    s.CurrentLayer = remembered;
    // The player has overwritten the view, so it is rendered anew once the remembered frame is
    // back.
    InvalidateImage(image);
    RenderImage(image);
}

void MakeAnimationPreview(uint16_t image) {
    if (!IsAnimationImage(image)) return;
    ImageSlot& s = Img(image);
    const int32_t count = std::min<int32_t>(s.LayerCount, kMaxLayers);
    if (count <= 1) return;
    if (PreviewShow == 1) {
        PlayRealtime(image);
        return;
    }
    uint8_t* view = ViewMemory(s);
    if (!view) return;
    const uint16_t rememberedFrame = s.CurrentLayer;
    // The selection and onion-skin flags are changed only for the rendering, so neighbouring
    // frames do not shine through the stored ones. They are restored at the end, also after a disk
    // error.
    const uint8_t rememberedOnion = OnionSkin, rememberedSelection = s.HasSelection;
    if (PreviewShowSelection == 0) s.HasSelection = 0;
    OnionSkin = 0;
    const int32_t W = s.Width, H = s.Height, bpp = BytesPerPixel;
    const size_t rowBytes = size_t(W) * bpp;
    const off_t frameBytes = off_t(rowBytes) * H;   // 64-bit offsets: previews past 2 GiB work
    const uint16_t w = s.Window;
    const bool haveWindow = w >= 1 && w <= MaxWindows && WindowTable[w].InUse && WindowTable[w].ImageNumber == image;
    uint8_t savedZ = 0;
    uint16_t savedFlags = 0;
    bool raised = false, failed = false;

    BeginProgress("Creating animation preview");
    int fd = CreateSwapFile();
    failed = fd < 0;
    for (int32_t i = 1; i <= count && !failed; ++i) {
        ShowProgress(i, count);
        s.CurrentLayer = uint16_t(i);
        // Keeps the window from being redrawn for each frame while the swap file is being filled.
        RedrawWhenRendered = 0;
        InvalidateImageRect(image, 0, 0, W - 1, H - 1, H);
        RenderPending();
        RedrawWhenRendered = 1;
        RowsPerSlice = 64;
        failed = !WriteAll(fd, view, size_t(frameBytes));
    }
    EndProgress();

    if (!failed) {
        // The playback area: visible width and height, and where it starts.
        int32_t ax1, ay1, aw = W, ah = H;
        if (PreviewPlayer == 2 && haveWindow) {
            WindowRecord& r = WindowTable[w];
            savedZ = r.ZOrder;
            savedFlags = r.Flags;
            // Frames are written straight to the frame buffer, not through the window system, so
            // the window is brought to the front first. Its old order and flags are put back after
            // playback.
            r.ZOrder = 255;
            r.Flags = uint16_t(r.Flags | FloatingTool);
            raised = true;
            DrawWindow(w);
            // The area inside the window's borders. For X1 = 100 and X2 = 437 it runs from 119 to
            // 418, 300 pixels: an image 200 wide starts at 169, and one 400 wide is cut to 300.
            const int32_t sx1 = r.X1 + 19, sy1 = r.Y1 + 36, sx2 = r.X2 - 19, sy2 = r.Y2 - 19;
            const int32_t spaceW = std::max(sx2 - sx1 + 1, 0), spaceH = std::max(sy2 - sy1 + 1, 0);
            aw = std::min(W, spaceW);
            ah = std::min(H, spaceH);
            ax1 = sx1 + (spaceW - aw) / 2;
            ay1 = sy1 + (spaceH - ah) / 2;
        } else {
            // Centres the image on the screen, also when the window player finds no window.
            // Clamping stays one pixel inside the desktop to leave room for the outline. With a
            // desktop of 0 to 1023, an image 1100 wide goes from -39..1060 to 1..1022, so aw is
            // 1022.
            ax1 = ScreenMaxX / 2 - W / 2;
            ay1 = ScreenMaxY / 2 - H / 2;
            int32_t ax2 = ax1 + W - 1, ay2 = ay1 + H - 1;
            if (ax1 <= DesktopArea.x1) ax1 = DesktopArea.x1 + 1;
            if (ay1 <= DesktopArea.y1) ay1 = DesktopArea.y1 + 1;
            if (ax2 >= DesktopArea.x2) ax2 = DesktopArea.x2 - 1;
            if (ay2 >= DesktopArea.y2) ay2 = DesktopArea.y2 - 1;
            aw = std::max(ax2 - ax1 + 1, 0);
            ah = std::max(ay2 - ay1 + 1, 0);
            if (PreviewHideWindows) {
                ScreenFillRect(DesktopArea.x1, DesktopArea.y1, DesktopArea.x2, DesktopArea.y2, SkinBackgroundColor);
                FlushRect(DesktopArea.x1, DesktopArea.y1, DesktopArea.x2, DesktopArea.y2);
            }
            PushClip(0, 0, ScreenMaxX, ScreenMaxY);
            DrawRectOutline(ax1 - 1, ay1 - 1, ax1 + aw, ay1 + ah, 0);
            PopClip();
            FlushRect(std::max(ax1 - 1, 0), std::max(ay1 - 1, 0), std::min(ax1 + aw, ScreenMaxX),
                      std::min(ay1 + ah, ScreenMaxY));
        }
        SetStatusText(" Playing animation (ESC - Cancel)");
        SetPointerShape(3);
        const size_t r = size_t(aw) * bpp;
        // With no room to show anything, the loop is skipped and only the cleanup runs.
        bool stop = aw <= 0 || ah <= 0;
        while (!stop && !failed) {
            for (int32_t k = 0; k < count && !stop && !failed; ++k) {
                const int32_t start = GetTicks();
                // Row r of frame k lies at k x frameBytes + r x rowBytes. At 640 x 480 and 4 bytes
                // a pixel, row 10 of the third frame (k = 2) is at 2457600 + 25600 = 2483200. A
                // cut image shows its top left part.
                for (int32_t row = 0; row < ah && !failed; ++row)
                    failed = !ReadAt(fd, FrameBuffer + RowOffsetTable[ay1 + row] + intptr_t(ax1) * bpp, r,
                                     off_t(k) * frameBytes + off_t(row) * off_t(rowBytes));
                // Leaves before the flush, so a partly read frame is not shown.
                if (failed) break;
                WaitVerticalRetrace();
                FlushRect(ax1, ay1, ax1 + aw - 1, ay1 + ah - 1);
                if (FrameShownHook) FrameShownHook(image, k + 1);
                stop = WaitFrame(start);
            }
        }
        EmptyKeyboard();
        ResetStatusText();
    }
    // Success, stop and disk error all meet here, so the file is closed and removed and the
    // borrowed state restored on each of these paths.
    if (fd >= 0) close(fd);
    if (failed) ShowMessage(SwapFileErrorText);
    SetPointerShape(1);
    if (!g_swapName.empty()) unlink(g_swapName.c_str());
    g_swapName.clear();
    // The window's slot is tested again before its record is written, as it may have been released
    // during playback.
    if (raised && WindowTable[w].InUse) {
        WindowTable[w].ZOrder = savedZ;
        WindowTable[w].Flags = savedFlags;
    }
    s.CurrentLayer = rememberedFrame;
    s.HasSelection = rememberedSelection;
    OnionSkin = rememberedOnion;
    InvalidateImage(image);
    RenderImage(image);
    RedrawScreen();
}
