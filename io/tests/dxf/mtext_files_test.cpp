// Multiline text as other programs write it, in small files of our own: a
// three-column set (linked follow-on records of releases 2007 to 2013, and the
// embedded object of 2018), a framed text with a background fill beside
// fills in the window's colour and in a true colour, and an inline colour
// code without its ';'. Each is read, drawn into a PNG and checked at known
// pixels, and saved in every release, then read back by our reader and by
// the independent one, whose audit must be clean.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../io_test_util.hpp"
#include "../reader_json.hpp"
#include "../scratch_dir.hpp"
#include "../tool_check.hpp"
#include "zendral_fonts/mtext_codes.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {

using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::KindId;
using zendral_model::MText;
using zendral_model::MTextColumnType;
using zendral_model::MTextFill;


std::vector<const MText*> mtexts(const Drawing& d) {
    std::vector<const MText*> out;
    for (const zendral_model::EntityPtr& e : d.model)
        if (const MText* m = e->kind.get<MText>()) out.push_back(m);
    return out;
}

std::size_t count_kind(const Drawing& d, KindId kind) {
    return static_cast<std::size_t>(std::count_if(
        d.model.begin(), d.model.end(), [&](const auto& e) { return e->kind.id() == kind; }));
}

// A picture of model space in a window whose sides have the picture's
// proportions, so that a drawing point maps straight to a pixel.
struct Picture {
    zendral_render::raster::Image image;
    Bounds2 window;

    std::array<int, 3> at(Vec2 p) const {
        const double fx = (p.x - window.min.x) / (window.max.x - window.min.x);
        const double fy = (window.max.y - p.y) / (window.max.y - window.min.y);
        const auto x =
            static_cast<std::uint32_t>(std::clamp(fx * image.width, 0.0, image.width - 1.0));
        const auto y =
            static_cast<std::uint32_t>(std::clamp(fy * image.height, 0.0, image.height - 1.0));
        const std::size_t k = (static_cast<std::size_t>(y) * image.width + x) * 4;
        return {image.rgba[k], image.rgba[k + 1], image.rgba[k + 2]};
    }
    std::array<int, 3> background() const { return at(window.min); }
    bool ink_at(Vec2 p) const { return at(p) != background(); }
    // Whether any pixel of the drawing rectangle passes the test.
    template <class F>
    bool any_in(Vec2 lo, Vec2 hi, F&& test) const {
        for (double y = lo.y; y <= hi.y; y += 0.05)
            for (double x = lo.x; x <= hi.x; x += 0.05)
                if (test(at({x, y}))) return true;
        return false;
    }
    // Whether any pixel of the drawing rectangle differs from the background.
    bool ink_in(Vec2 lo, Vec2 hi) const {
        return any_in(lo, hi, [&](const std::array<int, 3>& c) { return c != background(); });
    }
};

std::optional<Picture> picture(const Drawing& d, Bounds2 window, std::uint32_t scale) {
    const auto width = static_cast<std::uint32_t>((window.max.x - window.min.x) * scale);
    const auto height = static_cast<std::uint32_t>((window.max.y - window.min.y) * scale);
    const auto png = png_framed(d, zendral_model::Space::model(), width, height, window);
    if (!png) {
        ADD_FAILURE() << png.error().display();
        return std::nullopt;
    }
    if (const char* keep = std::getenv("ZENDRAL_KEEP_MTEXT_PICTURES"))
        test::write_bytes(std::filesystem::path(keep) / (test::running_test_name() + ".png"), *png);
    auto image = test::decode_png(*png);
    if (!image) {
        ADD_FAILURE() << "the export is no PNG";
        return std::nullopt;
    }
    return Picture{std::move(*image), window};
}

bool near(const std::array<int, 3>& got, const std::array<int, 3>& want) {
    for (std::size_t k = 0; k < 3; ++k)
        if (std::abs(got[k] - want[k]) > 8) return false;
    return true;
}

// Thin strokes come out blended with the background: told apart by hue.
bool reddish(const std::array<int, 3>& c) {
    return c[0] > 100 && c[0] > c[1] + 50 && c[0] > c[2] + 50;
}
bool whitish(const std::array<int, 3>& c) {
    return std::min({c[0], c[1], c[2]}) > 140;
}

// Every release the file is saved in, read back by our reader; each saved
// file is also handed to `check` with what the independent reader found,
// which reads all of them in one run.
template <class F>
void save_in_every_release(const Drawing& d, const char* tag, F&& check) {
    static const test::ScratchDir dir("zendral-mtext-files");
    const bool independent = test::independent_reader_present();
    struct Saved {
        std::string what;
        zendral_dxf::Version version;
        Drawing back;
    };
    std::vector<Saved> saved;
    std::vector<std::string> paths;
    for (const test::SaveRelease& r : test::kSaveReleases) {
        for (const bool binary : {false, true}) {
            const std::string what = std::string(r.name) + (binary ? " binary" : " ASCII");
            SCOPED_TRACE(what);
            const auto bytes = write_with(d, "out.dxf", {binary, r.version});
            ASSERT_TRUE(bytes) << bytes.error().display();
            auto back = read(*bytes, "out.dxf");
            ASSERT_TRUE(back) << back.error().display();
            if (independent)
                paths.push_back(dir.write(test::running_test_name() + "-" + tag + "-" + r.name +
                                              (binary ? "-b" : "-a") + ".dxf",
                                          *bytes)
                                    .string());
            saved.push_back({what, r.version, std::move(*back)});
        }
    }
    std::vector<std::optional<nlohmann::json>> seen(saved.size());
    if (independent)
        seen = test::reader_arrays(zendral_test::data_dir() / "dxf_mtext_records.py", paths);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(saved[i].what);
        if (independent && !seen[i]) continue;
        check(saved[i].version, saved[i].back, seen[i]);
    }
}

// ---- columns ----

constexpr const char* kColumnFiles[] = {"mtext_columns_2010.dxf", "mtext_columns_2018.dxf"};
constexpr const char* kColumnContents = "AAA\\PAAA\\NBBB\\PBBB\\NCCC\\PCCC";

void expect_three_columns(const MText& m) {
    EXPECT_EQ(m.contents, kColumnContents);
    EXPECT_DOUBLE_EQ(m.width, 20.0);
    ASSERT_TRUE(m.columns);
    EXPECT_EQ(m.columns->type, MTextColumnType::static_);
    EXPECT_EQ(m.columns->count, 3);
    EXPECT_DOUBLE_EQ(m.columns->gutter, 5.0);
    EXPECT_DOUBLE_EQ(m.columns->height, 10.0);
    EXPECT_FALSE(m.columns->autoHeight);
    EXPECT_TRUE(m.columns->heights.empty());
}

TEST(DxfMTextFiles, ColumnSetReadsAsOneText) {
    for (const char* name : kColumnFiles) {
        SCOPED_TRACE(name);
        const Drawing d = test::fixture_drawing(name);
        const std::vector<const MText*> texts = mtexts(d);
        ASSERT_EQ(texts.size(), 1u) << "the follow-on records joined the first";
        expect_three_columns(*texts[0]);
    }
    // The line between the records of the set stays where it was.
    EXPECT_EQ(count_kind(test::fixture_drawing(kColumnFiles[0]), KindId::Line), 1u);
}

TEST(DxfMTextFiles, ColumnSetDrawsSideBySide) {
    for (const char* name : kColumnFiles) {
        SCOPED_TRACE(name);
        const Drawing d = test::fixture_drawing(name);
        const auto pic = picture(d, Bounds2{{-5, 1}, {75, 36}}, 8);
        ASSERT_TRUE(pic);
        // Two lines of 2.5 in each 10-high column from the top at y 30; the
        // columns 20 wide with gutters of 5.
        for (const double left : {0.0, 25.0, 50.0}) {
            SCOPED_TRACE(left);
            EXPECT_TRUE(pic->ink_in({left, 27.0}, {left + 6.0, 30.0})) << "first line";
            EXPECT_TRUE(pic->ink_in({left, 22.8}, {left + 6.0, 25.8})) << "second line";
            EXPECT_FALSE(pic->ink_in({left + 12.0, 21.0}, {left + 20.0, 30.0})) << "nothing wider";
        }
        EXPECT_FALSE(pic->ink_in({20.6, 21.0}, {24.4, 30.0})) << "the first gutter is empty";
        // One long column would run on below the column height.
        EXPECT_FALSE(pic->ink_in({0.0, 2.0}, {70.0, 19.0}));
    }
}

// From 2007 on the record holds the columns; before, whose MTEXT record has
// none, each column's text is a record of its own where the column stands,
// the first naming the others as the files of 2007 to 2013 do.
TEST(DxfMTextFiles, ColumnSetIsWrittenOnce) {
    for (const char* name : kColumnFiles) {
        SCOPED_TRACE(name);
        const Drawing d = test::fixture_drawing(name);
        save_in_every_release(d, name, [](auto version, const Drawing& back, const auto& seen) {
            const std::vector<const MText*> texts = mtexts(back);
            ASSERT_EQ(texts.size(), 1u);
            expect_three_columns(*texts[0]);
            EXPECT_DOUBLE_EQ(texts[0]->insert.x, 0.0);
            EXPECT_DOUBLE_EQ(texts[0]->insert.y, 30.0);
            if (!seen) return;
            ASSERT_EQ(seen->size(), 1u) << "one text of model space, its columns in it";
            const nlohmann::json& m = seen->at(0);
            if (version >= zendral_dxf::Version::R2007) {
                EXPECT_EQ(m.at("text"), kColumnContents) << "the text once";
                EXPECT_FALSE(m.at("linked_columns").get<bool>()) << "no dangling links";
                EXPECT_TRUE(m.at("columns").empty());
                return;
            }
            EXPECT_EQ(m.at("text"), "AAA\\PAAA") << "the first column's text";
            EXPECT_TRUE(m.at("linked_columns").get<bool>());
            const nlohmann::json& columns = m.at("columns");
            ASSERT_EQ(columns.size(), 2u);
            const char* want[] = {"BBB\\PBBB", "CCC\\PCCC"};
            for (std::size_t k = 0; k < 2; ++k) {
                SCOPED_TRACE(k);
                EXPECT_EQ(columns[k].at("text"), want[k]);
                EXPECT_NEAR(columns[k].at("insert")[0].get<double>(), 25.0 * (k + 1), 1e-9);
                EXPECT_NEAR(columns[k].at("insert")[1].get<double>(), 30.0, 1e-9);
                EXPECT_EQ(columns[k].at("attach"), 1);
            }
        });
    }
}

// A text turned a quarter, attached at its top centre, with a column break
// past its last static column and flowing right to left: before 2007 each
// column's record stands where that column is drawn, and the break past the
// last column stays in it; the program reads the records as the one text.
TEST(DxfMTextFiles, ColumnRecordsStandWhereTheirColumnsAreDrawn) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "flowing right to left" : "flowing left to right");
        Drawing d = Drawing::new_metric();
        MText m;
        m.insert = {10, 5, 0};
        m.height = 1.0;
        m.width = 10.0;
        m.attach = 2;
        m.rotation = std::acos(-1.0) / 2.0;
        m.style = "Standard";
        m.contents = "A\\NB\\NC\\ND";
        zendral_model::MTextColumns c;
        c.type = MTextColumnType::static_;
        c.count = 3;
        c.gutter = 2.0;
        c.height = 8.0;
        c.flowReversed = reversed;
        m.columns = c;
        ASSERT_TRUE(d.add(zendral_model::Space::model(), {}, zendral_model::EntityKind{m}));

        // The box is 3 x 10 + 2 x 2 = 34 long, centred on the insertion
        // point along the turned line: the columns' centres lie 17 - 5 = 12
        // apart from it, one column and gutter (12) apart from each other.
        const double along[] = {-12.0, 0.0, 12.0};
        save_in_every_release(d, reversed ? "reversed" : "forward",
                              [&](auto version, const Drawing& back, const auto& seen) {
            const std::vector<const MText*> texts = mtexts(back);
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0]->insert, m.insert);
            EXPECT_EQ(texts[0]->attach, 2);
            EXPECT_EQ(texts[0]->columns, m.columns);
            EXPECT_EQ(texts[0]->contents, version >= zendral_dxf::Version::R2007
                                              ? m.contents
                                              : std::string("A\\NB\\NC\\PD"));
            if (!seen || version >= zendral_dxf::Version::R2007) return;
            ASSERT_EQ(seen->size(), 1u);
            const nlohmann::json& first = seen->at(0);
            EXPECT_EQ(first.at("text"), "A");
            const nlohmann::json& columns = first.at("columns");
            ASSERT_EQ(columns.size(), 2u);
            const char* want[] = {"B", "C\\PD"};
            for (std::size_t k = 0; k < 2; ++k) {
                SCOPED_TRACE(k);
                const std::size_t pos = reversed ? 1 - k : k + 1;
                EXPECT_EQ(columns[k].at("text"), want[k]);
                EXPECT_NEAR(columns[k].at("insert")[0].get<double>(), 10.0, 1e-9);
                EXPECT_NEAR(columns[k].at("insert")[1].get<double>(), 5.0 + along[pos], 1e-9);
                EXPECT_EQ(columns[k].at("attach"), 2);
            }
        });
    }
}

// The links of a set's first record may name anything: only multiline text
// of the same space joins it; itself, another kind and a handle of nothing
// are left as they are. A set inside a block definition joins there.
TEST(DxfMTextFiles, ColumnSetLinksThatNameNoFollowOn) {
    auto mtext = [](const char* handle, const char* text, std::vector<std::string> links) {
        test::Groups g{{0, "MTEXT"}, {5, handle},        {100, "AcDbEntity"},
                       {8, "0"},     {100, "AcDbMText"}, {10, "0"},
                       {20, "0"},    {30, "0"},          {40, "2.5"},
                       {41, "20"},   {1, text}};
        if (links.empty()) return g;
        g.insert(g.end(), {{1001, "ACAD"},
                           {1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN"},
                           {1070, "75"},
                           {1070, "1"},
                           {1070, "76"},
                           {1070, "4"},
                           {1070, "48"},
                           {1040, "20"},
                           {1000, "ACAD_MTEXT_COLUMN_INFO_END"},
                           {1000, "ACAD_MTEXT_COLUMNS_BEGIN"}});
        for (const std::string& h : links) g.emplace_back(1005, h);
        g.emplace_back(1000, "ACAD_MTEXT_COLUMNS_END");
        return g;
    };
    const test::Groups line{{0, "LINE"}, {5, "21"},         {100, "AcDbEntity"},
                            {8, "0"},    {100, "AcDbLine"}, {10, "0"},
                            {20, "0"},   {11, "1"},         {21, "1"}};
    const test::Groups head = mtext("20", "A", {"20", "21", "99", "22"});
    const test::Groups follow = mtext("22", "B", {});
    test::Groups body = test::join({head, line, follow});
    const Drawing d = test::read_groups(test::section("ENTITIES", body));
    const std::vector<const MText*> texts = mtexts(d);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->contents, "A\\NB");
    EXPECT_EQ(count_kind(d, KindId::Line), 1u);

    const test::Groups block_head = mtext("30", "C", {"31"});
    const test::Groups block_follow = mtext("31", "D", {});
    test::Groups blocks{{0, "BLOCK"}, {5, "2F"}, {8, "0"},  {2, "NOTE"}, {70, "0"},
                        {10, "0"},    {20, "0"}, {30, "0"}, {3, "NOTE"}};
    blocks.insert(blocks.end(), block_head.begin(), block_head.end());
    blocks.insert(blocks.end(), block_follow.begin(), block_follow.end());
    blocks.insert(blocks.end(), {{0, "ENDBLK"}, {5, "32"}, {8, "0"}});
    const Drawing b = test::read_groups(test::section("BLOCKS", blocks));
    const auto* def = b.block("NOTE");
    ASSERT_TRUE(def && *def);
    std::vector<std::string> contents;
    for (const auto& e : (*def)->entities)
        if (const MText* m = e->kind.get<MText>()) contents.push_back(m->contents);
    EXPECT_EQ(contents, std::vector<std::string>{"C\\ND"});
}

// ---- fill and frame ----

MTextFill fill(std::uint32_t flags, zendral_model::Color color, double scale) {
    MTextFill f;
    f.flags = flags;
    f.color = color;
    f.scale = scale;
    return f;
}

std::vector<MTextFill> expected_fills() {
    std::vector<MTextFill> out{
        fill(17, zendral_model::Color::Index{5}, 1.5),
        fill(2, zendral_model::Color::ByLayer{}, 1.5),
        fill(1, zendral_model::Color::True{{0xFF, 0x80, 0x00}}, 1.0),
    };
    out[0].transparency = 0;
    return out;
}

TEST(DxfMTextFiles, FillAndFrameAreRead) {
    const Drawing d = test::fixture_drawing("mtext_fill_frame.dxf");
    const std::vector<const MText*> texts = mtexts(d);
    const std::vector<MTextFill> want = expected_fills();
    ASSERT_EQ(texts.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(texts[k]->contents);
        EXPECT_EQ(texts[k]->fill, want[k]);
    }
}

TEST(DxfMTextFiles, FillLiesBehindTheTextAndTheFrameAroundIt) {
    const Drawing d = test::fixture_drawing("mtext_fill_frame.dxf");
    const auto pic = picture(d, Bounds2{{-5, -46}, {35, 4}}, 10);
    ASSERT_TRUE(pic);
    const std::array<int, 3> blue{0, 0, 255};
    const std::array<int, 3> orange{255, 128, 0};

    // "FILL", 2.5 high at (0, 0), top left, 20 wide: its box spans x 0 to
    // 20 and y -2.5 to 0, grown by half a text height for the scale of 1.5.
    EXPECT_TRUE(near(pic->at({17.0, -1.2}), blue)) << "beside the letters";
    EXPECT_TRUE(near(pic->at({5.0, 0.8}), blue)) << "in the margin above them";
    EXPECT_TRUE(pic->ink_in({-1.35, -2.0}, {-1.15, -1.0})) << "the frame's left side";
    EXPECT_FALSE(near(pic->at({-1.25, -1.5}), blue)) << "the frame is not the fill";
    EXPECT_FALSE(pic->ink_at({23.0, -1.2})) << "nothing beyond the frame";
    EXPECT_TRUE(pic->ink_in({0.2, -2.4}, {1.0, -0.2})) << "the letters over the fill";

    // "MASK" at (0, -20) hides the red line at y -21 under its box, in the
    // window's colour, and leaves the line beyond it.
    EXPECT_FALSE(pic->any_in({16.0, -21.4}, {18.0, -20.6}, reddish));
    EXPECT_FALSE(pic->ink_in({16.0, -21.4}, {18.0, -20.6}));
    EXPECT_TRUE(pic->any_in({26.0, -21.4}, {28.0, -20.6}, reddish));
    EXPECT_TRUE(pic->any_in({-4.0, -21.4}, {-2.0, -20.6}, reddish));

    // "TRUE" at (0, -40): its true colour wins over the palette index, and a
    // scale of 1 leaves no margin.
    EXPECT_TRUE(near(pic->at({17.0, -41.2}), orange));
    EXPECT_FALSE(pic->ink_at({17.0, -39.6}));
}

// The exports to other formats show the fills too: rendered by other
// programs, the SVG and the PDF of the drawing hold the blue and the orange
// fill, and the window-colour fill covers the red line as the white paper.
TEST(DxfMTextFiles, FillShowsInSvgAndPdf) {
    const Drawing d = test::fixture_drawing("mtext_fill_frame.dxf");
    const test::ScratchDir dir("zendral-mtext-exports", test::running_test_name());
    struct Export {
        const char* file;
        const char* tool;
        std::string command; // renders the file to out.png in the folder
    };
    const Export exports[] = {
        {"fills.svg", "rsvg-convert",
         "rsvg-convert -w 800 -o " + test::quoted(dir.path / "svg.png") + " " +
             test::quoted(dir.path / "fills.svg")},
        {"fills.pdf", "pdftoppm",
         "pdftoppm -png -r 100 -singlefile " + test::quoted(dir.path / "fills.pdf") + " " +
             test::quoted(dir.path / "pdf")},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.file);
        if (!test::tool_present(e.tool)) {
            ADD_FAILURE() << e.tool << " is not installed";
            continue;
        }
        const auto bytes = write_framed(d, e.file, Bounds2{{-5, -46}, {35, 4}});
        ASSERT_TRUE(bytes) << bytes.error().display();
        dir.write(e.file, *bytes);
        const auto [status, out] = test::run_tool(e.command);
        ASSERT_EQ(status, 0) << out;
        const std::string png = std::string(e.file).ends_with(".svg") ? "svg.png" : "pdf.png";
        const auto image = test::read_png(dir.path / png);
        ASSERT_TRUE(image);
        std::size_t blue = 0;
        std::size_t orange = 0;
        for (std::size_t k = 0; k + 3 < image->rgba.size(); k += 4) {
            const std::array<int, 3> c{image->rgba[k], image->rgba[k + 1], image->rgba[k + 2]};
            blue += near(c, {0, 0, 255});
            orange += near(c, {255, 128, 0});
        }
        EXPECT_GT(blue, 200u);
        EXPECT_GT(orange, 200u);
    }
}

TEST(DxfMTextFiles, FillAndFrameAreWritten) {
    const Drawing d = test::fixture_drawing("mtext_fill_frame.dxf");
    const std::vector<MTextFill> want = expected_fills();
    save_in_every_release(
        d, "fill",
        [&](zendral_dxf::Version v, const Drawing& back,
            const std::optional<nlohmann::json>& seen) {
            const std::vector<const MText*> texts = mtexts(back);
            ASSERT_EQ(texts.size(), want.size());
            EXPECT_EQ(count_kind(back, KindId::Line), 1u);
            // Release 2000 has no fills.
            const bool kept = v >= zendral_dxf::Version::R2004;
            for (std::size_t k = 0; k < want.size(); ++k) {
                SCOPED_TRACE(texts[k]->contents);
                EXPECT_EQ(texts[k]->fill, kept ? std::optional(want[k]) : std::nullopt);
            }
            if (!seen || !kept) return;
            ASSERT_EQ(seen->size(), want.size());
            const std::int64_t flags[] = {17, 2, 1};
            const std::int64_t aci[] = {5, 256, 30};
            for (std::size_t k = 0; k < want.size(); ++k) {
                const nlohmann::json& m = seen->at(k);
                EXPECT_EQ(m.at("bg_fill"), flags[k]);
                EXPECT_EQ(m.at("bg_fill_color"), aci[k]);
                EXPECT_DOUBLE_EQ(m.at("box_fill_scale").get<double>(), want[k].scale);
            }
            EXPECT_EQ(seen->at(2).at("bg_fill_true_color"), 0xFF8000);
        });
}

// ---- a frame written as polylines of its own ----

// The text's extended data names the red polyline after it as its frame: the
// text is read framed and the polyline is not read, so the frame is drawn
// once (by the text, in its own colour) and goes wherever the text goes; the
// green polyline of the drawing stays.
TEST(DxfMTextFiles, FrameWrittenAsPolylinesIsTheTextsFrame) {
    const Drawing d = test::fixture_drawing("mtext_text_borders.dxf");
    ASSERT_EQ(d.model.size(), 2u);
    const std::vector<const MText*> texts = mtexts(d);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_TRUE(texts[0]->fill);
    EXPECT_TRUE(texts[0]->fill->framed());
    EXPECT_FALSE(texts[0]->fill->fills());
    EXPECT_EQ(count_kind(d, KindId::LwPolyline), 1u);
    EXPECT_EQ(d.entity(zendral_model::Handle{0x41}), nullptr);

    const auto pic = picture(d, Bounds2{{-5, -5}, {35, 15}}, 10);
    ASSERT_TRUE(pic);
    EXPECT_FALSE(pic->any_in({-5, -5}, {35, 15}, reddish)) << "the polyline frame";
    EXPECT_TRUE(pic->ink_in({-1.35, 8.0}, {-1.15, 9.0})) << "the text's frame, left side";
    EXPECT_TRUE(pic->ink_in({9.0, -0.2}, {11.0, 0.2})) << "the green polyline";

    // The text's other data is kept, but no longer names a polyline.
    const auto bytes = write_with(d, "out.dxf", {});
    ASSERT_TRUE(bytes) << bytes.error().display();
    EXPECT_EQ(bytes->find("ACAD_MTEXT_TEXT_BORDERS"), std::string::npos);

    save_in_every_release(d, "borders",
                          [&](zendral_dxf::Version v, const Drawing& back,
                              const std::optional<nlohmann::json>& seen) {
                              ASSERT_EQ(back.model.size(), 2u);
                              EXPECT_EQ(count_kind(back, KindId::LwPolyline), 1u);
                              const std::vector<const MText*> again = mtexts(back);
                              ASSERT_EQ(again.size(), 1u);
                              // Release 2000 has no frames.
                              if (v >= zendral_dxf::Version::R2004) {
                                  ASSERT_TRUE(again[0]->fill);
                                  EXPECT_TRUE(again[0]->fill->framed());
                              }
                              if (!seen) return;
                              ASSERT_EQ(seen->size(), 1u);
                              if (v >= zendral_dxf::Version::R2004) {
                                  EXPECT_EQ(seen->at(0).at("bg_fill").get<int>() & 16, 16);
                              }
                          });
}

// ---- an inline code without ';' ----

TEST(DxfMTextFiles, CodeWithoutSemicolonKeepsItsText) {
    const Drawing d = test::fixture_drawing("mtext_unterminated_code.dxf");
    const std::vector<const MText*> texts = mtexts(d);
    ASSERT_EQ(texts.size(), 1u);
    const std::string contents = "{\\C1text more} plain";
    EXPECT_EQ(texts[0]->contents, contents);
    EXPECT_EQ(zendral_fonts::plain_mtext(texts[0]->contents), "text more plain");

    // "text more" in red, then "plain" in the text's own colour (white here).
    const auto pic = picture(d, Bounds2{{-2, -5}, {40, 2}}, 20);
    ASSERT_TRUE(pic);
    // The words 2.5 high and about 8 long: "text" from x 0, "more" from
    // about 10, "plain" from about 20.5.
    EXPECT_TRUE(pic->any_in({0.0, -2.5}, {7.0, 0.0}, reddish)) << "the first coloured word";
    EXPECT_TRUE(pic->any_in({11.0, -2.5}, {17.0, 0.0}, reddish)) << "the second coloured word";
    EXPECT_FALSE(pic->any_in({0.0, -2.5}, {18.0, 0.0}, whitish));
    EXPECT_TRUE(pic->any_in({21.5, -2.5}, {28.0, 0.0}, whitish)) << "the word after the group";
    EXPECT_FALSE(pic->any_in({20.0, -2.5}, {32.0, 0.0}, reddish));

    save_in_every_release(d, "code", [&](auto, const Drawing& back, const auto& seen) {
        const std::vector<const MText*> again = mtexts(back);
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(again[0]->contents, contents);
        if (!seen) return;
        ASSERT_EQ(seen->size(), 1u);
        EXPECT_EQ(seen->at(0).at("text"), contents);
        EXPECT_EQ(seen->at(0).at("plain"), "text more plain");
    });
}

} // namespace
} // namespace zendral_io
