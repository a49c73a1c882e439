/*
 * Gives a plug-in its side of the host interface. PluginData has to point at the host's record
 * first; CheckPluginApi then tests that record and copies the image number, tables and host
 * procedures into globals that the image, layer and row helpers rely on. Dialog helpers pack
 * entries into the record, while pixels and memory blocks go through the host's procedures. The
 * control list and the line stepper keep their progress in shared variables, so one list and one
 * line can be under way at a time.
 */
#include "plugins/api/pluginapi.h"

#include <cstdlib>
#include <cstring>
#include <string>

PluginRecord* PluginData = nullptr;
uint16_t ApiImage = 0;
PatternRecord* ApiPattern = nullptr;
GradientRecord* ApiGradient = nullptr;
ImageSlot* ApiImages = nullptr;
uint32_t ApiScreenBytes = 0, ApiScreenBits = 0;
ProgressProcType ProgressProc = nullptr;
GetPixelProcType GetPixelProc = nullptr;
PutPixelProcType PutPixelProc = nullptr;
GetRowProcType GetRowProc = nullptr;
PutRowProcType PutRowProc = nullptr;
AllocBlockProcType AllocBlockProc = nullptr;
FreeBlockProcType FreeBlockProc = nullptr;
ReadBlockProcType ReadBlockProc = nullptr;
WriteBlockProcType WriteBlockProc = nullptr;
BlendColorProcType BlendColorProc = nullptr;

namespace {

int ControlPosition = 0;               // next entry's offset in the control-list area

// Line stepper state.
int32_t StepX = 0, StepY = 0, StepError = 0, StepIncNeg = 0, StepIncPos = 0;
// The Neg move goes one pixel along the longer axis, the Pos move one pixel along both; the sign
// of StepError picks between them.
int32_t StepNegX = 0, StepNegY = 0, StepPosX = 0, StepPosY = 0, StepPoints = 0;

// One control entry; an entry that would not fit the area is left out.
void AddControl(uint8_t type, uint8_t slot, std::string_view label, bool extra, uint8_t extraByte) {
    PluginRecord& r = *PluginData;
    size_t n = label.size() < 255 ? label.size() : 255;
    // Three header bytes, the label and perhaps one extra byte: a number control labelled
    // "Divider:" takes 3 + 8 = 11.
    int size = 3 + int(n) + (extra ? 1 : 0);
    // An entry left out changes neither the position nor the count, so a shorter one added later
    // may still fit.
    if (ControlPosition + size > PluginControlBytes || r.Count == 255) return;
    uint8_t* p = r.Controls + ControlPosition;
    p[0] = type;
    p[1] = slot;
    p[2] = uint8_t(n);
    std::memcpy(p + 3, label.data(), n);
    if (extra) p[3 + n] = extraByte;
    ControlPosition += size;
    ++r.Count;
}

void SetValue(int slot, int16_t value) {
    if (slot >= 0 && slot < PluginValueSlots) PluginData->Values[slot] = value;
}

}  // namespace

void ReportPluginError(std::string_view text) {
    PluginData->OK = 0;
    PluginData->ErrorText.Set(text);
}

bool CheckPluginApi() {
    PluginRecord& r = *PluginData;
    r.Count = 0;
    r.OK = 1;
    if (r.Version < PluginApiVersion) {
        ReportPluginError("Incompatibile API found, plugin cannot be run.");
        return false;
    }
    // Only a run needs an image. Other commands pass with number 0, and ApiSlot must not be used
    // then, as it would index entry -1.
    if (r.ImageNumber == 0 && r.Command == PluginRun) {
        ReportPluginError("Communication with API failed. There was no image specified.");
        return false;
    }
    if (!r.ProgressProc || !r.GetPixelProc || !r.PutPixelProc || !r.GetRowProc || !r.PutRowProc ||
        !r.AllocBlockProc || !r.FreeBlockProc || !r.ReadBlockProc || !r.WriteBlockProc || !r.BlendColorProc) {
        ReportPluginError("Communication with API failed. Some procedures not specified.");
        return false;
    }
    // An image number beyond the table would send every slot access outside it.
    if (r.Command == PluginRun && (r.ImageNumber > kMaxImages || !r.Images)) {
        ReportPluginError("Communication with API failed. There was no image specified.");
        return false;
    }
    // The globals are set only after the last check, so a refused record leaves them as they were.
    ApiImage = r.ImageNumber;
    ApiPattern = r.Pattern;
    ApiGradient = r.Gradient;
    ApiImages = r.Images;
    ApiScreenBytes = r.ScreenBytes;
    ApiScreenBits = r.ScreenBits;
    ProgressProc = r.ProgressProc;
    GetPixelProc = r.GetPixelProc;
    PutPixelProc = r.PutPixelProc;
    GetRowProc = r.GetRowProc;
    PutRowProc = r.PutRowProc;
    AllocBlockProc = r.AllocBlockProc;
    FreeBlockProc = r.FreeBlockProc;
    ReadBlockProc = r.ReadBlockProc;
    WriteBlockProc = r.WriteBlockProc;
    BlendColorProc = r.BlendColorProc;
    return true;
}

ImageSlot& ApiSlot() { return ApiImages[ApiImage - 1]; }

int16_t ApiLayer() { return int16_t(ApiSlot().CurrentLayer); }

bool PlainRowAccess(int16_t layer, int32_t x1, int32_t x2, int32_t y) {
    const ImageSlot& s = ApiSlot();
    if (s.EditTarget != 0 || s.HasSelection || s.ChannelLock != 0) return false;
    if (layer < 1 || layer > s.LayerCount || layer > kMaxLayers || x2 < x1) return false;
    if (int64_t(x2) - x1 + 1 > MaxRowPixels) return false;
    const LayerRecord& l = s.Layer(layer);
    // A layer at X 10 with width 5 covers columns 10 to 14, so x2 = 14 passes and 15 does not. The
    // sums are made in 64 bits because position plus size could overflow 32.
    return x1 >= l.X && int64_t(x2) < int64_t(l.X) + l.Width && y >= l.Y && int64_t(y) < int64_t(l.Y) + l.Height;
}

bool TakeRectangle(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2) {
    const PluginRecord& r = *PluginData;
    const ImageSlot& s = ApiSlot();
    // Clips the record's rectangle to the image, both ends included: in an image 640 wide, X1 = -5
    // becomes 0 and X2 = 900 becomes 639.
    x1 = r.X1 > 0 ? r.X1 : 0;
    y1 = r.Y1 > 0 ? r.Y1 : 0;
    x2 = r.X2 < s.Width - 1 ? r.X2 : s.Width - 1;
    y2 = r.Y2 < s.Height - 1 ? r.Y2 : s.Height - 1;
    if (x2 < x1 || y2 < y1) return false;
    // A wider rectangle loses its right-hand columns, so that a row fits one buffer of
    // MaxRowPixels.
    if (int64_t(x2) - x1 + 1 > MaxRowPixels) x2 = x1 + MaxRowPixels - 1;
    return true;
}

void AddInfoLine(std::string_view text) {
    PluginRecord& r = *PluginData;
    // Count numbers the text lines here but the entries in a control list, so one reply can carry
    // only one of the two.
    if (r.Count >= PluginInfoLines) return;
    ++r.Count;
    r.Strings[r.Count - 1].Set(text);
}

void AddListItem(uint8_t*& position, std::string_view text, int16_t flags) {
    size_t n = text.size() < 255 ? text.size() : 255;
    uint16_t f = uint16_t(flags);
    position[0] = uint8_t(f);
    position[1] = uint8_t(f >> 8);
    position[2] = uint8_t(n);
    std::memcpy(position + 3, text.data(), n);
    position += 3 + n;
    // This end mark is written after each item but not stepped over, so the next item overwrites
    // it and the list is complete after any call. The caller must have 5 + n bytes free at
    // position.
    position[0] = 0xFF;
    position[1] = 0xFF;
}

uint8_t* ItemListStart(int slot) { return reinterpret_cast<uint8_t*>(&PluginData->Strings[slot]); }

void BeginControls() {
    ControlPosition = 0;
    PluginData->Count = 0;
}

void AddValueFieldControl(std::string_view label, uint8_t slot) { AddControl(PcValueField, slot, label, false, 0); }
void AddTextControl(std::string_view label, uint8_t stringSlot) { AddControl(PcText, stringSlot, label, false, 0); }
void AddNumberControl(std::string_view label, uint8_t slot) { AddControl(PcNumber, slot, label, false, 0); }
void AddChoiceControl(std::string_view label, uint8_t listSlot, uint8_t slot) {
    // The value slot goes into the entry's header and the list slot into its extra byte, the
    // reverse of the parameter order.
    AddControl(PcChoice, slot, label, true, listSlot);
}
void AddOptionControl(std::string_view label, uint8_t value, uint8_t slot) {
    AddControl(PcOption, slot, label, true, value);
}
void AddSeparator() { AddControl(PcSeparator, 0, "", false, 0); }
void AddEmptyRow() { AddControl(PcEmpty, 0, "", false, 0); }

// Uses twelve value slots from slot on: nine cells set to 0, the divider at +9, and two more
// values at +10 and +11 that get no control here.
void AddMatrix3Control(uint8_t slot) {
    AddControl(PcMatrix3, slot, "", false, 0);
    AddEmptyRow();
    AddEmptyRow();
    for (int i = 0; i < 9; ++i) SetValue(slot + i, 0);
    AddNumberControl("Divider:", uint8_t(slot + 9));
    SetValue(slot + 9, 9);
    SetValue(slot + 10, 1);
    SetValue(slot + 11, 128);
}

void AddMatrix5Control(uint8_t slot) {
    AddControl(PcMatrix5, slot, "", false, 0);
    for (int i = 0; i < 4; ++i) AddEmptyRow();
    for (int i = 0; i < 25; ++i) SetValue(slot + i, 0);
    AddNumberControl("Divide:", uint8_t(slot + 25));
    SetValue(slot + 25, 25);
    SetValue(slot + 26, 1);
    SetValue(slot + 27, 128);
}

// Prepares an integer line walk. From (0,0) to (5,2) the error starts at -1, with +4 for a
// straight move and -6 for a diagonal one, so the steps give (1,0), (2,1), (3,1), (4,2), (5,2).
void LineStepInit(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    if (dx >= dy) {
        // The count includes the start point, which LineStepNext does not return, so call that one
        // time fewer than the count. A line of one point needs no step at all.
        StepPoints = dx + 1;
        StepError = 2 * dy - dx;
        StepIncNeg = 2 * dy;
        StepIncPos = 2 * (dy - dx);
        StepNegX = 1, StepNegY = 0, StepPosX = 1, StepPosY = 1;
    } else {
        StepPoints = dy + 1;
        StepError = 2 * dx - dy;
        StepIncNeg = 2 * dx;
        StepIncPos = 2 * (dx - dy);
        StepNegX = 0, StepNegY = 1, StepPosX = 1, StepPosY = 1;
    }
    // The moves above assume rising coordinates; a line running the other way flips the sign on
    // that axis.
    if (x1 > x2) StepNegX = -StepNegX, StepPosX = -StepPosX;
    if (y1 > y2) StepNegY = -StepNegY, StepPosY = -StepPosY;
    StepX = x1;
    StepY = y1;
}

void LineStepNext(int32_t& x, int32_t& y) {
    if (StepError < 0) {
        StepError += StepIncNeg;
        StepX += StepNegX;
        StepY += StepNegY;
    } else {
        StepError += StepIncPos;
        StepX += StepPosX;
        StepY += StepPosY;
    }
    x = StepX;
    y = StepY;
}

int32_t LineStepCount() { return StepPoints; }

void GetLayerRow(uint16_t image, int16_t layer, int32_t y, PluginPixel* buffer) {
    int32_t w = ApiImages[image - 1].Width;
    if (w < 1) return;
    // The layer passes through 16 bits first, so -1 arrives as 65535 and is not sign-extended to
    // 32 bits. The buffer must hold the image width or MaxRowPixels pixels, whichever is less.
    GetRowProc(image, uint32_t(uint16_t(layer)), 0, y, (w < MaxRowPixels ? w : MaxRowPixels) - 1, buffer);
}

void PutLayerRow(uint16_t image, int16_t layer, int32_t y, PluginPixel* buffer) {
    int32_t w = ApiImages[image - 1].Width;
    if (w < 1) return;
    PutRowProc(image, uint32_t(uint16_t(layer)), 0, y, (w < MaxRowPixels ? w : MaxRowPixels) - 1, buffer);
}

ShortString PadString(std::string_view text, int length, char fill) {
    std::string s(text);
    if (length > 255) length = 255;
    while (int(s.size()) < length) s.push_back(fill);
    return ShortString(s);
}

ShortString IntToText(int32_t n) { return ShortString(std::to_string(n)); }

bool AddLayerToImage() {
    ImageSlot& slot = ApiSlot();
    if (slot.LayerCount >= kMaxLayers) {
        ReportPluginError("Maximum amount of layers/frames reached.");
        return false;
    }
    // A layer whose pixels no block can hold is not added at all.
    int64_t bytes = int64_t(slot.Width) * slot.Height * 4;
    // The block size is passed as a signed 32-bit number: 30000 x 20000 pixels need 2,400,000,000
    // bytes and are refused.
    if (slot.Width < 1 || slot.Height < 1 || bytes > INT32_MAX) {
        ReportPluginError("Not enough memory for a new layer.");
        return false;
    }
    // Zero means no block, so it is set before the call. The slot is changed only after success,
    // which keeps the layer count right on failure.
    uint16_t block = 0;
    AllocBlockProc(&block, int32_t(bytes));
    if (block == 0) {
        ReportPluginError("Not enough memory for a new layer.");
        return false;
    }
    slot.LayerCount = uint16_t(slot.LayerCount + 1);
    slot.CurrentLayer = slot.LayerCount;
    int n = slot.LayerCount;
    LayerRecord& l = slot.Layer(n);
    // Clears whatever the entry held before, so fields not set below start at zero.
    l = LayerRecord{};
    if (n == 1) l.Name.Set("Background");
    else l.Name.Set("Layer " + IntToText(n).Str());
    l.BlendType = 1;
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
    l.Visible = 1;
    l.Width = slot.Width;
    l.Height = slot.Height;
    l.PixelBlock = block;
    return true;
}

void FillLayerRect(uint16_t image, int16_t layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   PluginPixel pixel) {
    const PluginRecord& r = *PluginData;
    if (x1 > r.X2 || y1 > r.Y2) return;
    // Both ends are kept within the record's rectangle and one row buffer.
    if (x1 < r.X1) x1 = r.X1;
    // The limits are the record's rectangle as it stands, not the image size.
    if (y1 < r.Y1) y1 = r.Y1;
    if (x2 > r.X2) x2 = r.X2;
    if (y2 > r.Y2) y2 = r.Y2;
    if (x2 < x1 || y2 < y1) return;
    if (int64_t(x2) - x1 + 1 > MaxRowPixels) x2 = x1 + MaxRowPixels - 1;
    PluginPixel* row = static_cast<PluginPixel*>(std::malloc(MaxRowPixels * sizeof(PluginPixel)));
    if (!row) return;
    for (int32_t y = y1; y <= y2; ++y) {
        // Entry 0 of the buffer stands for column x1, not for column 0 of the image.
        for (int32_t x = 0; x <= x2 - x1; ++x) row[x] = pixel;   // the host's write changes the buffer
        PutRowProc(image, uint32_t(uint16_t(layer)), x1, y, x2, row);
    }
    std::free(row);
}
