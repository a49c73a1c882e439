// Layer stack commands and merging.
#include "image/layers.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "gui/ctrl.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/blendlist.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"

// Adds, deletes, copies, reorders and merges the records of an image's layer stack, numbered from
// 1 at the bottom to LayerCount. A dialog command stores its image in g_dialogImage, and the OK
// handler, which runs later, works on that image after checking that it is still open. A record
// owns its pixel block and, when HasMask is 1, its mask block, so moving a record moves ownership,
// while copying or dropping one needs care with the handles. Adding and deleting save undo
// entries; reordering and merging discard the history. Each change ends with a redraw.
int16_t (*ActiveImageHook)() = nullptr;

PStr<255> NewLayerName;
int16_t NewLayerContent = 2;
int16_t NewLayerVisibility = 100;
int16_t NewLayerType = 1;
int16_t DuplicateCount = 1;
uint16_t NewLayerWindow = 0;
uint16_t DuplicateWindow = 0;

namespace {

uint16_t g_dialogImage = 0;      // the image a dialog was opened for
uint8_t g_contentList[64];

// Sizes are checked before DuplicateLayers uses them for row buffers and block offsets.
bool LayerUsable(const LayerRecord& l) {
    return l.Width >= 1 && l.Height >= 1 && l.Width <= MaxImageSide && l.Height <= MaxImageSide;
}

void DropBlock(uint16_t handle) {
    // Only this local copy is passed to FreeBlock, so the layer record still holds the old number;
    // callers must clear or overwrite the record afterwards. Handle 0 means no block.
    BlockHandle h = handle;
    if (h != 0) FreeBlock(h);
}

// After a change of the stack: changed, the tool windows told, re-rendered.
void StackChanged(uint16_t image) {
    Img(image).Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

void BuildContentList() {
    // Starting at the head of the buffer makes each opening rewrite the list instead of appending
    // to it. The order fixes the values CreateNewLayer tests: 1 is Background, 2 Transparent.
    uint8_t* pos = g_contentList;
    const uint8_t* end = g_contentList + sizeof g_contentList;
    AddMenuItem(pos, "Background", MenuNormal, end);
    AddMenuItem(pos, "Transparent", MenuNormal, end);
}

// The image an arrange command works on, with its current layer in range.
ImageSlot* ArrangeImage(uint16_t& image) {
    // The caller's variable is written even when null is returned, so it may be used only after
    // the pointer has been tested.
    image = LayerCommandImage();
    if (image == 0) return nullptr;
    ImageSlot& s = Img(image);
    // The arrange commands index and move records by these two numbers without further checks.
    if (s.LayerCount < 1 || s.LayerCount > kMaxLayers || s.CurrentLayer < 1 || s.CurrentLayer > s.LayerCount)
        return nullptr;
    return &s;
}

// The undo entries name layers by their position: once the order changes they
// would write into, or remove, another layer, so the history goes with it.
void Rearranged(uint16_t image) {
    DiscardUndo(image);
    StackChanged(image);
}

}  // namespace

uint16_t LayerCommandImage() {
    const int16_t image = ActiveImageHook ? ActiveImageHook() : 0;
    // A number whose image is no longer open becomes 0 as well, so callers test for 0 only.
    return ImageOpen(image) ? uint16_t(image) : 0;
}

uint8_t VisibilityToTransparency(int32_t percent) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // Rounds to the nearest level with halves going down: 50 percent is 127.5, taken as 127, which
    // gives 128. The ends are exact: 0 gives 255 and 100 gives 0.
    return uint8_t(255 - (255 * percent + 49) / 100);
}

int16_t TransparencyToVisibility(uint8_t t) {
    // Undoes the conversion above: 128 / 2.55 is about 50.2, so the result is 50 percent again.
    return int16_t(100 - std::nearbyint(double(t) / 2.55));
}

// ---------------------------------------------------------------- new layer

void NewLayerDialog() {
    const uint16_t image = LayerCommandImage();
    if (image == 0) return;
    if (NewLayerWindow != 0 && WindowTable[NewLayerWindow].InUse) {
        ActivateWindow(NewLayerWindow);
        return;
    }
    ImageSlot& s = Img(image);
    if (s.LayerCount >= kMaxLayers) {
        ShowMessage("Maximum amount of layers/frames reached.");
        return;
    }
    // Must be set before the animation branch too, because CreateNewLayer reads the image from
    // here and not from the hook.
    g_dialogImage = image;
    if (s.IsAnimation) {
        // A frame skips the dialog, so the values the dialog would have supplied are set here:
        // background fill, full visibility, Normal blending.
        NewLayerContent = 1;
        NewLayerVisibility = 100;
        NewLayerType = 1;
        CreateNewLayer();
        return;
    }
    BuildContentList();
    // Set at every opening, since the frame branch above or an earlier dialog may have left 1
    // here.
    NewLayerContent = 2;
    int16_t x1, y1, x2, y2;
    PlaceDialog(206, 133, x1, y1, x2, y2);
    NewLayerWindow = AddWindow(x1, y1, x2, y2, "New layer", CloseBox | Modal);
    // Tested before the handle is used as an index into WindowTable.
    if (NewLayerWindow == 0) return;
    // The close box then takes the same path as the Cancel button.
    WindowTable[NewLayerWindow].CloseHandler = CloseNewLayerDialog;
    NewLayerName = "Layer " + std::to_string(s.LayerCount + 1);
    NewLayerVisibility = 100;
    NewLayerType = 1;
    BeginControlList();
    AddLabel(62, 9, "Name:", TextColor, LabelRight);
    AddLabel(62, 29, "Content:", TextColor, LabelRight);
    AddLabel(62, 49, "Visibility:", TextColor, LabelRight);
    AddLabel(62, 69, "Type:", TextColor, LabelRight);
    AddEditField(65, 5, 197, 22, NewLayerName, 0);
    AddDropDown(65, 25, 197, 42, g_contentList, &NewLayerContent);
    AddSlider(68, 149, 51, &NewLayerVisibility, 0, 100);
    // Bound to the same variable as the slider and disabled for typing, so it serves as the
    // slider's readout.
    AddEditField(157, 45, 185, 62, &NewLayerVisibility, EditInt16 | CtlDisabled);
    AddLabel(188, 49, "%", TextColor, 0);
    AddDropDown(65, 65, 197, 82, BlendList(), &NewLayerType);
    AddSeparatorLine(0, 199, 86);
    AddCommandButton(92, 91, 142, 108, "OK", CreateNewLayer, CtlBold);
    AddCommandButton(147, 91, 197, 108, "Cancel", CloseNewLayerDialog, 0);
    EndControlList(NewLayerWindow);
    DrawWindow(NewLayerWindow);
}

void CloseNewLayerDialog() {
    if (NewLayerWindow != 0) RemoveWindow(NewLayerWindow);
}

void CreateNewLayer() {
    const uint16_t image = g_dialogImage;
    // The dialog closes before the checks, so an early return below leaves no window behind. A new
    // frame has no dialog to close.
    if (NewLayerWindow != 0) RemoveWindow(NewLayerWindow);
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    // Transparent content is white with the highest transparency, 255; Background replaces it with
    // the paint background colour at 0, fully opaque.
    uint8_t r = 255, g = 255, b = 255, t = 255;
    if (NewLayerContent == 1) {
        GetPaintBackground(r, g, b);
        t = 0;
    }
    const uint16_t n = NewLayer(image, s.Width, s.Height, r, g, b, t);
    if (n == 0) return;
    LayerRecord& l = s.Layer(n);
    std::string operation;
    if (s.IsAnimation) {
        operation = "new frame";
        l.Name = "Frame " + std::to_string(n);
    } else {
        operation = "new layer";
        l.Name = NewLayerName.View();
    }
    // Saved after NewLayer has succeeded, because the entry needs the position n and a failed
    // creation must leave no entry.
    SaveUndo(image, n, UndoLayerAdded, operation);
    l.Transparency = VisibilityToTransparency(NewLayerVisibility);
    // Only the blend types the list offers; a separator or stray value is Normal.
    const int16_t type = NewLayerType;
    l.BlendType = (type >= 1 && type <= 11 && type != 2 && type != 6 && type != 9) ? uint8_t(type) : 1;
    StackChanged(image);
}

// ---------------------------------------------------------------- delete

void DeleteLayer() {
    const uint16_t image = LayerCommandImage();
    if (image == 0) return;
    ImageSlot& s = Img(image);
    // Kept in a local so that the check after the question can tell whether another layer has
    // become current meanwhile.
    const uint16_t c = s.CurrentLayer;
    if (c < 1 || c > s.LayerCount || s.LayerCount > kMaxLayers) return;
    const bool frame = s.IsAnimation != 0;
    if (s.LayerCount <= 1) {
        ShowMessage(frame ? "Cannot delete frame, animation must contatin at least one frame."
                          : "Cannot delete layer, image must contain at least one layer.");
        return;
    }
    std::string question;
    if (frame) {
        question = "Do you really want to delete frame " + std::to_string(c) + " ?";
    } else {
        question = "Do you really want to delete layer \"\x07";
        question.append(s.Layer(c).Name.View());
        question += "\x06\" ?";
    }
    if (!AskYesNo(question)) return;
    // The question's wait ran the idle work: the image or its stack may have changed.
    if (!ImageOpen(image) || s.CurrentLayer != c || s.LayerCount <= 1 || c > s.LayerCount) return;
    LayerRecord& l = s.Layer(c);
    // Both entries are made while the blocks still exist. The mask goes first, so that stepping
    // back from the newest entry brings the layer back before its mask.
    if (l.HasMask == 1) SaveUndo(image, c, UndoMaskSaved, frame ? "delete frame mask" : "delete layer mask");
    SaveUndo(image, c, UndoLayerDeleted, frame ? "delete frame" : "delete layer");
    DropBlock(l.PixelBlock);
    if (l.HasMask == 1) DropBlock(l.MaskBlock);
    const int count = s.LayerCount;
    // With five layers and c = 2, records 3..5 move down to 2..4. The old slot 5 is then zeroed,
    // as it would otherwise repeat the handles now held by slot 4. Deleting the top layer moves
    // nothing.
    std::memmove(&s.Layer(c), &s.Layer(c + 1), sizeof(LayerRecord) * size_t(count - c));
    std::memset(static_cast<void*>(&s.Layer(count)), 0, sizeof(LayerRecord));
    s.LayerCount = uint16_t(count - 1);
    // The number stays the same, which selects the layer that was above the deleted one; after
    // deleting the top layer the new top becomes current.
    if (s.LayerCount < s.CurrentLayer) s.CurrentLayer = s.LayerCount;
    // A target of 1 edits the mask, which the newly current layer may not have.
    if (s.EditTarget == 1 && s.Layer(s.CurrentLayer).HasMask != 1) s.EditTarget = 0;
    StackChanged(image);
}

// ---------------------------------------------------------------- duplicate

void DuplicateLayerDialog() {
    const uint16_t image = LayerCommandImage();
    if (image == 0) return;
    if (DuplicateWindow != 0 && WindowTable[DuplicateWindow].InUse) {
        ActivateWindow(DuplicateWindow);
        return;
    }
    ImageSlot& s = Img(image);
    if (s.LayerCount >= kMaxLayers) {
        ShowMessage("Maximum amount of layers/frames reached.");
        return;
    }
    g_dialogImage = image;
    const bool frame = s.IsAnimation != 0;
    int16_t x1, y1, x2, y2;
    PlaceDialog(155, 80, x1, y1, x2, y2);
    DuplicateWindow = AddWindow(x1, y1, x2, y2, frame ? "Duplicate frame" : "Duplicate layer", CloseBox | Modal);
    if (DuplicateWindow == 0) return;
    WindowTable[DuplicateWindow].CloseHandler = CloseDuplicateDialog;
    DuplicateCount = 1;
    BeginControlList();
    AddLabel(80, 12, frame ? "Frame copies:" : "Layer copies:", TextColor, LabelRight);
    // The limit is the room left in the stack. It is at least 1, since a full stack was refused
    // above.
    AddSpinEdit(85, 8, 143, 25, &DuplicateCount, 1, int16_t(kMaxLayers - s.LayerCount), 0);
    AddSeparatorLine(0, 148, 31);
    AddCommandButton(40, 36, 90, 53, "OK", DuplicateLayers, CtlBold);
    AddCommandButton(93, 36, 143, 53, "Cancel", CloseDuplicateDialog, 0);
    EndControlList(DuplicateWindow);
    DrawWindow(DuplicateWindow);
}

void CloseDuplicateDialog() {
    if (DuplicateWindow != 0) RemoveWindow(DuplicateWindow);
}

void DuplicateLayers() {
    const uint16_t image = g_dialogImage;
    if (DuplicateWindow != 0) RemoveWindow(DuplicateWindow);
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    // Fixed for the whole run and restored at the end, so the current layer stays the source
    // whatever NewLayer selects.
    const uint16_t source = s.CurrentLayer;
    if (source < 1 || source > s.LayerCount || !LayerUsable(s.Layer(source))) return;
    const bool frame = s.IsAnimation != 0;
    const char* operation = frame ? "duplicate frame" : "duplicate layer";
    const int copies = DuplicateCount;
    BeginProgress(frame ? "Duplicating frames" : "Duplicating layers");
    std::vector<uint8_t> row;
    for (int i = 1; i <= copies; ++i) {
        ShowProgress(i, copies);
        const LayerRecord& src = s.Layer(source);
        // The copies go above the source, so its position stays; a full stack stops them.
        const uint16_t n = NewLayer(image, src.Width, src.Height, 255, 255, 255, 255);
        if (n == 0) break;
        SaveUndo(image, n, UndoLayerAdded, operation);
        LayerRecord& l = s.Layer(n);
        const uint16_t pixels = l.PixelBlock;
        // Copies every setting of the source, including its two block handles. The new layer's own
        // pixel handle is put back and the mask handle cleared, because two records sharing a
        // block would both free it.
        l = s.Layer(source);
        l.PixelBlock = pixels;
        l.MaskBlock = 0;
        const LayerRecord& from = s.Layer(source);
        const int32_t w = from.Width, h = from.Height;
        row.resize(size_t(w) * 4);
        for (int32_t y = 0; y < h; ++y) {
            // One row at a time needs only a small buffer. A row that cannot be read becomes all
            // 255, the same clear white that NewLayer was asked for.
            if (!ReadBlock(from.PixelBlock, y * w * 4, row.data(), w * 4)) std::memset(row.data(), 255, row.size());
            WriteBlock(row.data(), w * 4, l.PixelBlock, y * w * 4);
        }
        if (from.HasMask == 1) {
            BlockHandle mask = 0;
            AllocBlock(mask, w * h);
            for (int32_t y = 0; y < h; ++y) {
                // The row buffer is reused with one byte per pixel, so only its first w bytes
                // count.
                if (!ReadBlock(from.MaskBlock, y * w, row.data(), w)) std::memset(row.data(), 255, size_t(w));
                WriteBlock(row.data(), w, mask, y * w);
            }
            l.MaskBlock = mask;
            l.HasMask = 1;
        } else {
            l.HasMask = 0;
        }
    }
    // Reached after a break as well, so the progress display is closed when the stack fills up
    // early.
    EndProgress();
    s.CurrentLayer = source;
    StackChanged(image);
}

// ---------------------------------------------------------------- arrange

void MoveLayerToEnd() {
    uint16_t image;
    ImageSlot* s = ArrangeImage(image);
    if (!s) return;
    const int a = s->CurrentLayer, n = s->LayerCount;
    if (a == n) return;
    // The record is saved because the shift overwrites its slot. With layers A B C D and B current
    // the result is A C D B; only records move, the pixel blocks stay where they are.
    const LayerRecord moved = s->Layer(a);
    std::memmove(&s->Layer(a), &s->Layer(a + 1), sizeof(LayerRecord) * size_t(n - a));
    s->Layer(n) = moved;
    s->CurrentLayer = uint16_t(n);
    Rearranged(image);
}

void MoveLayerForward() {
    uint16_t image;
    ImageSlot* s = ArrangeImage(image);
    if (!s) return;
    const int a = s->CurrentLayer;
    if (a == s->LayerCount) return;
    std::swap(s->Layer(a), s->Layer(a + 1));
    // The current number follows the layer, so repeating the command keeps lifting the same one.
    s->CurrentLayer = uint16_t(a + 1);
    Rearranged(image);
}

void MoveLayerBackward() {
    uint16_t image;
    ImageSlot* s = ArrangeImage(image);
    if (!s) return;
    const int a = s->CurrentLayer;
    if (a == 1) return;
    std::swap(s->Layer(a), s->Layer(a - 1));
    s->CurrentLayer = uint16_t(a - 1);
    Rearranged(image);
}

void MoveLayerToBegin() {
    uint16_t image;
    ImageSlot* s = ArrangeImage(image);
    if (!s) return;
    const int a = s->CurrentLayer;
    if (a == 1) return;
    const LayerRecord moved = s->Layer(a);
    // With A B C D and C current, A and B move up one slot and C goes to the bottom, giving C A B
    // D. Layers above the moved one keep their places.
    std::memmove(&s->Layer(2), &s->Layer(1), sizeof(LayerRecord) * size_t(a - 1));
    s->Layer(1) = moved;
    s->CurrentLayer = 1;
    Rearranged(image);
}

// ---------------------------------------------------------------- merge

void MergeLayers(uint16_t image, bool visibleOnly) {
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const int count = s.LayerCount;
    if (count < 1 || count > kMaxLayers) return;
    int hidden = 0;
    for (int n = 1; n <= count; ++n)
        if (s.Layer(n).Visible == 0) ++hidden;
    // Merging needs at least one visible layer; flattening has no such condition.
    if (visibleOnly && hidden == count) {
        ShowMessage("Atleast one layer must be visible.");
        return;
    }
    const char* question = visibleOnly  ? "Do you really want to merge visible layers? Undo is not possible."
                           : hidden > 0 ? "Flatten layers and discard hidden? Undo is not possible."
                                        : "Do you really want to flatten layers? Undo is not possible.";
    if (!AskYesNo(question)) return;
    // The loops below rely on the count taken before the question, so a stack that changed size
    // while it was open stops the merge.
    if (!ImageOpen(image) || s.LayerCount != count) return;
    DiscardUndo(image);
    // The composite of the visible layers over clear white, into memory.
    RenderToMemory = 1;
    RenderBuffer = 0;
    // Four bytes per pixel. The buffer must exist before RenderImage runs with RenderToMemory set,
    // and the flag is cleared afterwards so that later renders go to the screen again.
    AllocBlock(RenderBuffer, s.Width * s.Height * 4);
    InvalidateImage(image);
    RenderImage(image);
    RenderToMemory = 0;
    const BlockHandle merged = RenderBuffer;
    // The block now belongs to the merged layer; clearing the global keeps later code from
    // treating it as the render buffer.
    RenderBuffer = 0;

    // Layer 1 is only a template for the fields not set below. Its block handles are freed in the
    // loop, so both must be replaced before the record is stored.
    LayerRecord result = s.Layer(1);
    std::vector<LayerRecord> kept;
    for (int n = 1; n <= count; ++n) {
        LayerRecord& l = s.Layer(n);
        if (visibleOnly && l.Visible == 0) {
            // A kept record takes its blocks along, so they are not freed. When flattening, hidden
            // layers fall through and lose theirs.
            kept.push_back(l);
            continue;
        }
        DropBlock(l.PixelBlock);
        if (l.HasMask == 1) DropBlock(l.MaskBlock);
    }
    // Every old slot is cleared, so none above the new count still names a freed or moved block.
    // The hidden records survive as copies in kept.
    for (int n = 1; n <= count; ++n) std::memset(static_cast<void*>(&s.Layer(n)), 0, sizeof(LayerRecord));
    for (size_t i = 0; i < kept.size(); ++i) s.Layer(int(i) + 1) = kept[i];
    // With five layers, 2 and 4 hidden, the kept ones become 1 and 2 and the merged layer is 3.
    // Flattening keeps none, so the result is layer 1.
    const int m = int(kept.size()) + 1;
    result.Name = visibleOnly ? "Merged" : "Background";
    result.Visible = 1;
    // Colour shifts, blending, transparency, masks and effects are already part of the composite;
    // values left over from layer 1 would apply them a second time.
    result.RedShift = result.GreenShift = result.BlueShift = result.Brightness = result.Contrast = 0;
    result.BlendType = 1;
    result.Transparency = 0;
    // The composite covers the whole image, so the layer starts at its corner and takes its size,
    // whatever layer 1 had.
    result.X = result.Y = 0;
    result.Width = s.Width;
    result.Height = s.Height;
    result.PixelBlock = merged;
    result.MaskBlock = 0;
    result.HasMask = 0;
    result.MaskEnabled = 0;
    result.ShadowOn = result.BevelOn = result.GridOn = 0;
    s.Layer(m) = result;
    s.LayerCount = uint16_t(m);
    s.CurrentLayer = uint16_t(m);
    // The merged layer has no mask, so editing returns to the pixels.
    if (s.EditTarget == 1) s.EditTarget = 0;
    // The earlier render went to memory; this one shows the new stack.
    InvalidateImage(image);
    RenderImage(image);
    s.Changed = 1;
    MarkImageStateChanged();
}
