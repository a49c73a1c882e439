// The effect dialog built from the controls a library describes, its live preview,
// the settings files under the plug-in directory's "Data" folder, the repeat of the
// last effect and the information box of a plug-in.
#pragma once
#include <cstdint>

#include "gui/display.h"
#include "gui/pstring.h"
#include "plugins/api/vxplugin.h"

extern uint16_t EffectDialog;              // window of the open effect dialog, 0 while closed
extern Sprite* EffectPreviewSprite;        // the preview picture, 84 x 67, none without one
extern PStr<255> SettingsFileName;         // the dialog's "Filename:" field
extern uint16_t PluginInfoWindow;          // the information box, 0 while closed
extern bool AutoEffectPreview;             // setting: the dialogs refresh their preview by themselves

void ShowEffectDialog(uint16_t effect);    // opens the dialog, or runs at once (no dialog, repeat, explorer)
void EffectDialogOK();                     // "OK": applies the effect with the dialog's settings
void EffectDialogCancel();                 // "Cancel" and the close box
void PreviewClick();                       // the preview box: renders it again
void AutoPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2);        // re-renders when a value changed
void PaintEffectPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the picture or "Preview"
void RenderEffectPreview();                // runs the effect on an 84 x 67 area and keeps the picture
void LoadEffectSettings();                 // "Load": the settings file into the record's value slots
void SaveEffectSettings();                 // "Save": the record's value slots into the settings file
void RepeatLastEffect(uint16_t image);     // the repeat command: the last effect, its last settings, on image
void ShowPluginInfo(int kind, int number); // the information box of an effect (1) or file-format plug-in (2)
void ClosePluginInfo();                    // its OK button and close box
