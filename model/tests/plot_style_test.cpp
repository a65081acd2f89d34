/*
 * Checks plot style tables from the single style up to lookup by name in a drawing. Small helpers
 * fill tables field by field, with no repair, so a test can hand broken input to sanitized and see
 * what it changes. The two kinds follow different rules: a named table goes by style name and
 * starts with "Normal", a colour-dependent one goes by position and holds 255 styles. Lookup then
 * combines a drawing's own tables, which come first, with the builtin ones.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"

namespace {

using namespace zendral_model;
using zendral_color::Rgb;

constexpr Rgb kBlack{0, 0, 0};

// Keeps order and repeats, so comparing the result checks the position of a style as well as its
// presence.
std::vector<std::string> names_of(const PlotStyleTable& t) {
    std::vector<std::string> out;
    for (const PlotStyle& s : t.styles) out.push_back(s.name);
    return out;
}

// Sets the fields directly because PlotStyleTable::named would already add "Normal" and drop
// repeated names, leaving sanitized nothing to do.
PlotStyleTable named_table(std::vector<PlotStyle> styles) {
    PlotStyleTable t;
    t.name = "t.stb";
    t.kind = PlotStyleKind::named;
    t.styles = std::move(styles);
    return t;
}

PlotStyle colored(std::string name, Rgb c) {
    PlotStyle s = PlotStyle::object(std::move(name));
    s.color = c;
    return s;
}

// PlotStyle::object does not trim: the blanks around the name come back unchanged, and removing
// them is left to sanitized.
TEST(PlotStyle, ObjectStyleOverridesNothingAndKeepsItsName) {
    const PlotStyle s = PlotStyle::object("  Odd name ");
    EXPECT_EQ(s.name, "  Odd name ");
    EXPECT_EQ(s.description, "");
    EXPECT_FALSE(s.color);
    EXPECT_FALSE(s.grayscale);
    EXPECT_EQ(s.screening, 100);
    EXPECT_FALSE(s.linetype);
    EXPECT_FALSE(s.lineweight);
    EXPECT_EQ(s.end, EndStyle::object);
    EXPECT_EQ(s.join, JoinStyle::object);
    EXPECT_EQ(s.fill, FillStyle::object);
}

// Requests are trimmed and compared without regard to case, and a name with no extension is tried
// as .ctb. So "default" gives default.ctb although default.stb exists too. The table carries the
// builtin's own spelling, not the request's.
TEST(PlotStyleTable, BuiltinNamesAreMatchedLeniently) {
    struct Case {
        const char* request;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"  Monochrome \t", "monochrome.ctb"},
        {"DEFAULT.STB", "default.stb"},
        {"grayscale", "grayscale.ctb"},
        {"Default.Ctb", "default.ctb"},
        {"monochrome.STB", "monochrome.stb"},
        {"default", "default.ctb"},
        {"greyscale", std::nullopt},
        {"default.ctb2", std::nullopt},
        {"default.stb.ctb", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = PlotStyleTable::builtin(c.request);
        // Must be an ASSERT: it ends the test when just one side has a value, so *c.found below is
        // not read while empty.
        ASSERT_EQ(t.has_value(), c.found.has_value()) << "'" << c.request << "'";
        if (t) {
            EXPECT_EQ(t->name, *c.found) << c.request;
        }
    }
}

TEST(PlotStyleTable, ColourDependentBuiltinsHoldOneStylePerPaletteIndex) {
    struct Case {
        const char* name;
        const char* description;
        std::optional<Rgb> color;
        bool grayscale;
    };
    const Case cases[] = {
        {"default.ctb", "Object colours, linetypes and lineweights", std::nullopt, false},
        {"monochrome.ctb", "Every colour prints black", kBlack, false},
        {"grayscale.ctb", "Every colour prints as the grey of its luminance", std::nullopt, true},
    };
    for (const Case& c : cases) {
        const auto t = PlotStyleTable::builtin(c.name);
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->kind, PlotStyleKind::colorDependent);
        EXPECT_EQ(t->description, c.description);
        ASSERT_EQ(t->styles.size(), 255u) << c.name;
        for (std::size_t i = 0; i < t->styles.size(); ++i) {
            // Names count from 1 and the vector from 0: styles[0] is "Color_1" and styles[254] is
            // "Color_255".
            PlotStyle want = PlotStyle::object("Color_" + std::to_string(i + 1));
            want.color = c.color;
            want.grayscale = c.grayscale;
            ASSERT_EQ(t->styles[i], want) << c.name << " style " << i;
        }
    }
}

TEST(PlotStyleTable, NamedBuiltins) {
    const auto def = PlotStyleTable::builtin("default.stb");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->kind, PlotStyleKind::named);
    EXPECT_EQ(def->description, "Normal keeps object properties; Black, Screened 50% and Thick");
    PlotStyle screened = PlotStyle::object("Screened 50%");
    screened.screening = 50;
    PlotStyle thick = PlotStyle::object("Thick");
    thick.lineweight = 50;
    EXPECT_EQ(def->styles, (std::vector<PlotStyle>{PlotStyle::object("Normal"),
                                                   colored("Black", kBlack), screened, thick}));

    const auto mono = PlotStyleTable::builtin("monochrome.stb");
    ASSERT_TRUE(mono);
    EXPECT_EQ(mono->kind, PlotStyleKind::named);
    EXPECT_EQ(mono->description, "Normal prints black; Screened 50% prints grey");
    // Here the screened style also forces black, unlike its namesake in default.stb, which changes
    // the screening and keeps the object's colour.
    PlotStyle grey = colored("Screened 50%", kBlack);
    grey.screening = 50;
    EXPECT_EQ(mono->styles, (std::vector<PlotStyle>{colored("Normal", kBlack), grey}));
}

// Sanitizing a builtin must change nothing. A builtin style with a screening above 100, say, would
// be altered by the repair and fail here.
TEST(PlotStyleTable, EveryBuiltinAlreadyMeetsTheInvariants) {
    for (const char* name :
         {"default.ctb", "monochrome.ctb", "grayscale.ctb", "default.stb", "monochrome.stb"}) {
        const auto t = PlotStyleTable::builtin(name);
        ASSERT_TRUE(t) << name;
        EXPECT_EQ(PlotStyleTable::sanitized(*t), *t) << name;
    }
}

TEST(PlotStyleTable, NamedConstructorPutsNormalFirstAndRepairs) {
    // The list to repair is Normal, Red, RED, normal, Blue. RED repeats Red and normal repeats the
    // added Normal, so both go, and Blue loses its blanks.
    const PlotStyleTable t =
        PlotStyleTable::named("  mine.stb ", "d",
                              {colored("Red", Rgb{255, 0, 0}), PlotStyle::object("RED"),
                               colored("normal", kBlack), PlotStyle::object("  Blue ")});
    EXPECT_EQ(t.name, "mine.stb");
    EXPECT_EQ(t.kind, PlotStyleKind::named);
    // The "Normal" put in front wins over the caller's "normal".
    EXPECT_EQ(names_of(t), (std::vector<std::string>{"Normal", "Red", "Blue"}));
    // The whole style is compared to show that the black of the caller's "normal" is lost along
    // with it.
    EXPECT_EQ(t.styles[0], PlotStyle::object("Normal"));
    EXPECT_EQ(t.styles[1].color, (Rgb{255, 0, 0}));
}

TEST(PlotStyleTable, ColourDependentConstructorIsNotRepaired) {
    int calls = 0;
    // The callback runs once per style, after the name is set, which is why it can pick out
    // "Color_7". What it writes is kept: screening stays at 200, so a caller that needs values in
    // range has to call sanitized afterwards.
    const PlotStyleTable t = PlotStyleTable::color_dependent(" raw ", "desc", [&](PlotStyle& s) {
        ++calls;
        s.screening = 200;
        if (s.name == "Color_7") s.color = Rgb{1, 2, 3};
    });
    EXPECT_EQ(calls, 255);
    EXPECT_EQ(t.name, " raw ");
    EXPECT_EQ(t.kind, PlotStyleKind::colorDependent);
    ASSERT_EQ(t.styles.size(), 255u);
    EXPECT_EQ(t.styles[6].color, (Rgb{1, 2, 3}));
    EXPECT_FALSE(t.styles[5].color);
    EXPECT_EQ(t.styles.back().name, "Color_255");
    EXPECT_EQ(t.styles.back().screening, 200);
}

TEST(PlotStyleTable, NamedTablesLoseEmptyAndRepeatedNamesAndStartWithNormal) {
    // Has a colour and a description of its own so that the check at the end can tell a moved
    // style from a newly made "Normal".
    PlotStyle upper_normal = colored("NORMAL", Rgb{9, 8, 7});
    upper_normal.description = "was NORMAL";
    struct Case {
        const char* label;
        std::vector<PlotStyle> in;
        std::vector<std::string> out;
    };
    // Of two names that match when lower-cased, the first is kept with its own spelling. In the
    // first case "normal" is renamed "Normal", "a" falls to "A", and the empty and blank names are
    // dropped.
    const Case cases[] = {
        {"duplicates and blanks",
         {PlotStyle::object("normal"), PlotStyle::object("A"), PlotStyle::object("a"),
          PlotStyle::object(""), PlotStyle::object("   ")},
         {"Normal", "A"}},
        {"normal moved to the front", {PlotStyle::object("A"), upper_normal}, {"Normal", "A"}},
        {"no styles", {}, {"Normal"}},
        {"accented look-alike is not normal",
         {PlotStyle::object("Norm\xC3\xA1l")},
         {"Normal", "Norm\xC3\xA1l"}},
        // Lower-casing is the full Unicode one, not only ASCII.
        {"non-ASCII letters fold",
         {PlotStyle::object("\xC3\x84RGER"), PlotStyle::object("\xC3\xA4rger")},
         {"Normal", "\xC3\x84RGER"}},
        // Capital I with dot above lowers to two characters, i and a combining dot.
        {"full lower-casing",
         {PlotStyle::object("\xC4\xB0X"), PlotStyle::object("i\xCC\x87x")},
         {"Normal", "\xC4\xB0X"}},
    };
    for (const Case& c : cases) {
        const PlotStyleTable t = PlotStyleTable::sanitized(named_table(c.in));
        EXPECT_EQ(t.kind, PlotStyleKind::named) << c.label;
        EXPECT_EQ(names_of(t), c.out) << c.label;
    }

    // The moved style keeps everything but its name.
    const PlotStyleTable moved =
        PlotStyleTable::sanitized(named_table({PlotStyle::object("A"), upper_normal}));
    PlotStyle want = upper_normal;
    want.name = "Normal";
    EXPECT_EQ(moved.styles[0], want);
}

TEST(PlotStyleTable, NamedTablesKeepAtMost1024Styles) {
    // None of these is called "Normal", so one is added in front and the limit of 1024 pushes out
    // the last, S1023. S0 therefore moves to index 1.
    std::vector<PlotStyle> full;
    for (int i = 0; i < 1024; ++i) full.push_back(PlotStyle::object("S" + std::to_string(i)));
    const PlotStyleTable t = PlotStyleTable::sanitized(named_table(full));
    ASSERT_EQ(t.styles.size(), 1024u);
    EXPECT_EQ(t.styles[0], PlotStyle::object("Normal"));
    EXPECT_EQ(t.styles[1].name, "S0");
    EXPECT_EQ(t.styles.back().name, "S1022");

    // A "Normal" beyond the first 1024 styles is cut before it is looked for.
    std::vector<PlotStyle> longer = full;
    // Entry 1025. Were the search done before the cut, this black style would come first instead
    // of a plain one.
    longer.push_back(colored("Normal", kBlack));
    const PlotStyleTable u = PlotStyleTable::sanitized(named_table(longer));
    ASSERT_EQ(u.styles.size(), 1024u);
    EXPECT_EQ(u.styles[0], PlotStyle::object("Normal"));

    // Within the first 1024 it moves to the front and nothing else is lost.
    std::vector<PlotStyle> inside(full.begin(), full.end() - 1);
    // With S0 to S1022 before it this is entry 1024, the last place where a "Normal" is still
    // found.
    inside.push_back(colored("normal", kBlack));
    const PlotStyleTable v = PlotStyleTable::sanitized(named_table(inside));
    ASSERT_EQ(v.styles.size(), 1024u);
    EXPECT_EQ(v.styles[0], colored("Normal", kBlack));
    EXPECT_EQ(v.styles.back().name, "S1022");
}

TEST(PlotStyleTable, ColourDependentTablesHoldExactly255Styles) {
    PlotStyleTable small;
    small.kind = PlotStyleKind::colorDependent;
    // Position decides the name: "Color_9" in third place becomes "Color_3" and keeps its colour.
    // Places 4 to 255 are filled with plain object styles.
    small.styles = {colored("x", Rgb{1, 1, 1}), PlotStyle::object("y"),
                    colored("Color_9", Rgb{3, 3, 3})};
    const PlotStyleTable t = PlotStyleTable::sanitized(small);
    EXPECT_EQ(t.kind, PlotStyleKind::colorDependent);
    ASSERT_EQ(t.styles.size(), 255u);
    EXPECT_EQ(t.styles[0], colored("Color_1", Rgb{1, 1, 1}));
    EXPECT_EQ(t.styles[1], PlotStyle::object("Color_2"));
    EXPECT_EQ(t.styles[2], colored("Color_3", Rgb{3, 3, 3}));
    for (std::size_t i = 3; i < 255; ++i) {
        ASSERT_EQ(t.styles[i], PlotStyle::object("Color_" + std::to_string(i + 1)));
    }

    // Each description holds the style's original index, so reading "254" from the last one shows
    // that the first 255 were kept and the last 45 dropped.
    PlotStyleTable big;
    big.kind = PlotStyleKind::colorDependent;
    for (int i = 0; i < 300; ++i) {
        PlotStyle s = PlotStyle::object("");
        s.description = std::to_string(i);
        big.styles.push_back(s);
    }
    const PlotStyleTable u = PlotStyleTable::sanitized(big);
    ASSERT_EQ(u.styles.size(), 255u);
    EXPECT_EQ(u.styles[254].description, "254");
    EXPECT_EQ(u.styles[254].name, "Color_255");
}

TEST(PlotStyleTable, FieldsAreBroughtIntoRange) {
    // 300 two-byte characters: the cut counts characters, not bytes.
    std::string long_name;
    for (int i = 0; i < 300; ++i) long_name += "\xC3\xA9";
    const std::string first_255 = long_name.substr(0, 510);

    // The name must be trimmed before it is cut; cutting first would spend two of the 255
    // characters on the leading blanks.
    PlotStyle s = PlotStyle::object("  " + long_name + " ");
    s.description = "  " + long_name;
    s.screening = 250;
    s.lineweight = 300;
    s.linetype = " \t ";
    // Sits exactly on the upper limits, 100 and 211, and must pass with both unchanged.
    PlotStyle t = PlotStyle::object("B");
    t.screening = 100;
    t.lineweight = 211;
    t.linetype = "  DASHED ";

    PlotStyleTable table = named_table({s, t});
    table.name = " \t" + long_name;
    table.description = "  kept blanks";
    const PlotStyleTable r = PlotStyleTable::sanitized(table);

    EXPECT_EQ(r.name, first_255);
    EXPECT_EQ(r.description, "  kept blanks");
    ASSERT_EQ(r.styles.size(), 3u);
    const PlotStyle& a = r.styles[1];
    EXPECT_EQ(a.name, first_255);
    // Descriptions are cut but not trimmed: two blanks and 253 characters.
    EXPECT_EQ(a.description, "  " + long_name.substr(0, 506));
    EXPECT_EQ(a.screening, 100);
    EXPECT_EQ(a.lineweight, 211);
    EXPECT_FALSE(a.linetype);
    const PlotStyle& b = r.styles[2];
    EXPECT_EQ(b.screening, 100);
    EXPECT_EQ(b.lineweight, 211);
    EXPECT_EQ(b.linetype, "DASHED");
}

Drawing with_tables(std::vector<std::string> names) {
    Drawing d = Drawing::bare();
    for (std::string& n : names) {
        // The description "own" marks tables held by the drawing, so the lookup test can tell them
        // from builtins of the same name.
        PlotStyleTable t = PlotStyleTable::named(n, "own", {});
        t.name = std::move(n); // exactly as stored, even untrimmed
        d.plot_style_tables.push_back(std::move(t));
    }
    return d;
}

TEST(PlotStyleLookup, DrawingTablesComeFirstThenBuiltins) {
    // The table called "none" is there to show that a request for "none" finds nothing even when
    // such a table exists.
    const Drawing d = with_tables({"none", "Default.CTB", "mine.ctb", "mine.ctb"});
    struct Case {
        const char* request;
        std::optional<std::string> name;
        std::optional<std::string> description;
    };
    // Drawing tables need the full name: "mine" does not reach mine.ctb. The extension may be left
    // out for builtins, as "Monochrome" shows.
    const Case cases[] = {
        {"  NONE ", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" \t", std::nullopt, std::nullopt},
        {"default.ctb", "Default.CTB", "own"},
        {" MINE.CTB ", "mine.ctb", "own"},
        {"mine", std::nullopt, std::nullopt},
        {"Monochrome", "monochrome.ctb", "Every colour prints black"},
        {"unknown.stb", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = plotstyle::plot_style_table(d, c.request);
        ASSERT_EQ(t.has_value(), c.name.has_value()) << "'" << c.request << "'";
        if (!t) continue;
        EXPECT_EQ(t->name, *c.name) << c.request;
        EXPECT_EQ(t->description, *c.description) << c.request;
    }
}

TEST(PlotStyleLookup, NamesOfferedListTheDrawingsThenMissingBuiltins) {
    EXPECT_EQ(plotstyle::plot_style_table_names(Drawing::bare()),
              (std::vector<std::string>{"default.ctb", "monochrome.ctb", "grayscale.ctb",
                                        "default.stb", "monochrome.stb"}));
    // Names from the drawing keep their order, spelling and repeats. A builtin is left out when
    // the drawing has its name in whatever case, so default.ctb and monochrome.stb are not listed
    // again.
    EXPECT_EQ(
        plotstyle::plot_style_table_names(with_tables({"x", "Default.CTB", "x", "MONOCHROME.stb"})),
        (std::vector<std::string>{"x", "Default.CTB", "x", "MONOCHROME.stb", "monochrome.ctb",
                                  "grayscale.ctb", "default.stb"}));
}

} // namespace
