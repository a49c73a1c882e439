// Layer masks: adding one that shows or hides everything, removing it, folding it
// into the layer's transparency, inverting it, and the mask files (".vxm":
// signature, width, height, one byte per pixel). Each command works on the
// current layer of the image it is given.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::string_view MaskSignature{"Vexalon_Mask\x1A", 13};
constexpr int32_t MaskHeaderSize = 21;        // signature, int32 width, int32 height

bool AddLayerMask(uint16_t image, uint8_t value); // 255 "show all", 0 "hide all"; false when refused
bool RemoveLayerMask(uint16_t image);         // after its question; true when removed
bool ApplyLayerMask(uint16_t image);          // T := min(255, T + 255 - mask), then the mask goes
bool InvertLayerMask(uint16_t image);         // every mask byte m becomes 255 - m
void SaveMaskFile(uint16_t image);            // file dialog, then the file
void LoadMaskFile(uint16_t image);            // file dialog, then the file into the mask

// The file parts without the dialog: path is a Windows path. True when the whole file was
// written, or read into the layer (whose mask is then untouched on any failure).
bool WriteMaskFile(uint16_t image, const std::string& path, std::string_view name);
bool ReadMaskFile(uint16_t image, const std::string& path, std::string_view name);
