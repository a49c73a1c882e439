/*
 * Runs effect plug-ins on images in slices instead of in one blocking call. ApplyEffect puts the
 * selection's rectangle into the effect's record, and StartEffect loads the library, points it at
 * that record, calls its PluginMain and arms an entry in EffectRun. StepEffects then gives each
 * active run one PluginThread call per pass, moving on through a range of layers where asked,
 * until the run ends in FinishRun. The library and the host share the one PluginRecord, so
 * rectangle, layer, values and errors pass through it in both directions. InitEffectHost has to
 * come before the first run, since it clears the run entries and installs the hooks.
 */
#include "effects/effectrun.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/click.h"
#include "gui/display.h"
#include "gui/hint.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/engine.h"

// Indexed by image number from 1; entry 0 never counts as active. An entry holds the image
// settings to put back, so it may be cleared only after they are restored.
EffectRunRecord EffectRun[kMaxImages + 1];
uint16_t EffectImage = 0;
uint16_t LastEffect = 0;
alignas(8) PluginRecord LastEffectRecord{};
uint8_t RepeatingEffect = 0;
uint8_t ExplorerRendering = 0;
// While nonzero, StepEffects steps only runs of this effect and skips RenderHook, and
// PluginProgress reports nothing.
uint16_t SyncPreviewEffect = 0;
uint16_t DialogEffect = 0;
// Counts from 1 to 4, while the image's ChannelLock counts from 0: StartEffect stores 1 as 0 and 4
// as 3.
uint16_t EffectChannel = 1;
uint8_t IgnoreSelection = 0;
uint8_t AllowOverflow = 0;
// PluginProgress is not told which image it reports on, so StepEffects notes the image here before
// each thread call.
uint16_t StepImage = 0;

namespace {

bool DisplayOpen() { return ScreenWidth != 0 && ScreenFillRectClipped != nullptr; }

EffectRecord* Effect(int e) { return e >= 1 && e <= EffectCount ? EffectTable[e] : nullptr; }

// Clearing the pointer makes a second call harmless and tells StartEffect to load the library
// again.
void Unload(EffectRecord& e) {
    if (e.Library) FreePluginLibrary(e.Library);
    e.Library = nullptr;
}

std::string FileText(const EffectRecord& e) { return e.FileName.Str() + ": "; }

// What a filter is handed: the run's rectangle cut to the image and to the current
// layer, so that no filter reads or writes outside the pixels that exist. False when
// nothing of it is left.
bool CutRectangle(uint16_t image, const EffectRunRecord& run, PluginRecord& r) {
    const ImageSlot& s = Img(image);
    int32_t x1 = std::max(run.X1, 0), y1 = std::max(run.Y1, 0);
    int32_t x2 = std::min(run.X2, s.Width - 1), y2 = std::min(run.Y2, s.Height - 1);
    if (s.CurrentLayer >= 1 && s.CurrentLayer <= s.LayerCount) {
        const LayerRecord& l = s.Layer(s.CurrentLayer);
        const int32_t lx = l.X, ly = l.Y, lw = l.Width, lh = l.Height;   // packed fields, read by value
        x1 = std::max(x1, lx), y1 = std::max(y1, ly);
        // The sum is made in 64 bits so that a layer far to the right cannot overflow it. A layer
        // at X -10 with width 50 on an image 100 wide gives 0 to min(99, 39), that is 0 to 39.
        x2 = int32_t(std::min<int64_t>(x2, int64_t(lx) + lw - 1));
        y2 = int32_t(std::min<int64_t>(y2, int64_t(ly) + lh - 1));
    }
    r.X1 = x1, r.Y1 = y1, r.X2 = x2, r.Y2 = y2;
    return x1 <= x2 && y1 <= y2;
}

// CurrentLayer is not among the restored fields; FinishRun sets it from ReturnLayer for a run over
// a range.
void RestoreImageState(uint16_t image, const EffectRunRecord& run) {
    ImageSlot& s = Img(image);
    s.EditTarget = run.SavedEditTarget;
    s.ChannelLock = run.SavedChannelLock;
    s.HasSelection = run.SavedSelection;
}

// Must come before Unload, because the procedure lives in the library. A library without this
// export is accepted.
void CallThreadDone(EffectRecord& e) {
    if (!e.Library) return;
    if (auto finish = reinterpret_cast<PluginThreadDoneType>(GetPluginProc(e.Library, "PluginThreadDone")))
        finish();
}

// The end of a run: the library goes, the image's settings come back and it is shown.
void FinishRun(uint16_t image, EffectRecord& e, bool imageOpen) {
    EffectRunRecord& run = EffectRun[image];
    PluginRecord& r = e.Record;
    if (imageOpen) {
        ImageSlot& s = Img(image);
        if (e.ApplyToRange && r.Preview == 0 && e.ReturnLayer >= 1 && e.ReturnLayer <= s.LayerCount)
            s.CurrentLayer = uint16_t(e.ReturnLayer);
    }
    Unload(e);
    if (imageOpen) {
        // Has to precede the clearing of the run entry below, which holds the saved values.
        RestoreImageState(image, run);
        if (r.Preview == 0) {
            const uint16_t w = Img(image).Window;
            if (w >= 1 && w <= MaxWindows) TaskBarPrefix[w].Set("");
            StatusMode = 1;
            TaskBarPinned = 0;
            InvalidateImage(image);
            if (DisplayOpen()) {
                DrawStatusStrip();
                RenderImage(image);
            }
            MarkImageStateChanged();
        }
    }
    run = EffectRunRecord{};
    e.Running = 0;
}

// The next frame's value of every animated parameter.
void StepAnimatedParameters(EffectRecord& e) {
    PluginRecord& r = e.Record;
    const int count = std::clamp<int>(e.AnimatedCount, 0, 32);
    for (int j = 0; j < count; ++j) {
        const AnimatedParameter& a = e.Animated[j];
        // A parameter takes three neighbouring slots: the value, its minimum and its maximum. One
        // whose three slots do not fit in the array is skipped.
        if (a.Slot < 0 || a.Slot + 2 >= PluginValueSlots) continue;
        r.Values[a.Slot] = AnimateValue(r.Values[a.Slot], a.Operation, a.Step, r.Values[a.Slot + 1],
                                        r.Values[a.Slot + 2], AllowOverflow != 0);
    }
}

bool EffectActive(uint16_t image) { return EffectRunActive(image); }

}  // namespace

// Operations 2 to 5 add, subtract, multiply and divide by step; others, and a division by 0, leave
// the value as it is. With a range of 0 to 255, 250 plus 10 gives 260, which becomes 5 with
// overflow and 255 without it; 5 minus 10 becomes 250 with overflow.
int16_t AnimateValue(int32_t v, int16_t operation, int16_t step, int32_t min, int32_t max, bool overflow) {
    switch (operation) {
    case 2: v += step; break;
    case 3: v -= step; break;
    case 4: v *= step; break;
    case 5: if (step != 0) v /= step; break;
    default: break;
    }
    // Bounds given in reverse are accepted; the wrap and std::clamp below both need min not above
    // max.
    if (min > max) std::swap(min, max);
    if (overflow) {
        if (v < min) v = max - (min - v);
        else if (v > max) v = min + (v - max);
    }
    // A wrap by more than the range's width would leave it: the value always ends
    // inside, or a divisor of 0 reaches the filter.
    v = std::clamp(v, min, max);
    return int16_t(v);
}

void InitEffectHost() {
    for (EffectRunRecord& run : EffectRun) run = EffectRunRecord{};
    EffectImage = LastEffect = SyncPreviewEffect = DialogEffect = StepImage = 0;
    RepeatingEffect = ExplorerRendering = IgnoreSelection = AllowOverflow = 0;
    EffectChannel = 1;
    EffectActiveHook = EffectActive;
    StopEffectHook = StopEffect;
    EndEffectHook = EndEffectRun;
}

bool EffectRunActive(uint16_t image) { return image >= 1 && image <= kMaxImages && EffectRun[image].Active != 0; }

// Only leaves a request: the run still gets one more thread call, and StepEffects ends it after
// that. EndEffectRun ends it at once.
void StopEffect(uint16_t image) {
    if (EffectRunActive(image)) EffectRun[image].StopRequested = 1;
}

void EndEffectRun(uint16_t image) {
    if (!EffectRunActive(image)) return;
    EffectRecord* e = Effect(EffectRun[image].Effect);
    if (!e) {
        EffectRun[image] = EffectRunRecord{};
        return;
    }
    CallThreadDone(*e);
    FinishRun(image, *e, ImageOpen(image));
}

// Works on EffectImage, but StartEffect goes by the record's ImageNumber. That field is set here
// only for a repeat, so otherwise the caller must have filled it in.
void ApplyEffect(uint16_t effect) {
    EffectRecord* e = Effect(effect);
    const uint16_t image = EffectImage;
    if (!e || !ImageOpen(image)) return;
    PluginRecord& r = e->Record;
    ImageSlot& s = Img(image);
    if (RepeatingEffect) {
        // The copy brings back the image, layer and host fields of the earlier run, so these are
        // set anew before anything uses them.
        r = LastEffectRecord;
        FillHostFields(r);
        r.ProgressProc = PluginProgress;
        r.ImageNumber = image;
        r.Layer = int16_t(s.CurrentLayer);
    }
    int32_t x1, y1, x2, y2;
    GetSelectionBounds(image, x1, y1, x2, y2);
    // An empty selection leaves nothing to change.
    if (!IgnoreSelection && (x1 > x2 || y1 > y2)) return;
    s.Changed = 1;
    MarkImageStateChanged();
    r.X1 = x1, r.Y1 = y1, r.X2 = x2, r.Y2 = y2;
    // Layer is signed, so this test is true for -1.
    if (uint16_t(r.Layer) == 65535) DiscardUndo(image);
    r.Command = PluginRun;
    // Copied before StartEffect, so that it keeps the settings as given and not what the filter or
    // the cutting of the rectangle makes of them. Explorer renderings do not replace the effect to
    // be repeated.
    if (!ExplorerRendering) LastEffectRecord = r;
    StartEffect(effect);
}

// PluginDescribe and PluginInfo are finished within this call, and the library is unloaded again.
// Other commands only prepare a run: the library stays loaded and StepEffects does the work. A
// failed load or a missing export shows a message and sets OK to 0.
void StartEffect(uint16_t effect) {
    EffectRecord* ep = Effect(effect);
    if (!ep) return;
    EffectRecord& e = *ep;
    PluginRecord& r = e.Record;
    const uint16_t image = r.ImageNumber;
    const bool run = r.Command != PluginDescribe && r.Command != PluginInfo;
    // One run of an effect at a time, and only on an open image.
    if (run && (e.Running || !ImageOpen(image) || EffectRunActive(image))) return;
    if (run) EffectRun[image].Thread = nullptr;
    if (!e.Library) {
        std::string path = PluginPath(e.FileName.View()).Str();
        e.Library = LoadPluginLibrary(path.c_str());
        if (!e.Library) {
            ShowMessage(FileText(e) + ConvertAccents(GetLastErrorText().View()).Str());
            r.OK = 0;
            return;
        }
    }
    // The export is a pointer variable inside the library. It must be aimed at the record before
    // PluginMain is called, since that call passes nothing but the command.
    auto* data = static_cast<PluginRecord**>(GetPluginProc(e.Library, "PluginData"));
    if (!data) {
        Unload(e);
        r.OK = 0;
        ShowMessage("Cannot access plugin data variable.");
        return;
    }
    *data = &r;
    auto main = reinterpret_cast<PluginMainType>(GetPluginProc(e.Library, "PluginMain"));
    if (!main) {
        Unload(e);
        r.OK = 0;
        ShowMessage("Cannot find plugin init procedure.");
        return;
    }
    if (!run) {
        // Kept in a local because the library can write to the record, and the choice of check
        // below depends on it.
        const uint8_t command = r.Command;
        main(command);
        Unload(e);
        ShortString message;
        if (r.OK) {
            // What the library wrote is checked before anything reads it.
            static PluginControl entries[MaxPluginControls];
            int count = 0;
            // The entries and their count are dropped here; only the verdict and the message are
            // used.
            bool fine = command == PluginDescribe ? ReadPluginControls(r, entries, count, message)
                                                  : CheckPluginInfo(r, message);
            if (!fine) {
                r.OK = 0;
                r.ErrorText = message;
            }
        }
        if (!r.OK) ShowMessage(FileText(e) + r.ErrorText.Str());
        return;
    }
    ImageSlot& s = Img(image);
    EffectRunRecord& rr = EffectRun[image];
    e.Running = 1;
    if (e.ApplyToRange && r.Preview == 0) {
        // With 8 layers, a range of 10 to 3 is first limited to 8 and 3, then swapped to 3 and 8.
        e.First = int16_t(std::clamp<int>(e.First, 1, s.LayerCount));
        e.Last = int16_t(std::clamp<int>(e.Last, 1, s.LayerCount));
        if (e.Last < e.First) std::swap(e.First, e.Last);
        s.CurrentLayer = uint16_t(e.First);
    } else if (r.Layer >= 1 && r.Layer <= s.LayerCount) {
        s.CurrentLayer = uint16_t(r.Layer);
    }
    // A Layer outside the image's layers falls back to the current one, so filter and host agree
    // on the layer from here on.
    r.Layer = int16_t(s.CurrentLayer);
    rr.SavedEditTarget = s.EditTarget;
    rr.SavedChannelLock = s.ChannelLock;
    rr.SavedSelection = s.HasSelection;
    s.EditTarget = 0;
    s.ChannelLock = uint8_t(std::clamp<int>(EffectChannel, 1, 4) - 1);
    if (IgnoreSelection) {
        s.HasSelection = 0;
        // A preview keeps its own rectangle even when the selection is ignored.
        if (r.Preview == 0) r.X1 = 0, r.Y1 = 0, r.X2 = s.Width - 1, r.Y2 = s.Height - 1;
    }
    // The uncut rectangle is kept because each frame of a range is cut from it afresh; cutting the
    // previous result again would shrink it from layer to layer.
    rr.X1 = r.X1, rr.Y1 = r.Y1, rr.X2 = r.X2, rr.Y2 = r.Y2;
    // The way out for a run that is not yet active. The image settings are restored before the
    // entry holding them is cleared, and an empty text shows no message.
    auto abandon = [&](std::string_view text) {
        Unload(e);
        e.Running = 0;
        RestoreImageState(image, rr);
        rr = EffectRunRecord{};
        if (!text.empty()) ShowMessage(text);
    };
    if (!CutRectangle(image, rr, r)) {
        abandon("");
        return;
    }
    // Saved after the cut, so it covers just the pixels in reach, and before PluginMain, the
    // filter's first chance to change them.
    if (r.Preview == 0) SaveUndoRect(image, s.CurrentLayer, r.X1, r.Y1, r.X2, r.Y2, LowerCaseText(e.Name.View()).View());
    if (ExplorerRendering) SaveUndoRect(image, s.CurrentLayer, r.X1, r.Y1, r.X2, r.Y2, "");
    main(PluginRun);
    if (!r.OK) {
        abandon(FileText(e) + r.ErrorText.Str());
        return;
    }
    auto thread = reinterpret_cast<PluginThreadType>(GetPluginProc(e.Library, "PluginThread"));
    if (!thread) {
        abandon("Cannot find plugin threading procedure.");
        return;
    }
    // Set only once nothing can fail any more, so StepEffects never meets a half-prepared run.
    rr.Active = 1;
    rr.PreviewRun = r.Preview;
    rr.Thread = thread;
    rr.Effect = effect;
    // Outside 0 to 100, so the first percentage reported always counts as a change.
    rr.LastPercentage = 255;
    rr.StopRequested = 0;
}

// Makes one thread call per active run and returns, so it must be called repeatedly for runs to
// advance. A run lasts until its thread sets done, it is stopped or it fails.
void StepEffects() {
    bool worked = false;
    for (uint16_t i = 1; i <= kMaxImages; ++i) {
        EffectRunRecord& run = EffectRun[i];
        if (!run.Active || (SyncPreviewEffect != 0 && SyncPreviewEffect != run.Effect)) continue;
        EffectRecord* ep = Effect(run.Effect);
        if (!ep) {
            run = EffectRunRecord{};
            continue;
        }
        EffectRecord& e = *ep;
        PluginRecord& r = e.Record;
        worked = true;
        // A slot that went without its run being ended is never stepped.
        if (!ImageOpen(i)) {
            CallThreadDone(e);
            FinishRun(i, e, false);
            continue;
        }
        ImageSlot& s = Img(i);
        StepImage = i;
        int32_t done = 0;
        if (run.Thread) run.Thread(&done);
        else done = 1;
        bool last = false;
        // The flag last keeps a stopped or failed run from going on to the next layer of its
        // range.
        if (run.StopRequested) done = 1, last = true;
        if (!r.OK && r.Preview == 0) {
            ShowMessage("Thread error: " + r.ErrorText.Str());
            done = 1, last = true;
        } else if (!r.OK) {
            // A preview that failed is over: it shows no message and waits for nothing.
            done = 1;
        }
        if (!done) continue;
        // Belongs to each frame, not to the whole run: every further layer gets its own
        // PluginMain, thread calls and PluginThreadDone.
        CallThreadDone(e);
        if (!last && e.ApplyToRange && r.Preview == 0 && s.CurrentLayer < e.Last && s.CurrentLayer < s.LayerCount) {
            bool armed = false;
            while (!armed && s.CurrentLayer < e.Last && s.CurrentLayer < s.LayerCount) {
                s.CurrentLayer = uint16_t(s.CurrentLayer + 1);
                r.Layer = int16_t(s.CurrentLayer);
                // Also done for frames that are passed by, so the values keep pace with the
                // layers. Adding 5 per frame to 10 gives 15 for a missed second frame and 20 for
                // the third.
                StepAnimatedParameters(e);
                // A frame that the rectangle misses is passed by.
                if (!CutRectangle(i, run, r)) continue;
                SaveUndoRect(i, s.CurrentLayer, r.X1, r.Y1, r.X2, r.Y2, LowerCaseText(e.Name.View()).View());
                auto main = reinterpret_cast<PluginMainType>(GetPluginProc(e.Library, "PluginMain"));
                // Cleared of the previous frame's result, since the filter reports failure of this
                // frame through the same fields.
                r.OK = 1;
                r.ErrorText.Set("");
                if (main) main(PluginRun);
                // A frame whose preparation failed is never stepped: the run ends there.
                if (!main || !r.OK) {
                    ShowMessage(FileText(e) + r.ErrorText.Str());
                    break;
                }
                run.LastPercentage = 255;
                armed = true;
            }
            // The run stays active, and the new frame gets its first thread call on the next pass.
            if (armed) continue;
        }
        FinishRun(i, e, true);
    }
    if (worked) IdleWorkDone = 1;
    if (SyncPreviewEffect == 0 && RenderHook) RenderHook();
}

// Called by the filter while it works. Reports are thinned out: only each tenth step and the final
// one get through, and of those only a changed percentage. 50 of 300 shows as 17%.
extern "C" void PluginProgress(int32_t done, int32_t total) {
    if (SyncPreviewEffect != 0) return;
    const uint16_t image = StepImage;
    if (!EffectRunActive(image) || !ImageOpen(image)) return;
    if (done < total && done % 10 != 0) return;
    EffectRunRecord& run = EffectRun[image];
    // A total below 100 (a one-row rectangle has 0) still shows a sensible share.
    int32_t p = total <= 0 ? 100 : int32_t(std::nearbyint(double(done) * 100.0 / double(total)));
    p = std::clamp(p, 0, 100);
    if (p == run.LastPercentage) return;
    run.LastPercentage = p;
    std::string text = "(" + NumberToText(p).Str() + "%)";
    EffectRecord* e = Effect(run.Effect);
    if (e && e->ApplyToRange)
        text = NumberToText(Img(image).CurrentLayer).Str() + "/" + NumberToText(e->Last).Str() + " " + text;
    // The strip is drawn again only when what it shows changes: a run on an image
    // without a window (or one whose text stays the same) would repaint the same pixels.
    bool shown = StatusMode != 2 || TaskBarPinned != 1;
    const uint16_t w = Img(image).Window;
    if (w >= 1 && w <= MaxWindows) {
        // Cut to the field's 14 characters before comparing, or a longer text would differ every
        // time: "1000/1200 (17%)" loses its closing bracket. The comparison must also come before
        // the new prefix is stored.
        const PStr<14> prefix(std::string_view(text).substr(0, 14));
        shown = shown || TaskBarPrefix[w].View() != prefix.View();
        TaskBarPrefix[w] = prefix;
    }
    StatusMode = 2;
    TaskBarPinned = 1;
    if (shown && DisplayOpen()) DrawStatusStrip();
}
