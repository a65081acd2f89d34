// Texts far larger than the output: the display list holds what the view
// shows, and a text seen whole costs a few primitives, not one per
// character; plotted, every glyph stays text with a small box behind it.
// Off-screen pictures are built the same way for their own view.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "installed_fonts.hpp"
#include "zendral_fonts/mtext.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/table.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_render/text.hpp"

namespace zendral_render::long_text_test {
namespace {

using zendral_model::EntityKind;
using zendral_model::MText;
using zendral_model::Text;
using zendral_model::TextStyle;

constexpr std::size_t kChars = 200'000;
constexpr double kHeight = 2.5;

std::string letters(std::size_t n, bool blanks) {
    std::string s(n, 'x');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = blanks && i % 6 == 5 ? ' ' : static_cast<char>('a' + (i * 7) % 26);
    return s;
}

zendral_model::Drawing drawing_with(const char* font) {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    TextStyle s;
    s.name = "Long";
    s.font = font;
    d.text_styles.push_back(s);
    return d;
}

Entity entity_of(EntityKind kind) {
    Entity e{Handle{0x30}, Common{}, {}};
    e.kind = std::move(kind);
    return e;
}

Entity long_text(std::size_t n) {
    Text t;
    t.value = letters(n, true);
    t.height = kHeight;
    t.style = "Long";
    return entity_of(EntityKind{zendral_model::Boxed<Text>(std::move(t))});
}

// One word: no blank to break at, so it stays one line of `n` characters.
Entity one_word_mtext(std::size_t n) {
    MText m;
    m.contents = letters(n, false);
    m.height = kHeight;
    m.width = 50.0;
    m.style = "Long";
    return entity_of(EntityKind{zendral_model::Boxed<MText>(std::move(m))});
}

// The list the canvas builds for a view `view` wide around `centre`,
// 1000 pixels across.
DisplayList shown(const zendral_model::Drawing& d, const Entity& e, Vec2 centre, double view) {
    const double pixel = view / 1000.0;
    Options o;
    o.window = Bounds2{centre - Vec2{view, view}, centre + Vec2{view, view}};
    o.tolerance = pixel;
    o.min_pattern = 2.0 * pixel;
    Builder b(o);
    entity(b, Ctx::top(d, e.handle), e);
    return std::move(b.list);
}

struct Case {
    const char* name;
    const char* font;
    bool multiline;
};

const Case kCases[] = {
    {"text, stroke font", "Zendral Stroke", false},
    {"text, outline font", "DejaVu Sans", false},
    {"one-word multiline text, stroke font", "Zendral Stroke", true},
    {"one-word multiline text, outline font", "DejaVu Sans", true},
};

TEST(LongText, SeenWholeItIsAFewBars) {
    for (const Case& c : kCases) {
        const zendral_model::Drawing d = drawing_with(c.font);
        const Entity e = c.multiline ? one_word_mtext(kChars) : long_text(kChars);
        // About 0.5 to 0.9 heights per character: the whole line lies within
        // this view.
        const double view = kHeight * static_cast<double>(kChars);
        const DisplayList l = shown(d, e, {view / 2.0, 0.0}, view);
        EXPECT_GE(l.prims.size(), 1u) << c.name;
        EXPECT_LE(l.prims.size(), 8u) << c.name;
        EXPECT_LE(l.points.size() + l.tris.size(), 48u) << c.name;
        // The bars cover the line from its first letter to its last.
        EXPECT_LT(l.bounds.min.x, kHeight) << c.name;
        EXPECT_GT(l.bounds.max.x, 0.4 * kHeight * static_cast<double>(kChars)) << c.name;
    }
}

TEST(LongText, BarsOfATurnedTextRunAlongItsLine) {
    // A text turned by 45 degrees, seen whole: its bars lie along the line
    // y = x, not across the box around it.
    for (const char* font : {"Zendral Stroke", "DejaVu Sans"}) {
        const zendral_model::Drawing d = drawing_with(font);
        Entity e = long_text(kChars);
        e.kind.get<Text>()->rotation = std::atan(1.0);
        const double view = kHeight * static_cast<double>(kChars);
        const DisplayList l = shown(d, e, {view / 3.0, view / 3.0}, view);
        ASSERT_GE(l.prims.size(), 1u) << font;
        EXPECT_LE(l.prims.size(), 8u) << font;
        for (const std::vector<Vec2>* pts : {&l.points, &l.tris})
            for (const Vec2 p : *pts) EXPECT_LT(std::fabs(p.y - p.x), 4.0 * kHeight) << font;
        EXPECT_GT(l.bounds.max.x, 0.25 * kHeight * static_cast<double>(kChars)) << font;
    }
}

TEST(LongText, ZoomedInOnlyTheGlyphsInTheViewAreDrawn) {
    for (const Case& c : kCases) {
        const zendral_model::Drawing d = drawing_with(c.font);
        const Entity e = c.multiline ? one_word_mtext(kChars) : long_text(kChars);
        // 40 heights across, in the middle of the line: letters show their
        // shape, and only a few dozen of them are in view.
        const Vec2 centre{0.3 * kHeight * static_cast<double>(kChars), 0.0};
        const double view = 40.0 * kHeight;
        const DisplayList l = shown(d, e, centre, view);
        EXPECT_GE(l.prims.size(), 20u) << c.name;
        EXPECT_LE(l.prims.size(), 1000u) << c.name;
        // Nothing drawn lies far outside the window.
        EXPECT_GT(l.bounds.min.x, centre.x - view - 4.0 * kHeight) << c.name;
        EXPECT_LT(l.bounds.max.x, centre.x + view + 4.0 * kHeight) << c.name;
    }
}

TEST(LongText, TheLayoutKeepsOnlyWhatTheViewShows) {
    const zendral_fonts::TextFont font = zendral_fonts::TextFont::resolve("DejaVu Sans");
    ASSERT_FALSE(font.is_stroke());
    const std::string s = letters(kChars, true);
    zendral_fonts::TextPlacement p;
    p.height = kHeight;
    p.halign = 1; // centred: placed by an advance measured first
    p.glyph_contours = false;
    const auto [whole, cell] = zendral_fonts::place(font, s, p);
    ASSERT_GT(whole.glyphs.size(), kChars / 2);

    // A window around 20 characters: about 20 records, placed exactly as in
    // the whole run.
    const double mid = 0.5 * (cell.min.x + cell.max.x);
    p.view.window = Bounds2{{mid - 10 * kHeight, -kHeight}, {mid + 10 * kHeight, kHeight}};
    const zendral_fonts::Shaped part = zendral_fonts::place(font, s, p).first;
    EXPECT_GE(part.glyphs.size(), 10u);
    EXPECT_LE(part.glyphs.size(), 60u);
    EXPECT_EQ(part.advance, whole.advance);
    for (const zendral_fonts::TextGlyph& g : part.glyphs) {
        bool found = false;
        for (const zendral_fonts::TextGlyph& w : whole.glyphs)
            found = found || (w.origin == g.origin && w.glyph_id == g.glyph_id);
        EXPECT_TRUE(found) << g.origin.x;
    }

    // Letters below the detail size: no record at all, one bar.
    p.view.window.reset();
    p.view.detail = 2.0 * kHeight;
    const zendral_fonts::Shaped bars = zendral_fonts::place(font, s, p).first;
    EXPECT_TRUE(bars.glyphs.empty());
    EXPECT_EQ(bars.glyph_fills.size(), 1u);

    // The multiline layout takes the same view.
    zendral_fonts::MTextParams mp;
    mp.face = font;
    mp.height = kHeight;
    mp.glyph_contours = false;
    mp.paths = false;
    mp.view.detail = 2.0 * kHeight;
    const zendral_fonts::MTextLayout layout =
        zendral_fonts::mtext::layout_mtext_with(letters(kChars, false), mp);
    std::size_t records = 0;
    for (const auto& piece : layout.pieces) records += piece.shaped.glyphs.size();
    EXPECT_EQ(records, 0u);
    EXPECT_TRUE(layout.paths.empty());
}

TEST(LongText, PlottedEveryGlyphStaysTextOverASmallBox) {
    // Fitted on a sheet the letters are far below the plot's tolerance:
    // each glyph is recorded as text over its box, not over its outline.
    const zendral_model::Drawing d = drawing_with("DejaVu Sans");
    const Entity e = long_text(20'000);
    Options o;
    o.tolerance = 10.0 * kHeight;
    Builder b(o);
    b.plot = true;
    entity(b, Ctx::top(d, e.handle), e);
    const std::size_t inked = 20'000 - 20'000 / 6; // every sixth is a blank
    EXPECT_EQ(b.list.texts.size(), inked);
    EXPECT_EQ(b.list.tris.size(), 6 * inked);

    // At a fine tolerance the outlines are kept whole.
    Options fine;
    fine.tolerance = 0.001;
    Builder f(fine);
    f.plot = true;
    entity(f, Ctx::top(d, e.handle), long_text(60));
    EXPECT_EQ(f.list.texts.size(), 50u);
    EXPECT_GT(f.list.tris.size(), 6u * 50u * 4u);

    // In the stroke font, which a plot draws as lines, letters below the
    // tolerance are bars there too.
    const zendral_model::Drawing sd = drawing_with("Zendral Stroke");
    Builder s(o);
    s.plot = true;
    entity(s, Ctx::top(sd, e.handle), e);
    EXPECT_TRUE(s.list.texts.empty());
    EXPECT_GE(s.list.prims.size(), 1u);
    EXPECT_LE(s.list.prims.size(), 8u);
}

// --- Off-screen pictures ---

using zendral_model::Space;

constexpr std::uint32_t kPictureWidth = 1600;
constexpr std::uint32_t kPictureHeight = 1000;

Picture fitted_picture(const zendral_model::Drawing& d) {
    return build_fitted_picture(d, Space::model(), Options{}, [](const Bounds2& drawn) {
        return raster::View::fit(drawn, kPictureWidth, kPictureHeight, 0.05);
    });
}

zendral_model::Drawing holding(const char* font, EntityKind kind) {
    zendral_model::Drawing d = drawing_with(font);
    EXPECT_TRUE(d.add(Space::model(), Common{}, std::move(kind)));
    return d;
}

// One cell holding `text`, or `rows` x `cols` cells numbered.
EntityKind table_of(std::size_t rows, std::size_t cols, const std::string& text = {}) {
    zendral_model::Table t;
    t.colWidths.assign(cols, 2.5);
    t.rowHeights.assign(rows, 0.42);
    t.cells.resize(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        t.cells[r].resize(cols);
        for (std::size_t c = 0; c < cols; ++c)
            t.cells[r][c].text = text.empty() ? std::to_string(r * cols + c) : text;
    }
    return EntityKind{zendral_model::Boxed<zendral_model::Table>(std::move(t))};
}

std::size_t polylines(const DisplayList& l) {
    std::size_t n = 0;
    for (const DPrim& p : l.prims) n += p.kind == kPolyline ? 1 : 0;
    return n;
}

TEST(LongTextPicture, FittedWholeALongTextIsAFewBars) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Entity e = c.multiline ? one_word_mtext(kChars) : long_text(kChars);
        const Picture p = fitted_picture(holding(c.font, e.kind));
        EXPECT_GE(p.list.prims.size(), 1u);
        EXPECT_LE(p.list.prims.size(), 8u);
        EXPECT_LE(p.list.points.size() + p.list.tris.size(), 48u);
        EXPECT_TRUE(p.list.texts.empty());
        // The picture is of the whole line, far wider than a multiline
        // text's box says.
        EXPECT_GT(p.list.bounds.max.x, 0.4 * kHeight * static_cast<double>(kChars));
        EXPECT_LT(p.view.scale * 0.4 * kHeight * static_cast<double>(kChars), kPictureWidth);
    }
}

TEST(LongTextPicture, FittedWholeATableIsItsLinesAndABarACell) {
    struct TableCase {
        const char* name;
        EntityKind table;
        std::size_t lines; // the borders, one line per boundary
        std::size_t cells;
    };
    const TableCase cases[] = {
        {"a cell of a long word", table_of(1, 1, letters(kChars, false)), 4, 1},
        {"300 x 300 numbered cells", table_of(300, 300), 301 + 301, 300 * 300},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture p = fitted_picture(holding("Zendral Stroke", c.table));
        // No letter is drawn stroke by stroke: each text is at most a bar.
        EXPECT_GE(polylines(p.list), c.lines);
        EXPECT_LE(p.list.prims.size(), c.lines + c.cells);
        EXPECT_LE(p.list.points.size(), 2 * (c.lines + c.cells));
        EXPECT_LE(p.list.tris.size(), 6 * c.cells);
    }
}

TEST(LongTextPicture, AViewLaysOutOnlyWhatItShows) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Entity e = c.multiline ? one_word_mtext(kChars) : long_text(kChars);
        // 40 heights across in the middle of the line.
        const double across = 40.0 * kHeight;
        const Vec2 centre{0.3 * kHeight * static_cast<double>(kChars), 0.0};
        const raster::View view{centre, kPictureWidth / across, kPictureWidth, kPictureHeight};
        const Picture p = build_picture(holding(c.font, e.kind), Space::model(), Options{}, view);
        EXPECT_GE(p.list.prims.size() + p.list.texts.size(), 20u);
        EXPECT_LE(p.list.prims.size() + p.list.texts.size(), 1000u);
        EXPECT_GT(p.list.bounds.min.x, centre.x - across - 4.0 * kHeight);
        EXPECT_LT(p.list.bounds.max.x, centre.x + across + 4.0 * kHeight);
    }
}

TEST(LongTextPicture, LettersThePictureShowsAreDrawn) {
    // A short text drawn plainly and fitted: the same primitives.
    const zendral_model::Drawing hello = holding("Zendral Stroke", long_text(5).kind);
    const Picture p = fitted_picture(hello);
    const DisplayList plain = build_space(hello, Space::model(), Options{}, false);
    EXPECT_GE(polylines(plain), 5u);
    EXPECT_EQ(p.list.prims.size(), plain.prims.size());
    EXPECT_EQ(p.list.points, plain.points);

    // A multiline text whose box is far wider than its word: fitted to the
    // word, the letters show their strokes, not a bar.
    MText m;
    m.contents = "Hello";
    m.height = kHeight;
    m.width = 100'000.0;
    m.style = "Long";
    const zendral_model::Drawing wide =
        holding("Zendral Stroke", EntityKind{zendral_model::Boxed<MText>(std::move(m))});
    const Picture w = fitted_picture(wide);
    EXPECT_LT(w.list.bounds.width(), 10.0 * kHeight);
    EXPECT_GE(polylines(w.list), 5u);
    EXPECT_TRUE(w.list.tris.empty());
}

} // namespace
} // namespace zendral_render::long_text_test
