// STYLESMANAGER: listing, reporting, creating, changing, deleting, reading
// and writing the drawing's plot style tables; the edits of one style; the
// refusals, which leave the drawing as it was; the table files written and
// read back through a scratch folder; and the tables and the objects' plot
// styles travelling through a DXF file that an independent reader audits.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../independent_audit.hpp"
#include "../../write_targets.hpp"
#include "cmd/plot/plotstyle.hpp"
#include "plotstyle_fixture.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/plot_style.hpp"
#include "zendral_model/plot_style_file.hpp"

namespace zendral_engine::plotstyle_test {

namespace {

using zendral_color::Rgb;
using zendral_model::EndStyle;
using zendral_model::FillStyle;
using zendral_model::JoinStyle;
using zendral_model::PlotStyle;
using zendral_model::PlotStyleKind;
using zendral_model::PlotStyleTable;
namespace fs = std::filesystem;
namespace ps = cmd::layout::plotstyle;

// The tests compare whole error texts, so an expected refusal is this prefix followed by the
// reason, and a change of wording in the command shows up here.
const std::string kManagerBad = "invalid parameters for `stylesmanager`: ";

// The expected entry for one table, as `list` gives it and as `new` and `load` answer. In those
// two answers `inDrawing` and `builtin` tell what the name meant before the command ran: creating
// "monochrome.ctb" answers false and true, though the drawing holds the table from then on.
json summary(const std::string& name, const std::string& description, const char* kind,
             std::size_t styles, bool in_drawing, bool builtin) {
    // A braced list of pairs that each start with a string becomes a JSON object, and objects
    // compare by key, so the order of these pairs has no effect on the tests.
    return {{"builtin", builtin},
            {"description", description},
            {"inDrawing", in_drawing},
            {"kind", kind},
            {"name", name},
            {"styles", styles}};
}

// The five built-in tables are written out by hand and not read from `PlotStyleTable::builtin`, so
// a changed description or number of styles fails the listing tests.
const json kDefaultCtb = summary("default.ctb", "Object colours, linetypes and lineweights",
                                 "colorDependent", 255, false, true);
const json kMonochromeCtb =
    summary("monochrome.ctb", "Every colour prints black", "colorDependent", 255, false, true);
const json kGrayscaleCtb =
    summary("grayscale.ctb", "Every colour prints as the grey of its luminance", "colorDependent",
            255, false, true);
const json kDefaultStb =
    summary("default.stb", "Normal keeps object properties; Black, Screened 50% and Thick", "named",
            4, false, true);
const json kMonochromeStb = summary(
    "monochrome.stb", "Normal prints black; Screened 50% prints grey", "named", 2, false, true);

// Gives the names in stored order and stored spelling, so a comparison also proves where a table
// sits and which letter case was kept.
std::vector<std::string> table_names(const zendral_model::Drawing& d) {
    std::vector<std::string> out;
    for (const PlotStyleTable& t : d.plot_style_tables) out.push_back(t.name);
    return out;
}

// Like `table_names`, this keeps order and spelling; the tests rely on it to see that new styles
// go to the end and that Normal stays first.
std::vector<std::string> style_names(const PlotStyleTable& t) {
    std::vector<std::string> out;
    for (const PlotStyle& s : t.styles) out.push_back(s.name);
    return out;
}

// A named table "Pens.stb": Normal, Red (red, 0.5 mm) and Fine.
PlotStyleTable pens() {
    // `named` is handed just Red and Fine and puts Normal in front by itself, which is why this
    // table counts three styles.
    PlotStyle red = PlotStyle::object("Red");
    red.color = Rgb{255, 0, 0};
    // Lineweights are held in hundredths of a millimetre, so 50 is 0.5 mm. The command takes
    // millimetres, and the tests cross between the two units.
    red.lineweight = 50;
    return PlotStyleTable::named("Pens.stb", "Pen set", {red, PlotStyle::object("Fine")});
}

// `style` is any JSON value and not a `PlotStyle`, so that a test can also pass a string or null
// and see it refused.
json set(const std::string& table, const json& style) {
    return {{"action", "set"}, {"name", table}, {"style", style}};
}

// Writes the drawing to DXF in memory; the round trip reads these bytes back and also saves them
// for the audit.
std::string dxf_bytes(const zendral_model::Drawing& d, zendral_dxf::Version v, bool binary) {
    const auto tags = zendral_io::dxf_write::tags_for(d, v, v);
    // DXF text is UTF-8 from R2007 on, while older versions use a code page. The flag has to
    // follow the version, or names such as "Pens Ölig" would be written in the wrong encoding.
    const bool utf8 = v >= zendral_dxf::Version::R2007;
    return binary ? zendral_dxf::write_binary(tags, utf8) : zendral_dxf::write_ascii_as(tags, utf8);
}

} // namespace

// ---- Listing and reporting

TEST(StylesManager, ADrawingWithoutTablesOfItsOwnListsTheFiveBuiltInTables) {
    StyleSheet sh;
    const json builtins = {
        {"tables", {kDefaultCtb, kMonochromeCtb, kGrayscaleCtb, kDefaultStb, kMonochromeStb}}};
    // Each of these ends in a listing: no arguments, no action, the action in capitals, an action
    // that is no text, and arguments that are no object. The array holds "get" to show that its
    // content is not taken as an action.
    for (const json& args : {json(nullptr), json::object(), json{{"action", "LIST"}},
                             json{{"action", 3}}, json::array({"get"})})
        EXPECT_EQ(sh.unchanged("stylesmanager", args), builtins) << args.dump();

    // Typed, it lists and changes nothing.
    ASSERT_TRUE(sh.h.type("stylesmanager"));
    // Only the echo of the command itself appears, so a typed listing gives the user no message
    // line.
    EXPECT_EQ(sh.h.echoed(), (std::vector<std::string>{"Command: STYLESMANAGER"}));
    EXPECT_EQ(sh.undo_steps(), 0u);
}

TEST(StylesManager, TheDrawingsTablesComeFirstAndShadowTheBuiltInOnes) {
    StyleSheet sh;
    // Starts from the built-in table so that it keeps the 255 styles; only the name's case and the
    // description tell the two apart.
    PlotStyleTable mine = *PlotStyleTable::builtin("grayscale.ctb");
    mine.name = "GRAYSCALE.ctb";
    mine.description = "Mine";
    // A table named "none" can be kept but never found, so it is not listed.
    PlotStyleTable none = PlotStyleTable::named("None", "", {});
    // The listing has to keep this order, with the built-in tables after it. "GRAYSCALE.ctb" hides
    // "grayscale.ctb" because names match in any letter case, so four built-in tables remain of
    // the five.
    sh.setup().plot_style_tables = {pens(), mine, none};
    EXPECT_EQ(sh.unchanged("stylesmanager", json::object()),
              (json{{"tables",
                     {summary("Pens.stb", "Pen set", "named", 3, true, false),
                      summary("GRAYSCALE.ctb", "Mine", "colorDependent", 255, true, false),
                      kDefaultCtb, kMonochromeCtb, kDefaultStb, kMonochromeStb}}}));

    // The name is trimmed and matched ignoring case, and the answer carries the stored spelling,
    // not the one asked for.
    json got = sh.unchanged("stylesmanager", {{"action", "get"}, {"name", " grayscale.CTB "}});
    EXPECT_EQ(got["name"], "GRAYSCALE.ctb");
    EXPECT_EQ(got["inDrawing"], true);
    EXPECT_EQ(got["builtin"], false);

    // `get` answers the table's own JSON plus the two flags, so the expected value is built the
    // same way and does not repeat the format here.
    json expected = zendral_model::plotstyle::to_json_value(pens());
    expected["inDrawing"] = true;
    expected["builtin"] = false;
    EXPECT_EQ(sh.unchanged("stylesmanager", {{"action", "Get"}, {"name", "pens.stb"}}), expected);

    // The same report for a table the drawing does not hold: the flags are swapped and the name
    // comes back in the built-in spelling.
    expected = zendral_model::plotstyle::to_json_value(*PlotStyleTable::builtin("monochrome.stb"));
    expected["inDrawing"] = false;
    expected["builtin"] = true;
    EXPECT_EQ(sh.unchanged("stylesmanager", {{"action", "get"}, {"name", "Monochrome.stb"}}),
              expected);
}

// Runs all refusals on one drawing, one after the other. That works only because a refused command
// leaves no trace, which is checked after each row.
TEST(StylesManager, RefusalsOfEveryActionLeaveTheTablesAsTheyWere) {
    StyleSheet sh;
    // The drawing holds "monochrome.ctb" itself but not "default.ctb", so the rows reach both the
    // refusal to shrink a colour-dependent table and the refusal to delete one that is only built
    // in.
    sh.setup().plot_style_tables = {pens(), *PlotStyleTable::builtin("monochrome.ctb")};
    // Longer than the 255 characters kept of a table name, so the refusal has to quote the cut
    // name and not all 300 characters.
    const std::string long_name(300, 'n');
    // The rows also fix how input is quoted. An action is not trimmed but is put in lower case
    // (`ERASE` gives `erase`), a table name is trimmed and keeps its case, and `removeStyle` is
    // quoted just as it was given. With `from`, the kind comes from the source, so "plan.ctb"
    // copied from "default.stb" is told to end in .stb.
    struct Case {
        json args;
        std::string error;
    } const cases[] = {
        {{{"action", " list"}},
         kManagerBad + "unknown action ` list` (list, get, new, set, delete, load, save)"},
        {{{"action", "ERASE"}},
         kManagerBad + "unknown action `erase` (list, get, new, set, delete, load, save)"},
        {{{"action", "get"}}, kManagerBad + "`name` (the table) is required"},
        {{{"action", "get"}, {"name", "  "}}, kManagerBad + "`name` (the table) is required"},
        {{{"action", "get"}, {"name", 4}}, kManagerBad + "`name` (the table) is required"},
        {{{"action", "get"}, {"name", " nope.ctb "}}, kManagerBad + "no plot style table `nope.ctb`"},
        {{{"action", "get"}, {"name", "none"}}, kManagerBad + "no plot style table `none`"},
        {{{"action", "set"}, {"name", long_name}},
         kManagerBad + "no plot style table `" + long_name.substr(0, 255) + "`"},
        {{{"action", "save"}, {"name", "nope"}}, kManagerBad + "no plot style table `nope`"},
        {{{"action", "new"}}, kManagerBad + "`name` (the table) is required"},
        {{{"action", "new"}, {"name", "Plan"}, {"kind", "pens"}},
         kManagerBad + "`kind` must be colorDependent or named"},
        {{{"action", "new"}, {"name", "Plan"}, {"kind", " named"}},
         kManagerBad + "`kind` must be colorDependent or named"},
        {{{"action", "new"}, {"name", "plan.ctb"}, {"kind", "named"}},
         kManagerBad + "a named table's name ends in .stb"},
        {{{"action", "new"}, {"name", "plan.STB"}, {"kind", "CTB"}},
         kManagerBad + "a colour-dependent table's name ends in .ctb"},
        {{{"action", "new"}, {"name", "plan.ctb"}, {"from", "default.stb"}},
         kManagerBad + "a named table's name ends in .stb"},
        {{{"action", "new"}, {"name", "Plan"}, {"from", "nope"}},
         kManagerBad + "no plot style table `nope`"},
        {{{"action", "new"}, {"name", "PENS"}, {"kind", "stb"}},
         kManagerBad + "plot style table `PENS.stb` already exists"},
        {{{"action", "new"}, {"name", " pens.STB "}},
         kManagerBad + "plot style table `pens.STB` already exists"},
        {{{"action", "set"}, {"name", "monochrome.ctb"}, {"removeStyle", "Color_1"}},
         kManagerBad + "a colour-dependent table always has 255 styles"},
        {{{"action", "set"}, {"name", "pens.stb"}, {"removeStyle", " normal "}},
         kManagerBad + "the Normal style can't be removed"},
        {{{"action", "set"}, {"name", "pens.stb"}, {"removeStyle", " Blue "}},
         kManagerBad + "`pens.stb` has no style ` Blue `"},
        {set("pens.stb", {{"color", "#000000"}}), kManagerBad + "`style.name` is required"},
        {set("pens.stb", {{"name", " "}}), kManagerBad + "`style.name` is required"},
        {set("pens.stb", "Red"), kManagerBad + "`style.name` is required"},
        {set("pens.stb", nullptr), kManagerBad + "`style.name` is required"},
        {set("Monochrome.ctb", {{"name", " Color_300 "}}),
         kManagerBad + "`Monochrome.ctb` has no style `Color_300` (colour-dependent styles are Color_1 to "
                "Color_255)"},
        // A bad value after good ones: the good ones do not stay either.
        {set("pens.stb", {{"name", "Red"}, {"color", "#000000"}, {"screening", 101}}),
         kManagerBad + "`screening` must be 0 to 100"},
        {{{"action", "set"},
          {"name", "pens.stb"},
          {"description", "changed"},
          {"removeStyle", "Fine"},
          {"style", {{"name", "Red"}, {"end", "Round"}}}},
         kManagerBad + "`end` must be object, butt, square, round or diamond"},
        {{{"action", "delete"}, {"name", "default.ctb"}},
         kManagerBad + "the drawing keeps no plot style table `default.ctb` (built-in tables can't be "
                "deleted)"},
        {{{"action", "delete"}}, kManagerBad + "`name` (the table) is required"},
        {{{"action", "load"}}, kManagerBad + "`path` or `text` is required"},
        {{{"action", "load"}, {"path", 3}, {"text", nullptr}},
         kManagerBad + "`path` or `text` is required"},
        {{{"action", "load"}, {"text", "{"}}, kManagerBad + PlotStyleTable::from_file_text("{").error()},
        {{{"action", "load"}, {"text", R"({"name": "x.ctb"})"}},
         kManagerBad + "not a Vantor CAD plot style table (no `zendralPlotStyleTable`)"},
        {{{"action", "load"}, {"text", R"({"zendralPlotStyleTable": 2, "name": "x.ctb"})"}},
         kManagerBad + "plot style table format version 2 is newer than this Vantor CAD reads"},
        {{{"action", "load"}, {"text", R"({"zendralPlotStyleTable": 1, "name": "  "})"}},
         kManagerBad + "the table has no name: pass `name`"},
        {{{"action", "load"}, {"text", R"({"zendralPlotStyleTable": 1})"}, {"name", " "}},
         kManagerBad + "the table has no name: pass `name`"},
        {{{"action", "load"}, {"path", std::string("a\0b", 3)}},
         kManagerBad + "`path` must not contain a NUL character"},
    };
    // Copied once before the loop, so each row is compared with the first state, and small changes
    // adding up over several rows would be seen too.
    const zendral_model::Drawing before = sh.drawing();
    for (const Case& c : cases) {
        EXPECT_EQ(sh.error("stylesmanager", c.args), c.error) << c.args.dump();
        // Matters most for the rows where good values come before a bad one: with a bad `end`, the
        // new description and the removal of Fine must not stay behind either.
        EXPECT_EQ(sh.drawing().plot_style_tables, before.plot_style_tables) << c.args.dump();
    }
}

TEST(StylesManager, WithoutADrawing) {
    Session none = Session::empty();
    // Calling the function directly passes by the session's own check, so this tests the guard
    // inside the command.
    auto direct = ps::run_stylesmanager(none, json::object());
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "no active document");
    // Through the session, the command is turned down before it runs, hence the other error text.
    auto refused = none.execute("stylesmanager", json::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "command `stylesmanager` is not available right now: no drawing open");
}

// ---- new

TEST(StylesManager, NewTablesTakeTheirKindsExtensionAndShadowBuiltInOnes) {
    // The rows leave out the action, which the loop adds. They cover how the kind is chosen: a
    // `from` table decides it, even against a given `kind`; otherwise a `kind` that is text does,
    // then the name's extension, and with none of these the table is colour-dependent.
    struct Case {
        json args;
        // `inDrawing` is false in each row because the drawing held no such table before. The
        // built-in flag is true only for "monochrome.ctb", the one row that takes a built-in name.
        json summary;
        std::vector<std::string> first_styles; // at most the first three
    } const cases[] = {
        {{{"name", "Plan"}},
         summary("Plan.ctb", "", "colorDependent", 255, false, false),
         {"Color_1", "Color_2", "Color_3"}},
        {{{"name", " Plan.STB "}}, summary("Plan.STB", "", "named", 1, false, false), {"Normal"}},
        {{{"name", "Plan"}, {"kind", "Named"}, {"description", "Site plans"}},
         summary("Plan.stb", "Site plans", "named", 1, false, false),
         {"Normal"}},
        // A `from` that is no text counts as missing.
        {{{"name", "Plan"}, {"kind", "colorDependent"}, {"from", 7}},
         summary("Plan.ctb", "", "colorDependent", 255, false, false),
         {"Color_1", "Color_2", "Color_3"}},
        // A kind that is no text counts as missing: the name decides.
        {{{"name", "Plan.stb"}, {"kind", 1}},
         summary("Plan.stb", "", "named", 1, false, false),
         {"Normal"}},
        // A copy keeps the source's kind, description and styles.
        {{{"name", "Mono"}, {"from", " MONOCHROME.CTB "}},
         summary("Mono.ctb", "Every colour prints black", "colorDependent", 255, false, false),
         {"Color_1", "Color_2", "Color_3"}},
        {{{"name", "Set.stb"}, {"from", "default.stb"}, {"kind", "ctb"}, {"description", ""}},
         summary("Set.stb", "", "named", 4, false, false),
         {"Normal", "Black", "Screened 50%"}},
        // A built-in table's name is free in the drawing.
        {{{"name", "monochrome.ctb"}},
         summary("monochrome.ctb", "", "colorDependent", 255, false, true),
         {"Color_1", "Color_2", "Color_3"}},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh drawing: several of them make "Plan.ctb" or "Plan.stb", and a
        // second one would be refused as already existing.
        StyleSheet sh;
        // The rows are const, so the action goes into a copy.
        json args = c.args;
        args["action"] = "new";
        EXPECT_EQ(sh.ok("stylesmanager", args), c.summary) << args.dump();
        EXPECT_EQ(sh.last_undo_label(), "Plot Style Manager...");
        ASSERT_EQ(sh.drawing().plot_style_tables.size(), 1u);
        // The answer alone could be right while the stored table is not, so the name and styles
        // are read from the drawing as well.
        const PlotStyleTable& made = sh.drawing().plot_style_tables[0];
        EXPECT_EQ(made.name, c.summary["name"].get<std::string>());
        std::vector<std::string> names = style_names(made);
        // Cuts 255 names to 3 but leaves a single "Normal" at 1. A plain resize to 3 would pad
        // short lists with empty names and fail the comparison.
        names.resize(std::min<std::size_t>(names.size(), 3));
        EXPECT_EQ(names, c.first_styles) << args.dump();
        // `sanitized` gives the repaired form of a table, so equality means that there was nothing
        // left to repair in what was stored.
        EXPECT_EQ(made, PlotStyleTable::sanitized(made)) << "stored repaired";
    }

    // A new colour-dependent table overrides nothing.
    StyleSheet sh;
    // The name of a built-in table is used on purpose: the new table must be empty of overrides
    // and not a copy of the one that prints black.
    sh.ok("stylesmanager", {{"action", "new"}, {"name", "monochrome.ctb"}});
    const PlotStyleTable& made = sh.drawing().plot_style_tables[0];
    // Styles are stored from Color_1 on, so index 6 is Color_7.
    EXPECT_EQ(made.styles[6], PlotStyle::object("Color_7"));
    // From then on every lookup finds the drawing's table.
    json got = sh.unchanged("stylesmanager", {{"action", "get"}, {"name", "Monochrome.ctb"}});
    // The empty description proves which table was found, since the built-in one says "Every
    // colour prints black".
    EXPECT_EQ(got["description"], "");
    EXPECT_EQ(got["inDrawing"], true);
    EXPECT_EQ(got["builtin"], false);
    // The same name now lists as held by the drawing and not built in, the reverse of what `new`
    // answered, and it comes first.
    EXPECT_EQ(sh.unchanged("stylesmanager", json::object())["tables"][0],
              summary("monochrome.ctb", "", "colorDependent", 255, true, false));
}

TEST(StylesManager, NewLongNamesAndDescriptionsAreCut) {
    StyleSheet sh;
    const std::string long_name(300, 'p');
    // The name is 304 characters with its extension. Cut to 255 it is all "p", so ".stb" plays no
    // part in choosing the kind.
    json made = sh.ok(
        "stylesmanager",
        {{"action", "new"}, {"name", long_name + ".stb"}, {"description", std::string(400, 'd')}});
    // With no extension left, ".ctb" is added, which makes 259 characters, and the stored name is
    // cut to 255 again. This table therefore ends up without an extension.
    EXPECT_EQ(made["name"], std::string(255, 'p'));
    EXPECT_EQ(made["description"], std::string(255, 'd'));
    EXPECT_EQ(made["kind"], "colorDependent") << "the extension was cut off before it was seen";

    // A name cut to the same text as a table's name does not replace it.
    EXPECT_EQ(sh.error("stylesmanager", {{"action", "new"}, {"name", std::string(255, 'p')}}),
              kManagerBad + "plot style table `" + std::string(255, 'p') + ".ctb` already exists");
    // Without the refusal above, the second name would also have been cut to these 255 characters,
    // leaving two tables that cannot be told apart by name.
    EXPECT_EQ(sh.drawing().plot_style_tables.size(), 1u);
}

// ---- set

TEST(StylesManager, SetEditsAColourDependentStyleFoundIgnoringCase) {
    StyleSheet sh;
    // The name has no extension and no kind, so the table is stored as "Plan.ctb".
    sh.ok("stylesmanager", {{"action", "new"}, {"name", "Plan"}});
    // The weight is given as 0.35 mm and kept as 35. Both the table and the style are found in
    // another letter case, and the spaces around the style's name are dropped.
    json changed = sh.ok("stylesmanager", set("plan.CTB", {{"name", " COLOR_7 "},
                                                           {"color", "#FF8000"},
                                                           {"lineweight", 0.35},
                                                           {"fill", "horizontalBars"}}));
    // The comparison is exact, so properties left to the object must be missing from the JSON; the
    // colour comes back in lower case and the name as it is stored.
    EXPECT_EQ(changed["styles"][6], (json{{"color", "#ff8000"},
                                          {"fill", "horizontalBars"},
                                          {"lineweight", 35},
                                          {"name", "Color_7"}}));
    EXPECT_EQ(changed["styles"].size(), 255u);
    EXPECT_EQ(changed["name"], "Plan.ctb");
    // `set` answers the changed table alone; the two flags belong to `get` and to the summaries.
    EXPECT_FALSE(changed.contains("inDrawing"));
    const PlotStyle& seven = sh.drawing().plot_style_tables[0].styles[6];
    // Hex FF, 80 and 00 are 255, 128 and 0.
    EXPECT_EQ(seven.color, (Rgb{255, 128, 0}));
    EXPECT_EQ(seven.lineweight, 35);
    EXPECT_EQ(seven.fill, FillStyle::horizontalBars);
    EXPECT_EQ(sh.last_undo_label(), "Plot Style Manager...");
    // One step for `new` and one for `set`. The no-change calls below must not add to this.
    EXPECT_EQ(sh.undo_steps(), 2u);

    // A style object holding only `name`, or the same values again, changes
    // nothing.
    sh.unchanged("stylesmanager", set("Plan.ctb", {{"name", "Color_7"}}));
    // 0.35 mm turns into the 35 already stored, so the comparison with the old table finds no
    // difference, whatever the case of the name.
    sh.unchanged("stylesmanager", set("Plan.ctb", {{"name", "color_7"}, {"lineweight", 0.35}}));
    // A `set` with nothing to set is accepted, not refused.
    sh.unchanged("stylesmanager", {{"action", "set"}, {"name", "Plan.ctb"}});
}

TEST(StylesManager, SetOnANamedTableAddsRemovesAndDescribes) {
    StyleSheet sh;
    // Put into the model directly, so it makes no undo step and the counts below cover the
    // commands alone.
    sh.setup().plot_style_tables = {pens()};
    json changed =
        sh.ok("stylesmanager",
              set("pens.stb", {{"name", " Blue pen "}, {"color", "0000ff"}, {"screening", 50.5}}));
    // A name the table does not have adds a style at its end. The name is trimmed on the outside
    // only, and a screening of 50.5 is rounded up to 51.
    EXPECT_EQ(changed["styles"].back(),
              (json{{"color", "#0000ff"}, {"name", "Blue pen"}, {"screening", 51}}));
    EXPECT_EQ(style_names(sh.drawing().plot_style_tables[0]),
              (std::vector<std::string>{"Normal", "Red", "Fine", "Blue pen"}));

    // Three edits in one call: a description of 300 characters, which is cut to 255, the removal
    // of Fine found in capitals, and a change to Normal. Normal can be edited, though not removed.
    changed = sh.ok("stylesmanager", {{"action", "set"},
                                      {"name", "Pens.stb"},
                                      {"description", std::string(300, 'x')},
                                      {"removeStyle", " FINE "},
                                      {"style", {{"name", "normal"}, {"grayscale", true}}}});
    EXPECT_EQ(changed["description"], std::string(255, 'x'));
    EXPECT_EQ(changed["styles"][0], (json{{"grayscale", true}, {"name", "Normal"}}));
    EXPECT_EQ(style_names(sh.drawing().plot_style_tables[0]),
              (std::vector<std::string>{"Normal", "Red", "Blue pen"}));
    EXPECT_EQ(sh.drawing().plot_style_tables[0].description, std::string(255, 'x'));
    // The second call counts as one step although it made three edits.
    EXPECT_EQ(sh.undo_steps(), 2u);

    // The set is undone as one step.
    ASSERT_TRUE(sh.s.undo());
    // Undo brings Fine back to its old place between Red and Blue pen, not to the end.
    EXPECT_EQ(style_names(sh.drawing().plot_style_tables[0]),
              (std::vector<std::string>{"Normal", "Red", "Fine", "Blue pen"}));
}

TEST(StylesManager, ANewStyleNamedLikeAStoredOneInAnotherCaseIsRefused) {
    // The table keeps one style per name in any letter case, so "ÄRGER"
    // beside "ärger" would be dropped again by the table's own repair.
    StyleSheet sh;
    // The umlaut is the point of the test. Plain letters match in any case, as "PEN 7" finds "Pen
    // 7" in the test of the size limit, but "ÄRGER" does not find "ärger" and is taken for a new
    // style.
    sh.setup().plot_style_tables = {
        PlotStyleTable::named("Pens.stb", "", {PlotStyle::object("ärger")})};
    // Had it been accepted, the call would have reported success for a style that the repair then
    // takes out, so it is refused up front.
    EXPECT_EQ(sh.error("stylesmanager", set("pens.stb", {{"name", "ÄRGER"}, {"grayscale", true}})),
              kManagerBad + "`pens.stb` already has a style named `ÄRGER` in another letter case");
    EXPECT_EQ(style_names(sh.drawing().plot_style_tables[0]),
              (std::vector<std::string>{"Normal", "ärger"}));
    // A refusal leaves nothing to undo.
    EXPECT_EQ(sh.undo_steps(), 0u);
}

TEST(StylesManager, ANamedTableTakesAtMost1024Styles) {
    StyleSheet sh;
    std::vector<PlotStyle> extra;
    // Runs from 1 to 1022; with the Normal that `named` adds, the table has 1023 styles, one below
    // the limit.
    for (int i = 1; i < 1023; ++i) extra.push_back(PlotStyle::object("Pen " + std::to_string(i)));
    sh.setup().plot_style_tables = {PlotStyleTable::named("Big.stb", "", extra)};
    // Confirms the starting count, since the next two calls test the limit only if exactly one
    // place is free.
    ASSERT_EQ(sh.drawing().plot_style_tables[0].styles.size(), 1023u);

    sh.ok("stylesmanager", set("big.stb", {{"name", "Last"}}));
    EXPECT_EQ(sh.drawing().plot_style_tables[0].styles.size(), 1024u);
    EXPECT_EQ(sh.drawing().plot_style_tables[0].styles.back().name, "Last");
    // The table is full at 1024, so the limit stops styles from being added, not calls of `set` as
    // such.
    EXPECT_EQ(sh.error("stylesmanager", set("big.stb", {{"name", "One too many"}})),
              kManagerBad + "the table has too many styles");
    // An existing style may still change.
    sh.ok("stylesmanager", set("big.stb", {{"name", "PEN 7"}, {"end", "butt"}}));
    // Normal is at index 0, so "Pen 7" is at index 7.
    EXPECT_EQ(sh.drawing().plot_style_tables[0].styles[7].end, EndStyle::butt);
}

TEST(StylesManager, SetOnABuiltInTableStoresACopyThatDeleteTakesAway) {
    StyleSheet sh;
    sh.setup().plot_style_tables = {pens()};
    // The drawing has no "default.stb" yet, so the edit goes to a copy of the built-in table,
    // which is stored behind the tables already there.
    sh.ok("stylesmanager", set(" Default.STB ", {{"name", "Thick"}, {"lineweight", 0.7}}));
    // The copy takes the built-in table's spelling, not the " Default.STB " that was asked for.
    EXPECT_EQ(table_names(sh.drawing()), (std::vector<std::string>{"Pens.stb", "default.stb"}));
    // The styles are Normal, Black, Screened 50% and Thick, so index 3 is Thick; 0.7 mm is stored
    // as 70.
    EXPECT_EQ(sh.drawing().plot_style_tables[1].styles[3].lineweight, 70);
    EXPECT_EQ(PlotStyleTable::builtin("default.stb")->styles[3].lineweight, 50)
        << "built-in tables never change";
    // The lookup now stops at the copy, as it would for a table that was created or loaded.
    json got = sh.unchanged("stylesmanager", {{"action", "get"}, {"name", "default.stb"}});
    EXPECT_EQ(got["inDrawing"], true);
    EXPECT_EQ(got["builtin"], false);

    // The answer holds the name as the caller wrote it, trimmed, and not the stored "default.stb".
    EXPECT_EQ(sh.ok("stylesmanager", {{"action", "delete"}, {"name", " DEFAULT.stb "}}),
              (json{{"deleted", "DEFAULT.stb"}}));
    EXPECT_EQ(sh.last_undo_label(), "Plot Style Manager...");
    EXPECT_EQ(table_names(sh.drawing()), (std::vector<std::string>{"Pens.stb"}));
    // With the copy gone the built-in table is found again, and Thick is back at 50.
    got = sh.unchanged("stylesmanager", {{"action", "get"}, {"name", "default.stb"}});
    EXPECT_EQ(got["builtin"], true);
    EXPECT_EQ(got["styles"][3], (json{{"lineweight", 50}, {"name", "Thick"}}));

    // Every drawing table of the name goes.
    PlotStyleTable twin = pens();
    // Two tables whose names differ only in case are put in by hand; if `delete` took only the
    // first one, the second would come to light under the same name.
    twin.name = "PENS.STB";
    sh.setup().plot_style_tables.push_back(twin);
    sh.ok("stylesmanager", {{"action", "delete"}, {"name", "pens.stb"}});
    EXPECT_TRUE(sh.drawing().plot_style_tables.empty());
}

// ---- Style edits

TEST(StyleEdit, EachKeyChangesItsFieldAndBadValuesAreRefused) {
    // The base has a value in most fields, so that clearing one shows as a change and a field
    // touched by mistake shows as well.
    PlotStyle base = PlotStyle::object("Pen");
    base.color = Rgb{1, 2, 3};
    base.linetype = "Dashed";
    base.description = "old";
    base.screening = 40;
    base.lineweight = 50;
    base.end = EndStyle::square;
    // Builds the expected style from the whole base with one change. The rows then compare
    // complete styles, which proves that the other fields kept their values.
    const auto with = [&](auto change) {
        PlotStyle s = base;
        change(s);
        return s;
    };
    const PlotStyle orange = with([](PlotStyle& s) { s.color = Rgb{255, 128, 0}; });
    const PlotStyle no_color = with([](PlotStyle& s) { s.color.reset(); });
    const PlotStyle no_linetype = with([](PlotStyle& s) { s.linetype.reset(); });
    const PlotStyle no_lineweight = with([](PlotStyle& s) { s.lineweight.reset(); });
    const std::string colour_message = kManagerBad + "`color` must be \"#rrggbb\" or null";
    const std::string screening_message = kManagerBad + "`screening` must be 0 to 100";
    // The upper limit is 211 hundredths: 2.11 is taken and 2.12 refused.
    const std::string lineweight_message = kManagerBad + "`lineweight` must be 0 to 2.11 mm or null";
    const std::string end_message = kManagerBad + "`end` must be object, butt, square, round or diamond";
    const std::string join_message = kManagerBad + "`join` must be object, miter, bevel, round or diamond";
    // Values of `end`, `join` and `fill` must match in exact letter case, unlike the word "object"
    // for the other keys, so "horizontalbars" is refused.
    const std::string fill_message =
        kManagerBad + "`fill` must be object, solid, checkerboard, crosshatch, diamonds, horizontalBars, "
               "slantLeft, slantRight, squareDots or verticalBars";
    // The rows show where trimming and the word "object" differ by key. A linetype "Object" clears
    // the field, while " object " is kept as a linetype named "object". For a colour or a
    // lineweight the word with spaces around it is refused. A blank colour or linetype clears the
    // field.
    struct Case {
        json style;
        std::optional<PlotStyle> edited; // none: refused
        std::string error;
    } const cases[] = {
        {json::object(), base, ""},
        {{{"name", "Other"}}, base, ""},
        {{{"color", "#FF8000"}}, orange, ""},
        {{{"color", "##ff8000"}}, orange, ""},
        {{{"color", "ff8000"}}, orange, ""},
        {{{"color", " #ff8000\t"}}, orange, ""},
        {{{"color", "# ff8000"}}, orange, ""},
        {{{"color", "f80"}}, std::nullopt, colour_message},
        {{{"color", "+f8000"}}, std::nullopt, colour_message},
        {{{"color", "#"}}, std::nullopt, colour_message},
        {{{"color", " object "}}, std::nullopt, colour_message},
        {{{"color", nullptr}}, no_color, ""},
        {{{"color", "OBJECT"}}, no_color, ""},
        {{{"color", "  "}}, no_color, ""},
        {{{"color", 16744448}}, std::nullopt, kManagerBad + "`color` must be a string or null"},
        {{{"color", {255, 128, 0}}}, std::nullopt, kManagerBad + "`color` must be a string or null"},
        {{{"linetype", " object "}}, with([](PlotStyle& s) { s.linetype = "object"; }), ""},
        {{{"linetype", " Hidden2 "}}, with([](PlotStyle& s) { s.linetype = "Hidden2"; }), ""},
        {{{"linetype", std::string(300, 'L')}},
         with([](PlotStyle& s) { s.linetype = std::string(255, 'L'); }),
         ""},
        {{{"linetype", "   "}}, no_linetype, ""},
        {{{"linetype", "Object"}}, no_linetype, ""},
        {{{"linetype", nullptr}}, no_linetype, ""},
        {{{"linetype", true}}, std::nullopt, kManagerBad + "`linetype` must be a string or null"},
        {{{"description", " Notes "}}, with([](PlotStyle& s) { s.description = "Notes"; }), ""},
        {{{"description", "object"}}, with([](PlotStyle& s) { s.description.clear(); }), ""},
        {{{"description", nullptr}}, with([](PlotStyle& s) { s.description.clear(); }), ""},
        {{{"description", 1}}, std::nullopt, kManagerBad + "`description` must be a string or null"},
        {{{"grayscale", true}}, with([](PlotStyle& s) { s.grayscale = true; }), ""},
        {{{"grayscale", false}}, base, ""},
        {{{"grayscale", 1}}, std::nullopt, kManagerBad + "`grayscale` must be true or false"},
        {{{"grayscale", nullptr}}, std::nullopt, kManagerBad + "`grayscale` must be true or false"},
        {{{"screening", 50.5}}, with([](PlotStyle& s) { s.screening = 51; }), ""},
        {{{"screening", 49.4}}, with([](PlotStyle& s) { s.screening = 49; }), ""},
        {{{"screening", 0}}, with([](PlotStyle& s) { s.screening = 0; }), ""},
        {{{"screening", 100}}, with([](PlotStyle& s) { s.screening = 100; }), ""},
        {{{"screening", 100.5}}, std::nullopt, screening_message},
        {{{"screening", -1}}, std::nullopt, screening_message},
        {{{"screening", nullptr}}, std::nullopt, screening_message},
        {{{"screening", "50"}}, std::nullopt, screening_message},
        {{{"lineweight", 0.25}}, with([](PlotStyle& s) { s.lineweight = 25; }), ""},
        {{{"lineweight", 2.11}}, with([](PlotStyle& s) { s.lineweight = 211; }), ""},
        {{{"lineweight", 0}}, with([](PlotStyle& s) { s.lineweight = 0; }), ""},
        {{{"lineweight", 1}}, with([](PlotStyle& s) { s.lineweight = 100; }), ""},
        {{{"lineweight", nullptr}}, no_lineweight, ""},
        {{{"lineweight", "Object"}}, no_lineweight, ""},
        {{{"lineweight", " object"}}, std::nullopt, lineweight_message},
        {{{"lineweight", 2.12}}, std::nullopt, lineweight_message},
        {{{"lineweight", -0.1}}, std::nullopt, lineweight_message},
        {{{"lineweight", "0.25"}}, std::nullopt, lineweight_message},
        {{{"end", "round"}}, with([](PlotStyle& s) { s.end = EndStyle::round; }), ""},
        {{{"end", "object"}}, with([](PlotStyle& s) { s.end = EndStyle::object; }), ""},
        {{{"end", "Round"}}, std::nullopt, end_message},
        {{{"end", {{"round", nullptr}}}}, std::nullopt, end_message},
        {{{"end", nullptr}}, std::nullopt, end_message},
        {{{"join", "miter"}}, with([](PlotStyle& s) { s.join = JoinStyle::miter; }), ""},
        {{{"join", "butt"}}, std::nullopt, join_message},
        {{{"fill", "horizontalBars"}},
         with([](PlotStyle& s) { s.fill = FillStyle::horizontalBars; }),
         ""},
        {{{"fill", "horizontalbars"}}, std::nullopt, fill_message},
        {{{"color", "000000"}, {"linetype", "Hidden"}, {"screening", 10}, {"join", "bevel"}},
         with([](PlotStyle& s) {
             // Four keys in one call all take effect; the description and the end style, which are
             // not named, stay as in the base.
             s.color = Rgb{0, 0, 0};
             s.linetype = "Hidden";
             s.screening = 10;
             s.join = JoinStyle::bevel;
         }),
         ""},
        // The first bad value in key order is the one reported.
        {{{"fill", "none"}, {"color", "nope"}}, std::nullopt, colour_message},
        {{{"fill", "none"}, {"end", "none"}}, std::nullopt, end_message},
    };
    for (const Case& c : cases) {
        // `edit_style` changes the style it is given, so each row starts from a fresh copy.
        PlotStyle style = base;
        auto done = ps::edit_style(style, c.style);
        if (c.edited) {
            // The streamed text is evaluated only when the assertion fails, so `done.error()` is
            // not read on success.
            ASSERT_TRUE(done) << c.style.dump() << ": " << done.error().text();
            EXPECT_EQ(style, *c.edited) << c.style.dump();
        } else {
            ASSERT_FALSE(done) << c.style.dump();
            // Only the text is checked after a refusal. That good values before a bad one are
            // dropped is tested on the stored table, in the refusals of `set`.
            EXPECT_EQ(done.error().text(), c.error) << c.style.dump();
        }
    }
}

// ---- load and save

TEST(StylesManager, SavedTextLoadsBackIntoAnotherDrawing) {
    file_test::TempDir dir;
    StyleSheet sh;
    sh.setup().plot_style_tables = {pens()};
    // Quotes and the UTF-8 bytes of "ä" have to survive both the JSON text and the file.
    PlotStyle odd = PlotStyle::object("Odd \"quoted\" \xc3\xa4");
    odd.linetype = "Dashed";
    odd.join = JoinStyle::diamond;
    sh.ok("stylesmanager",
          set("Pens.stb", {{"name", odd.name}, {"linetype", "Dashed"}, {"join", "diamond"}}));
    // A copy of the table as stored, to hold the saved text against; a later `set` changes the
    // drawing's own table.
    const PlotStyleTable kept = sh.drawing().plot_style_tables[0];

    // Without a path the text comes back.
    json saved = sh.unchanged("stylesmanager", {{"action", "save"}, {"name", " pens.stb "}});
    // The answer gives the name as asked for, trimmed, while the text inside carries the stored
    // "Pens.stb".
    EXPECT_EQ(saved, (json{{"name", "pens.stb"}, {"text", kept.to_file_text()}}));
    // A built-in table saves too.
    EXPECT_EQ(sh.unchanged("stylesmanager", {{"action", "save"}, {"name", "grayscale"}})["text"],
              PlotStyleTable::builtin("grayscale.ctb")->to_file_text());

    const std::string path = dir.file("pens.stb");
    saved =
        sh.unchanged("stylesmanager", {{"action", "save"}, {"name", "Pens.stb"}, {"path", path}});
    // With a path the answer has the number of bytes and the path instead of the text.
    EXPECT_EQ(saved,
              (json{{"bytes", kept.to_file_text().size()}, {"name", "Pens.stb"}, {"path", path}}));
    EXPECT_EQ(file_test::slurp(path), kept.to_file_text());
    // The folder holds the one file, so no temporary file is left behind by the write.
    EXPECT_EQ(file_test::names_in(dir.path), std::vector<std::string>{"pens.stb"});
    // Saving again replaces the file.
    sh.ok("stylesmanager", set("Pens.stb", {{"name", "Fine"}, {"screening", 20}}));
    sh.unchanged("stylesmanager", {{"action", "save"}, {"name", "Pens.stb"}, {"path", path}});
    // Compared with the table as it is now, because Fine has changed since `kept` was copied.
    EXPECT_EQ(file_test::slurp(path), sh.drawing().plot_style_tables[0].to_file_text());

    StyleSheet other;
    // Four styles: Normal, Red, Fine and the odd one. `inDrawing` is false because this other
    // drawing had no table of that name before the load.
    EXPECT_EQ(other.ok("stylesmanager", {{"action", "load"}, {"path", path}}),
              summary("Pens.stb", "Pen set", "named", 4, false, false));
    EXPECT_EQ(other.last_undo_label(), "Plot Style Manager...");
    // Compares the full tables of the two drawings, which the summary with its count of styles
    // cannot do.
    EXPECT_EQ(other.drawing().plot_style_tables.records(),
              sh.drawing().plot_style_tables.records());

    // Under another name, which takes no extension; `text` wins over `path`.
    const std::string mono = PlotStyleTable::builtin("monochrome.ctb")->to_file_text();
    // If `path` had been used, the answer would describe the pens and not the black table. The
    // given name replaces the one in the text, is trimmed, and stays "Black", where `new` would
    // have added ".ctb".
    EXPECT_EQ(other.ok("stylesmanager",
                       {{"action", "load"}, {"text", mono}, {"path", path}, {"name", "  Black "}}),
              summary("Black", "Every colour prints black", "colorDependent", 255, false, false));
    EXPECT_EQ(table_names(other.drawing()), (std::vector<std::string>{"Pens.stb", "Black"}));
}

TEST(StylesManager, LoadReplacesTheTableOfItsNameInPlace) {
    StyleSheet sh;
    sh.setup().plot_style_tables = {pens(), *PlotStyleTable::builtin("grayscale.ctb")};
    // No styles are passed, so the table consists of Normal alone, and its name differs from the
    // stored one only in case.
    PlotStyleTable replacement = PlotStyleTable::named("PENS.STB", "New pens", {});
    // `inDrawing` is true here, in contrast to a first load, because a table of this name was
    // replaced.
    EXPECT_EQ(sh.ok("stylesmanager", {{"action", "load"}, {"text", replacement.to_file_text()}}),
              summary("PENS.STB", "New pens", "named", 1, true, false));
    // The new table takes the old one's place at the front and brings its own spelling of the
    // name.
    EXPECT_EQ(table_names(sh.drawing()), (std::vector<std::string>{"PENS.STB", "grayscale.ctb"}));
    EXPECT_EQ(sh.drawing().plot_style_tables[0], replacement);

    // A table loaded again as it is changes nothing; one named as a built-in
    // table says so.
    sh.unchanged("stylesmanager", {{"action", "load"}, {"text", replacement.to_file_text()}});
    // Nothing in the drawing had this name, but a built-in table has it, so the flags are false
    // and true.
    EXPECT_EQ(sh.ok("stylesmanager",
                    {{"action", "load"},
                     {"text", PlotStyleTable::builtin("monochrome.stb")->to_file_text()}}),
              summary("monochrome.stb", "Normal prints black; Screened 50% prints grey", "named", 2,
                      false, true));

    // The table read is repaired before it is kept.
    sh.ok("stylesmanager",
          {{"action", "load"}, {"text", R"({"zendralPlotStyleTable": 1, "name": " Short.ctb ",
                        "styles": [{"name": "x", "screening": 100, "lineweight": 999}]})"}});
    // Its name was not in the drawing, so the loaded table was added at the end.
    const PlotStyleTable& shortened = sh.drawing().plot_style_tables.back();
    EXPECT_EQ(shortened.name, "Short.ctb");
    // The text gives a single style; the repair fills a colour-dependent table up to its fixed
    // 255.
    EXPECT_EQ(shortened.styles.size(), 255u);
    // In such a table the place decides the name, so the style "x" becomes Color_1.
    EXPECT_EQ(shortened.styles[0].name, "Color_1");
    // 999 is brought down to the largest weight, 211, so the repair limits a value that `set`
    // would refuse.
    EXPECT_EQ(shortened.styles[0].lineweight, 211);
}

TEST(StylesManager, FilesThatCannotBeReadOrWrittenAreRefusedWithTheSystemsText) {
    file_test::TempDir dir;
    StyleSheet sh;
    sh.setup().plot_style_tables = {pens()};

    const std::string big = dir.file("big.stb");
    {
        // The inner block closes the stream, so all bytes are in the file before the command reads
        // it. The size of 5 MiB is over the limit of 4 MiB.
        std::ofstream out(big, std::ios::binary);
        out << std::string(5 * 1024 * 1024, ' ');
    }
    const std::string exact = dir.file("exact.stb");
    {
        // Exactly the limit is read (and then found to be no table).
        std::ofstream out(exact, std::ios::binary);
        // Two characters and 4194302 spaces make 4194304 bytes. Spaces after "{}" are valid JSON,
        // so the error must be the missing format key and not the size or the syntax.
        out << "{}" << std::string(4194304 - 2, ' ');
    }
    const std::string missing = dir.file("missing.stb");
    const std::string folder = dir.file("folder");
    fs::create_directories(folder);
    // The parent folder does not exist, and saving must fail and not create it.
    const std::string no_folder = dir.file("no/such/folder.stb");

    // Errors from the system are the prefix, the path and the system's text, so an empty path
    // leaves ": " right after the prefix. The path with a NUL is built with its length, since a
    // plain C string would end at "a".
    struct Case {
        json args;
        std::string error;
    } const cases[] = {
        {{{"action", "load"}, {"path", big}},
         kManagerBad + big + ": the plot style table file is too large"},
        {{{"action", "load"}, {"path", exact}},
         kManagerBad + "not a Vantor CAD plot style table (no `zendralPlotStyleTable`)"},
        {{{"action", "load"}, {"path", missing}}, kManagerBad + missing + ": No such file or directory"},
        {{{"action", "load"}, {"path", ""}}, kManagerBad + ": No such file or directory"},
        {{{"action", "save"}, {"name", "pens.stb"}, {"path", no_folder}},
         kManagerBad + no_folder + ": No such file or directory"},
        {{{"action", "save"}, {"name", "pens.stb"}, {"path", ""}},
         kManagerBad + ": No such file or directory"},
        {{{"action", "save"}, {"name", "pens.stb"}, {"path", std::string("a\0b", 3)}},
         kManagerBad + "`path` must not contain a NUL character"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sh.error("stylesmanager", c.args), c.error) << c.args.dump();
    // Only the start is compared; the reason given for reading a folder is left open.
    EXPECT_TRUE(sh.error("stylesmanager", {{"action", "load"}, {"path", folder}})
                    .starts_with(kManagerBad + folder + ": "));
}

// A saved table is written as a drawing is saved: a FIFO, a device, a
// read-only file or a folder is refused and kept, a failing disk leaves the
// old file, a link is written through, and what a killed save left goes with
// the next one.
TEST(StylesManager, SavingToAPathIsRefusedOrWrittenAsASaveWouldBe) {
    file_test::TempDir dir;
    StyleSheet sh;
    sh.setup().plot_style_tables = {pens()};
    // The helper tries the targets in the scratch folder, using the first function to save to a
    // path and the second to build the refusal it expects.
    file_test::expect_safe_writes(
        dir.path, ".stb",
        file_test::command_writer(sh.s, "stylesmanager",
                                  {{"action", "save"}, {"name", "pens.stb"}}),
        [](const std::string& path, std::string_view why) {
            // Must match the form in which `save` reports a failed write: the prefix, the path,
            // then the reason.
            return kManagerBad + path + ": " + std::string(why);
        });
}

// ---- The drawing file

TEST(StylesManager, TablesAndObjectsPlotStylesTravelThroughDxf) {
    StyleSheet sh;
    // One line in model space and one on a layout, so plot styles are checked for objects of both
    // spaces.
    const Handle a = sh.line();
    const Handle paper = sh.line("0", Space::paper("Layout1"));
    // The "Ö" tests the encoding of both DXF versions, and the backslashes in the description test
    // that stored text is not read as escape codes.
    sh.ok("stylesmanager", {{"action", "new"},
                            {"name", "Pens Ölig"},
                            {"kind", "named"},
                            {"description", "C:\\pens\\Öl"}});
    // The table was created without an extension, but its kind is named, so it is stored and found
    // as "Pens Ölig.stb".
    sh.ok(
        "stylesmanager",
        set("pens Ölig.stb",
            {{"name", "Thick"}, {"lineweight", 0.7}, {"color", "#102030"}, {"fill", "slantLeft"}}));
    // Editing a built-in table stores a copy, which gives the drawing a colour-dependent table
    // beside the named one.
    sh.ok("stylesmanager", set("monochrome.ctb", {{"name", "Color_3"}, {"screening", 30}}));
    sh.ok("plotstyle", {{"name", "Thick"}, {"handle", a.hex()}});
    sh.ok("plotstyle", {{"name", "Normal"}, {"handle", paper.hex()}});
    const zendral_model::Drawing& d = sh.drawing();
    // Makes sure that both tables are there before the round trip, which would otherwise compare
    // less than intended.
    ASSERT_EQ(d.plot_style_tables.size(), 2u);

    // The process id keeps test runs going on at the same time out of each other's folder.
    const auto dir =
        fs::temp_directory_path() / ("zendral_stylesmanager_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> paths;
    using zendral_dxf::Version;
    // One version from before R2007 and one from after it, each as ASCII and as binary, so both
    // text encodings go through both writers. This makes four files.
    for (Version v : {Version::R2000, Version::R2018}) {
        for (bool binary : {false, true}) {
            const std::string bytes = dxf_bytes(d, v, binary);
            auto back = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(back.ok());
            EXPECT_EQ(back->plot_style_tables.records(), d.plot_style_tables.records())
                << zendral_dxf::to_string(v) << (binary ? " binary" : " ASCII");
            // Objects are looked up by their old handles, so the test also needs the handles to
            // survive the trip.
            const zendral_model::EntityPtr* line = back->entity(a);
            const zendral_model::EntityPtr* on_paper = back->entity(paper);
            // Stops the test before the pointers are used, as a lost object gives null.
            ASSERT_TRUE(line != nullptr && on_paper != nullptr);
            EXPECT_EQ((*line)->common.plotStyle.get(), "Thick");
            EXPECT_EQ((*on_paper)->common.plotStyle.get(), "Normal");
            const auto path = dir / ("styles_" + std::string(zendral_dxf::to_string(v)) +
                                     (binary ? "_bin" : "_ascii") + ".dxf");
            // The unnamed stream is closed at the end of this statement, so the file is complete
            // before the audit opens it.
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
        }
    }
    // Audits all four files in one call after the loop. Reading them back with the program's own
    // reader would miss a mistake that reader and writer share.
    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace zendral_engine::plotstyle_test
