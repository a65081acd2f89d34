// Shared by the PDF writer tests: display lists built primitive by primitive,
// lines added to a drawing, a page drawn as a PDF renderer draws it,
// inflating deflated streams, golden-file
// comparison of text output, and the verdict of independent PDF readers on a
// written file.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "scratch_dir.hpp"
#include "test_data_dir.hpp"
#include "zendral_fonts/face.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/raster.hpp"

namespace zendral_io::pdf::test {

using zendral_geom::Vec2;
using zendral_render::DisplayList;
using zendral_render::DPrim;
using Rgb3 = std::array<std::uint8_t, 3>;

// How one test primitive is drawn.
struct PrimStyle {
    Rgb3 rgb{0, 0, 0};
    float width = 0.0f;
    std::uint8_t transparency = 0;
    std::uint32_t layer = DisplayList::kNoLayer;
    bool fg = false;
};

// Appends primitives to a display list the way the renderer lays them out.
struct ListMaker {
    using Style = PrimStyle;
    DisplayList list;

    std::size_t add(std::uint8_t kind, std::initializer_list<Vec2> pts, const Style& s,
                    std::uint64_t handle = 0) {
        const bool filled = kind == zendral_render::kTris || kind == zendral_render::kMask;
        std::vector<Vec2>& v = filled ? list.tris : list.points;
        DPrim p;
        p.handle = handle;
        p.width = s.width;
        p.first = static_cast<std::uint32_t>(v.size());
        p.count = static_cast<std::uint32_t>(pts.size());
        p.rgb = s.rgb;
        p.transparency = s.transparency;
        p.kind = kind;
        p.fg = s.fg;
        v.insert(v.end(), pts.begin(), pts.end());
        for (Vec2 q : pts) list.bounds.add(q);
        list.prims.push_back(p);
        list.layers.push_back(s.layer);
        return list.prims.size() - 1;
    }
    std::size_t line(std::initializer_list<Vec2> pts, const Style& s = {},
                     std::uint64_t handle = 0) {
        return add(zendral_render::kPolyline, pts, s, handle);
    }
    std::size_t fill(std::initializer_list<Vec2> pts, const Style& s = {},
                     std::uint64_t handle = 0) {
        return add(zendral_render::kTris, pts, s, handle);
    }
    // A glyph: its outline triangles and its text record.
    std::size_t glyph(std::uint32_t gid, char32_t ch, Vec2 origin, double size, const Style& s,
                      zendral_fonts::FontBytes font, std::uint32_t face = 0) {
        const std::size_t prim =
            fill({origin, {origin.x + size, origin.y}, {origin.x, origin.y + size}}, s);
        zendral_render::PlotText t;
        t.font = std::move(font);
        t.face = face;
        t.origin = origin;
        t.matrix = {size, 0.0, 0.0, size};
        t.ch = ch;
        t.gid = gid;
        t.prim = static_cast<std::uint32_t>(prim);
        t.vertices = 3;
        list.texts.push_back(std::move(t));
        return prim;
    }
};

// Adds a line from `a` to `b` to the space, on the layer and with the
// extended data given; the test fails when the drawing refuses it.
inline zendral_model::Handle add_line(zendral_model::Drawing& d, const zendral_model::Space& space,
                                      Vec2 a, Vec2 b, std::string layer = "0",
                                      std::vector<zendral_model::RawTag> xdata = {}) {
    zendral_model::Common c;
    c.layer = std::move(layer);
    if (!xdata.empty()) c.xdata = std::move(xdata);
    auto h = d.add(space, std::move(c),
                   zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}});
    EXPECT_TRUE(h);
    return h ? *h : zendral_model::Handle{};
}

// The view that draws a sheet page as a PDF renderer shows it at `dpi`: the
// drawing point under the page's centre, at the page's scale, in a picture of
// the given size.
inline zendral_render::raster::View page_view(const SheetPage& page, double dpi,
                                              std::uint32_t width, std::uint32_t height) {
    const double px_per_point = dpi / 72.0;
    const double cx =
        (page.page_size[0] / 2 / page.unit - page.offset[0]) / page.scale + page.origin[0];
    const double cy =
        (page.page_size[1] / 2 / page.unit - page.offset[1]) / page.scale + page.origin[1];
    return {{cx, cy}, page.scale * page.unit * px_per_point, width, height};
}

// Our own picture of a page to compare with a PDF renderer's: one-pixel
// lines without lineweights, anti-aliased, on white paper.
inline const zendral_render::raster::RasterOptions kPaperStyle{1.0f, 0.0f, {255, 255, 255}, true};

// Ink in pictures compared with pdftoppm's, which draws hairlines light and
// anti-aliased: any clear grey counts.
inline bool poppler_ink(int r, int g, int b) {
    return std::max({r, g, b}) < 220;
}

// Inflates zlib-wrapped data into at most `room` bytes: zlib's verdict (Z_OK
// when it all inflated) and the bytes it gave.
inline std::pair<int, std::string> inflate_zlib(std::string_view packed, std::size_t room) {
    std::string out(room, '\0');
    uLongf size = static_cast<uLongf>(out.size());
    const int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                              reinterpret_cast<const Bytef*>(packed.data()),
                              static_cast<uLong>(packed.size()));
    out.resize(size);
    return {rc, std::move(out)};
}

// Copied buffer by buffer: through stream iterators, unoptimised test code
// makes calls for every byte.
inline std::string pdf_read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

// Compares the text with the golden file tests/data/<name>; on a difference
// reports the first differing line and writes the actual text beside the
// golden file as <name>.actual.
inline void expect_golden(const std::string& actual, const std::string& name) {
    const std::filesystem::path golden = zendral_test::data_dir() / name;
    const std::string expected = pdf_read_text_file(golden);
    if (actual == expected) return;
    std::ofstream(golden.string() + ".actual", std::ios::binary) << actual;
    std::istringstream a(actual), e(expected);
    std::string la, le;
    int line = 1;
    for (;; ++line) {
        const bool ga = static_cast<bool>(std::getline(a, la));
        const bool ge = static_cast<bool>(std::getline(e, le));
        if (!ga && !ge) break;
        if (!ga || !ge || la != le) {
            ADD_FAILURE() << name << ": first difference at line " << line << ": expected \""
                          << (ge ? le : "<end>") << "\", got \"" << (ga ? la : "<end>")
                          << "\" (actual output written to " << golden.string() << ".actual)";
            return;
        }
    }
    ADD_FAILURE() << name << ": the files differ only in their final line feed";
}

// What an independent PDF reader made of a file: its exit status (as
// pclose gives it) and everything it printed.
struct ReaderRun {
    int status = -1;
    std::string output;
};

// Runs the shell command with "{}" replaced by the quoted path of a temporary
// file holding the PDF; none when the process cannot be started.
inline std::optional<ReaderRun> run_reader(std::string command, const std::string& pdf,
                                           const std::string& name) {
    const zendral_io::test::ScratchDir dir("zendral_pdf_reader", name);
    const std::filesystem::path path = dir.write("doc.pdf", pdf);
    command.replace(command.find("{}"), 2, "'" + path.string() + "'");
    FILE* pipe = ::popen(command.c_str(), "r");
    std::optional<ReaderRun> run;
    if (pipe != nullptr) {
        run.emplace();
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            run->output.append(buffer, n);
        run->status = ::pclose(pipe);
    }
    return run;
}

// Whether qpdf and pdftoppm are installed (scripts/install-deps.sh adds them).
inline bool readers_present() {
    return std::system("qpdf --version >/dev/null 2>&1") == 0 &&
           std::system("pdftoppm -v >/dev/null 2>&1") == 0;
}

// qpdf finds no syntax or stream error in the file, and pdftoppm renders
// every page of it without an error or a warning (it prints any operator or
// object it cannot read).
inline void expect_readers_accept(const std::string& pdf, const std::string& name) {
    const auto check = run_reader("qpdf --check {} 2>&1", pdf, name);
    ASSERT_TRUE(check) << "qpdf could not be started";
    EXPECT_EQ(check->status, 0) << name << ":\n" << check->output;
    EXPECT_NE(check->output.find("No syntax or stream encoding errors found"), std::string::npos)
        << name << ":\n"
        << check->output;
    const auto render = run_reader("pdftoppm -r 12 -png {} 2>&1 >/dev/null", pdf, name);
    ASSERT_TRUE(render) << "pdftoppm could not be started";
    EXPECT_EQ(render->status, 0) << name << ":\n" << render->output;
    EXPECT_EQ(render->output, "") << name;
}

} // namespace zendral_io::pdf::test
