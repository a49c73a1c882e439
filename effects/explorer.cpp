/*
 * Builds thumbnails by running effects, one after another, on a single scratch image.
 * ShowEffectExplorer shrinks the source into that image, keeps its pixels in g_copy, groups the
 * effects and opens the window. "Go" then calls RenderCategoryThumbnails, which restores the copy,
 * drives one effect to its end and converts the result into a sprite, member by member. The paint
 * area only draws from EffectThumbnails and RenderedCategory, so those two must agree.
 * CloseEffectExplorer releases everything and also cleans up when the window can't be opened.
 */
#include "effects/explorer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "effects/effectdlg.h"
#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "gui/ctrl.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/slots.h"
#include "image/undo.h"

uint16_t ExplorerSourceImage = 0;
uint16_t ExplorerImage = 0;
uint16_t ExplorerWindow = 0;
int32_t ThumbnailWidth = 90, ThumbnailHeight = 55, ThumbnailSize = 0;
Sprite* EffectThumbnails[97];
EffectCategory EffectCategories[MaxExplorerCategories + 1];
int32_t CategoryCount = 0;
uint8_t CategoryItems[2048];
int16_t SelectedCategory = 1;
int32_t RenderedCategory = 0;

namespace {

constexpr int32_t MaxRunSteps = 1000000;   // a library that never reports done is ended here
std::vector<Pixel> g_copy;                 // the explorer image's pixels as copied from the source

// Byte 0 of Name is the length, cut to 32 so that the view stays inside the 33-byte field. The
// view points into the record itself, so it follows whatever a later swap puts there.
std::string_view NameOf(const EffectCategory& c) {
    return std::string_view(reinterpret_cast<const char*>(c.Name + 1), std::min<int>(c.Name[0], 32));
}

// Byte by byte, case counting; a prefix is the smaller.
bool Greater(const EffectCategory& a, const EffectCategory& b) {
    const std::string_view x = NameOf(a), y = NameOf(b);
    const size_t n = std::min(x.size(), y.size());
    // The casts make bytes above 127 sort after ASCII even where char is signed. "Blur" against
    // "Blurs": four equal bytes, then 4 > 5 is false, so "Blur" stays first.
    for (size_t i = 0; i < n; ++i)
        if (uint8_t(x[i]) != uint8_t(y[i])) return uint8_t(x[i]) > uint8_t(y[i]);
    return x.size() > y.size();
}

// Gives null for 0, for numbers past either limit and for an empty table entry, so callers test
// the result before they use it.
EffectRecord* Effect(int e) { return e >= 1 && e <= EffectCount && e <= MaxEffects ? EffectTable[e] : nullptr; }

void FreeThumbnails() {
    for (int e = 96; e >= 1; --e) FreeSprite(EffectThumbnails[e]);
}

// The explorer image's layer 1 becomes the copy of the source again.
void RestoreCopy() {
    // g_copy is empty until the source has been copied and again after closing; there is nothing
    // to restore then.
    if (!ImageOpen(ExplorerImage) || g_copy.empty()) return;
    const BlockHandle h = Img(ExplorerImage).Layer(1).PixelBlock;
    WriteBlock(g_copy.data(), int32_t(g_copy.size() * sizeof(Pixel)), h, 0);
}

// Turns the explorer image into a sprite in screen format. On a failed allocation the result is
// null, and DrawEffectThumbnails then shows just the frame and the name.
Sprite* TakeThumbnail() {
    Sprite* t = AllocSprite(ThumbnailWidth, ThumbnailHeight);
    if (!t) return nullptr;
    uint8_t* out = t->Pixels();
    for (int32_t i = 0; i < ThumbnailHeight; ++i)
        for (int32_t j = 0; j < ThumbnailWidth; ++j) {
            Pixel p{};
            GetImagePixel(ExplorerImage, 1, j, i, p);
            // The position has to be set before the colour is made, so that a dithering conversion
            // works with this pixel's place in the thumbnail.
            DitherX = j, DitherY = i;
            const uint32_t c = ActiveMakeColor(p.R, p.G, p.B);
            // Rows are packed without padding: at 90 wide and 2 bytes a pixel, j = 2 in row i = 1
            // lands at (90 + 2) * 2 = 184.
            std::memcpy(out + (size_t(i) * ThumbnailWidth + size_t(j)) * BytesPerPixel, &c, size_t(BytesPerPixel));
        }
    return t;
}

}  // namespace

void GroupExplorerEffects() {
    std::memset(EffectCategories, 0, sizeof EffectCategories);
    CategoryCount = 0;
    const int count = std::min<int>(EffectCount, MaxEffects);
    for (int e = 1; e <= count; ++e) {
        const EffectRecord* r = EffectTable[e];
        if (!r) continue;
        // The cut makes the name fit EffectCategory::Name, and the search compares the cut form
        // too. Groups that differ only after their 32nd character therefore share a category.
        const std::string_view group = r->Group.View().substr(0, 32);
        int k = 0;
        for (int c = 1; c <= CategoryCount && k == 0; ++c)
            if (NameOf(EffectCategories[c]) == group) k = c;
        if (k == 0) {
            // The lists hold 32 categories: the effects of further groups are left out.
            if (CategoryCount >= MaxExplorerCategories) continue;
            k = ++CategoryCount;
            EffectCategory& c = EffectCategories[k];
            c.Name[0] = uint8_t(group.size());
            std::memcpy(c.Name + 1, group.data(), group.size());
        }
        EffectCategory& c = EffectCategories[k];
        // And 32 effects a category.
        if (c.Count >= MaxCategoryMembers) continue;
        c.Members[c.Count++] = uint16_t(e);
    }
    // Adjacent swaps, repeated CategoryCount times, are enough to order any list. Whole records
    // are swapped, so Members and Count travel with their name. Sorting must come before the item
    // list is built, because the drop-down's value is turned back into a category index by
    // subtracting 1.
    for (int pass = 0; pass < CategoryCount; ++pass)
        for (int r = 1; r < CategoryCount; ++r)
            if (Greater(EffectCategories[r], EffectCategories[r + 1])) std::swap(EffectCategories[r], EffectCategories[r + 1]);
    uint8_t* p = CategoryItems;
    const uint8_t* end = CategoryItems + sizeof CategoryItems;
    p[0] = p[1] = 0xFF;
    AddMenuItem(p, "-", MenuNormal, end);
    for (int c = 1; c <= CategoryCount; ++c) AddMenuItem(p, NameOf(EffectCategories[c]), MenuNormal, end);
}

void ShowEffectExplorer(uint16_t image) {
    // InUse is tested as well, since a nonzero number alone doesn't prove that the window is still
    // open.
    if (ExplorerWindow != 0 && WindowTable[ExplorerWindow].InUse) {
        ActivateWindow(ExplorerWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    ExplorerSourceImage = image;
    ThumbnailWidth = 90;
    ThumbnailHeight = 55;
    ThumbnailSize = 90 * 55 * BytesPerPixel + 4;
    // Without a free slot CreateImage has said so; nothing opens.
    ExplorerImage = CreateImage(90, 55, 72, "", 1);
    if (ExplorerImage == 0) return;
    const ImageSlot& src = Img(image);
    // 64-bit sizes keep j * w from overflowing. With w = 900, column 89 reads source column 89 *
    // 900 / 90 = 890; with w = 45, columns 0 and 1 both read source column 0.
    const int64_t w = src.Width, h = src.Height;
    const uint16_t layer = src.CurrentLayer;
    // Stretched to 90 x 55 whatever the proportions: the nearest source pixel by truncation.
    for (int32_t i = 0; i < 55; ++i)
        for (int32_t j = 0; j < 90; ++j) {
            Pixel p{};
            GetLayerPixel(image, layer, int32_t(j * w / 90), int32_t(i * h / 55), p);
            PutImagePixel(ExplorerImage, 1, j, i, p);
        }
    // The pixels are read back from the layer's block, so g_copy has exactly the layout that
    // RestoreCopy writes later.
    g_copy.assign(size_t(90) * 55, Pixel{});
    ReadBlock(Img(ExplorerImage).Layer(1).PixelBlock, 0, g_copy.data(), int32_t(g_copy.size() * sizeof(Pixel)));
    for (Sprite*& t : EffectThumbnails) t = nullptr;
    RenderedCategory = 0;
    GroupExplorerEffects();

    int16_t x1, y1, x2, y2;
    PlaceDialog(300, 300, x1, y1, x2, y2);
    ExplorerWindow = AddWindow(x1, y1, x2, y2, "Effect Explorer", CloseBox | Modal);
    // The image and the copy already exist here; the close routine frees them and, with the window
    // number at 0, leaves out the window.
    if (ExplorerWindow == 0) {
        CloseEffectExplorer();
        return;
    }
    WindowTable[ExplorerWindow].CloseHandler = CloseEffectExplorer;
    WindowTable[ExplorerWindow].FocusedButton = 4;
    // Value 1 is the "-" entry and matches RenderedCategory 0, so "Go" does nothing until a
    // category is picked.
    SelectedCategory = 1;
    BeginControlList();
    AddLabel(80, 14, "Category:", TextColor, LabelRight);
    AddDropDown(85, 10, 230, 27, CategoryItems, &SelectedCategory);
    AddCommandButton(235, 10, 275, 27, "Go", RenderCategoryThumbnails, 0);
    AddSeparatorLine(0, 293, 35);
    AddPaintArea(5, 40, 288, 240, DrawEffectThumbnails);
    AddSeparatorLine(0, 293, 250);
    // Only the first nine effects of a category are shown: the page buttons stay disabled.
    AddCommandButton(5, 255, 85, 272, "Previous page", nullptr, CtlDisabled);
    AddCommandButton(88, 255, 168, 272, "Next page", nullptr, CtlDisabled);
    AddCommandButton(228, 255, 288, 272, "Close", CloseEffectExplorer, CtlBold);
    EndControlList(ExplorerWindow);
    DrawWindow(ExplorerWindow);
}

void RenderCategoryThumbnails() {
    // Choosing the category that is already rendered keeps its thumbnails instead of running the
    // effects again.
    if (SelectedCategory - 1 == RenderedCategory) return;
    FreeThumbnails();
    RenderedCategory = std::clamp<int32_t>(SelectedCategory - 1, 0, CategoryCount);
    const uint16_t image = ExplorerImage;
    // The "-" entry ends here: the old thumbnails are gone and the redraw empties the grid.
    if (RenderedCategory == 0 || !ImageOpen(image)) {
        if (ExplorerWindow) DrawWindow(ExplorerWindow);
        return;
    }
    const EffectCategory& c = EffectCategories[RenderedCategory];
    const int members = std::min<int>(c.Count, MaxCategoryMembers);
    for (int k = 0; k < members; ++k) {
        const uint16_t e = c.Members[k];
        EffectRecord* r = Effect(e);
        if (!r) continue;
        // A record that is already running can't be started a second time, and some effects refuse
        // previews. Both are passed over, and DrawEffectThumbnails tests the same condition to
        // draw their names differently.
        if (!r->Running && !(r->Flags & EffectNoPreview)) {
            // Every effect starts from the source's copy, whatever the one before left
            // and whether or not the undo history keeps steps.
            RestoreCopy();
            // These three are set before ShowEffectDialog because they tell it and the run which
            // image to work on, that a thumbnail is wanted and which effect is stepped
            // synchronously.
            EffectImage = image;
            ExplorerRendering = 1;
            SyncPreviewEffect = e;
            ShowEffectDialog(e);
            // The run is driven here instead of from the idle hook, so the thumbnail can be taken
            // right after the loop. StepEffects steps every armed run, so runs on other images
            // advance too.
            for (int32_t steps = 0; r->Running && EffectRunActive(image); ++steps) {
                if (steps >= MaxRunSteps) {
                    EndEffectRun(image);
                    break;
                }
                StepEffects();
            }
            // A run that never started (its library failed) leaves the record free again.
            if (!EffectRunActive(image)) r->Running = 0;
            SyncPreviewEffect = 0;
            if (ImageOpen(image)) EffectThumbnails[e] = TakeThumbnail();
        }
        // The run's undo entry is not needed: the copy comes back before the next effect.
        if (ImageOpen(image)) {
            DiscardUndo(image);
            Img(image).Changed = 0;
        }
        ExplorerRendering = 0;
        // Redrawn after each member, so the thumbnails appear one by one while the rest are still
        // being rendered.
        if (ExplorerWindow) DrawWindow(ExplorerWindow);
    }
    RestoreCopy();
}

void DrawEffectThumbnails(int16_t x1, int16_t y1, int16_t, int16_t) {
    if (RenderedCategory < 1 || RenderedCategory > CategoryCount) return;
    const EffectCategory& c = EffectCategories[RenderedCategory];
    // Up to 32 members are rendered, but the grid has room for nine.
    const int shown = std::min<int>(c.Count, 9);
    for (int k = 0; k < shown; ++k) {
        const uint16_t e = c.Members[k];
        const EffectRecord* r = Effect(e);
        if (!r) continue;
        // Cells are 90 wide with a gap of 7: k = 5 is column 2, row 1, at x1 + 194, y1 + 70. Three
        // columns take 2 * 97 + 90 = 284 pixels, exactly the width of the paint area.
        const int16_t x = int16_t(x1 + 97 * (k % 3)), y = int16_t(y1 + 70 * (k / 3));
        if (EffectThumbnails[e]) ScreenPutBlockClipped(x, y, EffectThumbnails[e]);
        DrawShadowedBevel(x, y, int16_t(x + 89), int16_t(y + 54));
        const std::string_view name = r->Name.View();
        // The shadowed text is placed by its left edge, hence the half width subtracted from the
        // cell's centre.
        if (r->Running || (r->Flags & EffectNoPreview))
            DrawShadowText(int16_t(x + 45 - TextWidth(name) / 2), int16_t(y + 57), name, DesktopColor);
        else
            DrawTextCentered(int16_t(x + 45), int16_t(y + 57), name, TextColor);
    }
}

void CloseEffectExplorer() {
    FreeThumbnails();
    RenderedCategory = 0;
    const uint16_t image = ExplorerImage;
    if (ImageOpen(image)) {
        // The run has to end before the slot closes, or an armed run would be left pointing at a
        // closed image.
        EndEffectRun(image);
        Img(image).Changed = 0;
        CloseImageSlot(image);
    }
    ExplorerImage = 0;
    // clear alone would keep the memory allocated; shrink_to_fit asks for its release.
    g_copy.clear();
    g_copy.shrink_to_fit();
    // The same value as after a Cancel, so no effect counts as last chosen once the explorer
    // closes.
    LastEffect = 0;
    if (ExplorerWindow) RemoveWindow(ExplorerWindow);
}
