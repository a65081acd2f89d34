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
#include "zendral_base/utf8.hpp"
#include "zendral_fonts/bidi.hpp"
#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/shape.hpp"
#include "zendral_fonts/stroke.hpp"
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

} // namespace
} // namespace zendral_fonts
