// Table and multileader styles: TABLESTYLE and MLEADERSTYLE creating,
// changing and listing styles; the cell styles of a table style defined,
// changed and deleted through TABLESTYLE.CELLSTYLE (JSON and typed) and
// through TABLESTYLE's `cellStyle`; and the readers of colours, lineweights
// and alignments.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/properties/props_styles.hpp"
#include "cmd/tables/table_cells.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/table_style.hpp"

// A named namespace: the unity build joins these tests with others.
namespace tablestyle_tests {

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::testing::Harness;
using zendral_model::CellFormat;
using zendral_model::CellStyle;
using zendral_model::Color;
using zendral_model::Drawing;
using zendral_model::Lineweight;
using zendral_model::MLeaderStyle;
using zendral_model::TableStyle;
namespace cells = zendral_engine::cmd::table::cells;
namespace pr = zendral_engine::cmd::props;

// A successful result gives the fixed text "(no error)", so comparing against an expected message
// fails with something readable and error() is not called on a result that has none.
std::string error_of(const EngineResult<JsonValue>& r) {
    return r.ok() ? std::string("(no error)") : r.error().text();
}

// Fixture that pairs a harness with the drawing of its current document. Tests and loop bodies
// that need a clean drawing build their own, so a style added in one case cannot show up in the
// next. The order of the members matters: s refers into h, so h has to be declared, and therefore
// constructed, first.
struct Tables {
    Harness h;
    zendral_engine::Session& s = h.session();

    // The values below are those of the inch-sized styles, not the metric
    // drawing's own.
    Tables() {
        // Only entry 0 of each list is replaced, so these two entries must already exist in the
        // harness's drawing. Later expectations such as text height 0.18, margin 0.06 and landing
        // gap 0.09 rest on this reset.
        setup().table_styles[0] = TableStyle{};
        setup().mleader_styles[0] = MLeaderStyle{};
    }

    // Writes straight into the current drawing without running a command. Use it to arrange a test
    // before taking a copy of pointer(), since the comparison is meant to show only what the
    // command did.
    Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const Drawing& drawing() const { return h.drawing(); }
    // Tests copy this with `const auto before` and compare it after a command. An equal pointer
    // means the document still holds the very same drawing object, which is stricter than
    // comparing the styles one by one.
    const zendral_engine::DrawingPtr& pointer() const { return s.docs[s.current].drawing; }
    // A refusal comes back inside the result, where error_of() can read it.
    EngineResult<JsonValue> run(std::string_view command, const json& args) {
        return s.execute(command, args);
    }
    // Null when there is no such style. Look the style up again after another command instead of
    // keeping the pointer, because the command may put another drawing in place.
    const TableStyle* table_style(std::string_view name) const {
        return drawing().table_styles.find(name);
    }
    const MLeaderStyle* mleader_style(std::string_view name) const {
        return drawing().mleader_styles.find(name);
    }
    // An unset variable reads as "(unset)", which keeps it distinct from one that is set to an
    // empty string.
    std::string header(std::string_view name) const {
        return drawing().header.str(name, "(unset)");
    }
    // Adds a default style under the given name and leaves CTABLESTYLE alone, whereas the
    // tablestyle command also makes the style current.
    void add_table_style(const std::string& name) {
        TableStyle t;
        t.name = name;
        setup().table_styles.push_back(t);
    }
    // The table style must exist, as the lookup is dereferenced directly. The cell style need not
    // be stored: for a built-in name such as Header the result then holds the derived values.
    CellStyle cell(std::string_view table, std::string_view name) const {
        return table_style(table)->cell_style(name);
    }
};

// --- TABLESTYLE and MLEADERSTYLE ---

TEST(TableStyleCommand, WithoutAUsableNameBothOnlyList) {
    for (const char* command : {"tablestyle", "mleaderstyle"}) {
        // Four ways of giving no usable name: null, an empty object, blanks only, and a number.
        // The last also carries a text height of 3, which must have no effect because there is no
        // style to apply it to.
        for (const json& args : {json(nullptr), json::object(), json{{"name", "   "}},
                                 json{{"name", 5}, {"textHeight", 3}}}) {
            Tables t;
            const auto before = t.pointer();
            auto r = t.run(command, args);
            ASSERT_TRUE(r.ok()) << command << " " << args.dump() << ": " << error_of(r);
            // Listing must not touch the drawing at all, so the pointer itself is compared.
            EXPECT_EQ(t.pointer(), before) << command << " " << args.dump();
            EXPECT_EQ(r->get()["current"], "Standard");
            ASSERT_EQ(r->get()["styles"].size(), 1u);
            EXPECT_EQ(r->get()["styles"][0]["name"], "Standard");
        }
    }
    // Typed, the commands run at once with a null argument.
    Tables t;
    ASSERT_TRUE(t.h.type("tablestyle").ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

// The name is given with blanks around it and is stored trimmed, in the list as well as in
// CTABLESTYLE.
TEST(TableStyleCommand, ANewStyleHasTheDefaultsAndBecomesCurrent) {
    Tables t;
    auto r = t.run("tablestyle", {{"name", " Report "}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    const json report = {{"name", "Report"},
                         {"textHeight", 0.18},
                         {"margin", 0.06},
                         {"title", true},
                         {"header", true}};
    // Standard is at index 0 and the new style is appended after it. The whole object is compared,
    // so this also shows that a style with no stored cell styles is listed without a `cellStyles`
    // key.
    EXPECT_EQ(r->get()["styles"][1], report);
    EXPECT_EQ(r->get()["current"], "Report");
    EXPECT_EQ(t.header("CTABLESTYLE"), "Report");
}

// Unusable values are passed over here and the command still succeeds, unlike in
// tablestyle.cellstyle, which refuses them. A text height must be above zero, so 0 keeps 0.18,
// while a margin of 0 is valid. The text "false" is not a boolean and leaves title on; the real
// false switches header off.
TEST(TableStyleCommand, AnExistingStyleChangesWithinRange) {
    Tables t;
    auto r = t.run("tablestyle", {{"name", "STANDARD"},
                                  {"textHeight", 0},
                                  {"margin", 0},
                                  {"title", "false"},
                                  {"header", false}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    // "STANDARD" matched the existing style regardless of case; a second entry here would mean
    // that it had been added as new.
    ASSERT_EQ(t.drawing().table_styles.size(), 1u);
    const TableStyle* s = t.table_style("Standard");
    EXPECT_EQ(s->name, "Standard");
    EXPECT_EQ(s->textHeight, 0.18);
    EXPECT_EQ(s->margin, 0.0);
    EXPECT_TRUE(s->title);
    EXPECT_FALSE(s->header);
    // The variable takes the name as it was typed, while the style keeps its own spelling.
    EXPECT_EQ(t.header("CTABLESTYLE"), "STANDARD");

    ASSERT_TRUE(t.run("tablestyle", {{"name", "Standard"}, {"textHeight", -1}}).ok());
    EXPECT_EQ(t.table_style("Standard")->textHeight, 0.18);
    ASSERT_TRUE(t.run("tablestyle", {{"name", "Standard"}, {"textHeight", 0.25}}).ok());
    EXPECT_EQ(t.table_style("Standard")->textHeight, 0.25);
}

// Zero is a valid arrow size and dogleg length but not a valid text height, and a landing gap of
// -1 is ignored, so those two keep 0.18 and 0.09. The text style is stored by name without having
// to exist. With `current` false the style is made but CMLEADERSTYLE stays as it was.
TEST(TableStyleCommand, MultileaderStyleFields) {
    Tables t;
    const std::string before = t.header("CMLEADERSTYLE");
    auto r = t.run("mleaderstyle", {{"name", "Call"},
                                    {"current", false},
                                    {"arrowSize", 0},
                                    {"dogleg", 0},
                                    {"textHeight", 0},
                                    {"landingGap", -1},
                                    {"textStyle", "NoSuchStyle"},
                                    {"annotative", true}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    const MLeaderStyle* m = t.mleader_style("Call");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->arrowSize, 0.0);
    EXPECT_EQ(m->dogleg, 0.0);
    EXPECT_EQ(m->textHeight, 0.18);
    EXPECT_EQ(m->landingGap, 0.09);
    EXPECT_EQ(m->textStyle, "NoSuchStyle");
    EXPECT_TRUE(m->annotative);
    EXPECT_EQ(t.header("CMLEADERSTYLE"), before);
    EXPECT_EQ(r->get()["styles"].back()["textStyle"], "NoSuchStyle");

    // A name alone is enough to make an existing style current. Again the variable gets the typed
    // spelling, and the style is not renamed.
    ASSERT_TRUE(t.run("mleaderstyle", {{"name", "call"}}).ok());
    EXPECT_EQ(t.header("CMLEADERSTYLE"), "call");
    EXPECT_EQ(t.mleader_style("Call")->name, "Call");
}

// A name with "<" or a line break is refused under the prefix of the command that was run, and the
// drawing is left as it was.
TEST(TableStyleCommand, NewNamesFollowTheTableNameRule) {
    for (const char* command : {"tablestyle", "mleaderstyle"}) {
        Tables t;
        const auto before = t.pointer();
        EXPECT_EQ(error_of(t.run(command, {{"name", "a<b"}})),
                  "invalid parameters for `" + std::string(command) + "`: bad style name");
        EXPECT_EQ(error_of(t.run(command, {{"name", "two\nlines"}})),
                  "invalid parameters for `" + std::string(command) + "`: bad style name");
        EXPECT_EQ(t.pointer(), before);
    }
    // Called directly on a session without documents. Even the null argument that would otherwise
    // just list the styles gives an error, since there is no drawing to list from.
    zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(error_of(pr::run_tablestyle(none, nullptr)), "no active document");
    EXPECT_EQ(error_of(pr::run_mleaderstyle(none, nullptr)), "no active document");
}

// The nested object names a table style of its own, "Other", and the outer name must win: Data is
// changed in Report and Other stays without cell styles.
TEST(TableStyleCommand, TheCellStyleGoesIntoTheNamedTableStyle) {
    Tables t;
    t.add_table_style("Other");
    auto r = t.run("tablestyle",
                   {{"name", "Report"},
                    {"cellStyle", {{"name", "Data"}, {"fill", "red"}, {"style", "Other"}}}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(t.cell("Report", "Data").fill, std::optional<Color>(Color::Index{1}));
    EXPECT_TRUE(t.table_style("Other")->cellStyles.empty());
    // The listing holds whole styles, their cell styles included.
    EXPECT_EQ(r->get()["styles"][2]["cellStyles"][0]["fill"],
              zendral_color::to_json_value(Color(Color::Index{1})));
}

// The table style and its nested cell style succeed or fail together. Here "New" is a valid name
// and only precision 9 is wrong, yet neither part may remain.
TEST(TableStyleCommand, ARefusedCellStyleTakesTheTableStyleBackToo) {
    Tables t;
    const auto before = t.pointer();
    auto r =
        t.run("tablestyle", {{"name", "New"}, {"cellStyle", {{"name", "Data"}, {"precision", 9}}}});
    // The prefix names tablestyle.cellstyle although tablestyle was run, because the nested part
    // reports under its own command.
    EXPECT_EQ(error_of(r),
              "invalid parameters for `tablestyle.cellstyle`: invalid precision 9 (0..8)");
    EXPECT_EQ(t.pointer(), before);
    EXPECT_EQ(t.table_style("New"), nullptr);

    // Called directly, outside the command's own roll-back.
    auto direct = pr::run_tablestyle(
        t.s, {{"name", "Standard"}, {"margin", 1.0}, {"cellStyle", {{"name", " "}}}});
    EXPECT_EQ(error_of(direct),
              "invalid parameters for `tablestyle.cellstyle`: `name` of the cell style is "
              "required");
    // Margin 1.0 is valid by itself, so this would read 1.0 if the function left its own change in
    // the drawing after the cell style was refused.
    EXPECT_EQ(t.table_style("Standard")->margin, 0.06);
}

// --- Cell styles ---

bool holds(const std::vector<std::string>& lines, const std::string& line) {
    // Compares whole lines, so an echoed line with extra text before or after does not count.
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps the order of the reply, in which the built-in Title, Header and Data come before the
// custom styles whether or not they are stored.
std::vector<std::string> names_of(const json& reply) {
    std::vector<std::string> out;
    for (const json& c : reply["cellStyles"]) out.push_back(c["name"]);
    return out;
}

TEST(CellStyleDefine, ACustomStyleStartsAsACopyOfData) {
    Tables t;
    // No `style` argument is passed below, so the command falls back on this variable. It is in
    // lower case on purpose: the reply must still give the style's own name, "Standard".
    t.setup().header.set_str("CTABLESTYLE", "standard");
    auto r =
        t.run("tablestyle.cellstyle", {{"name", "Money"}, {"format", "decimal"}, {"precision", 2}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(r->get()["style"], "Standard");
    EXPECT_EQ(names_of(r->get()), (std::vector<std::string>{"Title", "Header", "Data", "Money"}));
    // The expected value is Data with just three fields altered. Comparing whole structures then
    // catches any other field that was not copied.
    CellStyle expected = t.cell("Standard", "Data");
    expected.name = "Money";
    expected.format = CellFormat::decimal;
    expected.precision = 2;
    EXPECT_EQ(t.cell("Standard", "Money"), expected);
    EXPECT_EQ(r->get()["cellStyles"][3], zendral_model::to_json_value(expected));
}

TEST(CellStyleDefine, BuiltInsAndDeletion) {
    Tables t;
    // Title with its derived values is not stored.
    auto r = t.run("tablestyle.cellstyle", {{"name", "title"}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_TRUE(t.table_style("Standard")->cellStyles.empty());
    EXPECT_EQ(r->get()["cellStyles"][0]["name"], "Title");

    ASSERT_TRUE(t.run("tablestyle.cellstyle", {{"name", "Header"}, {"align", "BR"}}).ok());
    // Alignments are numbered 1 to 9 by rows, from TL = 1 to BR = 9, so the middle centre that
    // Header has by default is 5.
    EXPECT_EQ(t.cell("Standard", "Header").align, 9);
    // Deleting a built-in only drops its stored override. The style can still be read and goes
    // back to its derived values, here from 9 to 5.
    ASSERT_TRUE(t.run("tablestyle.cellstyle", {{"name", "header"}, {"delete", true}}).ok());
    EXPECT_EQ(t.cell("Standard", "Header").align, 5);
    // Deleting a built-in that is not stored never fails.
    EXPECT_TRUE(t.run("tablestyle.cellstyle", {{"name", "Header"}, {"delete", true}}).ok());
    // Only the built-in names may be deleted without being stored; an unknown custom name is an
    // error.
    EXPECT_EQ(error_of(t.run("tablestyle.cellstyle", {{"name", "Gone"}, {"delete", true}})),
              "invalid parameters for `tablestyle.cellstyle`: no cell style Gone");
    // A long name is cut to 255 characters.
    const std::string longer(300, 'q');
    ASSERT_TRUE(t.run("tablestyle.cellstyle", {{"name", longer}}).ok());
    EXPECT_EQ(t.table_style("Standard")->cellStyles.back().name, std::string(255, 'q'));
}

// The limit counts custom names, not stored entries. This must hold in both directions: overrides
// stay possible on a full list, and removing one does not make room for a custom style.
TEST(CellStyleDefine, AtMost64CustomStylesBesideTheBuiltInOnes) {
    Tables t;
    // Overrides of the built-in names first: they take no room of the 64.
    ASSERT_TRUE(t.run("tablestyle.cellstyle", {{"name", "Header"}, {"align", "BR"}}).ok());
    for (int i = 0; i < 64; ++i) {
        auto r = t.run("tablestyle.cellstyle", {{"name", "S" + std::to_string(i)}});
        ASSERT_TRUE(r.ok()) << i << ": " << error_of(r);
    }
    const std::string full = "invalid parameters for `tablestyle.cellstyle`: too many cell styles";
    EXPECT_EQ(error_of(t.run("tablestyle.cellstyle", {{"name", "Extra"}})), full);
    // A change to a stored style still fits.
    EXPECT_TRUE(t.run("tablestyle.cellstyle", {{"name", "s3"}, {"fill", 2}}).ok());
    EXPECT_EQ(t.cell("Standard", "S3").fill, std::optional<Color>(Color::Index{2}));
    // Every built-in name is accepted on the full list and its change is kept.
    struct Case {
        const char* name;
        int fill;
    };
    // The spellings differ on purpose. "HEADER" must land in the override stored at the start and
    // not add a second one beside it.
    for (const Case c : {Case{"Data", 1}, Case{"title", 3}, Case{"HEADER", 4}}) {
        auto r = t.run("tablestyle.cellstyle", {{"name", c.name}, {"fill", c.fill}});
        ASSERT_TRUE(r.ok()) << c.name << ": " << error_of(r);
        EXPECT_EQ(t.cell("Standard", c.name).fill,
                  std::optional<Color>(Color::Index{static_cast<std::uint8_t>(c.fill)}))
            << c.name;
    }
    EXPECT_EQ(t.cell("Standard", "Header").align, 9); // the earlier override is kept too
    // 64 custom styles plus one override each for Header, Data and Title make 67; a duplicate
    // Header would make it 68.
    EXPECT_EQ(t.table_style("Standard")->cellStyles.size(), 67u);
    // The overrides still leave no room for another custom style, and a
    // deleted override gives none either.
    ASSERT_TRUE(t.run("tablestyle.cellstyle", {{"name", "Data"}, {"delete", true}}).ok());
    // 66 entries are stored at this point, fewer than the 67 before, but 64 of them are still
    // custom, so the refusal stands.
    EXPECT_EQ(error_of(t.run("tablestyle.cellstyle", {{"name", "Extra"}})), full);
    EXPECT_EQ(t.cell("Standard", "Data").fill, std::nullopt);
}

// Each case runs on a fresh drawing and gives the message without its common prefix. Several sit
// just outside a limit, such as colour 256 or precision 9 and -1. Others have the right value in
// the wrong type: alignment accepts the integer 5 but neither 5.0 nor "5".
TEST(CellStyleDefine, BadValuesAreRefusedAndNothingIsStored) {
    const std::string bad = "invalid parameters for `tablestyle.cellstyle`: ";
    const std::string align = " (TL, TC, TR, ML, MC, MR, BL, BC, BR)";
    struct Case {
        json args;
        std::string message;
    };
    const Case cases[] = {
        {{{"style", "Nope"}, {"name", "Data"}}, "no such table style"},
        {{{"name", "   "}}, "`name` of the cell style is required"},
        {{{"name", 3}}, "`name` of the cell style is required"},
        {{{"name", "A"}, {"textHeight", 0}}, "invalid textHeight: 0"},
        {{{"name", "A"}, {"textHeight", "2"}}, "invalid textHeight: \"2\""},
        {{{"name", "A"}, {"margin", -0.5}}, "invalid margin: -0.5"},
        {{{"name", "A"}, {"marginV", 2e9}}, "invalid marginV: 2000000000.0"},
        {{{"name", "A"}, {"textColor", nullptr}}, "invalid textColor null"},
        {{{"name", "A"}, {"textColor", 256}}, "invalid textColor 256"},
        {{{"name", "A"}, {"fill", true}}, "invalid fill true"},
        {{{"name", "A"}, {"align", 0}}, "invalid align 0" + align},
        {{{"name", "A"}, {"align", 5.0}}, "invalid align 5.0" + align},
        {{{"name", "A"}, {"align", "5"}}, "invalid align \"5\"" + align},
        {{{"name", "A"}, {"borders", {{"middle", true}}}}, "unknown border middle"},
        {{{"name", "A"}, {"borders", {{"all", {{"lineweight", 2.5}}}}}}, "invalid lineweight 2.5"},
        {{{"name", "A"}, {"borders", {{"top", {{"color", "mauve"}}}}}},
         "invalid border color \"mauve\""},
        {{{"name", "A"}, {"format", "Currency"}},
         "invalid format Currency (general, decimal, percent, text)"},
        {{{"name", "A"}, {"precision", 9}}, "invalid precision 9 (0..8)"},
        {{{"name", "A"}, {"precision", -1}}, "invalid precision -1 (0..8)"},
        {{{"name", "Bell\x07"}}, "bad cell style name"},
        // The first bad value ends the run before a later good one.
        {{{"name", "A"}, {"fill", 3}, {"precision", 99}}, "invalid precision 99 (0..8)"},
    };
    for (const Case& c : cases) {
        Tables t;
        EXPECT_EQ(error_of(t.run("tablestyle.cellstyle", c.args)), bad + c.message)
            << c.args.dump();
        // Fields read before the bad one must not survive. In the last case fill 3 is valid, but
        // precision 99 stops the run and "A" is not stored even in part.
        EXPECT_TRUE(t.table_style("Standard")->cellStyles.empty()) << c.args.dump();
    }
}

// Each case defines a new style with a few arguments and checks the result. Null, or a value of an
// unsuitable kind, may count as accepted and leave the default: a null text height keeps 0.18, and
// format 2 keeps general.
TEST(CellStyleDefine, AcceptedValues) {
    struct Case {
        json args;
        std::function<void(const CellStyle&)> check;
    };
    const Case cases[] = {
        {{{"margin", 0}}, [](const CellStyle& c) { EXPECT_EQ(c.marginH + c.marginV, 0.0); }},
        {{{"marginH", 0.5}, {"marginV", 0.25}},
         [](const CellStyle& c) {
             // Compared as a pair so that swapped horizontal and vertical margins would fail; a
             // plain `margin` sets both at once.
             EXPECT_EQ(std::pair(c.marginH, c.marginV), std::pair(0.5, 0.25));
         }},
        {{{"textHeight", nullptr}}, [](const CellStyle& c) { EXPECT_EQ(c.textHeight, 0.18); }},
        {{{"textColor", 255}},
         [](const CellStyle& c) { EXPECT_EQ(c.textColor, Color(Color::Index{255})); }},
        {{{"textColor", "blue"}},
         [](const CellStyle& c) { EXPECT_EQ(c.textColor, Color(Color::Index{5})); }},
        {{{"fill", false}}, [](const CellStyle& c) { EXPECT_EQ(c.fill, std::nullopt); }},
        {{{"fill", nullptr}}, [](const CellStyle& c) { EXPECT_EQ(c.fill, std::nullopt); }},
        {{{"fill", " NONE "}}, [](const CellStyle& c) { EXPECT_EQ(c.fill, std::nullopt); }},
        {{{"align", 5}}, [](const CellStyle& c) { EXPECT_EQ(c.align, 5); }},
        {{{"align", "Middle-Center"}}, [](const CellStyle& c) { EXPECT_EQ(c.align, 5); }},
        {{{"format", " Percentage "}},
         [](const CellStyle& c) { EXPECT_EQ(c.format, CellFormat::percent); }},
        {{{"format", "number"}},
         [](const CellStyle& c) { EXPECT_EQ(c.format, CellFormat::decimal); }},
        {{{"format", 2}}, [](const CellStyle& c) { EXPECT_EQ(c.format, CellFormat::general); }},
        {{{"precision", 0}}, [](const CellStyle& c) { EXPECT_EQ(c.precision, 0); }},
        {{{"merge", true}, {"textStyle", "  Notes "}},
         [](const CellStyle& c) {
             EXPECT_TRUE(c.merge);
             EXPECT_EQ(c.textStyle, "Notes");
         }},
        {{{"textStyle", "   "}}, [](const CellStyle& c) { EXPECT_EQ(c.textStyle, "Standard"); }},
        {{{"borders", {{"outside", {{"lineweight", "0.3mm"}}}}}},
         [](const CellStyle& c) {
             // "outside" stands for the four outer edges only. 0.3 mm is 30 hundredths, and the
             // two inner lines must keep their by-block weight.
             for (const auto* b :
                  {&c.borders.top, &c.borders.bottom, &c.borders.left, &c.borders.right})
                 EXPECT_EQ(b->lineweight, Lineweight::of_mm100(30));
             EXPECT_EQ(c.borders.insideH.lineweight, Lineweight::by_block());
             EXPECT_EQ(c.borders.insideV.lineweight, Lineweight::by_block());
         }},
        {{{"borders", {{"INSIDE", false}}}},
         [](const CellStyle& c) {
             // Border keys are matched regardless of case, and "inside" covers both inner lines
             // without touching the outer ones.
             EXPECT_FALSE(c.borders.insideH.visible);
             EXPECT_FALSE(c.borders.insideV.visible);
             EXPECT_TRUE(c.borders.top.visible);
         }},
        // "all" comes before "top" in key order, so top keeps its own value.
        {{{"borders", {{"top", {{"visible", true}}}, {"all", false}}}},
         [](const CellStyle& c) {
             // nlohmann's json sorts object keys, so the order written in the case has no
             // influence: "all" first hides every border, then "top" is shown again.
             EXPECT_TRUE(c.borders.top.visible);
             EXPECT_FALSE(c.borders.bottom.visible);
         }},
        {{{"borders", {{"top", 3}}}},
         [](const CellStyle& c) { EXPECT_TRUE(c.borders.top.visible); }},
        {{{"borders", {{"right", {{"color", 1}, {"lineweight", "ByLayer"}}}}}},
         [](const CellStyle& c) {
             EXPECT_EQ(c.borders.right.color, Color(Color::Index{1}));
             EXPECT_EQ(c.borders.right.lineweight, Lineweight::by_layer());
         }},
    };
    for (const Case& c : cases) {
        Tables t;
        // Works on a copy because the cases are const. The blank `style` must be treated as
        // absent, so the new style goes into Standard.
        json args = c.args;
        args["name"] = "Custom";
        args["style"] = "  ";
        auto r = t.run("tablestyle.cellstyle", args);
        ASSERT_TRUE(r.ok()) << c.args.dump() << ": " << error_of(r);
        // The check functions do not know which case they belong to; the trace adds the arguments
        // to any failure they report.
        SCOPED_TRACE(c.args.dump());
        c.check(t.cell("Standard", "Custom"));
    }
}

TEST(CellStyleReaders, Lineweights) {
    const std::pair<json, std::optional<Lineweight>> cases[] = {
        {0.07, Lineweight::of_mm100(5)},
        {0.26, Lineweight::of_mm100(25)},
        {2.11, Lineweight::of_mm100(211)},
        {0, Lineweight::of_mm100(0)},
        {"0.3mm", Lineweight::of_mm100(30)},
        {" 0.5 MM ", Lineweight::of_mm100(50)},
        {"1e-1", Lineweight::of_mm100(9)},
        {"ByBlock", Lineweight::by_block()},
        {" bylayer ", Lineweight::by_layer()},
        {"DEFAULT", Lineweight::default_weight()},
        {2.12, std::nullopt},
        {-0.01, std::nullopt},
        {"abc", std::nullopt},
        {"nan", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(cells::lineweight_value(value), expected) << value.dump();
}

// Case and separators do not matter in alignment names, and a stray digit is passed over, so "b r
// 9" reads as BR. "center" or "middle" alone means 5, but "top" alone is incomplete and gives
// nothing. For colours the plain indexes run from 1 to 255; 0, 256 and fractions give nothing.
TEST(CellStyleReaders, AlignmentsAndColours) {
    const std::pair<const char*, std::optional<std::uint8_t>> aligns[] = {
        {"tl", 1},          {"Top Center", 2},     {"top_right", 3}, {"ML", 4},
        {"center", 5},      {"middle", 5},         {"mc", 5},        {"MR", 6},
        {"bl", 7},          {"Bottom-Center", 8},  {"b r 9", 9},     {"5", std::nullopt},
        {"", std::nullopt}, {"top", std::nullopt},
    };
    for (const auto& [text, code] : aligns) EXPECT_EQ(cells::align_value(text), code) << text;

    const std::pair<json, std::optional<Color>> colours[] = {
        {1, Color(Color::Index{1})},
        {255, Color(Color::Index{255})},
        {"ByBlock", Color(Color::ByBlock{})},
        {"red", Color(Color::Index{1})},
        {zendral_color::to_json_value(Color(Color::Index{42})), Color(Color::Index{42})},
        {0, std::nullopt},
        {256, std::nullopt},
        {-1, std::nullopt},
        {1.5, std::nullopt},
        {true, std::nullopt},
        {json::array({1, 2, 3}), std::nullopt},
        {json{{"kind", "bogus"}}, std::nullopt},
    };
    for (const auto& [value, colour] : colours)
        EXPECT_EQ(cells::color_value(value), colour) << value.dump();
}

// --- The typed dialogue ---

TEST(CellStyleTyped, OptionsOneAfterAnother) {
    Tables t;
    ASSERT_TRUE(t.h.type("tablestyle.cellstyle").ok());
    EXPECT_EQ(t.h.prompt(),
              "TABLESTYLE.CELLSTYLE Enter cell style name of table style Standard <Data>:");
    // Enter takes the default shown in angle brackets, so the options below apply to Data.
    ASSERT_TRUE(t.h.enter().ok());
    EXPECT_EQ(t.h.prompt(),
              "TABLESTYLE.CELLSTYLE Enter an option or [Height/Color/Fill/Alignment/Margins/"
              "Borders/fOrmat/Precision/Textstyle/eXit] <eXit>:");
    // Reads off the lines echoed so far, so that the check after the loop looks at the output of
    // the steps.
    t.h.echoed();

    // Good and bad answers are mixed to show that a refusal does not end the dialogue. Options are
    // taken as a whole word or by their capital letter, hence "o" for fOrmat. The "x" typed for
    // the precision is not a number and is reported as 99, out of range. A typed "5" is text, so
    // it is refused as an alignment.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"h", "abc"},       {"Precision", "x"}, {"Alignment", "5"}, {"a", "bottom right"},
        {"Borders", "OFF"}, {"o", "Percent"},   {"fill", "green"},
    };
    for (const auto& [option, value] : steps) {
        ASSERT_TRUE(t.h.type(option).ok());
        ASSERT_TRUE(t.h.type(value).ok());
        // "TABLESTYLE.CELLSTYLE" and a space take 21 characters, so the option prompt starts at
        // 21. Finding it there shows that the dialogue is back at the options after an accepted
        // value and after a refused one.
        EXPECT_EQ(t.h.prompt().find("Enter an option"), 21u) << option << " " << value;
    }
    const std::vector<std::string> echoed = t.h.echoed();
    EXPECT_TRUE(holds(echoed, "Requires a number."));
    EXPECT_TRUE(holds(echoed, "invalid precision 99 (0..8)"));
    EXPECT_TRUE(holds(echoed, "invalid align \"5\" (TL, TC, TR, ML, MC, MR, BL, BC, BR)"));

    // Read while the dialogue is still open: accepted values are in the drawing already and do not
    // wait for eXit. The alignment is 9 from "bottom right", as the earlier "5" was refused.
    CellStyle data = t.cell("Standard", "Data");
    EXPECT_EQ(data.align, 9);
    EXPECT_FALSE(data.borders.top.visible);
    EXPECT_EQ(data.format, CellFormat::percent);
    EXPECT_EQ(data.fill, std::optional<Color>(Color::Index{3}));

    ASSERT_TRUE(t.h.type("Borders").ok());
    ASSERT_TRUE(t.h.type("no").ok());
    EXPECT_TRUE(t.cell("Standard", "Data").borders.insideV.visible);
    // Enter at a value prompt changes nothing and asks for an option again.
    ASSERT_TRUE(t.h.type("Height").ok());
    ASSERT_TRUE(t.h.enter().ok());
    ASSERT_TRUE(t.h.type("bogus").ok());
    EXPECT_TRUE(holds(t.h.echoed(), "Invalid option keyword."));
    ASSERT_TRUE(t.h.type("x").ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(CellStyleTyped, ANewNameIsStoredAtOnce) {
    Tables t;
    t.add_table_style("Report");
    // The prompt and the stored result must follow the current table style, so a style other than
    // Standard is made current here.
    t.setup().header.set_str("CTABLESTYLE", "Report");
    ASSERT_TRUE(t.h.type("tablestyle.cellstyle").ok());
    EXPECT_EQ(t.h.prompt(),
              "TABLESTYLE.CELLSTYLE Enter cell style name of table style Report <Data>:");
    ASSERT_TRUE(t.h.type("Totals").ok());
    // Typing the name alone has stored the style; no option has been chosen yet.
    ASSERT_EQ(t.table_style("Report")->cellStyles.size(), 1u);
    ASSERT_TRUE(t.h.type("Margins").ok());
    ASSERT_TRUE(t.h.type("0.5").ok());
    EXPECT_EQ(t.cell("Report", "Totals").marginH, 0.5);
    // At the option prompt Enter means the default, eXit, whereas at a value prompt it only
    // returns to the options.
    ASSERT_TRUE(t.h.enter().ok());
    EXPECT_EQ(t.h.prompt(), "Command:");
}

TEST(CellStyleTyped, AMissingTableStyleCancels) {
    Tables t;
    // The variable names a table style that does not exist. The dialogue still opens and asks for
    // a cell style name, and the error appears once that name is answered.
    t.setup().header.set_str("CTABLESTYLE", "Gone");
    ASSERT_TRUE(t.h.type("tablestyle.cellstyle").ok());
    t.h.echoed();
    // The input itself succeeds: the refusal is echoed, followed by *Cancel*, and the prompt
    // returns to idle instead of asking for the name again.
    ASSERT_TRUE(t.h.enter().ok());
    const std::vector<std::string> echoed = t.h.echoed();
    EXPECT_TRUE(
        holds(echoed, "invalid parameters for `tablestyle.cellstyle`: no such table style"));
    EXPECT_TRUE(holds(echoed, "*Cancel*"));
    EXPECT_EQ(t.h.prompt(), "Command:");
}

} // namespace tablestyle_tests
