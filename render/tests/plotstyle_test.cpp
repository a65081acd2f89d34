/*
 * Checks how a plot style table changes the ink, width and linetype an entity is drawn with. A
 * Styler is made from a drawing and a table; named_index turns an entity's style name, layer and
 * inherited values into a style index, which then goes with the ink to style_index, apply or
 * linetype. Named tables go by that index, while colour-dependent ones ignore it and go by the
 * ink's palette index or, lacking one, by its colour. Where no style is found, ink, width and
 * linetype stay as they were.
 */
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/plotstyle.hpp"

namespace {

using namespace zendral_render;
using plotstyle::Continuous;
using plotstyle::KeepLinetype;
using plotstyle::LinetypeOverride;
using plotstyle::Styler;
using zendral_color::Rgb;
using zendral_model::PlotStyle;
using zendral_model::PlotStyleKind;
using zendral_model::PlotStyleTable;

using Table = std::shared_ptr<const PlotStyleTable>;

// Tables are built by hand, not repaired, so that odd ones (short, without
// "Normal", with out-of-range values) can be styled too.
Table table_of(PlotStyleKind kind, std::vector<PlotStyle> styles) {
    // Filled while still mutable, then returned as a pointer to const, so that a table can't
    // change once a Styler shares it.
    auto t = std::make_shared<PlotStyleTable>();
    t->name = "t";
    t->kind = kind;
    t->styles = std::move(styles);
    return t;
}

// The names are unique and the styles otherwise untouched. An object style alters nothing, so
// these serve as neutral filler around the one style a test is about.
std::vector<PlotStyle> object_styles(std::size_t n) {
    std::vector<PlotStyle> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(PlotStyle::object("S" + std::to_string(i)));
    return out;
}

// EXPECT is used because ASSERT can't stand in a function that returns a value. After a failure
// the caller gets an empty Styler, and the test runs on, already marked as failed.
Styler make(const Drawing& d, Table t) {
    auto s = Styler::make(d, std::move(t));
    EXPECT_TRUE(s);
    return s ? *s : Styler{};
}

// Only index 7 sets the first field, which marks the foreground colour; the last field carries the
// palette index that colour-dependent tables look up.
Ink index_ink(std::uint8_t aci) {
    return Ink{aci == 7, zendral_color::PALETTE[aci], aci};
}
// A palette index of 0 means that the colour has none, so the style has to be found from the
// colour itself.
Ink true_ink(Rgb c) {
    return Ink{false, c, 0};
}

TEST(Styler, NoTableNoStyler) {
    EXPECT_FALSE(Styler::make(Drawing::bare(), nullptr));
}

TEST(Styler, SelectsTheStyleOfAnInk) {
    const Drawing d = Drawing::bare();
    // Palette indices run from 1 to 255 and styles from 0 to 254, so index n selects style n - 1
    // and 255 entries cover them all.
    const Styler full = make(d, table_of(PlotStyleKind::colorDependent, object_styles(255)));
    const Styler short_table = make(d, table_of(PlotStyleKind::colorDependent, object_styles(10)));
    const Styler named = make(d, table_of(PlotStyleKind::named, object_styles(3)));
    struct Case {
        const char* label;
        const Styler* styler;
        Ink ink;
        std::optional<std::size_t> named;
        std::optional<std::size_t> index;
    };
    // In the ten-entry table index 10 selects style 9 and index 11 nothing. An ink with its own
    // index is never matched by colour: pure red with index 5 gives style 4, not 0. The named
    // table has styles 0 to 2, so 3 is just past its end and also gives nothing.
    const Case cases[] = {
        {"index 1", &full, index_ink(1), std::nullopt, 0},
        {"index 255", &full, index_ink(255), std::nullopt, 254},
        {"named index ignored by colour", &full, index_ink(3), 7, 2},
        // Palette 1 and 10 are both pure red: the lower index wins.
        {"true red", &full, true_ink({255, 0, 0}), std::nullopt, 0},
        {"true near red", &full, true_ink({250, 6, 3}), std::nullopt, 0},
        {"true grey", &full, true_ink({128, 128, 128}), std::nullopt, 7},
        {"true colour keeps its index", &full, Ink{false, {255, 0, 0}, 5}, std::nullopt, 4},
        {"within a short table", &short_table, index_ink(10), std::nullopt, 9},
        {"beyond a short table", &short_table, index_ink(11), std::nullopt, std::nullopt},
        {"named without index", &named, index_ink(1), std::nullopt, std::nullopt},
        {"named index", &named, index_ink(1), 2, 2},
        {"named index beyond", &named, index_ink(1), 3, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.styler->style_index(c.ink, c.named), c.index) << c.label;
        const PlotStyle* s = c.styler->style_for(c.ink, c.named);
        if (c.index) {
            // Compares addresses: the result has to point into the shared table, not to a copy.
            EXPECT_EQ(s, &c.styler->table->styles[*c.index]) << c.label;
        } else {
            EXPECT_EQ(s, nullptr) << c.label;
        }
    }
}

TEST(Styler, AppliesColourGreyScreeningAndLineweight) {
    struct Case {
        const char* label;
        PlotStyle style;
        Ink ink;
        bool lineweights;
        float width;
        Ink want;
        float want_width;
    };
    // Starts from a neutral style and applies one change, so that each case shows only the
    // property it is about.
    auto style = [](auto change) {
        PlotStyle s = PlotStyle::object("Color_1");
        change(s);
        return s;
    };
    // Stored as white but treated as black once a style greys or screens it, as the cases below
    // expect.
    const Ink fg{true, {255, 255, 255}, 7};
    const Ink red{false, {255, 0, 0}, 1};
    // Lineweights are in hundredths of the width's unit: 50 gives 0.5, and 250 is held to 2.11.
    // Screening mixes towards white in whole numbers: the foreground, taken as black, at 50 gives
    // 255 - 255 * 50 / 100 = 255 - 127 = 128.
    const Case cases[] = {
        {"object style keeps fg", style([](PlotStyle&) {}), fg, true, 0.25f, fg, 0.25f},
        {"lineweight only", style([](PlotStyle& s) { s.lineweight = 50; }), fg, true, 0.25f, fg,
         0.5f},
        {"lineweights off", style([](PlotStyle& s) { s.lineweight = 50; }), red, false, 0.0f, red,
         0.0f},
        {"lineweight capped", style([](PlotStyle& s) { s.lineweight = 250; }), red, true, 0.0f, red,
         2.11f},
        {"colour replaces", style([](PlotStyle& s) {
             // A colour from the style clears the foreground mark, since the ink no longer follows
             // the background, but the palette index stays 7.
             s.color = Rgb{10, 20, 30};
         }),
         fg, true, 0.25f, Ink{false, {10, 20, 30}, 7}, 0.25f},
        {"fg screened 50", style([](PlotStyle& s) { s.screening = 50; }), fg, true, 0.0f,
         Ink{false, {128, 128, 128}, 7}, 0.0f},
        {"screening 0 is white", style([](PlotStyle& s) { s.screening = 0; }), red, true, 0.0f,
         Ink{false, {255, 255, 255}, 1}, 0.0f},
        {"grey of red", style([](PlotStyle& s) { s.grayscale = true; }), red, true, 0.0f,
         Ink{false, {54, 54, 54}, 1}, 0.0f},
        {"grey of fg is black", style([](PlotStyle& s) { s.grayscale = true; }), fg, true, 0.0f,
         Ink{false, {0, 0, 0}, 7}, 0.0f},
        // Grey first (54), then screening: 255 - (255 - 54) * 50 / 100 = 155.
        {"grey then screening", style([](PlotStyle& s) {
             s.grayscale = true;
             s.screening = 50;
         }),
         red, true, 0.0f, Ink{false, {155, 155, 155}, 1}, 0.0f},
        {"colour, grey and width together", style([](PlotStyle& s) {
             // The order shows in the result: the red ink is first replaced by green, and only
             // then greyed, giving 0.7152 * 255 = 182. Greying the red first would have given 54.
             s.color = Rgb{0, 255, 0};
             s.grayscale = true;
             s.lineweight = 35;
         }),
         red, true, 0.1f, Ink{false, {182, 182, 182}, 1}, 0.35f},
        {"screening above 100 counts as 100", style([](PlotStyle& s) {
             s.color = Rgb{0, 0, 200};
             // Without the limit the red channel would come to 255 - 255 * 180 / 100 = -204; at
             // 100 the colour stays unchanged.
             s.screening = 180;
         }),
         red, true, 0.0f, Ink{false, {0, 0, 200}, 1}, 0.0f},
    };
    const Drawing d = Drawing::bare();
    for (const Case& c : cases) {
        std::vector<PlotStyle> styles = object_styles(255);
        // Puts the style where the ink's palette index leads, one below it. The inks used have
        // index 7 or 1; an index of 0 would wrap around to a huge offset.
        styles[c.ink.aci - 1] = c.style;
        const Styler s = make(d, table_of(PlotStyleKind::colorDependent, styles));
        const auto [ink, width] = s.apply(c.ink, std::nullopt, c.lineweights, c.width);
        EXPECT_EQ(ink, c.want) << c.label;
        EXPECT_FLOAT_EQ(width, c.want_width) << c.label;
    }
}

TEST(Styler, WithoutAStyleInkAndWidthStay) {
    PlotStyle black = PlotStyle::object("Black");
    black.color = Rgb{0, 0, 0};
    black.lineweight = 100;
    const Drawing d = Drawing::bare();
    // Both tables hold a single style. In the named one, index 1 is past the end. In the
    // colour-dependent one, palette index 9 asks for style 8, and the named index 0 passed below
    // must not be used in its place.
    const Styler named = make(d, table_of(PlotStyleKind::named, {black}));
    const Styler short_table = make(d, table_of(PlotStyleKind::colorDependent, {black}));
    const Ink ink{false, {1, 2, 3}, 9};
    EXPECT_EQ(named.apply(ink, std::nullopt, true, 0.3f), std::make_pair(ink, 0.3f));
    EXPECT_EQ(named.apply(ink, 1, true, 0.3f), std::make_pair(ink, 0.3f));
    EXPECT_EQ(short_table.apply(ink, 0, true, 0.3f), std::make_pair(ink, 0.3f));
    // The same table does style what it covers.
    EXPECT_EQ(named.apply(ink, 0, true, 0.3f), std::make_pair(Ink{false, {0, 0, 0}, 9}, 1.0f));
}

// Layers: "0" plots Thin, Walls Heavy, Plain a style the table lacks, Spaced
// Heavy with blanks around it.
Drawing layered_drawing() {
    Drawing d = Drawing::bare();
    // Cleared first, so that a lookup by name can meet only the four layers added here.
    d.layers.clear();
    auto add = [&](const char* name, const char* style) {
        zendral_model::Layer l = zendral_model::Layer::make(name);
        l.plotStyle = style;
        d.layers.push_back(l);
    };
    add("0", "Thin");
    add("Walls", "Heavy");
    add("Plain", "Missing");
    add("Spaced", "  heavy ");
    return d;
}

TEST(Styler, NamedIndexFollowsNameLayerAndBlock) {
    const Drawing d = layered_drawing();
    // The order fixes the expected numbers below: Normal is 0, Heavy 1 and Thin 2.
    const Styler s = make(
        d, table_of(PlotStyleKind::named, {PlotStyle::object("Normal"), PlotStyle::object("Heavy"),
                                           PlotStyle::object("Thin")}));
    struct Case {
        const char* label;
        const char* layer;
        const char* plot_style;
        std::optional<std::string> inherited_layer;
        std::optional<std::size_t> inherited_style;
        std::optional<std::size_t> want;
    };
    // Names match without regard to case or surrounding blanks. An unknown name, a missing layer
    // or an unknown layer style falls back to Normal, 0. The inherited layer counts only for
    // entities on layer "0": with Walls inherited, its style Heavy gives 1, while an entity on
    // Plain still gets 0. ByBlock takes the inherited index, or Normal when there is none.
    const Case cases[] = {
        {"own name, blanks and case", "Walls", " normal ", {}, {}, 0},
        {"own name", "Walls", "THIN", {}, {}, 2},
        {"unknown name", "Walls", "Nope", {}, {}, 0},
        {"by layer", "Walls", "ByLayer", {}, {}, 1},
        {"by layer in capitals", "Walls", "BYLAYER", {}, {}, 1},
        {"empty is by layer", "Walls", "  ", {}, {}, 1},
        {"layer name case", "WALLS", "ByLayer", {}, {}, 1},
        {"layer style trimmed", "Spaced", "ByLayer", {}, {}, 1},
        {"layer style not in table", "Plain", "BYLAYER", {}, {}, 0},
        {"layer missing", "Nowhere", "ByLayer", {}, {}, 0},
        {"layer 0 outside a reference", "0", "ByLayer", {}, {}, 2},
        {"layer 0 inside a reference", "0", "ByLayer", "Walls", {}, 1},
        {"other layers do not inherit", "Plain", "ByLayer", "Walls", {}, 0},
        {"by block inherits", "Walls", "ByBlock", {}, 2, 2},
        {"by block without reference", "Walls", " byblock ", {}, {}, 0},
        {"own name beats inherited", "0", "Heavy", "Plain", 2, 1},
    };
    for (const Case& c : cases) {
        // A fresh context for each case, so that values inherited in one case can't leak into the
        // next. The two inherited fields stand for an enclosing block reference; empty means the
        // entity is in none.
        Ctx ctx;
        ctx.drawing = &d;
        ctx.inherited_layer = c.inherited_layer;
        ctx.inherited_style = c.inherited_style;
        zendral_model::Common common;
        common.layer = c.layer;
        common.plotStyle = c.plot_style;
        EXPECT_EQ(s.named_index(ctx, common), c.want) << c.label;
    }
}

TEST(Styler, NamedIndexWithoutNormalOrForColourTables) {
    const Drawing d = layered_drawing();
    Ctx ctx;
    ctx.drawing = &d;
    zendral_model::Common c;
    c.layer = "Walls";

    // With no Normal to fall back on, a failed lookup gives no index at all.
    const Styler no_normal = make(d, table_of(PlotStyleKind::named, {PlotStyle::object("Heavy")}));
    for (const char* style : {"Nope", "ByBlock", "ByLayer", "heavy"}) {
        c.plotStyle = style;
        // "Nope" is unknown and "ByBlock" has nothing to inherit, so both give none. "ByLayer"
        // goes through Walls to Heavy, and "heavy" matches directly, so both give 0.
        EXPECT_EQ(no_normal.named_index(ctx, c),
                  std::string(style) == "Nope" || std::string(style) == "ByBlock"
                      ? std::nullopt
                      : std::optional<std::size_t>(0))
            << style;
    }
    // This layer's style is "Missing", so going by layer fails here just as an unknown name does.
    c.layer = "Plain";
    c.plotStyle = "ByLayer";
    EXPECT_EQ(no_normal.named_index(ctx, c), std::nullopt);
    // The entity keeps its colours when no style governs it.
    const Ink ink{true, {255, 255, 255}, 7};
    EXPECT_EQ(no_normal.apply(ink, no_normal.named_index(ctx, c), true, 0.2f).first, ink);

    const Styler colour = make(d, table_of(PlotStyleKind::colorDependent, object_styles(255)));
    c.plotStyle = "Normal";
    EXPECT_EQ(colour.named_index(ctx, c), std::nullopt);
}

TEST(Styler, LinetypeOverridesResolveAgainstDrawingThenStandard) {
    Drawing d = Drawing::bare();
    // 1 means metric, which decides the size of the standard linetypes: the HIDDEN2 expected below
    // has a dash of 0.125 inch, 3.175 in millimetres.
    d.header.set("MEASUREMENT", zendral_model::HVal::Int{1});
    const Linetype mine = Linetype::simple("Mine", "", {1.0, -0.5});
    const Linetype own_dashed = Linetype::simple("DASHED", "drawing's", {7.0, -7.0});
    d.linetypes.push_back(mine);
    d.linetypes.push_back(Linetype::simple("Empty", "", {}));
    // Shares its name with a standard linetype but has other lengths, so the test can tell which
    // of the two was taken.
    d.linetypes.push_back(own_dashed);

    // A null name leaves the style's linetype unset, which should keep the entity's own.
    auto with_lt = [](const char* name) {
        PlotStyle s = PlotStyle::object(name ? name : "x");
        if (name) s.linetype = name;
        return s;
    };
    // Position matters: entry i here is style i in the table and entry i in `want`.
    const char* names[] = {nullptr, "CONTINUOUS", "Solid",   "mine",
                           "empty", "dashed",     "hidden2", "Nowhere"};
    std::vector<PlotStyle> styles;
    for (const char* n : names) styles.push_back(with_lt(n));
    const Styler s = make(d, table_of(PlotStyleKind::named, styles));

    const Linetype hidden2 =
        Linetype::simple("HIDDEN2", "Hidden (.5x) _ _ _ _ _", {3.175, -1.5875});
    // A linetype without elements counts as continuous. A name found in neither the drawing nor
    // the standard set keeps the entity's linetype, as does a style that names none.
    const LinetypeOverride want[] = {KeepLinetype{}, Continuous{}, Continuous{}, mine,
                                     Continuous{},   own_dashed,   hidden2,      KeepLinetype{}};
    ASSERT_EQ(s.overrides.size(), std::size(want));
    const Ink ink{false, {1, 1, 1}, 1};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const LinetypeOverride got = s.linetype(ink, i);
        const auto* lt = std::get_if<Linetype>(&got);
        const auto* want_lt = std::get_if<Linetype>(&want[i]);
        // Has to be an ASSERT: `want_lt` is dereferenced below whenever `lt` is set, so both must
        // hold a linetype or neither. The index comparison after it tells KeepLinetype from
        // Continuous, for which both pointers are null.
        ASSERT_EQ(lt != nullptr, want_lt != nullptr) << (names[i] ? names[i] : "none");
        EXPECT_EQ(got.index(), want[i].index()) << (names[i] ? names[i] : "none");
        if (lt) {
            EXPECT_EQ(lt->name, want_lt->name);
            ASSERT_EQ(lt->elements.size(), want_lt->elements.size());
            for (std::size_t k = 0; k < lt->elements.size(); ++k) {
                EXPECT_DOUBLE_EQ(lt->elements[k].length, want_lt->elements[k].length);
            }
        }
    }
    EXPECT_TRUE(std::holds_alternative<KeepLinetype>(s.linetype(ink, std::nullopt)));
    // Far past the eight styles: an index out of range changes nothing, just like no index.
    EXPECT_TRUE(std::holds_alternative<KeepLinetype>(s.linetype(ink, 99)));
}

TEST(Styler, ColourTablesImposeLinetypesByPaletteIndex) {
    std::vector<PlotStyle> styles = object_styles(255);
    // Style 2 belongs to palette index 3, pure green, and is the only one that imposes a linetype.
    styles[2].linetype = "Continuous";
    // The drawing is a temporary that is gone after this statement, so the linetype calls below
    // must work without it.
    const Styler s = make(Drawing::bare(), table_of(PlotStyleKind::colorDependent, styles));
    // Index 3 leads to the style directly, and index 0 reaches it through the green colour. With
    // index 4 the same green goes to style 3, which keeps the linetype, because the index comes
    // before the colour.
    EXPECT_TRUE(std::holds_alternative<Continuous>(s.linetype(Ink{false, {0, 255, 0}, 3}, {})));
    EXPECT_TRUE(std::holds_alternative<Continuous>(s.linetype(Ink{false, {0, 255, 0}, 0}, {})));
    EXPECT_TRUE(std::holds_alternative<KeepLinetype>(s.linetype(Ink{false, {0, 255, 0}, 4}, {})));
}

} // namespace
