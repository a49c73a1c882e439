// Picture conversions and the BMP reader.
#include "gui/sprite.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include "gui/winsvc.h"
#include "win32/win32.h"

// Turns built-in picture data and 8-bit BMP files into sprites whose pixels already have the
// screen's format. Each conversion gets its memory from AllocSprite and writes pixels in order
// with StorePixel. Level pictures take their colours from LevelColor, while palette pictures and
// BMP rows go through ActiveMakeColor with DitherX and DitherY set to the 1-based pixel position.
// Two tables tie picture data to the global sprite pointers, so loading and freeing are loops over
// them. Stored pixels depend on BytesPerPixel at conversion time, so after a change of depth the
// sprites have to be freed and converted again.
uint32_t SpriteKeyColor = 0;

Sprite *ArrowPointer = nullptr, *HandPointer = nullptr, *CrossPointer = nullptr,
       *ZoomInPointer = nullptr, *ZoomOutPointer = nullptr, *CopyPointer = nullptr,
       *TextPointer = nullptr, *BusyPointer = nullptr, *CirclePointer = nullptr,
       *SizePointer = nullptr;
Sprite *MenuBarPicture = nullptr, *FolderPicture = nullptr, *UpFolderPicture = nullptr,
       *QuestionPicture = nullptr, *BusyPicture = nullptr, *VisibilityPicture = nullptr,
       *LinearGradientPicture = nullptr, *RadialGradientPicture = nullptr;

namespace {

// Holds the address of the global pointer, not its value, so the table loops can replace or clear
// the sprite itself.
struct PictureSprite {
    const uint8_t* picture;
    Sprite** sprite;
};

const PictureSprite PointerSprites[] = {
    {ArrowPointerPicture, &ArrowPointer},   {HandPointerPicture, &HandPointer},
    {CrossPointerPicture, &CrossPointer},   {ZoomInPointerPicture, &ZoomInPointer},
    {ZoomOutPointerPicture, &ZoomOutPointer}, {CopyPointerPicture, &CopyPointer},
    {TextPointerPicture, &TextPointer},     {BusyPointerPicture, &BusyPointer},
    {CirclePointerPicture, &CirclePointer}, {SizePointerPicture, &SizePointer},
};

const PictureSprite PermanentSprites[] = {
    {MenuBarPictureData, &MenuBarPicture},       {FolderPictureData, &FolderPicture},
    {UpFolderPictureData, &UpFolderPicture},     {QuestionPictureData, &QuestionPicture},
    {BusyPictureData, &BusyPicture},             {VisibilityPictureData, &VisibilityPicture},
    {LinearGradientPictureData, &LinearGradientPicture},
    {RadialGradientPictureData, &RadialGradientPicture},
};

BuiltInPicture ReadHeader(const uint8_t* picture) {
    BuiltInPicture h;
    std::memcpy(&h, picture, sizeof h);
    return h;
}

// A 2-2-2 pixel byte as a screen colour: each level L becomes 64 L + 63.
uint32_t LevelColor(uint32_t code) {
    // The largest level gives 64 * 3 + 63 = 255, so each channel fits a byte. Code 27 (binary 01
    // 10 11) gives red 255, green 191 and blue 127; bits 6 and 7 are ignored.
    return MakeColor(uint8_t(64 * (code & 3) + 63), uint8_t(64 * ((code >> 2) & 3) + 63),
                     uint8_t(64 * ((code >> 4) & 3) + 63));
}

// Stores one screen colour and steps past it (little-endian, BytesPerPixel bytes).
inline void StorePixel(uint8_t*& dest, uint32_t color) {
    std::memcpy(dest, &color, BytesPerPixel);
    dest += BytesPerPixel;
}

// Expects the caller to have checked for 8 bits per pixel. Transparent pixels are converted like
// the others; they are recognised later only by comparing with the key colour.
Sprite* ConvertLevelPicture(const uint8_t* picture) {
    BuiltInPicture h = ReadHeader(picture);
    Sprite* sprite = AllocSprite(h.width, h.height);
    const uint8_t* src = picture + sizeof(BuiltInPicture);
    uint8_t* dest = sprite->Pixels();
    for (int32_t i = 0, n = int32_t(h.width) * h.height; i < n; ++i) StorePixel(dest, LevelColor(src[i]));
    return sprite;
}

// These loaders copy bytes because BMP fields lie at offsets such as 10 and 14, which are not
// aligned for a direct 32-bit read.
uint32_t LoadU32(const uint8_t* p) { uint32_t v; std::memcpy(&v, p, 4); return v; }
int32_t LoadI32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }
uint16_t LoadU16(const uint8_t* p) { uint16_t v; std::memcpy(&v, p, 2); return v; }

bool ReadExact(HANDLE file, void* buffer, uint32_t count) {
    DWORD done = 0;
    // ReadFile also succeeds when it reaches the end of the file early, so the byte count has to
    // be compared too.
    return ReadFile(file, buffer, count, &done, nullptr) && done == count;
}

bool SeekTo(HANDLE file, uint32_t offset) {
    // Without a high word SetFilePointer takes a signed distance, so a larger offset would count
    // as negative. The limit also keeps the failure value 0xFFFFFFFF from ever equalling offset.
    if (offset > 0x7FFFFFFFu) return false;
    return SetFilePointer(file, LONG(offset), nullptr, FILE_BEGIN) == offset;
}

// The pixel rows of an opened, checked BMP file into a new sprite, or none.
Sprite* ReadBitmapRows(HANDLE file, const uint8_t* palette, uint32_t dataOffset, int32_t width,
                       int32_t height, bool bottomUp) {
    if (!SeekTo(file, dataOffset)) return nullptr;
    // BMP rows are padded to a multiple of four bytes: width 5 reads 8 bytes, width 8 reads 8.
    uint32_t rowBytes = (uint32_t(width) + 3) & ~3u;
    // One buffer is shared by successive calls, so two loads must not run at the same time. It is
    // large enough because LoadBitmapFile has limited width to MaxBitmapSide.
    static uint8_t row[MaxBitmapSide + 3];
    Sprite* sprite = AllocSprite(width, height);
    size_t rowSize = size_t(width) * BytesPerPixel;
    for (int32_t r = 0; r < height; ++r) {
        // A short read drops the half-filled sprite, so the caller gets a whole picture or none.
        if (!ReadExact(file, row, rowBytes)) {
            FreeSprite(sprite);
            return nullptr;
        }
        // Rows lie in the file's own order: bottom row first unless the height was negative.
        int32_t y = bottomUp ? height - 1 - r : r;
        // The target is computed anew for each row because bottom-up files fill the sprite
        // backwards: with height 3 the first row read goes to y 2, the last to y 0.
        uint8_t* dest = sprite->Pixels() + size_t(y) * rowSize;
        DitherY = y + 1;
        // The global itself is the loop variable, so the colour routine sees the current column
        // without a further argument.
        for (DitherX = 1; DitherX <= width; ++DitherX) {
            // Palette entries are four bytes in the order blue, green, red, unused, hence the
            // reversed indices in the call below.
            const uint8_t* entry = palette + 4 * row[DitherX - 1];
            StorePixel(dest, ActiveMakeColor(entry[2], entry[1], entry[0]));
        }
    }
    return sprite;
}

}  // namespace

Sprite* AllocSprite(int32_t width, int32_t height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // BlockSize takes inclusive corners, so a 12 x 18 sprite is asked for as 0, 0, 11, 17. The
    // pixels are left unset for the caller to fill.
    size_t size = size_t(BlockSize(0, 0, width - 1, height - 1));
    void* p;
    // Sprites are freed with std::free by whichever module drops them; a heap
    // that cannot supply one goes to the program's out-of-memory handler.
    while ((p = std::malloc(size)) == nullptr) {
        // The handler is fetched again on every round, since it may free memory and return, or
        // install another handler. With none installed the program stops instead of looping.
        std::new_handler handler = std::get_new_handler();
        if (!handler) std::abort();
        handler();
    }
    Sprite* sprite = static_cast<Sprite*>(p);
    sprite->width = uint16_t(width);
    sprite->height = uint16_t(height);
    return sprite;
}

// Only the pointer passed in is cleared; other copies of it would still point to the freed block.
void FreeSprite(Sprite*& sprite) {
    if (!sprite) return;
    std::free(sprite);
    sprite = nullptr;
}

void LoadBuiltInSprite(const uint8_t* picture, Sprite*& sprite) {
    // The old value is overwritten, not freed, so the caller must pass a pointer that owns
    // nothing.
    sprite = nullptr;
    BuiltInPicture h = ReadHeader(picture);
    if (h.bitsPerPixel != 8) return;
    sprite = ConvertLevelPicture(picture);
    // One variable serves all these pictures: it holds the key of whichever was converted last.
    // LevelColor makes it the same way as the pixels, so the two compare equal.
    SpriteKeyColor = LevelColor(h.transparentIndex);
}

void LoadPointerShape(const uint8_t* picture, Sprite*& sprite) {
    if (ReadHeader(picture).bitsPerPixel != 8) return;
    sprite = ConvertLevelPicture(picture);
}

namespace {

// A palette picture converted; the transparent pixels get key when one is given.
void ConvertPalettePicture(const uint8_t* picture, int32_t width, int32_t height, const uint32_t* key,
                           Sprite*& sprite, int32_t& size) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    sprite = AllocSprite(width, height);
    // Corners 1, 1, width, height span the same number of pixels as the 0-based ones in
    // AllocSprite, so size matches the allocated block.
    size = BlockSize(1, 1, width, height);
    const uint8_t* indices = picture + PalettePictureHeader;
    // The top-left pixel decides which palette index is transparent.
    const uint8_t transparent = indices[0];
    uint8_t* dest = sprite->Pixels();
    for (DitherY = 1; DitherY <= height; ++DitherY) {
        for (DitherX = 1; DitherX <= width; ++DitherX) {
            uint8_t index = *indices++;
            const uint8_t* entry = picture + 3 * index;
            // Scales 6-bit values to 8 bits: 63 becomes 252, so no channel reaches 255.
            uint8_t r = uint8_t(entry[0] * 4), g = uint8_t(entry[1] * 4), b = uint8_t(entry[2] * 4);
            // The transparent colour is made exactly, so it matches the key colour.
            if (index != transparent)
                StorePixel(dest, ActiveMakeColor(r, g, b));
            else
                StorePixel(dest, key ? *key : MakeColor(r, g, b));
        }
    }
}

}  // namespace

void LoadBuiltInPicture(const uint8_t* picture, int32_t width, int32_t height, Sprite*& sprite,
                        int32_t& size) {
    ConvertPalettePicture(picture, width, height, nullptr, sprite, size);
}

void LoadKeyedPicture(const uint8_t* picture, int32_t width, int32_t height, uint32_t key, Sprite*& sprite,
                      int32_t& size) {
    ConvertPalettePicture(picture, width, height, &key, sprite, size);
}

void LoadBitmapFile(const char* fileName, Sprite*& sprite) {
    // A sprite already held here is not freed; the caller does that first.
    sprite = nullptr;
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;

    uint8_t header[54];
    const int64_t size = FileSize64(file);
    if (size < int64_t(sizeof header) || !ReadExact(file, header, sizeof header)) {
        CloseHandle(file);
        return;
    }
    uint32_t dataOffset = LoadU32(header + 10);
    uint32_t infoSize = LoadU32(header + 14);
    int32_t width = LoadI32(header + 18);
    // Held in 64 bits so that negating the lowest 32-bit height below cannot overflow.
    int64_t height = LoadI32(header + 22);
    uint16_t bits = LoadU16(header + 28);
    uint32_t compression = LoadU32(header + 30);
    uint32_t colorsUsed = LoadU32(header + 46);

    // Only uncompressed 8-bit files with a Windows info header (40 bytes or
    // one of its longer versions) and a size a screen can show are taken;
    // everything is checked against the file's size before anything is allocated.
    bool bottomUp = height > 0;
    if (height < 0) height = -height;
    // The palette follows the 14-byte file header and the info header: a 40-byte info header puts
    // it at 54, a 124-byte one at 138.
    uint64_t paletteStart = 14 + uint64_t(infoSize);
    // A count of 0 stands for the full 256 colours of an 8-bit file.
    uint32_t colors = colorsUsed ? colorsUsed : 256;
    // A negative width counts as 0 here, and the 64-bit arithmetic keeps rowBytes times height
    // from wrapping before the comparison with the file size.
    uint64_t rowBytes = (uint64_t(width > 0 ? width : 0) + 3) & ~uint64_t(3);
    const uint64_t fileSize = uint64_t(size);
    bool usable = header[0] == 'B' && header[1] == 'M' && bits == 8 && compression == 0 &&
                  infoSize >= 40 && width > 0 && width <= MaxBitmapSide && height > 0 &&
                  height <= MaxBitmapSide && colors <= 256 &&
                  paletteStart + 4 * uint64_t(colors) <= fileSize &&
                  uint64_t(dataOffset) + rowBytes * uint64_t(height) <= fileSize;
    // Zeroed with room for 256 entries, so a pixel index beyond a shorter palette gives black
    // instead of reading stray memory.
    uint8_t palette[1024] = {};
    if (usable) usable = SeekTo(file, uint32_t(paletteStart)) && ReadExact(file, palette, 4 * colors);
    if (usable)
        sprite = ReadBitmapRows(file, palette, dataOffset, width, int32_t(height), bottomUp);
    CloseHandle(file);
}

void LoadPointerPictures() {
    for (const PictureSprite& p : PointerSprites) {
        // LoadPointerShape overwrites the pointer, so the old sprite goes first; this lets the
        // function run again after a mode change.
        FreeSprite(*p.sprite);
        LoadPointerShape(p.picture, *p.sprite);
    }
}

void LoadBuiltInSprites() {
    // Sprites already present are kept, even if they were made for another depth;
    // FreeBuiltInSprites must come first to have them converted anew.
    for (const PictureSprite& p : PermanentSprites)
        if (!*p.sprite) LoadBuiltInSprite(p.picture, *p.sprite);
}

void FreeBuiltInSprites() {
    for (const PictureSprite& p : PointerSprites) FreeSprite(*p.sprite);
    for (const PictureSprite& p : PermanentSprites) FreeSprite(*p.sprite);
}
