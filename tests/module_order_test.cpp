// The modules read each other only downward: platform, then gui/, then image/,
// then paint/ and effects/ (effects/ over paint/), then shell/; the plug-in API
// sits between gui/ and image/, the plug-in libraries and modetest beside the
// editor. Every #include line of the product folders is resolved as the compiler
// resolves it and checked against the tables below; a lower module reaches a
// higher one only through a hook that the higher one installs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A module: the files under its prefix (the longest prefix that matches wins)
// and what it may read besides itself: folders ending in "/" or single files.
struct Module {
    std::string_view prefix;
    std::vector<std::string_view> reads;
};

const std::vector<Module>& Modules() {
    static const std::vector<Module> modules = {
        {"platform/", {}},
        {"gui/", {"platform/"}},
        // The records shared with the plug-ins. The plug-in libraries are built from
        // them and the header-only short strings, without the editor's library.
        {"plugins/api/", {"gui/pstring.h"}},
        {"plugins/", {"plugins/api/", "gui/pstring.h"}},
        {"image/", {"platform/", "gui/", "plugins/api/"}},
        {"paint/", {"platform/", "gui/", "plugins/api/", "image/"}},
        {"effects/", {"platform/", "gui/", "plugins/api/", "image/", "paint/"}},
        {"shell/", {"platform/", "gui/", "plugins/api/", "image/", "paint/", "effects/"}},
        {"modetest/", {"platform/", "gui/"}},
    };
    return modules;
}

// Inside paint/, from the bottom: the models (lists, colours, the engine, the tool
// selection and options), the windows over them, the tools that work on an image,
// the mouse handler that dispatches to the tools, and the text tool, which the
// mouse handler reaches through TextToolProc. A file reads its own tier and those
// below; a model tells its window of a change through the notice the window installs.
struct PaintFile {
    std::string_view stem;
    int tier;
};
constexpr PaintFile kPaintTiers[] = {
    {"colour", 1},   {"gradient", 1},  {"loaders", 1}, {"textfile", 1}, {"custombrush", 1},
    {"tools", 1},    {"toolopts", 1},  {"engine", 1},  {"colourwin", 2}, {"gradwin", 2},
    {"brushwin", 2}, {"layerwin", 2},  {"toolwin", 2}, {"toolpal", 2},  {"filldlg", 2},
    {"shapes", 3},   {"fill", 3},      {"gradtool", 3}, {"bezier", 3},  {"movetool", 3},
    {"mouse", 4},    {"texttool", 5},
};
constexpr std::string_view kPaintTierNames[] = {"", "a model", "a window", "a tool", "the mouse handler",
                                                "the text tool"};

const Module* ModuleOf(std::string_view path) {
    const Module* best = nullptr;
    for (const Module& m : Modules())
        if (path.starts_with(m.prefix) && (!best || m.prefix.size() > best->prefix.size())) best = &m;
    return best;
}

int PaintTier(std::string_view path) {
    std::string_view name = path.substr(path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    for (const PaintFile& f : kPaintTiers)
        if (f.stem == name) return f.tier;
    return 0;
}

// The file an include names, relative to root, as the compiler finds it: a quoted
// name beside the including file first, then under the source root and platform/
// (the include folders every module gets). Empty for a system header or a
// generated one (made into the build tree by tools/).
std::string Resolve(const fs::path& root, const fs::path& includer, std::string_view name, bool quoted) {
    std::vector<fs::path> places;
    if (quoted) places.push_back(includer.parent_path() / name);
    places.push_back(root / name);
    places.push_back(root / "platform" / name);
    for (const fs::path& p : places) {
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.lexically_normal().lexically_relative(root).generic_string();
    }
    return std::string();
}

// The name in an #include line, with whether it is quoted; false for any other line.
bool IncludeName(std::string_view line, std::string_view& name, bool& quoted) {
    auto skip = [&] {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    };
    skip();
    if (!line.starts_with('#')) return false;
    line.remove_prefix(1);
    skip();
    if (!line.starts_with("include")) return false;
    line.remove_prefix(7);
    skip();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) return false;
    quoted = line.front() == '"';
    const size_t end = line.find(quoted ? '"' : '>', 1);
    if (end == std::string_view::npos) return false;
    name = line.substr(1, end - 1);
    return true;
}

// One line per include that reads upward (or across tiers of paint/ the wrong
// way), naming the file and line, and one per paint/ file in no tier.
std::vector<std::string> OrderFaults(const fs::path& root) {
    std::vector<std::string> faults;
    for (const Module& m : Modules()) {
        const fs::path folder = root / m.prefix;
        std::error_code ec;
        if (!fs::is_directory(folder, ec) || m.prefix == "plugins/api/") continue;   // inside plugins/
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string ext = e.path().extension().string();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".c")) files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string from = file.lexically_relative(root).generic_string();
            const Module* own = ModuleOf(from);
            const bool paint = own->prefix == "paint/";
            const int fromTier = paint ? PaintTier(from) : 0;
            if (paint && fromTier == 0) faults.push_back(from + ": in no tier of paint/");
            std::ifstream in(file);
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::string_view name;
                bool quoted = false;
                if (!IncludeName(line, name, quoted)) continue;
                const std::string to = Resolve(root, file, name, quoted);
                if (to.empty()) continue;
                const std::string where = from + ":" + std::to_string(number) + ": " + std::string(name);
                const Module* target = ModuleOf(to);
                if (target == own) {
                    const int toTier = paint ? PaintTier(to) : 0;
                    if (paint && fromTier != 0 && toTier > fromTier)
                        faults.push_back(where + ": " + std::string(kPaintTierNames[fromTier]) + " reads " +
                                         std::string(kPaintTierNames[toTier]));
                    continue;
                }
                const bool allowed = std::any_of(own->reads.begin(), own->reads.end(), [&](std::string_view r) {
                    return r.ends_with('/') ? std::string_view(to).starts_with(r) : to == r;
                });
                if (!allowed) faults.push_back(where + ": " + std::string(own->prefix) + " may not read it");
            }
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
}

TEST(ModuleOrder, ProductIncludesReadOnlyDownward) {
    const fs::path root = VX_SOURCE_DIR;
    ASSERT_TRUE(fs::is_regular_file(root / "gui" / "click.h")) << root;
    const std::vector<std::string> faults = OrderFaults(root);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The check itself on a small tree: what counts as an include, how a name is
// found, and every kind of fault.
TEST(ModuleOrder, CheckFindsEachKindOfFault) {
    char templ[] = "/tmp/vxorder-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const fs::path root = templ;
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("gui/a.h", "");
    write("gui/pstring.h", "");
    write("shell/config.h", "");
    write("image/i.h", "");
    write("platform/win32/w.h", "");
    write("platform/vidgate/v_internal.h", "");
    write("plugins/api/api.h", "#include \"gui/pstring.h\"\n");
    write("gui/a.cpp",
          "#include \"gui/a.h\"\n"
          "#include <string>\n"
          "// #include \"shell/config.h\"\n"
          "  #  include   \"shell/config.h\"  // a setting\r\n"
          "#include <shell/config.h>\n"
          "#include \"win32/w.h\"\n");
    write("platform/vidgate/v.cpp", "#include \"v_internal.h\"\n#include \"gui/a.h\"\n");
    write("image/i.cpp", "#include \"generated_data.h\"\n#include \"plugins/api/api.h\"\n#include \"paint/colour.h\"\n");
    write("paint/colour.h", "");
    write("paint/colour.cpp", "#include \"paint/colour.h\"\n#include \"paint/colourwin.h\"\n#include \"image/i.h\"\n");
    write("paint/colourwin.h", "");
    write("paint/colourwin.cpp", "#include \"paint/colour.h\"\n#include \"paint/mouse.h\"\n");
    write("paint/mouse.h", "");
    write("paint/mouse.cpp", "#include \"paint/texttool.h\"\n");
    write("paint/texttool.h", "");
    write("paint/texttool.cpp", "#include \"paint/mouse.h\"\n#include \"paint/colourwin.h\"\n");
    write("paint/sketch.cpp", "#include \"effects/e.h\"\n");
    write("effects/e.h", "#include \"paint/colour.h\"\n#include \"shell/config.h\"\n");
    write("plugins/efxa/efxa.cpp", "#include \"plugins/api/api.h\"\n#include \"gui/pstring.h\"\n#include \"gui/a.h\"\n");
    write("modetest/m.cpp", "#include \"gui/a.h\"\n#include \"image/i.h\"\n");
    write("tests/t.cpp", "#include \"shell/config.h\"\n");

    std::vector<std::string> faults = OrderFaults(root);
    std::sort(faults.begin(), faults.end());
    std::vector<std::string> expected = {
        "effects/e.h:2: shell/config.h: effects/ may not read it",
        "gui/a.cpp:4: shell/config.h: gui/ may not read it",
        "gui/a.cpp:5: shell/config.h: gui/ may not read it",
        "image/i.cpp:3: paint/colour.h: image/ may not read it",
        "modetest/m.cpp:2: image/i.h: modetest/ may not read it",
        "paint/colour.cpp:2: paint/colourwin.h: a model reads a window",
        "paint/colourwin.cpp:2: paint/mouse.h: a window reads the mouse handler",
        "paint/mouse.cpp:1: paint/texttool.h: the mouse handler reads the text tool",
        "paint/sketch.cpp: in no tier of paint/",
        "paint/sketch.cpp:1: effects/e.h: paint/ may not read it",
        "platform/vidgate/v.cpp:2: gui/a.h: platform/ may not read it",
        "plugins/efxa/efxa.cpp:3: gui/a.h: plugins/ may not read it",
    };
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Joined(faults), Joined(expected));
    fs::remove_all(root);
}

}  // namespace
