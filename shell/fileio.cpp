// Open and save through the file-format plug-ins.
#include "shell/fileio.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/click.h"
#include "gui/display.h"
#include "gui/ctrl.h"
#include "gui/filedlg.h"
#include "gui/memblock.h"
#include "gui/msgbox.h"
#include "gui/safefile.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "paint/engine.h"
#include "shell/mainloop.h"
#include "win32/win32.h"

void (*RecentFileHook)(std::string_view name, std::string_view path) = nullptr;
// Indexed by image slot number, which counts from 1. An empty entry means that the image has no
// file yet, and SaveImage then asks for a name.
std::string ImageFilePath[33];
bool AutodetectAnimations = false;

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string Join(std::string_view dir, std::string_view name) {
    std::string p(dir);
    p += '\\';
    p.append(name);
    return p;
}

// Lower case with an upper-case first letter, without the extension.
std::string DisplayName(std::string_view fileName) {
    // Cuts at the first dot, as Extension does: "PHOTO.OLD.PNG" shows as "Photo" and has the
    // extension "OLD.PNG".
    std::string n(LowerCaseText(fileName.substr(0, std::min(fileName.find('.'), fileName.size()))).View());
    if (!n.empty()) n[0] = Upper(n[0]);
    return n;
}

std::string Extension(std::string_view name) {
    const size_t dot = name.find('.');
    return dot == std::string_view::npos ? std::string() : std::string(UpperCaseText(name.substr(dot + 1)).View());
}

// Tells whether the file can be opened for reading, which is stricter than being there: one that
// cannot be opened counts as absent. The handle is closed at once, so it is not held while a
// filter works on the file.
bool CanOpen(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    CloseHandle(f);
    return true;
}

// BrowserDirectory without a trailing "\".
std::string BrowseDirectory() {
    std::string d(BrowserDirectory.View());
    // Join adds the separator itself: "C:\" becomes "C:" here and "C:\name" there.
    if (!d.empty() && d.back() == '\\') d.pop_back();
    return d;
}

// ---------------------------------------------------------------- checks of a load

bool OwnedByOtherImage(BlockHandle h, uint16_t self) {
    // Looks through the view, selection, pixel and mask blocks of each other open image. Callers
    // rule out handle 0 first, because a layer without a mask may hold 0 in MaskBlock and would
    // match. The layer count is capped so that a wrong figure cannot lead past the layer table.
    for (uint16_t n = 1; n <= kMaxImages; ++n) {
        if (n == self || !Img(n).InUse) continue;
        const ImageSlot& s = Img(n);
        if (s.ViewBlock == h || (s.HasSelection && s.SelectionBlock == h)) return true;
        for (int l = 1; l <= std::min<int>(s.LayerCount, kMaxLayers); ++l)
            if (s.Layer(l).PixelBlock == h || s.Layer(l).MaskBlock == h) return true;
    }
    return false;
}

bool BlockHolds(BlockHandle h, int64_t bytes) {
    // The range test comes before the table lookup, and a block larger than needed is accepted.
    // Sizes are compared in 64 bits, so the product of two large sides does not wrap.
    return h >= 1 && h <= MaxBlocks && BlockTable[h].inUse && int64_t(BlockTable[h].size) >= bytes;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

// Every figure a filter wrote into the slot, before anything else reads it: layer
// count, sides with blocks of their size used once, selection, live-effect fields.
bool LoadIsSound(uint16_t slot) {
    const ImageSlot& s = Img(slot);
    if (s.LayerCount < 1 || s.LayerCount > kMaxLayers) return false;
    std::vector<BlockHandle> seen;
    // Remembers the handles already met, so one block cannot serve two layers, or a layer and its
    // mask; shared blocks would be changed or freed through one owner while the other still used
    // them.
    auto fresh = [&](BlockHandle h) {
        if (std::find(seen.begin(), seen.end(), h) != seen.end() || OwnedByOtherImage(h, slot)) return false;
        seen.push_back(h);
        return true;
    };
    for (int n = 1; n <= s.LayerCount; ++n) {
        const LayerRecord& l = s.Layer(n);
        if (!InRange(l.Width, 1, MaxImageSide) || !InRange(l.Height, 1, MaxImageSide)) return false;
        // A pixel takes four bytes and a mask point one: a 100 x 50 layer needs 20000 bytes and
        // its mask 5000. BlockHolds has to come before fresh, which relies on a valid handle.
        if (!BlockHolds(l.PixelBlock, int64_t(l.Width) * l.Height * 4) || !fresh(l.PixelBlock)) return false;
        if (l.HasMask > 1) return false;
        if (l.HasMask == 1 && (!BlockHolds(l.MaskBlock, int64_t(l.Width) * l.Height) || !fresh(l.MaskBlock)))
            return false;
        if (l.ShadowOn > 1 || l.BevelOn > 1 || l.GridOn > 1) return false;
        // The figures of an effect are tested only when it is switched on, so a filter may leave
        // them unset for an effect it does not use.
        if (l.ShadowOn && (!InRange(l.ShadowAngle, 0, 359) || !InRange(l.ShadowVisibility, 1, 100) ||
                           !InRange(l.ShadowDistance, 1, 32) || !InRange(l.ShadowBlur, 0, 32) ||
                           !InRange(l.ShadowRed, 0, 255) || !InRange(l.ShadowGreen, 0, 255) ||
                           !InRange(l.ShadowBlue, 0, 255)))
            return false;
        if (l.BevelOn && (!InRange(l.BevelDistance, 1, 16) || !InRange(l.BevelIntensity, 1, 16) ||
                          !InRange(l.BevelBlur, 0, 10) || !InRange(l.BevelType, 1, 2)))
            return false;
        if (l.GridOn && (!InRange(l.GridWidth, 2, 256) || !InRange(l.GridHeight, 2, 256) ||
                         !InRange(l.GridLight, 1, 128) || !InRange(l.GridType, 1, 3) ||
                         !InRange(l.GridRed, 0, 255) || !InRange(l.GridGreen, 0, 255) || !InRange(l.GridBlue, 0, 255)))
            return false;
    }
    if (s.HasSelection > 1) return false;
    if (s.HasSelection == 1 &&
        (!InRange(s.SelectionWidth, 1, MaxImageSide) || !InRange(s.SelectionHeight, 1, MaxImageSide) ||
         !BlockHolds(s.SelectionBlock, int64_t(s.SelectionWidth) * s.SelectionHeight) || !fresh(s.SelectionBlock)))
        return false;
    return true;
}

// Gives a loaded or failed slot back with the blocks the filter allocated into it,
// except keep. A handle is freed once, and never one that another image holds.
void ReleaseLoadedSlot(uint16_t slot, BlockHandle keep) {
    ImageSlot& s = Img(slot);
    // Starting the list with 0 and keep makes drop pass over both without a test of their own. A
    // frame moved into an animation passes its pixel block as keep, because the animation owns it
    // from then on.
    std::vector<BlockHandle> freed{0, keep};
    auto drop = [&](uint16_t h) {
        if (h < 1 || h > MaxBlocks || std::find(freed.begin(), freed.end(), h) != freed.end()) return;
        freed.push_back(h);
        if (!BlockTable[h].inUse || OwnedByOtherImage(h, slot)) return;
        BlockHandle b = h;
        FreeBlock(b);
    };
    if (s.HasSelection) drop(s.SelectionBlock);
    // The whole layer table is gone through, not just LayerCount entries, since that count came
    // from the filter and may be wrong.
    for (int n = 1; n <= kMaxLayers; ++n) {
        drop(s.Layer(n).PixelBlock);
        drop(s.Layer(n).MaskBlock);
    }
    // Zeroing clears InUse along with the rest and leaves no handle behind that could be freed a
    // second time.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
}

void Refused(uint16_t slot, std::string_view message) {
    ReleaseLoadedSlot(slot, 0);
    ShowMessage(message);
}

// Loads dir \ name through filter f into a free slot. 0 when the file did not load;
// -1 when no slot was free (the open ends).
int LoadOneFile(const std::string& dir, const std::string& name, int f) {
    const std::string path = Join(dir, name);
    if (!CanOpen(path)) {
        ShowMessage("Error opening selected file or file does not exist.;" + Join(dir, LowerCaseText(name).Str()));
        return 0;
    }
    const uint16_t slot = FindFreeImageSlot();
    if (slot == 0) return -1;
    ImageSlot& s = Img(slot);
    // The whole record starts empty: no stale block handle may survive into it.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    // Defaults for what a filter does not set itself. They have to follow the clearing and come
    // before the filter runs, or they would overwrite its figures.
    s.Resolution = 72;
    s.CurrentLayer = 1;
    s.ShowRed = s.ShowGreen = s.ShowBlue = 1;
    FillPluginRecord();
    PluginTemplate.ImageNumber = slot;
    // The filter gets its input through the shared record: the directory, the file name and the
    // plug-in directory in Strings, and in ImageNumber the slot to fill. FillPluginRecord runs
    // first, so that it cannot overwrite these entries.
    PluginTemplate.Strings[0] = dir;
    PluginTemplate.Strings[1] = name;
    PluginTemplate.Strings[2] = Plugins.View();
    PluginTemplate.Command = PluginLoad;
    FileDialogName = name;
    const bool ran = FilterDialog(f, false);
    s.EditTarget = 0;
    s.Zoom = 0;
    if (!ran) {
        ReleaseLoadedSlot(slot, 0);   // the filter's own text was shown
        return 0;
    }
    // Three things must hold: the filter marked the slot as in use, reported success and left
    // figures that pass LoadIsSound. Its error text is copied out of the shared record before the
    // slot is released and the message shown.
    if (s.InUse != 1 || PluginTemplate.OK != 1 || !LoadIsSound(slot)) {
        const std::string text(PluginTemplate.ErrorText.View());
        Refused(slot, text.empty() ? "Error opening specified file." : text);
        return 0;
    }
    // The limits differ by side: 24 x 2 is accepted, 23 x 100 is not. This is the size of the
    // image itself; LoadIsSound has tested the layers against MaxImageSide.
    if (!InRange(s.Width, 24, 2048) || !InRange(s.Height, 2, 2048)) {
        Refused(slot, "Image is too small or too big to open.");
        return 0;
    }
    s.IsAnimation = s.IsAnimation ? 1 : 0;
    s.CurrentLayer = 1;
    const std::string display = std::string(ConvertDosAccents(DisplayName(name)).View());
    if (s.Name.Length() == 0) s.Name = display;
    // Only a file that opened is a recent file.
    if (RecentFileHook) RecentFileHook(display, path);
    ImageFilePath[slot] = path;
    return slot;
}

// The loaded image's view buffer, rendered, then its window as a new image gets one.
void ShowLoadedImage(uint16_t slot, uint8_t iconKind) {
    ImageSlot& s = Img(slot);
    s.CurrentLayer = 1;
    ImageStateChanged = 1;
    RenderNewImage(slot);
    OpenImageWindow(slot, iconKind);
}

// Only digits at the end go: "ANIM2B07" gives "ANIM2B", and a text of digits alone becomes empty.
std::string TrimDigits(std::string_view s) {
    size_t n = s.size();
    while (n > 0 && s[n - 1] >= '0' && s[n - 1] <= '9') --n;
    return std::string(s.substr(0, n));
}

// The number as written, then padded with zeros to 2, 3 and 4 digits.
std::vector<std::string> NumberForms(int n) {
    std::vector<std::string> forms;
    const std::string plain = std::to_string(n);
    forms.push_back(plain);
    // 7 gives "7", "07", "007" and "0007"; 12 gives "12", "012" and "0012". A number of four or
    // more digits has just the one form.
    for (size_t width = 2; width <= 4; ++width)
        if (plain.size() < width) forms.push_back(std::string(width - plain.size(), '0') + plain);
    return forms;
}

void SaveFileTypes(int& preselect) {
    ClearFileTypes();
    AddFileType("*.*", "all files");
    preselect = 1;
    int item = 1;
    for (int f = 1; f <= FilterCount; ++f) {
        const FilterRecord* r = FilterTable[f];
        if (!r || !(r->Flags & FilterSaves)) continue;
        // Only entries the list accepted are counted, so that preselect is a position in the
        // dialog's list and not a filter number; entry 1 is "*.*".
        if (AddFileType(r->Extension.View(), r->Name.View())) ++item;
        if (UpperCaseText(r->Extension.View()).View() == "*.VXL") preselect = item;
    }
}

bool HasLiveEffect(const LayerRecord& l) { return l.ShadowOn || l.BevelOn || l.GridOn; }

// The filter options dialog: one row per control the filter described, then OK and
// Cancel; true for OK. It waits for its answer, so a save knows whether it happened.
bool RunFilterOptions(int f) {
    static PluginControl entries[MaxPluginControls];
    int count = 0;
    ShortString message;
    if (!ReadPluginControls(PluginTemplate, entries, count, message) || count == 0) {
        ShowMessage("This filter is not installed correctly.");
        return false;
    }
    count = std::min(count, 24);
    int16_t x1, y1, x2, y2;
    PlaceDialog(210, count * 20 + 58, x1, y1, x2, y2);
    uint16_t n = AddWindow(x1, y1, x2, y2, FilterTable[f]->Name.View(), CloseBox | Modal);
    if (n == 0) return false;
    PluginRecord& r = PluginTemplate;
    BeginControlList();
    int y = 5;
    // y moves on by 20 for each described control, shown or not. A row whose slot is out of range
    // stays blank, and the height worked out above still holds.
    for (int i = 0; i < count; ++i, y += 20) {
        const PluginControl& c = entries[i];
        const int slot = c.Slot;
        switch (c.Type) {
            case PcValueField:
                // The slot number comes from the filter, so it is tested before an address is
                // formed from it. The fields work directly on Values and Strings of the shared
                // record, where the filter finds the answers on its next run.
                if (slot >= PluginValueSlots) break;
                AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
                AddEditField(85, int16_t(y), 195, int16_t(y + 17), &r.Values[slot], EditInt16);
                break;
            case PcText:
                if (slot >= PluginStringSlots) break;
                AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
                AddEditField(85, int16_t(y), 195, int16_t(y + 17), r.Strings[slot], 0);
                break;
            case PcNumber:
                // A number takes three slots in a row, its value and the two passed along with it,
                // so the last of them is tested. Slider and spin field work on the same value.
                if (slot + 2 >= PluginValueSlots) break;
                AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
                AddSlider(88, 152, int16_t(y + 6), &r.Values[slot], r.Values[slot + 1], r.Values[slot + 2]);
                AddSpinEdit(160, int16_t(y), 195, int16_t(y + 17), &r.Values[slot], r.Values[slot + 1],
                            r.Values[slot + 2], 0);
                break;
            case PcChoice:
                // The list is handed over as plain bytes without a length, so CheckPluginItemList
                // has to accept it first.
                if (slot >= PluginValueSlots || c.Extra >= PluginStringSlots || !CheckPluginItemList(r, c.Extra)) break;
                AddLabel(80, int16_t(y + 4), c.Label.View(), TextColor, LabelRight);
                AddDropDown(85, int16_t(y), 195, int16_t(y + 17), reinterpret_cast<const uint8_t*>(&r.Strings[c.Extra]),
                            &r.Values[slot]);
                break;
            case PcOption:
                if (slot >= PluginValueSlots) break;
                AddRadioButton(35, int16_t(y + 4), c.Label.View(), c.Extra, &r.Values[slot], 0);
                break;
            case PcSeparator: AddSeparatorLine(5, 198, int16_t(y + 9)); break;
            default: break;
        }
    }
    AddSeparatorLine(0, 203, int16_t(y + 4));
    // The buttons come first in the answer: their list positions are looked up below.
    AddPushButton(70, int16_t(y + 9), 130, int16_t(y + 26), "OK", CtlBold);
    AddPushButton(135, int16_t(y + 9), 195, int16_t(y + 26), "Cancel", 0);
    EndControlList(n);
    int ok = 0, cancel = 0;
    ControlCursor cur;
    // The buttons' positions depend on how many controls the rows above produced. Walking the
    // finished list finds them: the first push button is OK, the next one Cancel.
    for (bool more = FirstControl(n, cur); more; more = NextControl(cur))
        if (cur.header.Type == CtlPushButton) (ok == 0 ? ok : cancel) = cur.number;
    DrawWindow(n);
    const int answer = RunModalLoop(n, std::max(ok, cancel), "");
    // The window may already be gone when the loop returns. An answer other than OK's number
    // counts as Cancel.
    if (WindowTable[n].InUse) RemoveWindow(n);
    return answer == ok;
}

}  // namespace

void InitFileIO() {
    for (std::string& p : ImageFilePath) p.clear();
    // A plain save through the hook: it asks for a name only when the image has no file or is
    // still called Untitled.
    SaveImageHook = [](uint16_t image) { return SaveImage(image, false); };
}

int FindFilter(std::string_view fileName, uint16_t flag) {
    const std::string ext = Extension(fileName);
    int found = 0;
    // Patterns look like "*.PNG" and are compared from the third character on. The search runs to
    // the end of the table, so of two filters for one extension the later one is used. Filters
    // count from 1, which leaves 0 to mean none.
    for (int f = 1; f <= FilterCount; ++f) {
        const FilterRecord* r = FilterTable[f];
        if (!r || !(r->Flags & flag)) continue;
        const std::string_view pattern = r->Extension.View();
        if (pattern.size() >= 2 && UpperCaseText(pattern.substr(2)).View() == ext) found = f;
    }
    return found;
}

// With options the filter runs twice: first with PluginDescribe to list its controls, then, once
// the user has pressed OK, with the caller's command. The caller fills PluginTemplate and
// FileDialogName beforehand; the name appears in the progress caption.
bool FilterDialog(int f, bool hasOptions) {
    if (f < 1 || f > FilterCount || !FilterTable[f]) return false;
    const FilterRecord& r = *FilterTable[f];
    const ShortString path = PluginPath(r.FileName.View());
    const std::string caption = "Filter " + r.Name.Str() + " (" + FileDialogName.Str() + ")";
    if (hasOptions) {
        const uint8_t command = PluginTemplate.Command;
        PluginTemplate.Command = PluginDescribe;
        if (!RunPlugin(path.View())) return false;
        if (PluginTemplate.Count == 0 || PluginTemplate.OK == 0) {
            ShowMessage("This filter is not installed correctly.");
            return false;
        }
        if (!RunFilterOptions(f)) return false;
        // The describing run has been through the whole record, so the host's fields are filled
        // again and the saved command is put back before the real run.
        FillHostFields(PluginTemplate);
        PluginTemplate.Command = command;
    }
    BeginProgress(caption);
    const bool ok = RunPlugin(path.View());
    EndProgress();
    return ok && PluginTemplate.OK == 1;
}

// Mind the order of the arguments: the middle part comes last but stands between the other two in
// the path.
bool FileExistsIn(std::string_view prefix, std::string_view suffix, std::string_view middle) {
    return CanOpen(std::string(prefix) + std::string(middle) + std::string(suffix));
}

bool NumberedFileExists(std::string_view prefix, std::string_view suffix, int n) {
    for (const std::string& form : NumberForms(n))
        if (FileExistsIn(prefix, suffix, form)) return true;
    return false;
}

// Looks at the files on the disk, not at the number in path, whose digits are cut off. A sequence
// must begin at 0 or 1, and the first gap ends it: with ANIM1, ANIM2 and ANIM4 present the result
// is 1 to 2.
bool FindFileSequence(std::string_view path, std::string_view extension, int& first, int& last) {
    const std::string prefix = TrimDigits(path);
    const std::string suffix = "." + std::string(extension);
    if (NumberedFileExists(prefix, suffix, 0)) first = 0;
    else if (NumberedFileExists(prefix, suffix, 1)) first = 1;
    else return false;
    last = first;
    // Numbers beyond four digits are no sequence of ours.
    while (last < 9999 && NumberedFileExists(prefix, suffix, last + 1)) ++last;
    return true;
}

void SequenceFileName(std::string& result, std::string_view directory, std::string_view base,
                      std::string_view extension, int n) {
    const std::string b = TrimDigits(base);
    result.clear();
    // The shortest form is tried first, so ANIM1 is taken before ANIM01 when both exist. An empty
    // result tells the caller that the number has no file.
    for (const std::string& form : NumberForms(n)) {
        const std::string name = b + form + "." + std::string(extension);
        if (CanOpen(Join(directory, name))) {
            result = LowerCaseText(name).Str();
            return;
        }
    }
}

// With showDialog false the name in FileDialogName and the directory in BrowserDirectory are taken
// as the caller left them. After the dialog an empty name means that no file was chosen.
bool OpenImage(bool showDialog) {
    if (showDialog) {
        FileTypeIndex = 1;
        ClearFileTypes();
        AddFileType("*.*", "all files");
        for (int f = 1; f <= FilterCount; ++f)
            if (FilterTable[f] && (FilterTable[f]->Flags & FilterLoads))
                AddFileType(FilterTable[f]->Extension.View(), FilterTable[f]->Name.View());
        FileDialogName = "";
        RunFileDialog("Open file...");
        if (FileDialogName.Length() == 0) return false;
    }
    const std::string dir = BrowseDirectory();
    std::string name(FileDialogName.View());
    if (name.find('.') == std::string::npos) name += ".vxl";
    FileDialogName = name;
    const std::string base(UpperCaseText(name.substr(0, name.find('.'))).View());
    const std::string ext = Extension(name);
    const int f = FindFilter(name, FilterLoads);
    if (f == 0) {
        ShowMessage("There is no filter associated with this file type.");
        return false;
    }
    int first = 0, last = 0;
    bool sequence = false;
    if (AutodetectAnimations && ext != "VXL" && FindFileSequence(Join(dir, base), ext, first, last) &&
        last - first + 1 >= 2) {
        const int count = last - first + 1;
        sequence = AskYesNo("Seems that this image is part of animation, which was;saved into separate files frame by "
                            "frame.;Animation seems to have " + std::to_string(count) + " frames. (" +
                            std::to_string(first) + "-" + std::to_string(last) + ");;" +
                            "Do you want to load this images as one animation ?");
    }
    if (!sequence) {
        const int slot = LoadOneFile(dir, name, f);
        if (slot <= 0) return false;
        ShowLoadedImage(uint16_t(slot), Img(slot).IsAnimation ? 2 : 1);
        return true;
    }
    uint16_t animation = 0;
    std::string title = DisplayName(TrimDigits(LowerCaseText(base).View()));
    for (int number = first; number <= last; ++number) {
        if (animation != 0 && Img(animation).LayerCount >= kMaxLayers) {
            ShowMessage("Maximum amount of layers/frames reached.");
            break;
        }
        std::string file;
        SequenceFileName(file, dir, base, ext, number);
        if (file.empty()) continue;
        const int slot = LoadOneFile(dir, file, f);
        // Without a free slot the following files could not load either, so the loop ends; a file
        // that merely failed is left out.
        if (slot < 0) break;
        if (slot == 0) continue;
        ImageSlot& loaded = Img(slot);
        if (animation == 0) {
            // The first frame that loads sets the size of the animation. Its own slot is still
            // taken, so two slots are needed at this point.
            animation = CreateImage(loaded.Width, loaded.Height, 72, title, 0);
            if (animation == 0) {
                ReleaseLoadedSlot(uint16_t(slot), 0);
                ImageFilePath[slot].clear();
                break;
            }
            Img(animation).IsAnimation = 1;
            Img(animation).LayerCount = 0;
            Img(animation).CurrentLayer = 0;
        }
        ImageSlot& a = Img(animation);
        LayerRecord& frame1 = loaded.Layer(1);
        // NewLayer sets up the record with a block of its own, which is then exchanged for the
        // loaded one; no pixels are copied. Only layer 1 of each file becomes a frame.
        const uint16_t n = NewLayer(animation, frame1.Width, frame1.Height, 255, 255, 255, 255);
        if (n == 0) {
            ReleaseLoadedSlot(uint16_t(slot), 0);
            ImageFilePath[slot].clear();
            break;
        }
        LayerRecord& frame = a.Layer(n);
        BlockHandle made = frame.PixelBlock;
        FreeBlock(made);   // the frame takes the loaded block instead
        frame.PixelBlock = frame1.PixelBlock;
        // Frames are centred: in an image 100 wide, a frame of 60 gets X = 20 and one of 140 gets
        // -20.
        frame.X = (a.Width - frame.Width) / 2;
        frame.Y = (a.Height - frame.Height) / 2;
        ReleaseLoadedSlot(uint16_t(slot), frame.PixelBlock);
        // The slot is free again; a path left here would seem to belong to the next image that
        // gets it.
        ImageFilePath[slot].clear();
    }
    if (animation == 0) return false;
    // No single file stands for the whole animation, so its first save asks for a name.
    ImageFilePath[animation].clear();
    ShowLoadedImage(animation, 2);
    return true;
}

bool SaveImage(uint16_t image, bool saveAs) {
    if (!ImageOpen(image)) return false;
    ImageSlot& s = Img(image);
    std::string dir, name;
    std::string newName;   // the display name a Save as gives, once the save succeeded
    const std::string& own = ImageFilePath[image];
    if (!saveAs && !own.empty() && s.Name.View() != "Untitled") {
        // A plain save goes where the image came from, never to a name made from its title.
        const size_t slash = own.find_last_of('\\');
        dir = own.substr(0, slash);
        name = own.substr(slash + 1);
        FileDialogName = name;
    } else {
        int preselect = 1;
        SaveFileTypes(preselect);
        FileTypeIndex = int16_t(preselect);
        FileDialogName = s.Name.View();
        RunFileDialog("Save file as...");
        if (FileDialogName.Length() == 0) return false;
        dir = BrowseDirectory();
        name = FileDialogName.Str();
        newName = DisplayName(name);
        // A name typed without an extension takes that of the chosen file type: "*.PNG" adds
        // ".PNG". Type 1 is "*.*" and gives none, so ".vxl" is added below.
        if (name.find('.') == std::string::npos && FileTypeIndex > 1) {
            const std::string mask(FileTypeMask(FileTypeIndex).View());
            if (mask.size() > 1) name += mask.substr(1);
        }
    }
    if (name.find('.') == std::string::npos) name += ".vxl";
    FileDialogName = name;
    const int f = FindFilter(name, FilterSaves);
    if (f == 0) {
        ShowMessage("There is no filter associated with this file type.");
        return false;
    }
    const uint16_t flags = FilterTable[f]->Flags;
    // A still image with several layers needs a filter that saves layers; an animation or a single
    // layer passes with others too. The question about live effects looks at layer 1 only.
    if (s.IsAnimation || s.LayerCount == 1 || (flags & FilterSavesLayers)) {
        if (s.LayerCount >= 1 && HasLiveEffect(s.Layer(1)) && !(flags & FilterSavesLayers) &&
            !AskYesNo("Selected format cannot save live effects, continue ?"))
            return false;
    } else {
        ShowMessage("Selected image format does not support layers saving.");
        return false;
    }
    const std::string path = Join(dir, name);
    // Also the image's own file: whatever is there is replaced.
    if (CanOpen(path)) {
        const std::string question = "File with name \"\x07" + LowerCaseText(name).Str() + "\x06\" already exists, overwrite ?";
        if (!AskYesNo(question)) return false;
    }
    // The filter writes a file of its own beside the target, with the same extension,
    // which replaces the target only when the filter reports success: a failed or
    // killed save leaves the old file whole.
    SafeFile out;
    const bool prepared = PrepareSafeFile(out, path);
    const std::string& written = SafeFilePath(out);
    const size_t slash = written.find_last_of('\\');
    const std::string writeDir = slash == std::string::npos ? dir : written.substr(0, slash);
    const std::string writeName = slash == std::string::npos ? written : written.substr(slash + 1);
    // Both go to the filter in short strings: a longer name would name another file.
    if (!prepared || writeDir.size() > 255 || writeName.size() > 255) {
        DiscardSafeFile(out);
        ShowMessage("Error creating file.");
        return false;
    }
    if (s.Author.Length() == 0) s.Author = AuthorName.View();
    FillPluginRecord();
    PluginTemplate.ImageNumber = image;
    PluginTemplate.Strings[0] = writeDir;
    PluginTemplate.Strings[1] = writeName;
    PluginTemplate.Strings[2] = Plugins.View();
    PluginTemplate.Command = PluginSave;
    // Also reached when the options dialog is cancelled: the file prepared beside the target is
    // given up and the old one stays.
    if (!FilterDialog(f, flags & FilterSaveOptions)) {
        DiscardSafeFile(out);
        return false;
    }
    // A filter that wrote nothing leaves the target as it was.
    if (!out.temp.empty() && GetFileAttributesA(out.temp.c_str()) == INVALID_FILE_ATTRIBUTES) out.temp.clear();
    else if (!CommitSafeFile(out)) {
        ShowMessage("Error writing to file.");
        return false;
    }
    // The filter and its dialogs have run since the first check, so the image is tested again
    // before its slot is changed.
    if (!ImageOpen(image)) return false;
    ImageFilePath[image] = path;
    // Save as renames the image only now that the file exists under the new name.
    if (!newName.empty() && newName != s.Name.View()) {
        s.Name = newName;
        const uint16_t w = s.Window;
        if (w >= 1 && w <= MaxWindows && WindowTable[w].InUse) {
            WindowTable[w].Title = "\x07" + s.Name.Str() + "\x06 (" + std::to_string(s.Width) + "x" +
                                   std::to_string(s.Height) + ")";
            DrawWindow(w);
        }
    }
    return true;
}
