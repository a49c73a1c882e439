/*
 * Lets the user set, preview, store and run the parameters of a plug-in effect. ShowEffectDialog
 * has the plug-in describe itself, reads the answer into DialogControls and builds controls that
 * edit the effect's own record; OK passes that record on to ApplyEffect. A preview runs the effect
 * on the real layer and puts the pixels back afterwards. The handlers find their effect through
 * DialogEffect and their image through EffectImage, so one dialog is open at a time. Settings
 * files carry the value slots, marked with the effect's group and name, and a separate window
 * shows a plug-in's information lines.
 */
#include "effects/effectdlg.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/ctrl.h"
#include "gui/safefile.h"
#include "gui/font.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/slots.h"
#include "paint/engine.h"
#include "win32/win32.h"

uint16_t EffectDialog = 0;
Sprite* EffectPreviewSprite = nullptr;
PStr<255> SettingsFileName;
uint16_t PluginInfoWindow = 0;
bool AutoEffectPreview = false;

namespace {

// What AutoPreview last rendered: it compares the current values and channel with these to decide
// whether a new preview is due. Opening a dialog clears the record and sets the channel to 1.
struct {
    PluginRecord Record;
    uint16_t Channel;
} PreviewReference{};

int16_t EffectPage = 1;
constexpr int32_t MaxPreviewSteps = 100000;   // far more than the 67 rows of the area need
// The parsed description of the effect in the dialog. The row builders and TakeLoadedValues all
// walk this array, so it has to match the record they are given.
PluginControl DialogControls[MaxPluginControls];
int DialogControlCount = 0;
uint8_t AnimationOperations[64];
uint8_t ChannelChoices[64];
PStr<255> InfoLines[PluginInfoLines];
int InfoLineCount = 0;

// Effect numbers count from 1. Number 0, which cancelling stores in LastEffect, gives null, and so
// does a number past the table.
EffectRecord* Effect(int e) { return e >= 1 && e <= EffectCount ? EffectTable[e] : nullptr; }

void BuildItemLists() {
    // The choices count from 1, so the first entries are the neutral ones: "-" is the operation a
    // fresh animated parameter starts with, and "all channels" ends up as channel lock 0.
    uint8_t* p = AnimationOperations;
    for (const char* t : {"-", "increase", "decrease", "multiply", "divide"}) AddMenuItem(p, t, 0);
    p = ChannelChoices;
    for (const char* t : {"all channels", "Red", "Green", "Blue"}) AddMenuItem(p, t, 0);
}

// The rows of the "Effect" page, one per control entry of the record.
void AddControlRows(PluginRecord& r) {
    // Rows start at 103, below the preview and buttons, and move down by 20 per entry, so the
    // third lies at 143. ShowEffectDialog sizes the window by the same step.
    int16_t y = 103;
    for (int i = 0; i < DialogControlCount; ++i, y = int16_t(y + 20)) {
        const PluginControl& c = DialogControls[i];
        int16_t* v = r.Values;
        const int s = c.Slot;
        switch (c.Type) {
        case PcValueField:
            AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
            AddEditField(85, y, 195, int16_t(y + 17), &v[s], EditInt16);
            break;
        case PcText:
            AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
            AddEditField(85, y, 195, int16_t(y + 17), r.Strings[s], 0);
            break;
        case PcNumber:
            AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
            // A number occupies three neighbouring slots, the value and then its two limits. With
            // slot 4 the value is v[4] and the limits are v[5] and v[6]; slider and spin field
            // both edit v[4].
            AddSlider(88, 152, int16_t(y + 6), &v[s], v[s + 1], v[s + 2]);
            AddSpinEdit(160, y, 195, int16_t(y + 17), &v[s], v[s + 1], v[s + 2], 0);
            break;
        case PcChoice:
            AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
            // The plug-in supplies the item list as raw bytes starting at string slot Extra, so
            // that storage is read here as a menu list and not as text.
            AddDropDown(85, y, 195, int16_t(y + 17), reinterpret_cast<const uint8_t*>(&r.Strings[c.Extra]), &v[s]);
            break;
        case PcOption:
            // Options with the same slot form one group: choosing one stores its Extra value
            // there.
            AddRadioButton(35, int16_t(y + 4), c.Label.View(), int16_t(c.Extra), &v[s], 0);
            break;
        case PcSeparator:
            AddSeparatorLine(5, 198, int16_t(y + 9));
            break;
        case PcMatrix3:
            // The cells lie row by row in consecutive slots: row 2, column 1 edits v[s + 7]. The
            // limits are repeated in TakeLoadedValues and have to stay equal there.
            for (int row = 0; row < 3; ++row)
                for (int col = 0; col < 3; ++col)
                    AddSpinEdit(int16_t(65 + 45 * col), int16_t(y + 20 * row), int16_t(105 + 45 * col),
                                int16_t(y + 20 * row + 17), &v[s + 3 * row + col], -255, 256, 0);
            break;
        case PcMatrix5:
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 5; ++col)
                    AddSpinEdit(int16_t(25 + 35 * col), int16_t(y + 20 * row), int16_t(55 + 35 * col),
                                int16_t(y + 20 * row + 17), &v[s + 5 * row + col], -255, 256, 0);
            break;
        default: break;
        }
    }
}

// The "Animation" or "Layers" page: the range and one row per slider control.
void AddRangePage(EffectRecord& e, const ImageSlot& s) {
    AddTabPage(s.IsAnimation ? "Animation" : "Layers", &EffectPage);
    AddCheckBox(5, 30, &e.ApplyToRange, s.IsAnimation ? "Apply to frames" : "Apply to layers", 0);
    const int16_t layers = int16_t(std::min<int>(s.LayerCount, 256));
    AddSpinEdit(120, 25, 155, 42, &e.First, 1, layers, 0);
    AddSpinEdit(160, 25, 195, 42, &e.Last, 1, layers, 0);
    int16_t y = 60;
    int j = 0;
    for (int i = 0; i < DialogControlCount; ++i) {
        const PluginControl& c = DialogControls[i];
        // The run's table holds 32 animated parameters; further sliders are not animated.
        if (c.Type != PcNumber || j >= 32) continue;
        AnimatedParameter& a = e.Animated[j];
        // Each opening starts the parameter afresh, with operation 1 ("-") and step 1. The slot
        // number tells the run which value to change.
        a = AnimatedParameter{int16_t(c.Slot), 1, 1};
        AddLabel(83, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
        AddDropDown(88, y, 156, int16_t(y + 17), AnimationOperations, &a.Operation);
        AddSpinEdit(159, y, 193, int16_t(y + 17), &a.Step, 1, 100, 0);
        ++j;
        y = int16_t(y + 20);
    }
    // The box is added after the rows because only then is its height known: two sliders leave y
    // at 100, so it ends at 104. With no sliders it is left out.
    if (j > 0) AddGroupBox(5, 50, 199, int16_t(y + 4), "");
    e.AnimatedCount = int16_t(j);
}

void FreePreview() { FreeSprite(EffectPreviewSprite); }

// The settings file's path in the plug-in directory's data folder. Only the last
// part of what the user typed counts, so the file never lands outside the folder.
bool SettingsPath(std::string& path, bool create) {
    // Plugins may or may not end in a separator, so one is added only where it is missing. The
    // folder is created for saving only; loading from a missing one simply fails to open.
    std::string folder = Plugins.Str();
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    folder += "Data";
    if (create) CreateDirectoryPath(folder);
    std::string name = SettingsFileName.Str();
    // Cuts at the last separator or colon: "other\blur.efs" leaves "blur.efs". If nothing usable
    // remains, the function returns false and path is not set.
    const size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos) name.erase(0, cut + 1);
    if (name.empty() || name == "." || name == "..") return false;
    path = folder + "\\" + name;
    return true;
}

// A 32-byte field: the length byte and at most 31 characters, zero-filled.
void PutField(uint8_t* field, std::string_view text) {
    // Clearing the whole field first makes the stored bytes depend on the text alone. A name of 40
    // characters is stored with length 31 and its first 31 characters.
    std::memset(field, 0, 32);
    const size_t n = std::min<size_t>(text.size(), 31);
    field[0] = uint8_t(n);
    std::memcpy(field + 1, text.data(), n);
}

// The length byte comes from a file and may hold anything, so it is capped: 200 reads 31
// characters and stays within the field.
std::string FieldText(const uint8_t* field) { return std::string(reinterpret_cast<const char*>(field + 1), std::min<int>(field[0], 31)); }

// Loaded values pass through each control's range; slots no control shows keep
// what the plug-in described, and the ranges stay the plug-in's own.
void TakeLoadedValues(PluginRecord& r, const int16_t* loaded) {
    int16_t* v = r.Values;
    for (int i = 0; i < DialogControlCount; ++i) {
        const PluginControl& c = DialogControls[i];
        const int s = c.Slot;
        switch (c.Type) {
        case PcValueField: v[s] = loaded[s]; break;
        case PcNumber: {
            // std::clamp needs its bounds in order, and the plug-in may give them either way
            // round. They come from the record, not the file: with limits 0 and 100 a loaded 250
            // becomes 100.
            const int16_t lo = std::min(v[s + 1], v[s + 2]), hi = std::max(v[s + 1], v[s + 2]);
            v[s] = std::clamp(loaded[s], lo, hi);
            break;
        }
        case PcChoice: {
            // A choice is valid from 1 to the number of items in the plug-in's own list; otherwise
            // the described value remains.
            const int items = CountMenuItems(reinterpret_cast<const uint8_t*>(&r.Strings[c.Extra]));
            if (loaded[s] >= 1 && loaded[s] <= items) v[s] = loaded[s];
            break;
        }
        case PcOption:
            // An option slot takes only a value one of its options stands for.
            for (int k = 0; k < DialogControlCount; ++k)
                if (DialogControls[k].Type == PcOption && DialogControls[k].Slot == s && DialogControls[k].Extra == loaded[s])
                    v[s] = loaded[s];
            break;
        case PcMatrix3:
            for (int k = 0; k < 9; ++k) v[s + k] = std::clamp<int16_t>(loaded[s + k], -255, 256);
            break;
        case PcMatrix5:
            for (int k = 0; k < 25; ++k) v[s + k] = std::clamp<int16_t>(loaded[s + k], -255, 256);
            break;
        default: break;
        }
    }
}

}  // namespace

// Three ways lead through here. Normally the plug-in is asked for its controls and the function
// ends with the dialog open. A repeat, or an effect without a dialog, goes straight to
// ApplyEffect. An explorer rendering asks for the description, shows no window and then applies
// the effect.
void ShowEffectDialog(uint16_t effect) {
    EffectRecord* ep = Effect(effect);
    const uint16_t image = EffectImage;
    if (!ep || !ImageOpen(image) || ep->Running) return;
    // One dialog at a time: an open one comes forward instead.
    if (EffectDialog != 0 && !RepeatingEffect && !ExplorerRendering) {
        ActivateWindow(EffectDialog);
        return;
    }
    EffectRecord& e = *ep;
    PluginRecord& r = e.Record;
    ImageSlot& s = Img(image);
    FillPluginRecord();
    // The whole record is replaced by the fresh template, so the fields that differ per call have
    // to be set after this line.
    r = PluginTemplate;
    r.ProgressProc = PluginProgress;
    r.ImageNumber = image;
    r.Layer = int16_t(s.CurrentLayer);
    e.ApplyToRange = 0;
    e.AnimatedCount = 0;
    EffectChannel = 1;
    PreviewReference.Channel = 1;
    IgnoreSelection = 0;
    AllowOverflow = 0;
    if ((e.Flags & EffectHasDialog) && !RepeatingEffect) {
        r.Command = PluginDescribe;
        r.Preview = 1;
        // Count is cleared before the call, so a plug-in that fills in nothing is recognised below
        // by a count still at 0.
        r.Count = 0;
        DialogEffect = effect;
        StartEffect(effect);
        if (!ExplorerRendering) {
            DialogControlCount = 0;
            ShortString message;
            // The description is checked before any window exists. The order matters: controls are
            // parsed only when the plug-in reported success and at least one entry.
            if (!r.OK || r.Count == 0 || !ReadPluginControls(r, DialogControls, DialogControlCount, message)) {
                ShowMessage("This effect is not installed correctly...");
                return;
            }
            BuildItemLists();
            int16_t x1, y1, x2, y2;
            // The height follows the number of rows: five controls give 5 * 20 + 135 = 235.
            PlaceDialog(210, DialogControlCount * 20 + 135, x1, y1, x2, y2);
            EffectPage = 1;
            EffectDialog = AddWindow(x1, y1, x2, y2, e.Name.View(), CloseBox | Modal);
            if (EffectDialog == 0) return;
            WindowTable[EffectDialog].CloseHandler = EffectDialogCancel;
            WindowTable[EffectDialog].FocusedButton = 2;
            e.First = 1;
            e.Last = int16_t(s.LayerCount);
            e.ReturnLayer = int16_t(s.CurrentLayer);
            // An empty reference means that, with auto preview on, the first paint renders as soon
            // as any value differs from 0.
            PreviewReference.Record = PluginRecord{};
            BeginControlList();
            AddTabPage("Effect", &EffectPage);
            // An area without size draws nothing; it is there so that painting the dialog calls
            // AutoPreview. It is listed ahead of the area that shows the preview.
            AddPaintArea(0, 0, 0, 0, AutoPreview);
            AddPaintArea(8, 25, 91, 91, PaintEffectPreview);
            // This button has the preview's rectangle and no caption, which makes the picture
            // itself clickable.
            AddCommandButton(8, 25, 91, 91, "", PreviewClick, 0x20);
            AddCommandButton(135, 30, 195, 47, "OK", EffectDialogOK, 8);
            AddCommandButton(135, 50, 195, 67, "Cancel", EffectDialogCancel, 0);
            AddCheckBox(185, 78, &AutoEffectPreview, "", 0);
            AddLabel(182, 78, "Auto preview", TextColor, LabelRight);
            AddControlRows(r);
            // The range page makes sense only with several layers or frames, so a single-layer
            // image does not get it, nor does an effect flagged EffectNoPreview.
            if (!(e.Flags & EffectNoPreview) && s.LayerCount > 1) AddRangePage(e, s);
            AddTabPage("Options", &EffectPage);
            AddLabel(60, 30, "Channel:", TextColor, LabelRight);
            AddDropDown(65, 26, 193, 43, ChannelChoices, &EffectChannel);
            AddLabel(60, 50, "Filename:", TextColor, LabelRight);
            AddEditField(65, 46, 193, 63, SettingsFileName, 0);
            AddHint(65, 46, 193, 63,
                    "Enter name of file where will be the settings saved.;Do not specify directory here, it will be "
                    "saved into your;Plugins\\Data directory. If there is already file with same;name, it will be "
                    "overwritten.");
            AddCommandButton(65, 68, 127, 85, "Load", LoadEffectSettings, 0);
            AddCommandButton(131, 68, 193, 85, "Save", SaveEffectSettings, 0);
            AddHint(65, 68, 127, 85, "Load previosly saved settings for this effect.");
            AddHint(131, 68, 193, 85, "Save all settings for this effect to file.");
            AddSeparatorLine(0, 203, 92);
            AddCheckBox(10, 99, &IgnoreSelection, "Ignore current selection", 0);
            AddCheckBox(10, 114, &AllowOverflow, "Allow numbers overflowing", 0);
            std::string file = LowerCaseText(e.FileName.View()).Str();
            // The suggested name is the plug-in's file name in lower case, cut at its first dot:
            // "Blur.dll" suggests "blur.efs".
            if (size_t dot = file.find('.'); dot != std::string::npos) file.erase(dot);
            SettingsFileName.Set(file + ".efs");
            EndControlList(EffectDialog);
            DrawWindow(EffectDialog);
            SetStatusText("Click OK to apply effect, click on top left box to see preview");
            return;
        }
    }
    if (ExplorerRendering) r.Preview = 1;
    ApplyEffect(effect);
}

void EffectDialogOK() {
    EffectRecord* e = Effect(DialogEffect);
    FreePreview();
    RemoveWindow(EffectDialog);
    ResetStatusText();
    if (!e) return;
    // The two range fields can be set independently, so a crossed range such as 8 to 3 is turned
    // into 3 to 8 before the run.
    if (e->Last < e->First) std::swap(e->First, e->Last);
    // The description was requested with Preview at 1; it has to be 0 for the run on the whole
    // image.
    e->Record.Preview = 0;
    ApplyEffect(DialogEffect);
}

void EffectDialogCancel() {
    FreePreview();
    RemoveWindow(EffectDialog);
    ResetStatusText();
    // Forgets the effect for RepeatLastEffect, which finds nothing under number 0.
    LastEffect = 0;
    // Running is cleared only if no run is active on the record's image, so the flag is not taken
    // away from a run still in progress.
    if (EffectRecord* e = Effect(DialogEffect); e && !EffectRunActive(e->Record.ImageNumber)) e->Running = 0;
}

void PreviewClick() {
    // Redraws the dialog, since rendering only fills the sprite. AutoPreview needs no such step
    // because it is called while the dialog is being painted.
    RenderEffectPreview();
    if (EffectDialog) DrawWindow(EffectDialog);
}

void AutoPreview(int16_t, int16_t, int16_t, int16_t) {
    if (!AutoEffectPreview) return;
    EffectRecord* e = Effect(DialogEffect);
    if (!e) return;
    // Only the value slots are compared. Text the user types into a string slot does not start a
    // new preview by itself; a click on the picture does.
    bool changed = std::memcmp(e->Record.Values, PreviewReference.Record.Values, sizeof e->Record.Values) != 0;
    if (EffectChannel != PreviewReference.Channel) {
        changed = true;
        PreviewReference.Channel = EffectChannel;
    }
    if (!changed) return;
    RenderEffectPreview();
    // The reference is renewed after rendering, so further paints with the same values return
    // early instead of running the effect again.
    PreviewReference.Record = e->Record;
}

void PaintEffectPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (EffectPreviewSprite) {
        ScreenPutBlockClipped(x1, y1, EffectPreviewSprite);
        return;
    }
    DrawShadowText(int16_t(x1 + (x2 - x1 + 1) / 2 - TextWidth("Preview") / 2), int16_t(y1 + (y2 - y1 + 1) / 2 - 4),
                   "Preview", Window_TextColor);
}

// Runs the effect for real on a small rectangle of the current layer, copies the result into a
// sprite, then writes the old pixels back. Image settings changed for the run are restored at the
// end, so a new early return after they are changed would have to restore them too.
void RenderEffectPreview() {
    FreePreview();
    EffectRecord* ep = Effect(DialogEffect);
    const uint16_t image = EffectImage;
    if (!ep || !ImageOpen(image)) return;
    EffectRecord& e = *ep;
    PluginRecord& r = e.Record;
    if ((e.Flags & EffectNoPreview) || uint16_t(r.Layer) == 65535 || e.Running) return;
    ImageSlot& s = Img(image);
    const uint8_t target = s.EditTarget, lock = s.ChannelLock, selection = s.HasSelection;
    s.EditTarget = 0;
    // The dialog's channel counts from 1 and the lock from 0: "Green", choice 3, becomes lock 2,
    // and "all channels" becomes 0.
    s.ChannelLock = uint8_t(std::clamp<int>(EffectChannel, 1, 4) - 1);
    if (IgnoreSelection) s.HasSelection = 0;
    const uint16_t layer = s.CurrentLayer;
    int32_t sx1, sy1, sx2, sy2;
    GetSelectionBounds(image, sx1, sy1, sx2, sy2);
    if (sx1 > sx2 || sy1 > sy2) sx1 = 0, sy1 = 0, sx2 = s.Width - 1, sy2 = s.Height - 1;
    // Centres the 84 x 67 area on the selection, or on the image if the bounds are empty. For a
    // 400 x 300 image the area is 158..241 by 117..183.
    const int32_t px = sx1 + (sx2 - sx1 + 1) / 2 - 42, py = sy1 + (sy2 - sy1 + 1) / 2 - 33;
    r.X1 = px, r.Y1 = py, r.X2 = px + 83, r.Y2 = py + 66;
    // The area and a margin of 20 pixels around it: filters read around their rectangle.
    constexpr int SaveW = 124, SaveH = 107;
    // 84 + 40 by 67 + 40 pixels. They are read before the effect starts, and anything it writes
    // inside this block is undone below.
    std::vector<Pixel> saved(size_t(SaveW) * SaveH);
    for (int y = 0; y < SaveH; ++y) ReadImageRow(image, layer, px - 20, py - 20 + y, px + 103, &saved[size_t(y) * SaveW]);
    r.Preview = 1;
    r.Command = PluginRun;
    // Set before StartEffect and cleared after the loop, so the whole run, including its start,
    // counts as the synchronous preview.
    SyncPreviewEffect = DialogEffect;
    StartEffect(DialogEffect);
    // The run is stepped here; the dialog waits for it, other runs pause.
    // A library that never reports done would hold the dialog for ever.
    for (int32_t steps = 0; e.Running && EffectRunActive(image); ++steps) {
        // At the step limit the run is ended by force; the preview then shows whatever the effect
        // had produced so far.
        if (steps >= MaxPreviewSteps) {
            EndEffectRun(image);
            break;
        }
        StepEffects();
    }
    e.Running = 0;
    SyncPreviewEffect = 0;
    r.Preview = 0;
    EffectPreviewSprite = AllocSprite(84, 67);
    s.EditTarget = 0;
    uint8_t* out = EffectPreviewSprite->Pixels();
    for (int32_t y = 0; y < 67; ++y)
        for (int32_t x = 0; x < 84; ++x) {
            Pixel p{};
            GetImagePixel(image, layer, px + x, py + y, p);
            // The background for transparent pixels is a checkerboard of 4 x 4 squares: at x = 1,
            // y = 2 the sum is 0 and gives 191, at x = 5 it is 1 and gives 255.
            const uint8_t k = ((x >> 2) + (y >> 2)) % 2 == 0 ? 191 : 255;
            uint8_t cr, cg, cb;
            MixColor(k, k, k, p.R, p.G, p.B, p.T, cr, cg, cb);
            DitherX = x, DitherY = y;
            const uint32_t c = ActiveMakeColor(cr, cg, cb);
            // Only the first BytesPerPixel bytes of the colour are copied, packed without row
            // padding. At four bytes, x = 2 and y = 1 land at (84 + 2) * 4 = 344.
            std::memcpy(out + (size_t(y) * 84 + size_t(x)) * BytesPerPixel, &c, size_t(BytesPerPixel));
        }
    // Target, lock and selection are neutral while the saved rows go back, so none of them can
    // hold back part of the restore. The user's settings return only after the last row.
    s.EditTarget = 0;
    s.ChannelLock = 0;
    s.HasSelection = 0;
    for (int y = 0; y < SaveH; ++y) WriteImageRow(image, layer, px - 20, py - 20 + y, px + 103, &saved[size_t(y) * SaveW]);
    s.EditTarget = target;
    s.ChannelLock = lock;
    s.HasSelection = selection;
}

void SaveEffectSettings() {
    EffectRecord* e = Effect(DialogEffect);
    if (!e) return;
    std::string path;
    bool ok = SettingsPath(path, true);
    if (ok) {
        // The layout is fixed: a 4-byte mark, the group at 4, the name at 36 and the values from
        // 68. LoadEffectSettings uses the same offsets, so a change has to be made in both.
        uint8_t bytes[132] = {'E', 'F', 'S', 0x1A};
        PutField(bytes + 4, e->Group.View());
        PutField(bytes + 36, e->Name.View());
        for (int k = 0; k < PluginValueSlots; ++k) {
            // Going through uint16_t gives a defined byte pattern for negative values: -2 is
            // stored as 254, 255, low byte first.
            const uint16_t v = uint16_t(e->Record.Values[k]);
            bytes[68 + 2 * k] = uint8_t(v & 255);
            bytes[69 + 2 * k] = uint8_t(v >> 8);
        }
        ok = SaveWholeFile(path, bytes, sizeof bytes);
    }
    ShowMessage(ok ? "Settings saved to selected file." : "There was an error saving effect settings to file.");
}

void LoadEffectSettings() {
    EffectRecord* e = Effect(DialogEffect);
    if (!e) return;
    std::string path;
    uint8_t bytes[132] = {};
    DWORD got = 0;
    bool opened = false, readOK = false;
    if (SettingsPath(path, false)) {
        HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            opened = true;
            // Only the fields are read: bytes after them do not matter.
            readOK = ReadFile(f, bytes, sizeof bytes, &got, nullptr) != 0;
            CloseHandle(f);
        }
    }
    // The checks run from the outside in: mark, then the two name fields, then their match, then
    // the values. The record changes only after all have passed, so a refused file leaves the
    // settings as they were.
    if (!opened || !readOK || got < 4 || std::memcmp(bytes, "EFS\x1A", 4) != 0) {
        ShowMessage("This file has not correct Effect settings format.");
        return;
    }
    if (got < 68) {
        ShowMessage("There was an error reading Effect settings file.");
        return;
    }
    const std::string group = FieldText(bytes + 4), name = FieldText(bytes + 36);
    // The fields keep 31 characters: a longer name is compared by what was stored.
    if (group != e->Group.View().substr(0, 31) || name != e->Name.View().substr(0, 31)) {
        ShowMessage("This settings file is for \x07" + name + "\x06 from group \x07" + group + "\x06.");
        return;
    }
    // Comes after the name check, so a short file made for another effect is reported as belonging
    // to that effect, not as a read error.
    if (got < sizeof bytes) {
        ShowMessage("There was an error reading Effect settings file.");
        return;
    }
    int16_t loaded[PluginValueSlots];
    // Reverses the saving step: bytes 254 and 255 form 65534, which becomes -2 again as int16_t.
    for (int k = 0; k < PluginValueSlots; ++k) loaded[k] = int16_t(bytes[68 + 2 * k] | bytes[69 + 2 * k] << 8);
    TakeLoadedValues(e->Record, loaded);
    ShowMessage("Settings loaded from selected file.");
}

void RepeatLastEffect(uint16_t image) {
    EffectRecord* e = Effect(LastEffect);
    if (!e || e->Running || !ImageOpen(image)) return;
    EffectImage = image;
    // The flag makes ShowEffectDialog skip the description and the window. It covers just this
    // call; left set, later effects would also run without their dialog.
    RepeatingEffect = 1;
    ShowEffectDialog(LastEffect);
    RepeatingEffect = 0;
}

void ShowPluginInfo(int kind, int number) {
    FillPluginRecord();
    const PluginRecord* source = nullptr;
    if (kind == 1) {
        EffectRecord* e = Effect(number);
        // A running library is never loaded a second time nor unloaded under its run.
        if (!e || e->Running || e->Library) return;
        // Asking for information overwrites the effect's own record, which is why a running effect
        // was turned away above.
        e->Record = PluginTemplate;
        e->Record.Command = PluginInfo;
        e->Record.Count = 0;
        e->Record.Preview = 1;
        DialogEffect = uint16_t(number);
        StartEffect(uint16_t(number));
        source = &e->Record;
    } else if (kind == 2) {
        if (number < 1 || number > FilterCount) return;
        // A filter has no record here, so the request is made in the shared PluginTemplate and the
        // answer is read from there as well.
        PluginTemplate.Command = PluginInfo;
        PluginTemplate.Count = 0;
        PluginTemplate.Preview = 1;
        RunPlugin(PluginPath(FilterTable[number]->FileName.View()).View());
        source = &PluginTemplate;
    } else {
        return;
    }
    const PluginRecord copy = *source;
    if (copy.Count == 0 && copy.OK == 1) {
        ShowMessage("Plugin does not contain additional information...");
        return;
    }
    // Only the string slots that exist are read, whatever count came back.
    InfoLineCount = copy.OK ? std::min<int>(copy.Count, PluginInfoLines) : 0;
    int32_t widest = 0;
    for (int n = 0; n < InfoLineCount; ++n) {
        InfoLines[n].Set(copy.Strings[n].View());
        widest = std::max<int32_t>(widest, TextWidth(InfoLines[n].View()));
    }
    // The width follows the longest line and the height the number of lines: three lines give 50 +
    // 45 = 95, with the button from 52 to 69.
    const int32_t w = widest + 22, h = 50 + 15 * InfoLineCount;
    int16_t x1, y1, x2, y2;
    PlaceDialog(w, h, x1, y1, x2, y2);
    // An open information window is replaced, not brought forward, because its labels belong to
    // the plug-in asked about before.
    if (PluginInfoWindow) RemoveWindow(PluginInfoWindow);
    PluginInfoWindow = AddWindow(x1, y1, x2, y2, "Plugin Info...", CloseBox | Modal);
    if (!PluginInfoWindow) return;
    WindowTable[PluginInfoWindow].CloseHandler = ClosePluginInfo;
    BeginControlList();
    for (int n = 0; n < InfoLineCount; ++n)
        AddLabel(int16_t(w / 2 - 3), int16_t(6 + 15 * n), InfoLines[n].View(), TextColor, LabelCentered);
    const int c = InfoLineCount;
    AddCommandButton(int16_t(w / 2 - 33), int16_t(7 + 15 * c), int16_t(w / 2 + 27), int16_t(24 + 15 * c), "OK",
                     ClosePluginInfo, 8);
    EndControlList(PluginInfoWindow);
    DrawWindow(PluginInfoWindow);
}

void ClosePluginInfo() { RemoveWindow(PluginInfoWindow); }
