// The blend list: the layer blend types as a MenuItemList whose item numbers
// are the BlendType values (items 2, 6 and 9 are separators).
#pragma once
#include <cstdint>

const uint8_t* BlendList();   // built on first use, alive until the program ends
