// The cooperative run of effects: one armed run per image slot, started by
// StartEffect and stepped by StepEffects from the idle hook, one PluginThread call
// per image and pass; range runs over frames or layers with animated parameters;
// the progress shown in the task-bar button of the image's window.
#pragma once
#include <cstdint>

#include "gui/pstring.h"
#include "plugins/api/vxplugin.h"
#include "plugins/api/vxrecords.h"

struct EffectRunRecord {
    uint8_t Active;                   // 1 while a run is armed on the image
    uint8_t PreviewRun;               // the record's preview flag when the run started
    PluginThreadType Thread;          // none when not armed
    int32_t Effect;                   // in the EffectTable
    int32_t LastPercentage;           // 255 when the run starts
    uint8_t SavedEditTarget, SavedChannelLock, SavedSelection;
    uint8_t StopRequested;            // set when the user agrees to stop the run
    int32_t X1, Y1, X2, Y2;           // the run's rectangle before it is cut to each layer
};
extern EffectRunRecord EffectRun[kMaxImages + 1];   // indexed by image slot 1..32

extern uint16_t EffectImage;          // the image the next effect command works on
extern uint16_t LastEffect;           // last chosen from the Effects menu; 0 after a Cancel
extern PluginRecord LastEffectRecord; // the record of the last effect applied or repeated
extern uint8_t RepeatingEffect;       // 1 while the repeat command runs ShowEffectDialog
extern uint8_t ExplorerRendering;     // 1 while the effect explorer renders thumbnails
extern uint16_t SyncPreviewEffect;    // the effect stepped synchronously; 0 none
extern uint16_t DialogEffect;         // the effect of the open dialog (or information call)
extern uint16_t EffectChannel;        // 1 all channels, 2 red, 3 green, 4 blue
extern uint8_t IgnoreSelection;       // "Ignore current selection"
extern uint8_t AllowOverflow;         // "Allow numbers overflowing"
extern uint16_t StepImage;            // the image whose run StepEffects is stepping

void InitEffectHost();                // every run disarmed; installs the image unit's effect hooks
void ApplyEffect(uint16_t effect);    // arms a real run of the effect on EffectImage
void StartEffect(uint16_t effect);    // loads the library and issues the record's command (5, 6 or 4)
void StepEffects();                   // the IdleHook: one step of every armed run, then RenderHook
bool EffectRunActive(uint16_t image); // a run is armed on the image
void StopEffect(uint16_t image);      // asks the image's run to stop at its next step
void EndEffectRun(uint16_t image);    // ends the image's run at once (the image is closing)
extern "C" void PluginProgress(int32_t done, int32_t total); // the record's ProgressProc for effect runs
// One animated parameter's next value from v by operation and step, kept in min..max
// (wrapping once when overflow is allowed).
int16_t AnimateValue(int32_t v, int16_t operation, int16_t step, int32_t min, int32_t max, bool overflow);
