// A test file-format library: reads and writes 8-bit PAM files ("P7", TUPLTYPE
// RGB_ALPHA or RGB) so that the editor's open and save can be shown with files that
// ImageMagick also reads and writes. A load builds one layer of the file's size in
// the slot the host prepared; a save writes layer 1 over the image's area and marks
// the image saved. Every header and size is checked before anything is allocated.
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/api/pluginapi.h"

namespace {

// Lengths are compared first so that the loop cannot run past the end of b. The casts matter:
// tolower is undefined for a negative char other than EOF.
bool SameNoCase(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}

// "C:\dir\file" to a real path, each component found without regard to case when it
// does not exist as written (as the editor's own paths are).
std::string HostPath(const std::string& win) {
    std::string rest = win;
    // The drive letter is dropped, so a path on any drive starts at the root: "C:\Pics\A.pam"
    // finds "/pics/a.pam" when no entry is spelled as written.
    if (rest.size() >= 2 && rest[1] == ':') rest = rest.substr(2);
    std::string path = "";
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && (rest[i] == '\\' || rest[i] == '/')) ++i;
        size_t j = i;
        while (j < rest.size() && rest[j] != '\\' && rest[j] != '/') ++j;
        if (j == i) break;
        // found starts as the name as written, so a component that does not exist yet, such as a
        // file about to be saved, passes through unchanged.
        std::string part = rest.substr(i, j - i), found = part;
        if (DIR* d = opendir(path.empty() ? "/" : path.c_str())) {
            bool exact = false;
            std::string match;
            while (dirent* e = readdir(d)) {
                // The scan goes on after a match that ignores case, because an exact name found
                // later must win.
                if (part == e->d_name) exact = true;
                else if (match.empty() && SameNoCase(part, e->d_name)) match = e->d_name;
            }
            closedir(d);
            if (!exact && !match.empty()) found = match;
        }
        path += "/" + found;
        i = j;
    }
    return path.empty() ? "/" : path;
}

std::string FilePath() {
    std::string dir = PluginData->Strings[0].Str();
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return HostPath(dir + PluginData->Strings[1].Str());
}

// One header token; false at the end of the header's bytes.
bool Token(const std::string& s, size_t& at, std::string& out) {
    while (at < s.size()) {
        // A '#' begins a comment only where a token would start; inside a token it is kept.
        if (s[at] == '#') {
            while (at < s.size() && s[at] != '\n') ++at;
        } else if (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r') {
            ++at;
        } else {
            break;
        }
    }
    size_t j = at;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n' && s[j] != '\r') ++j;
    if (j == at) return false;
    out = s.substr(at, j - at);
    at = j;
    return true;
}

bool Number(const std::string& t, long& v) {
    // Nine digits at most, so the value fits even a 32-bit long; the digit test below refuses
    // signs.
    if (t.empty() || t.size() > 9) return false;
    v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return true;
}

void Load() {
    FILE* f = std::fopen(FilePath().c_str(), "rb");
    if (!f) return ReportPluginError("Error opening PAM file.");
    std::string head;
    // The header is short; a file without "ENDHDR" in its first 4 kB is no PAM file.
    int c;
    while (head.size() < 4096 && (c = std::fgetc(f)) != EOF) {
        head.push_back(char(c));
        // Stops right behind the newline of ENDHDR, so the file position is then the first pixel
        // byte, which ftell below records as the start.
        if (head.size() >= 7 && head.compare(head.size() - 7, 7, "ENDHDR\n") == 0) break;
    }
    long width = -1, height = -1, depth = -1, maxval = -1;
    std::string tupl, t;
    size_t at = 0;
    bool ok = Token(head, at, t) && t == "P7";
    bool ended = false;
    while (ok && Token(head, at, t)) {
        if (t == "ENDHDR") { ended = true; break; }
        std::string v;
        if (!Token(head, at, v)) { ok = false; break; }
        if (t == "WIDTH") ok = Number(v, width);
        else if (t == "HEIGHT") ok = Number(v, height);
        else if (t == "DEPTH") ok = Number(v, depth);
        else if (t == "MAXVAL") ok = Number(v, maxval);
        else if (t == "TUPLTYPE") tupl = v;
    }
    ok = ok && ended && maxval == 255 && ((depth == 4 && tupl == "RGB_ALPHA") || (depth == 3 && tupl == "RGB"));
    if (!ok) {
        std::fclose(f);
        return ReportPluginError("Not a PAM file of 8-bit RGB or RGB_ALPHA pixels.");
    }
    if (width < 1 || height < 1 || width > MaxRowPixels || height > MaxRowPixels) {
        std::fclose(f);
        return ReportPluginError("PAM image too large.");
    }
    const long start = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    // Checked before the slot is touched, so a short file does not alter it. Extra bytes after the
    // pixels are accepted.
    if (start < 0 || size - start < width * height * depth) {
        std::fclose(f);
        return ReportPluginError("PAM file is truncated.");
    }
    std::fseek(f, start, SEEK_SET);
    ImageSlot& s = ApiSlot();
    s.Width = int32_t(width);
    s.Height = int32_t(height);
    s.InUse = 1;
    if (!AddLayerToImage()) {
        std::fclose(f);
        return;
    }
    const LayerRecord& l = s.Layer(1);
    std::vector<uint8_t> in(size_t(width * depth)), out(size_t(width * 4));
    for (long y = 0; y < height; ++y) {
        if (std::fread(in.data(), 1, in.size(), f) != in.size()) {
            std::fclose(f);
            return ReportPluginError("PAM file is truncated.");
        }
        for (long x = 0; x < width; ++x) {
            out[size_t(x * 4)] = in[size_t(x * depth)];
            out[size_t(x * 4 + 1)] = in[size_t(x * depth + 1)];
            out[size_t(x * 4 + 2)] = in[size_t(x * depth + 2)];
            // The file stores opacity and the layer transparency: alpha 200 becomes 55, and RGB
            // pixels, having no alpha, become 0, fully opaque.
            out[size_t(x * 4 + 3)] = depth == 4 ? uint8_t(255 - in[size_t(x * depth + 3)]) : 0;
        }
        WriteBlockProc(out.data(), int32_t(out.size()), l.PixelBlock, int32_t(y * width * 4));
        ProgressProc(int32_t(y), int32_t(height - 1));
    }
    std::fclose(f);
    s.CurrentLayer = 1;
}

void Save() {
    ImageSlot& s = ApiSlot();
    // Refusing before the file is opened for writing keeps an existing file from being emptied
    // when there is nothing to save.
    if (s.InUse != 1 || s.LayerCount < 1 || s.Width < 1 || s.Height < 1 || s.Width > MaxRowPixels)
        return ReportPluginError("There is no image to save.");
    FILE* f = std::fopen(FilePath().c_str(), "wb");
    if (!f) return ReportPluginError("Error creating file.");
    std::fprintf(f, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", s.Width, s.Height);
    const LayerRecord& l = s.Layer(1);
    std::vector<uint8_t> row(size_t(s.Width) * 4), layer(size_t(l.Width > 0 ? l.Width : 1) * 4);
    bool ok = true;
    for (int32_t y = 0; y < s.Height && ok; ++y) {
        // Outside layer 1 the image is clear.
        std::fill(row.begin(), row.end(), 0);
        const int32_t ly = y - l.Y;
        // If the layer does not reach this row or the block cannot be read, the row goes out
        // clear.
        if (ly >= 0 && ly < l.Height && l.Width > 0 &&
            ReadBlockProc(l.PixelBlock, ly * l.Width * 4, layer.data(), l.Width * 4)) {
            for (int32_t lx = 0; lx < l.Width; ++lx) {
                const int32_t x = lx + l.X;
                // A layer may stick out of the image: at X = -2 its columns 0 and 1 are dropped
                // and column 2 lands at x 0.
                if (x < 0 || x >= s.Width) continue;
                std::memcpy(&row[size_t(x) * 4], &layer[size_t(lx) * 4], 3);
                row[size_t(x) * 4 + 3] = uint8_t(255 - layer[size_t(lx) * 4 + 3]);
            }
        }
        ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose writes out what is still buffered, so a full disk may show only here. It runs even
    // after a failed write, to release the file.
    if (std::fclose(f) != 0) ok = false;
    if (!ok) return ReportPluginError("Error writing to file.");
    // Reached only when the whole file was written, so a failed save leaves the mark as it was.
    s.Changed = 0;
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    // The check comes before the first use of PluginData. The argument says that a run is wanted,
    // and the record's Command whether it is a load or a save.
    if (!CheckPluginApi()) return;
    if (command != PluginRun) return;
    if (PluginData->Command == PluginLoad) Load();
    else if (PluginData->Command == PluginSave) Save();
}

// The work is finished in PluginMain, so the first step call already reports the end.
VX_EXPORT void PluginThread(int32_t* done) { *done = 1; }
