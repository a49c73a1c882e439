// Pointer shapes: the system shapes as SDL system cursors and cursor files (.cur)
// as SDL colour cursors, both made only once SDL video runs.
#include <SDL.h>
#include <png.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>
#include "win32/w32_internal.h"

namespace {

// One pointer shape. A system shape carries just its id, and its sizes and rgba stay empty; a file
// shape carries rgba, sizes and hot spot. The sdl member is a cache that SdlCursorOf may drop and
// build again, so id and rgba must outlive it.
struct Cursor {
    bool system = false;
    intptr_t id = 0;                    // IDC_* value of a system shape
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<uint8_t> rgba;          // a file's picture, R, G, B, A by row
    SDL_Cursor* sdl = nullptr;
    SDL_Cursor* madeWith = nullptr;     // SDL's default cursor when sdl was made
};

struct SystemShape { intptr_t id; SDL_SystemCursor sdl; };
// LoadCursorA uses one index for this table and for SystemCursors, so entry i here describes the
// Cursor at i there.
const SystemShape SystemShapes[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},
    {32514, SDL_SYSTEM_CURSOR_WAIT},     {32515, SDL_SYSTEM_CURSOR_CROSSHAIR},
    {32642, SDL_SYSTEM_CURSOR_SIZENWSE}, {32644, SDL_SYSTEM_CURSOR_SIZEWE},
    {32645, SDL_SYSTEM_CURSOR_SIZENS},   {32646, SDL_SYSTEM_CURSOR_SIZEALL},
    {32648, SDL_SYSTEM_CURSOR_NO},       {32650, SDL_SYSTEM_CURSOR_WAITARROW},
    {32651, SDL_SYSTEM_CURSOR_ARROW},    // SDL has no help shape
};
constexpr int SystemCount = int(sizeof SystemShapes / sizeof SystemShapes[0]);
// Static storage keeps the addresses fixed: they are the handles, and loading the same shape twice
// gives the same one.
Cursor SystemCursors[SystemCount];

// Cursors loaded from files live until the program ends, as Windows keeps them.
std::vector<Cursor*>* FileCursors() {
    // Holds pointers, so growth of the vector moves no Cursor and handles stay valid. The list
    // itself is not destroyed at exit either.
    static std::vector<Cursor*>* list = new std::vector<Cursor*>();
    return list;
}

// Null both before the first SetCursor and after SetCursor(nullptr), which hides the pointer.
HCURSOR g_current = nullptr;

// Compares addresses without reading through c, so a stale or foreign handle can be tested.
// Callers do this before they cast a handle to Cursor.
bool Ours(HCURSOR c) {
    for (Cursor& s : SystemCursors)
        if (&s == c) return true;
    for (Cursor* f : *FileCursors())
        if (f == c) return true;
    return false;
}

// The SDL cursor of c, made now when SDL video runs. SDL frees its cursors when
// video ends; a new default cursor shows that the old ones are gone.
SDL_Cursor* SdlCursorOf(Cursor* c) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // Forgotten, not freed: the cursor went with SDL's video, and freeing it here would touch
        // dead memory.
        c->sdl = nullptr;
        return nullptr;
    }
    SDL_Cursor* def = SDL_GetDefaultCursor();
    if (c->sdl && c->madeWith != def) c->sdl = nullptr;
    if (c->sdl) return c->sdl;
    if (c->system) {
        for (const SystemShape& s : SystemShapes)
            if (s.id == c->id) c->sdl = SDL_CreateSystemCursor(s.sdl);
    } else if (c->width > 0 && c->height > 0) {
        // The surface borrows rgba instead of copying it, so SDL_FreeSurface leaves the vector
        // intact.
        SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormatFrom(c->rgba.data(), c->width, c->height, 32,
                                                               c->width * 4, SDL_PIXELFORMAT_RGBA32);
        if (surf) {
            c->sdl = SDL_CreateColorCursor(surf, c->hotX, c->hotY);
            SDL_FreeSurface(surf);
        }
    }
    // Recorded even when creation failed; sdl is then still null, so the next call tries again.
    c->madeWith = def;
    return c->sdl;
}

// Assembled byte by byte, low byte first, so neither alignment nor the host's byte order matters:
// 0x20 0x01 gives 0x0120.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

constexpr int MaxSide = 256;
constexpr size_t MaxCursorFile = 4u << 20;

// Reads the header first and checks the sides before allocating, so a picture takes at most 256 *
// 256 * 4 = 262144 bytes. On failure c may be partly filled, so callers pass a scratch Cursor.
bool DecodePng(const uint8_t* data, size_t size, Cursor& c) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (image.width == 0 || image.height == 0 || image.width > MaxSide || image.height > MaxSide) {
        png_image_free(&image);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    c.width = int(image.width);
    c.height = int(image.height);
    c.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, c.rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

// A device-independent bitmap as cursor files hold it: the header, a palette for
// 1, 4 and 8 bits, the colour rows and then the 1-bit mask rows, bottom row first.
bool DecodeDib(const uint8_t* data, size_t size, Cursor& c) {
    if (size < 40) return false;
    uint32_t headerSize = U32(data);
    int32_t width = int32_t(U32(data + 4)), fullHeight = int32_t(U32(data + 8));
    uint16_t bits = U16(data + 14);
    uint32_t compression = U32(data + 16), colorsUsed = U32(data + 32);
    if (headerSize < 40 || headerSize > size) return false;
    if (compression != 0) return false;
    // The stored height counts colour and mask rows together: 64 for a picture 32 high, hence the
    // doubled limit.
    if (width <= 0 || width > MaxSide || fullHeight <= 0 || fullHeight > 2 * MaxSide) return false;
    int height = fullHeight / 2;
    // A stored height of 1 halves to 0.
    if (height <= 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    uint64_t colors = 0;
    if (bits <= 8) {
        // A count of zero means the full palette, 16 entries at 4 bits; a larger count than the
        // bits can address is refused.
        colors = colorsUsed ? colorsUsed : (1u << bits);
        if (colors > (1u << bits)) return false;
    }
    // Rows are padded to 4 bytes: 32 pixels at 4 bits take 16 bytes, and a mask row of 33 pixels
    // takes 8.
    uint64_t xorStride = (uint64_t(width) * bits + 31) / 32 * 4;
    uint64_t andStride = (uint64_t(width) + 31) / 32 * 4;
    // For 32 x 32 at 4 bits with a 40-byte header and 16 colours: palette at 40, colours at 104,
    // mask at 616, end at 744. The sums are 64-bit so that file values cannot wrap them.
    uint64_t paletteAt = headerSize, xorAt = paletteAt + colors * 4;
    uint64_t andAt = xorAt + xorStride * uint64_t(height);
    bool haveMask = andAt + andStride * uint64_t(height) <= size;
    // Only a 32-bit picture may lack the mask, since its alpha bytes can stand in for it.
    if (andAt > size || (!haveMask && bits != 32)) return false;
    c.width = width;
    c.height = height;
    c.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + xorAt + xorStride * uint64_t(height - 1 - y);
        uint8_t* out = &c.rgba[size_t(y) * size_t(width) * 4];
        for (int x = 0; x < width; ++x, out += 4) {
            uint8_t r = 0, g = 0, b = 0, a = 255;
            if (bits == 32) {
                b = row[x * 4]; g = row[x * 4 + 1]; r = row[x * 4 + 2]; a = row[x * 4 + 3];
                anyAlpha |= a != 0;
            } else if (bits == 24) {
                b = row[x * 3]; g = row[x * 3 + 1]; r = row[x * 3 + 2];
            } else {
                unsigned index;
                // Packed pixels run from the high bits down: at 4 bits the byte 0x5A holds index
                // 5, then 10.
                if (bits == 8) index = row[x];
                else if (bits == 4) index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
                else index = (row[x / 8] >> (7 - x % 8)) & 1;
                // An index beyond a shortened palette stays black instead of reading the colour
                // rows as palette.
                if (index < colors) {
                    const uint8_t* p = data + paletteAt + index * 4;
                    b = p[0]; g = p[1]; r = p[2];
                }
            }
            out[0] = r; out[1] = g; out[2] = b; out[3] = a;
        }
    }
    // Alpha that is zero in every pixel counts as absent; otherwise such a picture would be wholly
    // invisible.
    if (bits == 32 && anyAlpha) return true;
    if (!haveMask) return false;
    // Without an alpha channel the mask decides: a set bit leaves the screen showing.
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = data + andAt + andStride * uint64_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            bool clear = (row[x / 8] >> (7 - x % 8)) & 1;
            c.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = clear ? 0 : 255;
        }
    }
    return true;
}

// Tries the listed pictures in order of preference until one decodes, and writes c only then.
bool ParseCursorFile(const std::vector<uint8_t>& file, Cursor& c) {
    size_t size = file.size();
    if (size < 6) return false;
    const uint8_t* d = file.data();
    if (U16(d) != 0 || U16(d + 2) != 2) return false;
    unsigned count = U16(d + 4);
    if (count == 0 || 6 + uint64_t(count) * 16 > size) return false;
    // Try the pictures nearest 32 pixels wide first.
    std::vector<unsigned> order;
    for (unsigned i = 0; i < count; ++i) order.push_back(i);
    // The width is one byte, so 256 is stored as 0.
    auto side = [&](unsigned i) { int w = d[6 + i * 16]; return w == 0 ? 256 : w; };
    // Widths 16 and 48 are both 16 away; the stable sort then keeps their file order.
    auto distance = [&](unsigned i) { int s = side(i); return s > 32 ? s - 32 : 32 - s; };
    // (a file may list 65535 pictures: no quadratic sort)
    std::stable_sort(order.begin(), order.end(), [&](unsigned a, unsigned b) { return distance(a) < distance(b); });
    for (unsigned i : order) {
        const uint8_t* e = d + 6 + i * 16;
        uint64_t bytes = U32(e + 8), offset = U32(e + 12);
        // Testing offset first keeps size - offset from wrapping, and the subtraction avoids an
        // overflowing offset + bytes.
        if (bytes == 0 || offset >= size || bytes > size - offset) continue;
        const uint8_t* img = d + offset;
        Cursor t;
        static const uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        bool ok = bytes >= 8 && std::memcmp(img, PngSignature, 8) == 0 ? DecodePng(img, size_t(bytes), t)
                                                                      : DecodeDib(img, size_t(bytes), t);
        if (!ok) continue;
        // In a cursor's directory entry these two fields hold the hot spot, which is clamped into
        // the picture: 40 in a width of 32 becomes 31.
        t.hotX = U16(e + 4);
        t.hotY = U16(e + 6);
        if (t.hotX >= t.width) t.hotX = t.width - 1;
        if (t.hotY >= t.height) t.hotY = t.height - 1;
        c = std::move(t);
        return true;
    }
    return false;
}

bool ReadWhole(const std::string& host, std::vector<uint8_t>& out) {
    int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        int err = errno;
        if (err == ENOENT) w32::SetMissingError(host);
        else w32::SetErrnoError(err);
        return false;
    }
    struct stat st;
    // Checked on the open descriptor, so the answer concerns the very file that is read. The size
    // limit comes before the buffer is allocated.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 || uint64_t(st.st_size) > MaxCursorFile) {
        close(fd);
        w32::SetError(ERROR_INVALID_DATA);
        return false;
    }
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    // Trims the buffer to what arrived if the file ended early; the parser's bounds checks use
    // this size.
    out.resize(got);
    return true;
}

}  // namespace

HCURSOR LoadCursorA(HINSTANCE, const char* name) {
    intptr_t id = reinterpret_cast<intptr_t>(name);
    // A small value in name is a shape id, not an address, and is not dereferenced.
    if (id > 0 && id < 0x10000) {
        for (int i = 0; i < SystemCount; ++i) {
            if (SystemShapes[i].id == id) {
                Cursor& c = SystemCursors[i];
                c.system = true;
                c.id = id;
                return &c;
            }
        }
    }
    // The program carries no cursor resources of its own.
    w32::SetError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR LoadCursorFromFileA(const char* fileName) {
    std::string host;
    if (!w32::HostArg(fileName, host)) return nullptr;
    std::vector<uint8_t> file;
    if (!ReadWhole(host, file)) return nullptr;
    Cursor* c = new Cursor();
    if (!ParseCursorFile(file, *c)) {
        delete c;
        w32::SetError(ERROR_INVALID_DATA);
        return nullptr;
    }
    // Ours accepts a file handle only once it is listed here; from then on the list keeps the
    // Cursor.
    FileCursors()->push_back(c);
    return c;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_current;
    if (cursor && !Ours(cursor)) {
        w32::SetError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Remembered even without video, in which case nothing is shown until a later SetCursor call.
    g_current = cursor;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!cursor) {
            SDL_ShowCursor(SDL_DISABLE);
        } else if (SDL_Cursor* s = SdlCursorOf(static_cast<Cursor*>(cursor))) {
            SDL_SetCursor(s);
            SDL_ShowCursor(SDL_ENABLE);
        }
    }
    return previous;
}

HCURSOR W32CurrentCursor() { return g_current; }

// System shapes report zero for all four values; when the result is false the outputs are
// untouched.
bool W32CursorInfo(HCURSOR cursor, int& width, int& height, int& hotX, int& hotY) {
    if (!cursor || !Ours(cursor)) return false;
    const Cursor* c = static_cast<const Cursor*>(cursor);
    width = c->width;
    height = c->height;
    hotX = c->hotX;
    hotY = c->hotY;
    return true;
}

// Rows are width * 4 bytes with no padding. System shapes have no pixels here and give nullptr.
const uint8_t* W32CursorPixels(HCURSOR cursor) {
    if (!cursor || !Ours(cursor)) return nullptr;
    const Cursor* c = static_cast<const Cursor*>(cursor);
    return c->rgba.empty() ? nullptr : c->rgba.data();
}
