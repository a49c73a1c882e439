// The menu bar and its nine menus. Each menu is built anew at every opening,
// so its items show the current image, undo entry, recent files, windows,
// plug-ins and skins; the chosen number is then handed to the action table.
#include "shell/menubar.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "effects/adjust.h"
#include "effects/effectdlg.h"
#include "effects/effectrun.h"
#include "effects/explorer.h"
#include "effects/liveeffects.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "effects/texture.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/animation.h"
#include "image/clipboard.h"
#include "image/colrange.h"
#include "image/compose.h"
#include "image/layers.h"
#include "image/masks.h"
#include "image/newfile.h"
#include "image/quickzoom.h"
#include "image/slots.h"
#include "image/rotate.h"
#include "image/selection.h"
#include "image/transform.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/brushwin.h"
#include "paint/colourwin.h"
#include "paint/custombrush.h"
#include "paint/engine.h"
#include "paint/filldlg.h"
#include "paint/gradwin.h"
#include "paint/layerwin.h"
#include "paint/toolwin.h"
#include "shell/about.h"
#include "shell/fileio.h"
#include "shell/help/help.h"
#include "shell/info.h"
#include "shell/mainloop.h"
#include "shell/print/print.h"
#include "shell/recent.h"
#include "shell/script/scriptwin.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/tips.h"

// Holds the title rectangles of the bar and turns a click or a menu number into a command. A Build
// function fills the lists of a MenuBuild from the current state, the popup returns one number,
// and RunMenuAction passes it to the Action function of the same menu. That number is the item's
// place in its list, separators counted, plus the bases of the sub-lists around it, so a builder
// and its action must be changed together. Entries that vary go through maps in the MenuBuild.
// LayoutMenuBar must run before titles are shaded or tracked.
int16_t MenuTitleLeft[10], MenuTitleRight[10];
// Number of the title TrackMenuBar opened last, 0 once it has finished. The search for the next
// title skips this one, which keeps a menu from reopening while the pointer still rests on its own
// title.
uint16_t OpenTitle = 0;
// One record serves all nine menus. Its lists and maps describe the menu built last, so a result
// must be acted on before BuildMenu fills the record again.
MenuBuild MenuLists;

namespace {

// An effect's menu number is category * 100 + place, so the places must stay below 100.
// EffectsAction repeats both limits as a plain 32, and the effectOf map needs room for them;
// change these together.
constexpr int MaxCategories = 32, MaxCategoryEffects = 32;

// The nine titles as they stand in the title line, and the blanks after each.
const std::string_view Titles[10] = {"",          "F\x05ile",      "E\x05" "dit",  "I\x05mage",
                                     "L\x05" "ayer", "Effec\x05ts", "S\x05" "elect", "Set\x05tings",
                                     "W\x05indow",  "H\x05" "elp"};

// Builders grey an item out rather than drop it, because a dropped item would shift the numbers of
// those after it.
uint16_t On(bool condition) { return condition ? MenuNormal : MenuDisabled; }

// Appends to one list of the build; an item that does not fit is left out.
struct ListWriter {
    uint8_t* pos;
    const uint8_t* end;
    // Ends the list before the first item goes in, so a list that gets no items is still a valid
    // empty one.
    ListWriter(uint8_t* list, int size) : pos(list), end(list + size) { AddEnd(); }
    // Two 0xFF bytes mark the end of a list. They are written at pos without a look at end, so a
    // buffer must hold at least two bytes.
    void AddEnd() {
        pos[0] = 0xFF;
        pos[1] = 0xFF;
    }
    // The text is a label, then optionally a shortcut after '|' and a hint after ';'. Names taken
    // from plug-ins, skins or files pass through the same format.
    void Item(std::string_view text, uint16_t flags = MenuNormal) { AddMenuItem(pos, text, flags, end); }
    void Separator() { AddMenuItem(pos, "", MenuSeparator, end); }
    // The base is added to the places in the sub-list: with base 100 its third item returns 103.
    // Bases of nested sub-lists add up.
    void Sub(std::string_view text, const uint8_t* list, uint16_t base, uint16_t flags = 0) {
        // The list address and base belong to the item just written, so they are appended only if
        // that item fitted.
        if (AddMenuItem(pos, text, uint16_t(MenuSubmenu | flags), end)) AddMenuItemData(pos, list, base, end);
    }
};

// Hands out the next sub-list of the record, already emptied. Once MaxMenuSubLists are taken the
// last one is handed out again and overwritten, which keeps the index inside the array; a menu
// should therefore not ask for more than that.
ListWriter NewSub(MenuBuild& b, uint8_t*& list) {
    list = b.sub[std::min(b.subCount, MaxMenuSubLists - 1)];
    if (b.subCount < MaxMenuSubLists) ++b.subCount;
    return ListWriter(list, MenuSubListSize);
}

bool HasImage() { return ActiveImage != 0; }
// Valid only with an active image, since slot 0 stands for none. Callers test HasImage first,
// often in the same && chain.
ImageSlot& Active() { return Img(ActiveImage); }
bool HasSelection() { return HasImage() && Active().HasSelection; }
bool ClipboardHolds() { return ClipboardHoldsData(); }
// Guards the commands that need a second layer or frame, such as removing, moving or merging.
bool ManyLayers() { return HasImage() && Active().LayerCount > 1; }
bool HasUndo() { return HasImage() && UndoCount(uint16_t(ActiveImage)) > 0; }
bool IsAnimation() { return HasImage() && Active().IsAnimation; }
// Null without an image or when the current layer number lies outside 1 to LayerCount or above
// kMaxLayers. Callers must test the result before they read a field.
LayerRecord* CurrentLayerRecord() {
    if (!HasImage()) return nullptr;
    ImageSlot& s = Active();
    if (s.CurrentLayer < 1 || s.CurrentLayer > s.LayerCount || s.CurrentLayer > kMaxLayers) return nullptr;
    return &s.Layer(s.CurrentLayer);
}
bool MaskPresent() {
    const LayerRecord* l = CurrentLayerRecord();
    return l && l->HasMask;
}

std::string Number(int n) { return std::to_string(n); }
// The two bytes that stand between an entry's number and its name in the recent files and window
// lists.
std::string Tab9() { return std::string("\x09\x09", 2); }
// One character of code 0, placed after the 90 in the rotate hints. It is built by count because a
// literal "\0" would convert to an empty string.
std::string Degree() { return std::string(1, '\0'); }

// ---- the Effects menu's categories ----

struct Category {
    // Keeps the spelling of the first effect found in the group; later ones are matched without
    // regard to case.
    ShortString name;
    int count = 0;
    // Effect numbers at places 1 to count; place 0 stays unused, so that a place equals the item's
    // position in the sub-list.
    int16_t effects[MaxCategoryEffects + 1] = {};
};

// Changes the letters a to z only; other character codes pass through unchanged.
std::string Upper(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return u;
}

// Groups the scanned effects by upper-cased group name and sorts both levels
// by character code. Effects beyond the 32 categories or the 32 places of a
// category are left out: the menu has no room for them.
int GroupEffects(Category (&cats)[MaxCategories + 1]) {
    int n = 0;
    for (int e = 1; e <= EffectCount && e <= MaxEffects; ++e) {
        const EffectRecord* r = EffectTable[e];
        // Empty table places are skipped here, so the sort below and BuildEffects can use the
        // stored numbers without a null test.
        if (!r) continue;
        const std::string group = Upper(r->Group.View());
        int c = 0;
        for (int i = 1; i <= n; ++i)
            if (Upper(cats[i].name.View()) == group) c = i;
        if (c == 0) {
            // With 32 categories in use, an effect of a new group is dropped, but the scan goes on
            // because later effects may still belong to a known group.
            if (n >= MaxCategories) continue;
            c = ++n;
            cats[c] = Category{};
            cats[c].name = r->Group.View().substr(0, 32);
        }
        if (cats[c].count >= MaxCategoryEffects) continue;
        // A new category gets its first effect in the same pass, so none is empty. EffectsAction
        // counts on this when it looks for the end of the categories.
        cats[c].effects[++cats[c].count] = int16_t(e);
    }
    auto nameOf = [](int16_t e) { return std::string(EffectTable[e]->Name.View()); };
    // A plain exchange sort, quick enough for 32 places. Capitals come before small letters:
    // "Wave" sorts ahead of "blur", since W is 87 and b is 98.
    for (int c = 1; c <= n; ++c)
        for (int i = 1; i < cats[c].count; ++i)
            for (int j = i + 1; j <= cats[c].count; ++j)
                if (nameOf(cats[c].effects[j]) < nameOf(cats[c].effects[i])) std::swap(cats[c].effects[i], cats[c].effects[j]);
    // Whole records are swapped, so the effect numbers travel with their category name. The sort
    // must be finished before BuildEffects assigns numbers by position.
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (std::string(cats[j].name.View()) < std::string(cats[i].name.View())) std::swap(cats[i], cats[j]);
    return n;
}

// ---- builders ----

void BuildFile(MenuBuild& b) {
    ListWriter w(b.top, MenuListSize);
    const bool img = HasImage();
    // The separators count too: Close is 5, the separator 6 and Print file 7, and these are the
    // case labels in FileAction.
    w.Item("New|Ctrl+N;Create new image or animation specifying its resolution.");
    w.Item("Open|F3;Open image previously stored on disk or import from another format.");
    w.Item("Save|F2;Save image immediately in Vexalon format.", On(img));
    w.Item("Save as...|Shift+F2;Save image with new name or format.", On(img));
    w.Item("Close|Alt+F4;Close current image, you will be asked for saving changes.", On(img));
    w.Separator();
    w.Item("Print file|Ctrl+P;Print current image on printer.", On(img));
    w.Separator();
    w.Item("Web OnLine...;Visit our company web server.");
    w.Separator();
    // Disabled, yet it holds place 11, which keeps Exit at 12.
    w.Item("DOS Shell|F4;This function is available only in DOS version of Vexalon.", MenuDisabled);
    w.Item("Exit|Alt+X;Exit this program.");
    bool any = false;
    for (int n = 1; n <= 4; ++n) any = any || RecentName[n].Length() > 0;
    // Leaves before the separator, so that the menu does not end in one when no recent file is
    // known.
    if (!any) return;
    w.Separator();
    int item = 0;
    for (int n = 1; n <= 4; ++n) {
        if (RecentName[n].Length() == 0) continue;
        // Each item remembers its own entry, so a gap before it cannot shift the choice.
        b.recentEntry[++item] = n;
        w.Item(Number(n) + "." + Tab9() + std::string(RecentName[n].View()) + "|Alt+" + Number(n) +
               ";Open this image.");
    }
}

void BuildEdit(MenuBuild& b) {
    const bool img = HasImage(), sel = HasSelection(), clip = ClipboardHolds();
    uint8_t *view, *transform;
    {
        // Sub-lists are built ahead of the top list, which needs their addresses when it refers to
        // them.
        ListWriter v = NewSub(b, view);
        v.Item("UnZoom", On(img));
        v.Item("Zoom", On(img));
        v.Separator();
        // The three disabled sizes hold places 4 to 6, so that 100% lands on number 107, where
        // EditAction starts to count.
        v.Item("10%", MenuDisabled);
        v.Item("25%", MenuDisabled);
        v.Item("50%", MenuDisabled);
        // These six return 107 to 112 under base 100; EditAction works out the zoom value from the
        // number alone, so the order and the even steps matter.
        for (const char* z : {"100%|F9", "200%", "400%", "600%", "800%", "1000%"}) v.Item(z, On(img));
    }
    {
        ListWriter t = NewSub(b, transform);
        t.Item("Resize", On(sel));
        t.Separator();
        t.Item("Rotate", On(sel));
        t.Item("Rotate to left", On(sel));
        t.Item("Rotate to right", On(sel));
        t.Separator();
        t.Item("Horizontal flip", On(sel));
        t.Item("Vertical flip", On(sel));
    }
    ListWriter w(b.top, MenuListSize);
    std::string undo = "Undo";
    // The operation's name is asked for only when there is an undo entry, since without one there
    // is nothing to name.
    if (HasUndo()) undo += " " + std::string(UndoOperation(uint16_t(ActiveImage)));
    w.Item(undo + "|Ctrl+Z;Undo last action on this image.", On(HasUndo()));
    w.Separator();
    w.Sub("View", view, 100);
    w.Separator();
    w.Item("Cut|Ctrl+X;Copy and cut current selection to clipboard.", On(sel));
    w.Item("Copy|Ctrl+C;Copy current selection to clipboard.", On(sel));
    // Needs both an image to paste into and something on the clipboard; pasting as a new image
    // needs just the latter.
    w.Item("Paste|Ctrl+V;Paste clipboard into current image.", On(img && clip));
    w.Item("Paste as new image;Create new image from clipboard content.", On(clip));
    w.Separator();
    w.Item("Import;Import clipboard data from Windows.");
    w.Item("Import as new image;Create new image from Windows clipboard content.", MenuDisabled);
    w.Item("Export;Export clipboard data to Windows.", On(clip));
    w.Separator();
    w.Item("Erase clipboard;Remove current clipboard to save memory.", On(clip));
    w.Item("Remove undo;Remove undo for current image to save memory.", On(HasUndo()));
    w.Separator();
    w.Sub("Transform", transform, 200);
    w.Item("Fill with;Fill current image with color, pattern, etc.", On(img));
}

void BuildImage(MenuBuild& b) {
    const bool img = HasImage();
    uint8_t *adjust, *mode, *transform, *anim;
    {
        ListWriter a = NewSub(b, adjust);
        a.Item("Levels;Adjust color levels in current image.", On(img));
        a.Item("Auto contrast;Automaticaly add contrast to image.", On(img));
        a.Item("Variations;Choose another color variation for image.", On(img));
        a.Separator();
        a.Item("Hue and saturation;Adjust Hue,Saturation and Lightness in image.", On(img));
        a.Item("Brightness and contrast;Adjust brightness and contrast of image.", MenuDisabled);
        a.Separator();
        a.Item("Channel mixer;Move or exchange channels, mask or selections.", On(img));
    }
    {
        ListWriter m = NewSub(b, mode);
        // EditTarget is 0 for the image and 1 for the mask. The target in use is greyed out, so
        // the enabled item is the one that switches.
        m.Item("Image;Edit image content.", On(img && Active().EditTarget != 0));
        m.Item("Mask;Edit mask content.", On(img && Active().EditTarget != 1 && MaskPresent()));
        m.Item("Selection;Edit selection content.", MenuDisabled);
        m.Separator();
        // The state is read while the menu is being built, so the word is right at each opening;
        // ImageAction toggles on the same test.
        m.Item(std::string("Texture mode|") + "\x07" + (TexturePreviewShown() ? "On" : "Off") + "\x06" +
               ";Turn ON or OFF texture mode.");
    }
    {
        ListWriter t = NewSub(b, transform);
        t.Item("Rotate to left;Rotate image to left by 90 " + Degree(), On(img));
        t.Item("Rotate to right;Rotate image to right by 90 " + Degree(), On(img));
        t.Separator();
        t.Item("Horizontal flip;Flip image horizontaly.", On(img));
        t.Item("Vertical flip;Flip image verticaly.", On(img));
    }
    {
        ListWriter a = NewSub(b, anim);
        const bool frames = IsAnimation() && Active().LayerCount > 1;
        // On frame 1 of 5, back is false and ahead is true, so First and Previous are greyed; on
        // frame 5 it is the other way round. A still image greys all four.
        const bool back = IsAnimation() && Active().CurrentLayer > 1;
        const bool ahead = IsAnimation() && Active().CurrentLayer < Active().LayerCount;
        a.Item("Make preview;Create preview of current animation and play it.", On(frames));
        a.Separator();
        a.Item("First frame;Move to first frame in animation.", On(back));
        a.Item("Previous frame|-;Move to previous frame in animation.", On(back));
        a.Item("Next frame|+;Move to next frame in animation", On(ahead));
        a.Item("Last frame;Move to last frame in animation.", On(ahead));
        a.Separator();
        a.Item("Duplicate all frames;Duplicate active animation in same document.", On(frames));
    }
    ListWriter w(b.top, MenuListSize);
    w.Sub("Adjust", adjust, 100);
    w.Sub("Edit mode", mode, 200);
    w.Separator();
    w.Sub("Transform", transform, 300);
    w.Separator();
    w.Item("Image size;Change image resolution.", On(img));
    w.Item("Duplicate image;Create copy of this image.", On(img));
    w.Item("Crop image;Cut areas outside selection and create new image.", On(HasSelection()));
    w.Separator();
    w.Item("Information;Show information about image.", On(img));
    w.Item("Background;Choose image background type.");
    w.Item("Image grid;Turn ON or OFF image grid displaying.", On(img));
    w.Item("Histogram;View image colors histogram.", On(img));
    w.Separator();
    w.Item("Convert;Convert image to animation or animation to image.", On(img));
    w.Sub("Animation", anim, 400);
}

void BuildLayer(MenuBuild& b) {
    // anim chooses between frame and layer wording below. The wording changes but the places do
    // not, so LayerAction uses the same numbers for both.
    const bool img = HasImage(), anim = IsAnimation(), mask = MaskPresent();
    const LayerRecord* l = CurrentLayerRecord();
    const bool shadow = l && l->ShadowOn, bevel = l && l->BevelOn, grid = l && l->GridOn;
    uint8_t *live, *text, *addMask, *maskOps, *transform, *arrange;
    {
        ListWriter e = NewSub(b, live);
        e.Item("Layer shadow", On(img));
        e.Item("Bevel and emboss", On(img));
        e.Item("Layer grid", On(img));
        e.Separator();
        // Enabled as soon as one of the three effects is on in the current layer; the single clear
        // items further down follow their own flag.
        e.Item("Clear all effects", On(shadow || bevel || grid));
        e.Item("Copy effects to all layers", On(img));
        e.Separator();
        e.Item("Clear layer shadow", On(shadow));
        e.Item("Clear bevel and emboss", On(bevel));
        e.Item("Clear layer grid", On(grid));
    }
    {
        ListWriter t = NewSub(b, text);
        t.Item("Edit text;Edit text in current layer.", MenuDisabled);
        t.Item("Render layer;Convert this layer from vector to bitmap.", MenuDisabled);
        t.Separator();
        t.Item("Set foreground color;Change text color to current foreground color.", MenuDisabled);
        t.Item("Set background color;Change text color to current background color.", MenuDisabled);
        t.Separator();
        t.Item("Create selection;Create selection from text.", MenuDisabled);
    }
    {
        ListWriter a = NewSub(b, addMask);
        // Masks can be added only in a still image, and only while the current layer has none;
        // LayerAction repeats both tests.
        const bool can = img && !anim && !mask;
        a.Item("Show all;Create visible layer mask.", On(can));
        a.Item("Hide all;Create hidden layer mask.", On(can));
    }
    {
        ListWriter m = NewSub(b, maskOps);
        const bool enabled = l && l->MaskEnabled;
        m.Item("Enable mask;Enable mask in this layer.", On(mask && !enabled));
        m.Item("Disable mask;Disable mask in this layer.", On(mask && enabled));
        m.Separator();
        m.Item("Apply and remove;Apply mask to layer and remove it.", On(mask));
        m.Item("Invert mask;Invert mask levels.", On(mask));
        m.Separator();
        m.Item("Save mask;Store current mask to disk.", On(mask));
        // Needs no existing mask, unlike the other items of this list.
        m.Item("Load mask;Load mask from disk.", On(img && !anim));
    }
    {
        ListWriter t = NewSub(b, transform);
        t.Item("Resize;Change resolution of current layer.", On(img));
        t.Separator();
        t.Item("Rotate;Rotate current layer by custom angle.", On(img));
        t.Item("Rotate to left;Rotate layer to left by 90 " + Degree(), On(img));
        t.Item("Rotate to right;Rotate layer to right by 90 " + Degree(), On(img));
        t.Separator();
        t.Item("Horizontal flip;Flip current layer horizontaly.", On(img));
        t.Item("Vertical flip;Flip current layer verticaly.", On(img));
    }
    {
        ListWriter a = NewSub(b, arrange);
        // Both branches list the same four commands in the same order, 601 to 604. The top of an
        // image corresponds to the end of an animation, so both call MoveLayerToEnd.
        if (anim) {
            a.Item("To the end|Shift+[;Move frame to end of animation.", On(ManyLayers()));
            a.Item("Move forward|[;Exchange frame with next one.", On(ManyLayers()));
            a.Item("Move backward|];Exchange frame with previous one.", On(ManyLayers()));
            a.Item("To the begin|Shift+];Move frame to begin of animation.", On(ManyLayers()));
        } else {
            a.Item("To the top|Shift+[;Move layer to top of image.", On(ManyLayers()));
            a.Item("Move up|[;Exchange layer with higher one.", On(ManyLayers()));
            a.Item("Move down|];Exchange layer with lower one.", On(ManyLayers()));
            a.Item("To the bottom|Shift+];Move layer to bottom of image.", On(ManyLayers()));
        }
    }
    ListWriter w(b.top, MenuListSize);
    w.Item(anim ? "New frame;Create new frame in animation." : "New layer;Create new layer in image.", On(img));
    w.Item(anim ? "Duplicate frame;Create copy of this frame." : "Duplicate layer;Create copy of this layer.", On(img));
    w.Item(anim ? "Remove frame;Delete current frame from animation." : "Remove layer;Delete current layer from image.",
           On(ManyLayers()));
    w.Separator();
    w.Sub("Live effects", live, 100);
    w.Sub("Text", text, 200);
    w.Item("Crop layer;Remove areas outside selection and create new layer.", On(HasSelection()));
    w.Separator();
    w.Sub("Add layer mask", addMask, 300);
    w.Item("Remove layer mask;Delete mask from current layer.", On(mask));
    w.Sub("Mask manipulation", maskOps, 400);
    w.Separator();
    w.Sub("Transform", transform, 500);
    w.Sub(anim ? "Arrange frame" : "Arrange layer", arrange, 600);
    // Places 15 and 16 exist only for a still image. They stand last, so leaving them out moves no
    // other item.
    if (!anim) {
        w.Item("Flatten layers;Create only one layer from all layers.", On(ManyLayers()));
        w.Item("Merge visible;Create only one layer from all visible layers.", On(ManyLayers()));
    }
}

void BuildEffects(MenuBuild& b) {
    Category cats[MaxCategories + 1];
    const int k = GroupEffects(cats);
    uint8_t* lists[MaxCategories + 1] = {};
    // Sub-lists are filled here and linked further down under the same index c, which makes
    // category c return c * 100 + j.
    for (int c = 1; c <= k; ++c) {
        ListWriter s = NewSub(b, lists[c]);
        for (int j = 1; j <= cats[c].count; ++j) {
            const int16_t e = cats[c].effects[j];
            // Remembers which effect stands at this place. The action reads it from here instead
            // of grouping and sorting again, which could give another order if the table had
            // changed.
            b.effectOf[c][j] = e;
            const EffectRecord& r = *EffectTable[e];
            // A running effect cannot be started a second time. Effects with Flags 4 need an
            // animation, the others just an image.
            const bool on = r.Running ? false : r.Flags == 4 ? IsAnimation() : HasImage();
            s.Item(r.Name.View(), On(on));
        }
    }
    ListWriter w(b.top, MenuListSize);
    w.Item("Repeat effect|F6;Repeat last used effect on this image.", On(HasImage() && LastEffect != 0));
    w.Item("Effect explorer;Preview effects in categories.", On(HasImage()));
    w.Separator();
    // The categories take places 4 to k + 3, and the separator after them k + 4. EffectsAction
    // rebuilds this layout from k, so an item added above must be counted there too.
    for (int c = 1; c <= k; ++c) w.Sub(cats[c].name.View(), lists[c], uint16_t(c * 100));
    w.Separator();
    if (MenuPluginCount > 0) {
        // Empty table places get no item. EffectsAction skips the same ones, which keeps its
        // running count in step with the list.
        for (int m = 1; m <= MenuPluginCount && m <= MaxMenuPlugins; ++m)
            if (MenuPluginTable[m]) w.Item(MenuPluginTable[m]->Name.View());
        w.Separator();
    }
    w.Item("Script interpreter");
}

void BuildSelect(MenuBuild& b) {
    uint8_t* transform;
    {
        ListWriter t = NewSub(b, transform);
        // The three disabled items and the separator hold places 1 to 4, so that the horizontal
        // flip is 105 in SelectAction.
        t.Item("Resize;Change resolution of current selection.", MenuDisabled);
        t.Item("Numeric transform;Numericaly change current selection.", MenuDisabled);
        t.Item("Rotate;Rotate selection by any angle.", MenuDisabled);
        t.Separator();
        t.Item("Horizontal flip;Flip selection horizontaly.", On(HasSelection()));
        t.Item("Vertical flip;Flip selection verticaly.", On(HasSelection()));
        t.Separator();
        t.Item("Smooth border;Smooth borders of current selection.", On(HasSelection()));
        t.Item("Expand border;Expand borders by one pixel.", On(HasSelection()));
        t.Item("Crunch border;Crunch borders by one pixel.", MenuDisabled);
    }
    ListWriter w(b.top, MenuListSize);
    w.Item("Select all|Ctrl+A;Select current image.", On(HasImage()));
    w.Item("Deselect|Ctrl+D;Remove selection from image.", On(HasSelection()));
    w.Item("Invert selection|Ctrl+I;Invert current selection.", On(HasSelection()));
    w.Separator();
    w.Item("Color range|Ctrl+R;Add colors to current selection.", On(HasImage()));
    w.Separator();
    w.Sub("Transform", transform, 100);
    w.Separator();
    w.Item("Load selection;Load selection from disk.", On(HasImage()));
    w.Item("Save selection;Save current selection to disk.", On(HasSelection()));
}

void BuildSettings(MenuBuild& b) {
    uint8_t *tools, *plugins, *skins;
    {
        ListWriter t = NewSub(b, tools);
        t.Item("Color Picker;Better color mixing with RGB or CMYK components.");
        t.Item("Gradient editor;Edit and manage gradients.");
        t.Item("Edit custom brush;Create custom brush.");
        t.Separator();
        t.Item("Make screenshot|F12;Make screenshot image of current desktop.");
    }
    {
        ListWriter p = NewSub(b, plugins);
        int n = 0;
        for (int f = 1; f <= FilterCount && f <= MaxFilters; ++f)
            if (FilterTable[f] && FilterTable[f]->Flags == 8) {
                p.Item(FilterTable[f]->Name.View());
                if (n < 64) b.filterOf[0][++n] = f;
            }
        if (n == 0) p.Item("none", MenuDisabled);
    }
    {
        ListWriter s = NewSub(b, skins);
        // Skins are added in table order without gaps, so number 300 + i leads straight back to
        // SkinList[i] and needs no map. The skin in use is shown as MenuDefault.
        for (int i = 1; i <= SkinCount && i <= MaxSkins; ++i)
            s.Item(SkinList[i].View(), SkinList[i].View() == ActiveSkin.View() ? MenuDefault : MenuNormal);
    }
    ListWriter w(b.top, MenuListSize);
    w.Item("Redraw desktop|F7;Redraw screen.");
    w.Separator();
    w.Item("Environment;Configure environment.");
    w.Item("Screen;Configure resolution and color depth.");
    w.Item("Editing;Configure image editing.");
    w.Item("Directories;Configure data directories.");
    w.Item("Other;Other settings.");
    w.Separator();
    w.Sub("Tools", tools, 200);
    w.Sub("Setup plugins", plugins, 100);
    w.Sub("Select skin", skins, 300);
    w.Separator();
    w.Item("Show brushes");
    w.Item("Show color picker");
    w.Item("Show gradients");
    w.Item("Show layers");
    w.Separator();
    w.Item("Show tool options");
    w.Item("Show quick zoom");
    w.Item("Animation controls");
}

// Counts hidden and minimised windows as well, so the Window menu can bring them back.
bool NormalWindow(uint16_t n) { return WindowTable[n].InUse && !(WindowTable[n].Flags & FloatingTool); }

void BuildWindow(MenuBuild& b) {
    ListWriter w(b.top, MenuListSize);
    bool hidden = false, normal = false;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        // A single hidden window of any kind is enough to make the first item read Show instead of
        // Hide.
        if (WindowTable[n].InUse && WindowTable[n].Hidden) hidden = true;
        if (NormalWindow(n)) normal = true;
    }
    w.Item(hidden ? "Show tools|F11;Show all floating tool windows." : "Hide tools|F11;Hide all floating tool windows.");
    w.Separator();
    w.Item("Tile windows;Display all working documents in tiles format.", MenuDisabled);
    w.Item("Cascade windows;Display all working documents in cascade format.", MenuDisabled);
    w.Item("Minimize windows|F10;Minimize all working documents.");
    if (!normal) return;
    w.Separator();
    int k = 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        if (!NormalWindow(n)) continue;
        // Place 0 of the map stays unused, so the last usable index is its size less one; windows
        // beyond that are left out of the menu.
        if (k + 1 >= int(std::size(b.windowOf))) break;
        b.windowOf[++k] = n;
        std::string title;
        // Drops control codes below 32, so that none kept in a title reaches the menu text.
        for (char c : WindowTable[n].Title.View())
            if (uint8_t(c) >= 32) title += c;
        // Cuts the title at the first bracket: "photo (2)" becomes "photo ". Without a bracket,
        // find returns npos and substr keeps the whole title.
        title = title.substr(0, title.find('('));
        // The active window carries a ^ where other items show their shortcut.
        w.Item(Number(k) + "." + Tab9() + title + (n == ActiveWindow ? "|^" : ""));
    }
}

void BuildHelp(MenuBuild& b) {
    uint8_t *about, *filters, *effects;
    {
        ListWriter f = NewSub(b, filters);
        int n = 0;
        for (int i = 1; i <= FilterCount && i <= MaxFilters; ++i)
            if (FilterTable[i] && FilterTable[i]->Flags == 1) {
                f.Item(FilterTable[i]->Name.View());
                // The map has room for 64 entries counted from 1; the item itself is added first,
                // so an entry after the 64th is listed without being recorded.
                if (n < 64) b.filterOf[0][++n] = i;
            }
        if (FilterCount == 0) f.Item("none", MenuDisabled);
    }
    {
        ListWriter e = NewSub(b, effects);
        int n = 0;
        for (int i = 1; i <= EffectCount && i <= MaxEffects; ++i)
            if (EffectTable[i] && EffectTable[i]->Flags == 1) {
                e.Item(EffectTable[i]->Name.View());
                // The second row of the map holds effect numbers and the first holds file-format
                // numbers. They index different tables, so HelpAction must keep them apart.
                if (n < 64) b.filterOf[1][++n] = i;
            }
        if (EffectCount == 0) e.Item("none", MenuDisabled);
    }
    {
        ListWriter a = NewSub(b, about);
        // Nested one level deeper: base 100 of About plugins and this 200 add up, so the first
        // entry returns 301. The effects start at 401 in the same way.
        a.Sub("Import/Export", filters, 200);
        a.Sub("Effects", effects, 300);
    }
    ListWriter w(b.top, MenuListSize);
    w.Item("Help|F1;Starting to work with program.");
    w.Item("Index|Shift+F1;Show all help topics.");
    w.Item("Tip of day...;Show current tip of the day.");
    w.Separator();
    w.Item("System info;Show system information.");
    w.Separator();
    w.Item("About author;Show information about author and company.");
    w.Sub("About plugins", about, 100);
    w.Item("Credits;Show information about people who helped to improve this program.");
    w.Item("Readme.txt;Show readme.txt file with more information.");
}

// ---- actions ----

void RenderChangedLayer() {
    // Expects an active image. The slot is marked as changed and the main loop is told before the
    // picture is invalidated and then drawn again.
    Active().Changed = 1;
    ImageStateChanged = 1;
    InvalidateImage(uint16_t(ActiveImage));
    RenderImage(uint16_t(ActiveImage));
}

// Changes the zoom about the middle of the visible part, so the spot in view stays in view.
void ZoomAbout(int16_t zoom) {
    ImageSlot& s = Active();
    const WindowRecord& r = WindowTable[s.Window];
    const int32_t w = r.X2 - r.X1 + 1, h = r.Y2 - r.Y1 + 1;
    // Takes 38 and 55 pixels off the window's size, halves the rest and adds the scroll position.
    // A window of 438 by 355 scrolled to 40, 30 gives the point 240, 180.
    SetImageZoom(uint16_t(ActiveImage), (w - 38) / 2 + s.ScrollX, (h - 55) / 2 + s.ScrollY, zoom);
}

void FileAction(int r, const MenuBuild& b) {
    const bool img = HasImage();
    switch (r) {
    case 1: NewFileDialog(); return;
    case 2: OpenImage(true); return;
    case 3: if (img) SaveImage(uint16_t(ActiveImage), false); return;
    case 4: if (img) SaveImage(uint16_t(ActiveImage), true); return;
    case 5:
        if (img) {
            // CloseImage takes no argument, so the window to close has to be stored first.
            ClosingWindow = Active().Window;
            CloseImage();
        }
        return;
    case 7: if (img) ShowPrintDialog(uint16_t(ActiveImage)); return;
    case 9: OpenOnlineWindow(); return;
    case 12: ExitSequence(); break;
    default:
        // Places 14 to 17 follow the separator at 13, hence r - 13. A zero in the map means that
        // the place had no entry when the menu was built.
        if (r >= 14 && r <= 17 && b.recentEntry[r - 13] != 0) OpenRecentFile(b.recentEntry[r - 13]);
    }
}

void EditAction(int r) {
    // These four commands work without an image, so they come before the HasImage test; all later
    // ones rely on it.
    switch (r) {
    case 8: if (ClipboardHolds()) PasteAsNewImage(); return;
    case 10: ImportWindowsClipboard(); return;
    case 12: if (ClipboardHolds()) ExportWindowsClipboard(); return;
    case 14: if (ClipboardHolds()) EraseClipboard(); return;
    default: break;
    }
    if (!HasImage()) return;
    const uint16_t image = uint16_t(ActiveImage);
    const int32_t zoom = Active().Zoom;
    switch (r) {
    case 1: if (UndoCount(image) > 0) UndoStep(image); return;
    case 5: if (Active().HasSelection) CutSelection(image); return;
    case 6: if (Active().HasSelection) CopySelection(image); return;
    case 7: if (ClipboardHolds()) PasteClipboard(image); return;
    case 15: if (UndoCount(image) > 0) DiscardUndo(image); return;
    case 18: ShowFillDialog(image); return;
    case 201: case 203: case 204: case 205: case 207: case 208:
        // The selected area first becomes a layer of its own, which the transform then works on.
        if (!Active().HasSelection) return;
        // Must come before the transforms, which are called with 0 for the current layer;
        // ImageAction passes 1 to treat the whole image.
        FloatSelection(image);
        if (r == 201) ShowImageSizeDialog(image, 0);
        if (r == 203) RotateLayerByAngle(image);
        if (r == 204) RotateLeft(image, 0);
        if (r == 205) RotateRight(image, 0);
        if (r == 207) FlipHorizontal(image, 0);
        if (r == 208) FlipVertical(image, 0);
        return;
    // Zoom values move in steps of two, the same spacing as the fixed sizes below.
    case 101: ZoomAbout(int16_t(zoom - 2)); return;
    case 102: ZoomAbout(int16_t(zoom + 2)); return;
    default:
        // 107 gives 0 for 100%, 109 gives 4 for 400% and 112 gives 10 for 1000%.
        if (r >= 107 && r <= 112) ZoomAbout(int16_t((r - 107) * 2));
    }
}

void ImageAction(int r) {
    const uint16_t image = uint16_t(ActiveImage);
    // Commands that need an image are settled here. The rest reach the second switch, where
    // Background and Texture mode also work without one and the others test for themselves.
    if (HasImage()) {
        switch (r) {
        case 6: ShowImageSizeDialog(image, 1); return;
        case 7: DuplicateImage(image); return;
        case 8: if (Active().HasSelection) CropImage(image); return;
        case 13: ShowHistogram(image); return;
        case 101: ShowLevelsDialog(image); return;
        case 102: AutoContrast(image); return;
        case 103: ShowVariations(image); return;
        case 105: ShowHueSaturation(image); return;
        case 108: ShowChannelMixer(image); return;
        case 15: ConvertImageAnimation(image); return;
        case 401: if (Active().IsAnimation && Active().LayerCount > 1) MakeAnimationPreview(image); return;
        case 403: if (Active().IsAnimation) FirstFrame(image); return;
        case 404: if (Active().IsAnimation) PreviousFrame(image); return;
        case 405: if (Active().IsAnimation) NextFrame(image); return;
        case 406: if (Active().IsAnimation) LastFrame(image); return;
        case 408: if (Active().IsAnimation && Active().LayerCount > 1) DuplicateAllFrames(image); return;
        case 301: RotateLeft(image, 1); return;
        case 302: RotateRight(image, 1); return;
        case 304: FlipHorizontal(image, 1); return;
        case 305: FlipVertical(image, 1); return;
        default: break;
        }
    }
    switch (r) {
    case 10: if (HasImage()) ShowImageInfo(uint16_t(ActiveImage)); return;
    case 11: ShowBackgroundDialog(); return;
    case 12: if (HasImage()) GridDialog(); return;
    case 205:
        if (TexturePreviewShown()) CloseTexturePreview();
        else ShowTexturePreview();
        return;
    case 201:
    case 202:
        if (!HasImage()) return;
        if (r == 202 && !MaskPresent()) return;
        // 201 gives 0, the image, and 202 gives 1, the mask. The mask test above keeps the target
        // from pointing at a mask the layer does not have.
        Active().EditTarget = uint8_t(r - 201);
        ImageStateChanged = 1;
        return;
    default: return;
    }
}

void ClearEffects(LayerRecord& l, bool shadow, bool bevel, bool grid) {
    if (shadow) l.ShadowOn = 0;
    if (bevel) l.BevelOn = 0;
    if (grid) l.GridOn = 0;
}

// Every live-effect field of one layer record into another, the rest untouched.
void CopyLiveEffects(const LayerRecord& from, LayerRecord& to) {
    // The copy runs from ShadowOn to the end of the record. Every field declared from there on
    // must therefore be a live-effect setting; a pointer or size added behind ShadowOn would be
    // copied into other layers as well.
    const size_t first = offsetof(LayerRecord, ShadowOn);
    std::memcpy(reinterpret_cast<uint8_t*>(&to) + first, reinterpret_cast<const uint8_t*>(&from) + first,
                sizeof(LayerRecord) - first);
}

void LayerAction(int r) {
    if (!HasImage()) return;
    const uint16_t image = uint16_t(ActiveImage);
    LayerRecord* l = CurrentLayerRecord();
    // Without a valid current layer no command of this menu runs, not even New layer, and l can be
    // used freely below.
    if (!l) return;
    const bool many = Active().LayerCount > 1;
    // Cases that return leave everything to the function they call. Cases that break have changed
    // layer records directly and share the redraw after the switch.
    switch (r) {
    case 1: NewLayerDialog(); return;
    case 2: DuplicateLayerDialog(); return;
    case 3: if (many) DeleteLayer(); return;
    case 15: if (many && !Active().IsAnimation) MergeLayers(image, false); return;
    case 16: if (many && !Active().IsAnimation) MergeLayers(image, true); return;
    case 7: if (Active().HasSelection) CropLayer(image); return;
    case 501: ShowImageSizeDialog(image, 0); return;
    case 503: RotateLayerByAngle(image); return;
    case 504: RotateLeft(image, 0); return;
    case 505: RotateRight(image, 0); return;
    case 507: FlipHorizontal(image, 0); return;
    case 508: FlipVertical(image, 0); return;
    case 601: if (many) MoveLayerToEnd(); return;
    case 602: if (many) MoveLayerForward(); return;
    case 603: if (many) MoveLayerBackward(); return;
    case 604: if (many) MoveLayerToBegin(); return;
    case 10: if (l->HasMask) RemoveLayerMask(image); return;
    case 101: case 102: case 103:
        // 101 to 103 open the one live effects window on page 1 to 3; the page must be set before
        // the window is shown.
        LiveEffectsPage = int16_t(r - 100);
        ShowLiveEffects(image);
        return;
    case 105: ClearEffects(*l, true, true, true); break;
    case 106: {
        ImageSlot& s = Active();
        // The current layer is left out: it is the source, and memcpy must not be given
        // overlapping areas.
        for (int n = 1; n <= s.LayerCount && n <= kMaxLayers; ++n)
            if (n != s.CurrentLayer) CopyLiveEffects(*l, s.Layer(n));
        break;
    }
    case 108: ClearEffects(*l, true, false, false); break;
    case 109: ClearEffects(*l, false, true, false); break;
    case 110: ClearEffects(*l, false, false, true); break;
    // 255 is the level behind Show all and 0 the one behind Hide all.
    case 301: if (!Active().IsAnimation && !l->HasMask) AddLayerMask(image, 255); return;
    case 302: if (!Active().IsAnimation && !l->HasMask) AddLayerMask(image, 0); return;
    // Returns without a mask, so that a stale choice neither sets the flag nor marks the image as
    // changed.
    case 401: if (!l->HasMask) return; l->MaskEnabled = 1; break;
    case 402: if (!l->HasMask) return; l->MaskEnabled = 0; break;
    case 404: if (l->HasMask) ApplyLayerMask(image); return;
    case 405: if (l->HasMask) InvertLayerMask(image); return;
    case 407: if (l->HasMask) SaveMaskFile(image); return;
    case 408: if (!Active().IsAnimation) LoadMaskFile(image); return;
    default: return;
    }
    RenderChangedLayer();
}

void EffectsAction(int r, const MenuBuild& b) {
    if (r == 1) {
        if (HasImage()) RepeatLastEffect(uint16_t(ActiveImage));
        return;
    }
    if (r == 2) {
        if (HasImage()) ShowEffectExplorer(uint16_t(ActiveImage));
        return;
    }
    if (r >= 100) {
        // 205 splits into category 2, place 5. The limits that follow keep both indexes inside the
        // map.
        const int c = r / 100, j = r % 100;
        if (c > 32 || j < 1 || j > 32) return;
        const int16_t e = b.effectOf[c][j];
        // Tested again because the effect may have started, or the image gone, since the menu was
        // built.
        if (e == 0 || !HasImage() || !EffectTable[e] || EffectTable[e]->Running) return;
        // The image and the last effect are recorded before the dialog opens. LastEffect is also
        // what enables Repeat effect at the next opening.
        EffectImage = uint16_t(ActiveImage);
        LastEffect = uint16_t(e);
        ShowEffectDialog(uint16_t(e));
        return;
    }
    // The menu plug-ins follow the categories' separator.
    int k = 0;
    // BuildMenu clears the map and a category has at least one effect, so the first category with
    // 0 in place 1 marks the end.
    for (int c = 1; c <= 32 && b.effectOf[c][1] != 0; ++c) k = c;
    // With 3 categories at places 4 to 6 and their separator at 7, the first plug-in is at 8.
    const int first = k + 5;
    int m = 0;
    for (int i = 1; i <= MenuPluginCount && i <= MaxMenuPlugins; ++i) {
        if (!MenuPluginTable[i]) continue;
        if (r == first + m) {
            FillPluginRecord();
            RunPlugin(PluginPath(MenuPluginTable[i]->FileName.View()).View());
            FlushScreen();
            return;
        }
        ++m;
    }
    // Two plug-ins at 8 and 9 and a separator at 10 put the script item at 11, which is 3 + 4 + 4.
    // Without plug-ins it follows directly at 8, which is 3 + 4 + 1.
    const int last = k + 4 + (m > 0 ? m + 2 : 1);
    if (r == last) ShowScriptWindow();
}

void SettingsAction(int r) {
    switch (r) {
    case 1:
        RaiseMenuTitle(7);
        DrawMenuBar();
        RedrawScreen();
        SinkMenuTitle(7);
        // No real minute equals 60, so a comparison with the clock cannot take the time for
        // already shown.
        LastClockMinute = 60;
        return;
    case 3: case 4: case 5: case 6: case 7:
        // Items 3 to 7 open the one setup dialog on pages 1 to 5.
        SetupPage = int16_t(r - 2);
        ShowSetupDialog();
        return;
    case 13: OpenBrushWindow(); return;
    case 14: OpenColorWindow(); return;
    case 15: OpenGradientWindow(); return;
    case 16: OpenLayerWindow(); return;
    case 201: OpenPickerWindow(); return;
    case 202: OpenGradientEditor(); return;
    case 203: OpenCustomBrushDialog(); return;
    case 205: MakeScreenShot(); return;
    case 18: ShowToolOptions(); return;
    case 19: ShowQuickZoom(); return;
    case 20: ShowAnimationWindow(); return;
    default:
        if (r > 300 && r - 300 <= SkinCount && r - 300 <= MaxSkins) {
            // The new name is stored and the old textures are freed before ApplySkin runs; the bar
            // and the screen are drawn after it, so that they show the new skin.
            ActiveSkin = SkinList[r - 300];
            FreeSkinTextures();
            RaiseMenuTitle(7);
            ApplySkin();
            DrawMenuBar();
            RedrawScreen();
            SinkMenuTitle(7);
        }
    }
}

void SelectAction(int r) {
    // One test covers the whole menu, since all its commands work on an image; those that change
    // or save a selection test for one as well.
    if (!HasImage()) return;
    const uint16_t image = uint16_t(ActiveImage);
    switch (r) {
    case 1: SelectAll(image); return;
    case 2: if (HasSelection()) Deselect(image); return;
    case 3: if (HasSelection()) InvertSelection(image); return;
    case 5: ShowColorRangeDialog(image); return;
    case 105: if (HasSelection()) FlipSelectionHorizontal(image); return;
    case 106: if (HasSelection()) FlipSelectionVertical(image); return;
    case 108: if (HasSelection()) SmoothSelectionBorder(image); return;
    case 109: if (HasSelection()) ExpandSelectionBorder(image); return;
    case 110: CrunchSelectionBorder(image); return;
    case 9: LoadSelectionFile(image); return;
    case 10: if (HasSelection()) SaveSelectionFile(image); return;
    default: return;
    }
}

void WindowAction(int r, const MenuBuild& b) {
    if (r == 1) {
        ToggleToolWindows();
        return;
    }
    if (r == 5) {
        MinimizeAllWindows();
        return;
    }
    // The window list starts at place 7, after the separator at 6, so r = 7 gives map entry 1.
    const int k = r - 6;
    if (k < 1 || k >= int(std::size(b.windowOf))) return;
    const uint16_t n = b.windowOf[k];
    // The window may have been closed since the list was built, so its number is checked against
    // the table again.
    if (n == 0 || !WindowTable[n].InUse) return;
    // A minimised window is restored instead of merely activated.
    if (WindowTable[n].Minimized)
        RestoreWindow(n);
    else
        ActivateWindow(n);
    ImageStateChanged = 1;
}

void HelpAction(int r, const MenuBuild& b) {
    // About plugins: file-format plug-ins return 300 + j, effects 400 + j.
    if (r > 300 && r <= 364 && b.filterOf[0][r - 300] != 0) {
        ShowPluginInfo(2, b.filterOf[0][r - 300]);
        return;
    }
    if (r > 400 && r <= 464 && b.filterOf[1][r - 400] != 0) {
        ShowPluginInfo(1, b.filterOf[1][r - 400]);
        return;
    }
    switch (r) {
    case 1: ShowHelpPage("main"); return;
    case 2: ShowHelpPage("idx"); return;
    case 3: ShowTipOfTheDay(); return;
    case 5: ShowSystemInfo(); return;
    case 7: ShowAboutBox(); return;
    case 9: ShowCredits(); return;
    case 10: {
        uint8_t* text = nullptr;
        // text starts as null and is tested along with the result, so a load that yields no buffer
        // ends in the message and not in an empty window.
        if (!LoadWholeFile(ProgramDirectory.Str() + "README.TXT", text) || !text) {
            ShowMessage("Cannot find file README.TXT");
            return;
        }
        ShowTextWindow(400, 250, "README.TXT", text);
        return;
    }
    default: return;
    }
}

void Relief(int n, bool sink) {
    // Other numbers are ignored, since the position arrays hold the nine titles at 1 to 9.
    if (n < 1 || n > 9) return;
    const int16_t x1 = MenuTitleLeft[n], x2 = MenuTitleRight[n], a = BevelLarge;
    // Sunk means a dark top and left edge with a light bottom and right one; raised is the
    // opposite. The lines shade the pixels already there, so calls add up and a sunk title should
    // be raised once.
    if (sink) {
        DarkenRect(x1, 2, x2, 2, a);
        DarkenRect(x1, 2, x1, 15, a);
        LightenRect(x1, 15, x2, 15, a);
        LightenRect(x2, 2, x2, 15, a);
    } else {
        LightenRect(x1, 2, x2, 2, a);
        LightenRect(x1, 2, x1, 15, a);
        DarkenRect(x1, 15, x2, 15, a);
        DarkenRect(x2, 2, x2, 15, a);
    }
    // The shading is passed on for display here, limited to the title's own rectangle.
    FlushRect(x1, 2, x2, 15);
}

}  // namespace

void LayoutMenuBar() {
    // Must come first, because TextWidth measures in the selected font.
    SelectFont(1);
    int32_t x = 10;
    for (int i = 1; i <= 9; ++i) {
        // A title's rectangle reaches 6 pixels left and 4 right of its text. With a width of 24
        // and a blank of 4, the first spans 4 to 38 and the second starts at 40, so neighbours do
        // not overlap.
        MenuTitleLeft[i] = int16_t(x - 6);
        x += TextWidth(Titles[i]);
        MenuTitleRight[i] = int16_t(x + 4);
        x += (i == 9 ? 1 : 3) * TextWidth(" ");
    }
}

void SinkMenuTitle(int n) { Relief(n, true); }
void RaiseMenuTitle(int n) { Relief(n, false); }

void BuildMenu(int n, MenuBuild& b) {
    // Clearing comes before any builder runs. The actions read 0 as no entry, so a number left
    // from another menu would start the wrong effect, file or window.
    b.subCount = 0;
    std::memset(b.recentEntry, 0, sizeof b.recentEntry);
    std::memset(b.effectOf, 0, sizeof b.effectOf);
    std::memset(b.filterOf, 0, sizeof b.filterOf);
    std::memset(b.windowOf, 0, sizeof b.windowOf);
    switch (n) {
    case 1: BuildFile(b); break;
    case 2: BuildEdit(b); break;
    case 3: BuildImage(b); break;
    case 4: BuildLayer(b); break;
    case 5: BuildEffects(b); break;
    case 6: BuildSelect(b); break;
    case 7: BuildSettings(b); break;
    case 8: BuildWindow(b); break;
    case 9: BuildHelp(b); break;
    // A temporary made for its constructor, which leaves an unknown menu with an empty but
    // properly ended list.
    default: ListWriter(b.top, MenuListSize);
    }
}

void RunMenuAction(int n, int result, const MenuBuild& b) {
    // Zero is the value result starts with, so a popup left without a choice does nothing.
    if (result <= 0) return;
    // A choice only ever comes from an enabled item; the actions check their
    // conditions again, so a stale number does nothing.
    MenuItem item;
    // Numbers from 100 up come from sub-lists and cannot be looked up in the top list, so for
    // those the checks in the actions have to do.
    if (result < 100 && (!GetMenuItem(result, b.top, item) || item.flags == MenuDisabled)) return;
    switch (n) {
    case 1: FileAction(result, b); break;
    case 2: EditAction(result); break;
    case 3: ImageAction(result); break;
    case 4: LayerAction(result); break;
    case 5: EffectsAction(result, b); break;
    case 6: SelectAction(result); break;
    case 7: SettingsAction(result); break;
    case 8: WindowAction(result, b); break;
    case 9: HelpAction(result, b); break;
    default: break;
    }
}

void RunMenu(int n) { OpenMenuByNumber(n); }

void FileMenu() { RunMenu(1); }
void EditMenu() { RunMenu(2); }
void ImageMenu() { RunMenu(3); }
void LayerMenu() { RunMenu(4); }
void EffectsMenu() { RunMenu(5); }
void SelectMenu() { RunMenu(6); }
void SettingsMenu() { RunMenu(7); }
void WindowMenu() { RunMenu(8); }
void HelpMenu() { RunMenu(9); }

// Lets the pointer lead from menu to menu. If File closes with the pointer over Image, the next
// pass opens Image; if it is still over File, or off the bar, the loop ends.
void TrackMenuBar() {
    for (;;) {
        int32_t x, y;
        GetMousePos(x, y);
        int found = 0;
        for (int i = 1; i <= 9 && !found; ++i)
            if (x >= MenuTitleLeft[i] && x <= MenuTitleRight[i] && y >= 1 && y <= 16 && i != OpenTitle) found = i;
        if (!found) {
            // Reset on the way out, so that the next click can open the same title again.
            OpenTitle = 0;
            return;
        }
        // Set before the popup runs, so that the next pass leaves this title out of its search.
        OpenTitle = uint16_t(found);
        SinkMenuTitle(found);
        BuildMenu(found, MenuLists);
        int16_t result = 0;
        RunPopupMenu(MenuTitleLeft[found], 17, MenuLists.top, result);
        // The title is raised before the action starts, so it does not stay sunk while a dialog is
        // open.
        RaiseMenuTitle(found);
        RunMenuAction(found, result, MenuLists);
    }
}

// Opens one menu regardless of the pointer and does not follow it to other titles afterwards.
// OpenTitle is left alone, as it belongs to TrackMenuBar.
void OpenMenuByNumber(int n) {
    if (n < 1 || n > 9) return;
    SinkMenuTitle(n);
    BuildMenu(n, MenuLists);
    int16_t result = 0;
    RunPopupMenu(MenuTitleLeft[n], 17, MenuLists.top, result);
    RaiseMenuTitle(n);
    RunMenuAction(n, result, MenuLists);
}
