// The Move tool: drags the current layer, the selection (Alt) or both (Ctrl) by the
// distance the pointer moves, live or as an outline applied on release (SmoothMovement).
// A plain press inside the selection floats the selected area into a layer first.
#pragma once
#include <cstdint>

// From the press at view point px, py (scroll plus the offset in the view) until the
// left button comes up.
void MoveToolDrag(uint16_t image, int32_t px, int32_t py);
