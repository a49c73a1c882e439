// The effect explorer: every installed effect of one category run with its default
// settings on a 90 x 55 copy of an image, shown as a 3 x 3 grid of thumbnails.
#pragma once
#include <cstdint>

#include "gui/display.h"

#pragma pack(push, 1)
struct EffectCategory {           // 100 bytes
    uint8_t Name[33];             // short string: an effect's group, at most 32 characters
    uint8_t Unused;
    uint16_t Count;               // members in use, at most 32
    uint16_t Members[32];         // effect numbers, in EffectTable order
};
#pragma pack(pop)
static_assert(sizeof(EffectCategory) == 100);

constexpr int MaxExplorerCategories = 32, MaxCategoryMembers = 32;

extern uint16_t ExplorerSourceImage;       // the image the explorer was opened on
extern uint16_t ExplorerImage;             // the 90 x 55 image every effect is rendered on, 0 none
extern uint16_t ExplorerWindow;            // the explorer's window, 0 while closed
extern int32_t ThumbnailWidth, ThumbnailHeight, ThumbnailSize;
extern Sprite* EffectThumbnails[97];       // by effect number 1..96, none where no thumbnail exists
extern EffectCategory EffectCategories[MaxExplorerCategories + 1]; // 1..CategoryCount
extern int32_t CategoryCount;
extern uint8_t CategoryItems[2048];        // "-" then the category names, sorted
extern int16_t SelectedCategory;           // the drop-down's value: 1 "-", k + 1 category k
extern int32_t RenderedCategory;           // the category whose thumbnails exist, 0 none

void GroupExplorerEffects();               // the categories of the EffectTable, sorted by name
void ShowEffectExplorer(uint16_t image);   // opens the explorer on the image (a message when no slot is free)
void DrawEffectThumbnails(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the first nine of the category
void RenderCategoryThumbnails();           // "Go": runs every member of the chosen category
void CloseEffectExplorer();                // "Close" and the close box: frees the thumbnails and the image
