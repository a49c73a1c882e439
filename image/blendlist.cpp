// The blend list, built once from its captions.
#include "image/blendlist.h"

#include "gui/menu.h"

// Fills a static 256-byte list on the first call and returns the same pointer each time. The order
// of the entries fixes the item numbers, so one inserted in the middle would renumber those after
// it.
const uint8_t* BlendList() {
    static uint8_t list[256];
    static bool built = false;
    if (!built) {
        struct Item {
            const char* text;
            uint16_t flags;
        } items[] = {{"Normal", MenuNormal},         {"", MenuSeparator},         {"Multiply", MenuNormal},
                     {"Difference", MenuNormal},     {"Average", MenuNormal},     {"", MenuSeparator},
                     {"Lighten colors", MenuNormal}, {"Darken colors", MenuNormal}, {"", MenuSeparator},
                     {"Monochrome", MenuNormal},     {"Chessboard", MenuNormal}};
        uint8_t* pos = list;
        for (const Item& i : items) AddMenuItem(pos, i.text, i.flags, list + sizeof list);
        built = true;
    }
    return list;
}
