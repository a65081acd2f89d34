// Bidirectional levels and runs, Arabic joining, and the shaping of lines
// with right-to-left text in the stroke font and in DejaVu faces.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "font_fixture.hpp"
#include "installed_fonts.hpp"
#include "shape.hpp"
#include "stroke.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {
namespace bidi {
void PrintTo(const VisualRun& r, std::ostream* os) {
    *os << "[" << r.start << ", " << r.end << (r.rtl ? ") rtl" : ") ltr");
}
} // namespace bidi

namespace {

using bidi::Form;
using bidi::Jt;
using bidi::VisualRun;

std::vector<char32_t> u32(std::u32string_view s) {
    return {s.begin(), s.end()};
}

// ---------------------------------------------------------------- classes

TEST(BidiClass, FromTheUnicodeProperty) {
    using C = bidi::Class;
    const struct {
        char32_t ch;
        C cls;
        bool trigger;
    } cases[] = {
        {U'a', C::L, false},        {U'\u05D0', C::R, true},    {U'\u0627', C::AL, true},
        {U'1', C::EN, false},       {U'\u0661', C::AN, false},  {U' ', C::WS, false},
        {U'(', C::ON, false},       {U'\t', C::S, false},       {U'\u2029', C::B, false},
        {U'\u064E', C::NSM, false}, {U'\u202A', C::LRE, false}, {U'\u202B', C::RLE, true},
        {U'\u202D', C::LRO, false}, {U'\u202E', C::RLO, true},  {U'\u2066', C::LRI, false},
        {U'\u2067', C::RLI, true},  {U'\u2068', C::FSI, false}, {U'\u2069', C::PDI, false},
        {U'\u202C', C::PDF, false}, {U'\u200B', C::BN, false},  {U'\U00010900', C::R, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bidi::bidi_class(c.ch), c.cls) << std::hex << unsigned(c.ch);
        EXPECT_EQ(bidi::is_rtl_trigger(c.ch), c.trigger) << std::hex << unsigned(c.ch);
    }
}

TEST(BidiClass, TextNeedsReorderingOnlyWithARightToLeftCharacter) {
    const struct {
        const char* text;
        bool rtl;
    } cases[] = {
        {"", false},
        {"plain 123 (ascii)", false},
        {"\u0661\u0662", false}, // Arabic digits alone keep their order
        {"\u202Aembedded", false},
        {"total \u05D0", true},
        {"\u0645", true},
        {"\u202Eoverride", true},
        {"\xFF\xFE broken bytes", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bidi::has_rtl(c.text), c.rtl) << c.text;
}

// ---------------------------------------------------------------- levels

TEST(BidiLevels, OneLevelPerCharacterAfterTheLineRules) {
    const struct {
        const char* text;
        std::uint8_t dir;
        std::vector<std::uint8_t> levels;
    } cases[] = {
        {"", bidi::kAuto, {}},
        {"abc", bidi::kAuto, {0, 0, 0}},
        {"\u05D0\u05D1", bidi::kAuto, {1, 1}},
        {"\u05D0\u05D1", bidi::kLtr, {1, 1}},
        {"ab", bidi::kRtl, {2, 2}},
        // Numbers in right-to-left text sit one level up.
        {"\u05D0 12", bidi::kAuto, {1, 1, 2, 2}},
        // Multi-byte characters count once.
        {"\u00E9\u05D0", bidi::kLtr, {0, 1}},
        // Trailing white space goes back to the paragraph's level (L1).
        {"ab \u05D0\u05D1  ", bidi::kLtr, {0, 0, 0, 1, 1, 0, 0}},
        {"\u05D0 a  ", bidi::kAuto, {1, 1, 2, 1, 1}},
        // So do segment separators and the white space before them.
        {"a \t\u05D0", bidi::kRtl, {2, 1, 1, 1}},
        // No strong character: the automatic direction is left to right.
        {"123 ", bidi::kAuto, {0, 0, 0, 0}},
        // Any other direction value counts as automatic.
        {"\u05D0a", 7, {1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bidi::char_levels(c.text, c.dir), c.levels) << c.text << " dir " << int(c.dir);
}

TEST(BidiLevels, ByteStartsOfEveryCharacterAndTheLength) {
    EXPECT_EQ(bidi::byte_starts(""), (std::vector<std::size_t>{0}));
    EXPECT_EQ(bidi::byte_starts("a\u00E9\u20AC\U00010900"),
              (std::vector<std::size_t>{0, 1, 3, 6, 10}));
    // A malformed byte is one character, as everywhere else.
    EXPECT_EQ(bidi::byte_starts("a\xFF"
                                "b"),
              (std::vector<std::size_t>{0, 1, 2, 3}));
    // Levels follow the same cut.
    EXPECT_EQ(bidi::char_levels("\xFF\u05D0", bidi::kLtr), (std::vector<std::uint8_t>{0, 1}));
}

// ---------------------------------------------------------------- runs

TEST(BidiRuns, VisualOrderLeftToRight) {
    const struct {
        std::u32string_view chars;
        std::uint8_t dir;
        std::vector<VisualRun> runs;
    } cases[] = {
        {U"", bidi::kAuto, {}},
        {U"abc", bidi::kAuto, {{0, 3, false}}},
        {U"\u05D0\u05D1\u05D2", bidi::kAuto, {{0, 3, true}}},
        {U"abc", bidi::kRtl, {{0, 3, false}}},
        {U"ab \u05D0\u05D1 cd", bidi::kAuto, {{0, 3, false}, {3, 5, true}, {5, 8, false}}},
        // A number inside Hebrew keeps its digit order in a run of its own.
        {U"\u05D0\u05D1 123 \u05D2", bidi::kAuto, {{6, 8, true}, {3, 6, false}, {0, 3, true}}},
        // Brackets between Hebrew and Latin go with the paragraph's direction.
        {U"\u05D0(ab)", bidi::kAuto, {{4, 5, true}, {2, 4, false}, {0, 2, true}}},
        // Characters beyond the Basic Multilingual Plane are one index each.
        {U"a\U00010900\U00010901b", bidi::kLtr, {{0, 1, false}, {1, 3, true}, {3, 4, false}}},
        // An override turns Latin letters right to left; the closing pop is
        // trailing and goes back to the paragraph's level.
        {U"\u202Eabc\u202C", bidi::kLtr, {{0, 4, true}, {4, 5, false}}},
    };
    for (const auto& c : cases) {
        const auto chars = u32(c.chars);
        EXPECT_EQ(bidi::visual_runs(chars, c.dir), c.runs)
            << "case of " << chars.size() << " characters, dir " << int(c.dir);
    }
}

TEST(BidiRuns, VisualOrderOfLevels) {
    const struct {
        std::vector<std::uint8_t> levels;
        std::vector<std::size_t> order;
    } cases[] = {
        {{}, {}},
        {{0, 0, 0}, {0, 1, 2}},
        {{0, 0, 1, 1, 0}, {0, 1, 3, 2, 4}},
        {{1, 1, 2, 2, 1}, {4, 2, 3, 1, 0}},
        {{1, 2, 3}, {1, 2, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(bidi::visual_order(c.levels), c.order);
}

// ---------------------------------------------------------------- joining

TEST(ArabicJoining, JoiningTypes) {
    const struct {
        char32_t ch;
        Jt jt;
    } cases[] = {
        {U'\u0640', Jt::JoinCausing},  {U'\u200D', Jt::JoinCausing},  {U'\u0628', Jt::DualJoining},
        {U'\u0620', Jt::DualJoining},  {U'\u0649', Jt::DualJoining},  {U'\u06CC', Jt::DualJoining},
        {U'\u077F', Jt::DualJoining},  {U'\u0627', Jt::RightJoining}, {U'\u0629', Jt::RightJoining},
        {U'\u0648', Jt::RightJoining}, {U'\u06D3', Jt::RightJoining}, {U'\u0779', Jt::RightJoining},
        {U'\u064E', Jt::Transparent},  {U'\u0670', Jt::Transparent},  {U'\u0301', Jt::Transparent},
        {U'\u0621', Jt::NonJoining},   {U'\u0674', Jt::NonJoining},   {U'\u0661', Jt::NonJoining},
        {U' ', Jt::NonJoining},        {U'a', Jt::NonJoining},        {U'\u05D0', Jt::NonJoining},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bidi::joining_type(c.ch), c.jt) << std::hex << unsigned(c.ch);
}

TEST(ArabicJoining, FormsFromTheNeighbours) {
    using F = std::optional<Form>;
    const F none;
    const F iso = Form::Isolated, fin = Form::Final, ini = Form::Initial, med = Form::Medial;
    const struct {
        std::u32string_view chars;
        std::vector<F> forms;
    } cases[] = {
        {U"", {}},
        {U"\u0628", {iso}},
        {U"\u0628\u064A\u062A", {ini, med, fin}},
        // A right-joining letter never joins the next one.
        {U"\u062F\u0628", {iso, iso}},
        {U"\u0628\u062F\u0628", {ini, fin, iso}},
        // Marks are looked through in both directions.
        {U"\u0628\u064E\u062A", {ini, none, fin}},
        {U"\u0628\u064E\u064F\u062F", {ini, none, none, fin}},
        // Tatweel and the zero width joiner join on either side.
        {U"\u0640\u0628\u0640", {none, med, none}},
        {U"\u0628\u200D", {ini, none}},
        {U"\u200D\u0627", {none, fin}},
        // Anything non-joining breaks the chain.
        {U"\u0628 \u0628", {iso, none, iso}},
        {U"a\u0628b", {none, iso, none}},
        {U"\u0628\u0621\u0628", {iso, none, iso}},
        // Lam before alef: the lam is initial, the alef final.
        {U"\u0644\u0627", {ini, fin}},
    };
    for (const auto& c : cases) {
        const auto chars = u32(c.chars);
        EXPECT_EQ(bidi::joining_forms(chars), c.forms) << "case of " << chars.size();
    }
}

TEST(ArabicJoining, PresentationForms) {
    const std::optional<char32_t> none;
    const struct {
        char32_t ch;
        Form form;
        std::optional<char32_t> want;
    } cases[] = {
        {U'\u0628', Form::Isolated, U'\uFE8F'},
        {U'\u0628', Form::Final, U'\uFE90'},
        {U'\u0628', Form::Initial, U'\uFE91'},
        {U'\u0628', Form::Medial, U'\uFE92'},
        {U'\u0622', Form::Isolated, U'\uFE81'},
        {U'\u0627', Form::Isolated, U'\uFE8D'},
        {U'\u0627', Form::Final, U'\uFE8E'},
        // Two-form letters: medial becomes final, initial becomes isolated.
        {U'\u0627', Form::Medial, U'\uFE8E'},
        {U'\u0627', Form::Initial, U'\uFE8D'},
        {U'\u0649', Form::Medial, U'\uFEF0'},
        {U'\u0649', Form::Initial, U'\uFEEF'},
        {U'\u062A', Form::Isolated, U'\uFE95'},
        {U'\u063A', Form::Medial, U'\uFED0'},
        {U'\u0641', Form::Isolated, U'\uFED1'},
        {U'\u0648', Form::Final, U'\uFEEE'},
        {U'\u064A', Form::Isolated, U'\uFEF1'},
        {U'\u064A', Form::Medial, U'\uFEF4'},
        // Hamza has one form only, whatever is asked.
        {U'\u0621', Form::Isolated, U'\uFE80'},
        {U'\u0621', Form::Final, U'\uFE80'},
        {U'\u0621', Form::Medial, U'\uFE80'},
        // Presentation Forms-A.
        {U'\u0671', Form::Final, U'\uFB51'},
        {U'\u067E', Form::Initial, U'\uFB58'},
        {U'\u0679', Form::Isolated, U'\uFB66'},
        {U'\u0686', Form::Medial, U'\uFB7D'},
        {U'\u0688', Form::Initial, U'\uFB88'},
        {U'\u0698', Form::Final, U'\uFB8B'},
        {U'\u0691', Form::Medial, U'\uFB8D'},
        {U'\u06A9', Form::Medial, U'\uFB91'},
        {U'\u06AF', Form::Final, U'\uFB93'},
        {U'\u06BA', Form::Final, U'\uFB9F'},
        {U'\u06C0', Form::Isolated, U'\uFBA4'},
        {U'\u06C1', Form::Initial, U'\uFBA8'},
        {U'\u06BE', Form::Medial, U'\uFBAD'},
        {U'\u06D2', Form::Medial, U'\uFBAF'},
        {U'\u06CC', Form::Medial, U'\uFBFF'},
        // Letters without presentation forms here.
        {U'\u063B', Form::Isolated, none},
        {U'\u0640', Form::Medial, none},
        {U'\u0620', Form::Isolated, none},
        {U'a', Form::Isolated, none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bidi::presentation_form(c.ch, c.form), c.want)
            << std::hex << unsigned(c.ch) << " form " << int(c.form);
}

TEST(ArabicJoining, LamAlefLigatures) {
    const struct {
        char32_t alef;
        std::optional<char32_t> isolated;
        std::optional<char32_t> final_form;
    } cases[] = {
        {U'\u0622', U'\uFEF5', U'\uFEF6'},       {U'\u0623', U'\uFEF7', U'\uFEF8'},
        {U'\u0625', U'\uFEF9', U'\uFEFA'},       {U'\u0627', U'\uFEFB', U'\uFEFC'},
        {U'\u0671', std::nullopt, std::nullopt}, {U'\u0628', std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bidi::lam_alef(c.alef, false), c.isolated) << std::hex << unsigned(c.alef);
        EXPECT_EQ(bidi::lam_alef(c.alef, true), c.final_form) << std::hex << unsigned(c.alef);
    }
}

// ---------------------------------------------------------------- shaping

constexpr double kTol = 1e-6;

Face installed(const char* name) {
    std::optional<Face> f = ttf::find(name);
    EXPECT_TRUE(f) << name;
    return f.value_or(Face{});
}

// The face that draws Hebrew for fonts that lack it.
Face hebrew_face() {
    std::optional<Face> f = ttf::fallback_for(U'\u05D0');
    EXPECT_TRUE(f);
    return f.value_or(Face{});
}

// A glyph of the face placed at pen x, capitals `h` tall, as the shaper is
// expected to place it; `x` moves past its advance.
std::vector<Contour> glyph_at(const Face& face, GlyphKey key, double& x, double h,
                              double wf = 1.0) {
    GlyphPtr o = ttf::outline(face, key);
    const double k = h / o->cap_height;
    auto out = ttf::place_glyph_at(*o->contours, x, 0.0, k, wf, 0.0);
    x += o->advance * k * wf;
    return out;
}

// Stroke glyphs drawn one after another from pen x, which moves on.
void strokes_at(std::vector<std::vector<Vec2>>& out, std::u32string_view chars, double& x,
                double h) {
    for (char32_t c : chars) {
        if (auto g = stroke::glyph(c)) draw_stroke_glyph(out, g->strokes, x, h / 6.0, 1.0, 0.0);
        x += stroke::advance(c, h);
    }
}

void expect_same_lines(const std::vector<std::vector<Vec2>>& got,
                       const std::vector<std::vector<Vec2>>& want, double tol,
                       const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " line " << i;
        for (std::size_t j = 0; j < got[i].size(); ++j) {
            EXPECT_NEAR(got[i][j].x, want[i][j].x, tol) << what << " line " << i << " pt " << j;
            EXPECT_NEAR(got[i][j].y, want[i][j].y, tol) << what << " line " << i << " pt " << j;
        }
    }
}

void expect_same_fills(const std::vector<std::vector<Contour>>& got,
                       const std::vector<std::vector<Contour>>& want, double tol,
                       const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        expect_same_lines(got[i], want[i], tol, what + " glyph " + std::to_string(i));
}

TEST(ComplexShape, HebrewInTheStrokeFontComesFromTheFallbackRightToLeft) {
    const double h = 2.0;
    std::optional<Shaped> run = complex::shape(std::nullopt, "\u05D0\u05D1\u05D2", h, 1.0, 0.0);
    ASSERT_TRUE(run);
    const Face heb = hebrew_face();
    double x = 0.0;
    std::vector<std::vector<Contour>> want;
    for (char32_t c : {U'\u05D2', U'\u05D1', U'\u05D0'})
        want.push_back(glyph_at(heb, GlyphKey::Char{c}, x, h));
    expect_same_fills(run->glyph_fills, want, 1e-3, "gimel bet alef");
    EXPECT_TRUE(run->polylines.empty());
    EXPECT_TRUE(run->glyphs.empty()) << "complex text is drawn as outlines only";
    EXPECT_NEAR(run->advance, x, 1e-3);
}

TEST(ComplexShape, NumberInHebrewKeepsItsDigitOrder) {
    const double h = 6.0;
    std::optional<Shaped> run = complex::shape(std::nullopt, "\u05D0\u05D1 12", h, 1.0, 0.0);
    ASSERT_TRUE(run);
    // Left to right: "12", the space, bet, alef.
    double x = 0.0;
    std::vector<std::vector<Vec2>> lines;
    strokes_at(lines, U"12 ", x, h);
    expect_same_lines(run->polylines, lines, kTol, "digits");
    const Face heb = hebrew_face();
    std::vector<std::vector<Contour>> fills;
    for (char32_t c : {U'\u05D1', U'\u05D0'})
        fills.push_back(glyph_at(heb, GlyphKey::Char{c}, x, h));
    expect_same_fills(run->glyph_fills, fills, 1e-3, "letters");
    // The line ends with a face glyph: no stroke spacing to take off.
    EXPECT_NEAR(run->advance, x, 1e-3);
}

TEST(ComplexShape, BracketsInRightToLeftRunsAreMirrored) {
    const double h = 6.0;
    const Face heb = hebrew_face();
    {
        // Runs: ")" (right to left), "ab", then alef and "(" right to left.
        std::optional<Shaped> run = complex::shape(std::nullopt, "\u05D0(ab)", h, 1.0, 0.0);
        ASSERT_TRUE(run);
        double x = 0.0;
        std::vector<std::vector<Vec2>> lines;
        strokes_at(lines, U"(ab)", x, h);
        expect_same_lines(run->polylines, lines, kTol, "(ab)");
        std::vector<std::vector<Contour>> fills{glyph_at(heb, GlyphKey::Char{U'\u05D0'}, x, h)};
        expect_same_fills(run->glyph_fills, fills, 1e-3, "alef");
        EXPECT_NEAR(run->advance, x, 1e-3);
    }
    {
        // The last stretch drawn is a stroke glyph: its spacing is not counted.
        std::optional<Shaped> run = complex::shape(std::nullopt, "[\u05D0", h, 1.0, 0.0);
        ASSERT_TRUE(run);
        double x = 0.0;
        std::vector<std::vector<Contour>> fills{glyph_at(heb, GlyphKey::Char{U'\u05D0'}, x, h)};
        expect_same_fills(run->glyph_fills, fills, 1e-3, "alef first");
        std::vector<std::vector<Vec2>> lines;
        strokes_at(lines, U"]", x, h);
        expect_same_lines(run->polylines, lines, kTol, "mirrored bracket last");
        EXPECT_NEAR(run->advance, x - stroke::kSpacing, 1e-3);
    }
}

TEST(ComplexShape, MissingAndHiddenCharacters) {
    const double h = 3.0;
    const Face heb = hebrew_face();
    // U+05FF is an unassigned right-to-left code point that no face has: the
    // box in the stroke font, drawn first (leftmost) in this right-to-left run.
    std::optional<Shaped> boxed = complex::shape(std::nullopt, "\u05D0\u05FF", h, 1.0, 0.0);
    ASSERT_TRUE(boxed);
    std::vector<std::vector<Vec2>> box;
    missing_glyph_box(box, 0.0, h, h / 6.0);
    expect_same_lines(boxed->polylines, box, kTol, "box");
    double x = 14.0 / 15.0 * h;
    std::vector<std::vector<Contour>> fills{glyph_at(heb, GlyphKey::Char{U'\u05D0'}, x, h)};
    expect_same_fills(boxed->glyph_fills, fills, 1e-3, "alef after the box");

    // With an outline face requested, the face's own missing glyph.
    const Face sans = installed("DejaVu Sans");
    std::optional<Shaped> notdef = complex::shape(sans, "\u05D0\u05FF", h, 1.0, 0.0);
    ASSERT_TRUE(notdef);
    x = 0.0;
    fills = {glyph_at(sans, GlyphKey::GlyphId{0}, x, h),
             glyph_at(sans, GlyphKey::Char{U'\u05D0'}, x, h)};
    expect_same_fills(notdef->glyph_fills, fills, 1e-3, ".notdef then alef");
    EXPECT_TRUE(notdef->polylines.empty());

    // A direction mark with no face before it is not drawn and takes no room.
    std::optional<Shaped> plain = complex::shape(std::nullopt, "\u05D0", h, 1.0, 0.0);
    std::optional<Shaped> marked = complex::shape(std::nullopt, "\u200F\u05D0", h, 1.0, 0.0);
    ASSERT_TRUE(plain && marked);
    expect_same_fills(marked->glyph_fills, plain->glyph_fills, kTol, "mark");
    EXPECT_TRUE(marked->polylines.empty());
    EXPECT_DOUBLE_EQ(marked->advance, plain->advance);
}

TEST(ComplexShape, ArabicLettersJoinInAFaceWithJoiningFeatures) {
    const double h = 2.0;
    const Face sans = installed("DejaVu Sans");
    ASSERT_TRUE(sans.has_joining_features());
    std::optional<Shaped> run = complex::shape(sans, "\u0628\u0628\u0628", h, 1.0, 0.0);
    ASSERT_TRUE(run);
    // Left to right: final, medial and initial beh.
    double x = 0.0;
    std::vector<std::vector<Contour>> want;
    for (char32_t c : {U'\uFE90', U'\uFE92', U'\uFE91'})
        want.push_back(glyph_at(sans, GlyphKey::Char{c}, x, h));
    expect_same_fills(run->glyph_fills, want, 1e-3, "joined beh");
    EXPECT_NEAR(run->advance, x, 1e-3);

    // The contextual glyphs are not the isolated letter's.
    const GlyphPtr isolated = ttf::outline(sans, GlyphKey::Char{U'\u0628'});
    for (char32_t c : {U'\uFE90', U'\uFE92', U'\uFE91'})
        EXPECT_NE(ttf::outline(sans, GlyphKey::Char{c})->glyph_id, isolated->glyph_id);
}

// DejaVu Sans with its initial, medial and final features renamed, so that
// it cannot join Arabic letters by itself.
Face sans_without_joining() {
    static const Face face = [] {
        std::vector<std::uint8_t> d = test::read_file(test::kDejaVu / "DejaVuSans.ttf");
        auto u16 = [&](std::size_t at) { return std::size_t(d[at] << 8 | d[at + 1]); };
        auto u32 = [&](std::size_t at) { return u16(at) << 16 | u16(at + 2); };
        std::size_t gsub = 0;
        for (std::size_t i = 0, n = u16(4); i < n; ++i)
            if (std::memcmp(&d[12 + 16 * i], "GSUB", 4) == 0) gsub = u32(12 + 16 * i + 8);
        const std::size_t list = gsub + u16(gsub + 6);
        for (std::size_t i = 0, n = u16(list); i < n; ++i) {
            char* tag = reinterpret_cast<char*>(&d[list + 2 + 6 * i]);
            for (const char* joining : {"init", "medi", "fina"})
                if (std::memcmp(tag, joining, 4) == 0) tag[0] = 'x';
        }
        return Face{std::make_shared<const std::vector<std::uint8_t>>(std::move(d)), 0};
    }();
    return face;
}

TEST(ComplexShape, TheSystemJoinsArabicForAFaceWithoutJoiningFeatures) {
    const Face face = sans_without_joining();
    ASSERT_FALSE(face.has_joining_features());
    const double h = 2.0;
    const struct {
        const char* text;
        std::u32string_view visual; // presentation forms, left to right
    } cases[] = {
        {"\u0628", U"\uFE8F"},
        {"\u0628\u062A", U"\uFE96\uFE91"},
        // Lam-alef at the start of a word, and after a joining letter.
        {"\u0644\u0627", U"\uFEFB"},
        {"\u0628\u0644\u0627", U"\uFEFC\uFE91"},
        {"\u0644\u0623 \u0644\u0625", U"\uFEF9 \uFEF7"},
        // Alef maksura has two forms: medial becomes final, initial isolated.
        {"\u0628\u0649\u0628", U"\uFE90\uFEF0\uFE91"},
        {"\u0649\u0628", U"\uFE90\uFEEF"},
        // Letters without presentation forms stay as they are.
        {"\u0628\u063B", U"\u063B\uFE91"},
    };
    for (const auto& c : cases) {
        std::optional<Shaped> run = complex::shape(face, c.text, h, 1.0, 0.0);
        ASSERT_TRUE(run) << c.text;
        double x = 0.0;
        std::vector<std::vector<Contour>> want;
        for (char32_t ch : c.visual) {
            auto fill = glyph_at(face, GlyphKey::Char{ch}, x, h);
            if (!fill.empty()) want.push_back(std::move(fill));
        }
        expect_same_fills(run->glyph_fills, want, 1e-3, c.text);
        EXPECT_NEAR(run->advance, x, 1e-3) << c.text;
    }
}

TEST(ComplexShape, MarkStaysWithTheFallbackFaceBeforeIt) {
    const Face serif = installed("DejaVu Serif");
    const Face heb = hebrew_face();
    ASSERT_FALSE(serif.has_glyph(U'\u05D0'));
    ASSERT_TRUE(serif.has_glyph(U'\u0301'));
    // Shaped in Serif, the acute after alef comes from the Hebrew face all
    // the same: the result is the one of the Hebrew face itself.
    std::optional<Shaped> in_serif = complex::shape(serif, "\u05D0\u0301", 2.0, 1.0, 0.0);
    std::optional<Shaped> in_heb = complex::shape(heb, "\u05D0\u0301", 2.0, 1.0, 0.0);
    ASSERT_TRUE(in_serif && in_heb);
    ASSERT_EQ(in_serif->glyph_fills.size(), 2u);
    expect_same_fills(in_serif->glyph_fills, in_heb->glyph_fills, kTol, "alef acute");
    EXPECT_DOUBLE_EQ(in_serif->advance, in_heb->advance);
}

TEST(ComplexShape, UnderlinedArabicGetsOneUnderline) {
    const double h = 2.0;
    const Face sans = installed("DejaVu Sans");
    std::optional<Shaped> run =
        complex::shape(sans, "%%u\u0628\u0628\u0628%%u \u0628", h, 1.0, 0.0);
    std::optional<Shaped> word = complex::shape(sans, "\u0628\u0628\u0628", h, 1.0, 0.0);
    ASSERT_TRUE(run && word);
    // The underlined word is the first in logical order, so the rightmost.
    ASSERT_EQ(run->polylines.size(), 1u);
    const std::vector<Vec2>& line = run->polylines[0];
    ASSERT_EQ(line.size(), 2u);
    EXPECT_NEAR(line[0].x, run->advance - word->advance, 1e-9);
    EXPECT_NEAR(line[1].x, run->advance, 1e-9);
    EXPECT_NEAR(line[0].y, -0.2 * h, 1e-12);
    EXPECT_NEAR(line[1].y, -0.2 * h, 1e-12);
}

TEST(ComplexShape, NothingForEmptyOrOverlongText) {
    EXPECT_FALSE(complex::shape(std::nullopt, "", 1.0, 1.0, 0.0));
    EXPECT_FALSE(complex::shape(std::nullopt, "%%u%%o", 1.0, 1.0, 0.0));
    const std::string longest = std::string(9999, 'a') + "\u05D0";
    EXPECT_TRUE(complex::shape(std::nullopt, longest, 1.0, 1.0, 0.0));
    // One character more: the caller shapes it its own way.
    EXPECT_FALSE(complex::shape(std::nullopt, longest + "b", 1.0, 1.0, 0.0));
    // Percent codes count once decoded.
    EXPECT_TRUE(
        complex::shape(std::nullopt, "%%d" + std::string(9998, 'a') + "\u05D0", 1.0, 1.0, 0.0));
}

TEST(ComplexShape, HeightWidthFactorAndOblique) {
    const char* text = "\u05D0 12";
    std::optional<Shaped> base = complex::shape(std::nullopt, text, 1.0, 1.0, 0.0);
    ASSERT_TRUE(base);
    // Heights that are not finite and positive, and width factors that are
    // not finite or too small, count as 1.
    const struct {
        double h;
        double wf;
    } as_one[] = {{0.0, 1.0}, {-2.0, 1.0}, {NAN, 1.0}, {INFINITY, 1.0},
                  {1.0, 0.0}, {1.0, 1e-7}, {1.0, NAN}, {1.0, -INFINITY}};
    for (const auto& c : as_one) {
        std::optional<Shaped> run = complex::shape(std::nullopt, text, c.h, c.wf, 0.0);
        ASSERT_TRUE(run);
        expect_same_lines(run->polylines, base->polylines, kTol, "strokes");
        expect_same_fills(run->glyph_fills, base->glyph_fills, kTol, "fills");
        EXPECT_DOUBLE_EQ(run->advance, base->advance) << c.h << " " << c.wf;
    }

    // Height and width factor scale the advance.
    std::optional<Shaped> wide = complex::shape(std::nullopt, text, 3.0, 2.0, 0.0);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->advance, 6.0 * base->advance, 1e-9);

    // The oblique angle shears every point by its height; a right angle is
    // clamped to a shear of 10.
    for (const auto& [angle, shear] : {std::pair{std::atan(0.5), 0.5}, std::pair{M_PI / 2, 10.0}}) {
        std::optional<Shaped> slanted = complex::shape(std::nullopt, text, 1.0, 1.0, angle);
        ASSERT_TRUE(slanted);
        EXPECT_DOUBLE_EQ(slanted->advance, base->advance);
        ASSERT_EQ(slanted->glyph_fills.size(), base->glyph_fills.size());
        ASSERT_EQ(slanted->polylines.size(), base->polylines.size());
        for (std::size_t i = 0; i < base->polylines.size(); ++i)
            for (std::size_t j = 0; j < base->polylines[i].size(); ++j) {
                const Vec2 p = base->polylines[i][j];
                EXPECT_NEAR(slanted->polylines[i][j].x, p.x + shear * p.y, 1e-9);
            }
        const Contour& c0 = base->glyph_fills[0][0];
        for (std::size_t j = 0; j < c0.size(); ++j)
            EXPECT_NEAR(slanted->glyph_fills[0][0][j].x, c0[j].x + shear * c0[j].y, 1e-9);
    }
}

} // namespace
} // namespace zendral_fonts
