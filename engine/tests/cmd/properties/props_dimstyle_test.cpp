// The dimension style commands (create or change by field or DIM* name,
// list, rename, delete, make current) and the per-dimension overrides, run
// with JSON on a new metric drawing whose styles are Standard and ISO-25
// (current).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/properties/props_dimstyle.hpp"
#include "style_table_fixture.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/dim_vars.hpp"

namespace {

using nlohmann::json;
using zendral_engine::style_test::a_line;
using zendral_engine::style_test::dimension_named;
using zendral_engine::style_test::leader_named;
using zendral_engine::style_test::Tables;
using zendral_engine::style_test::tolerance_named;
using zendral_model::Dimension;
using zendral_model::DimStyle;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;

// The names in table order, so comparing with a list checks the order as well as the contents.
std::vector<std::string> dimstyle_names(const Tables& t) {
    std::vector<std::string> out;
    for (const DimStyle& s : t.drawing().dim_styles) out.push_back(s.name);
    return out;
}

// A copy that differs in name alone, so a whole style can be compared with the one it was made
// from.
DimStyle renamed(DimStyle s, std::string name) {
    s.name = std::move(name);
    return s;
}

// ---- dimstyle ----------------------------------------------------------------------------------

TEST(DimStyleCmd, NewStyleIsATrimmedCopyOfTheCurrentOneAndBecomesCurrent) {
    Tables t;
    // The blanks around the name are trimmed, the new style goes to the end of the table, and with
    // no "current" argument it is made current.
    EXPECT_EQ(t.ok("dimstyle", {{"name", "  Arch  "}}),
              json::parse(R"({"current":"Arch","styles":["Standard","ISO-25","Arch"]})"));
    ASSERT_NE(t.drawing().dim_style("Arch"), nullptr);
    // Comparing the whole style shows that each field came from ISO-25, the style current at the
    // time.
    EXPECT_EQ(*t.drawing().dim_style("Arch"), renamed(DimStyle::iso25(), "Arch"));
    EXPECT_EQ(t.header_text("DIMSTYLE"), "Arch");
    // One undo step, titled with the row's title.
    EXPECT_EQ(t.s.undo().value(), std::optional<std::string>("Dimension Style..."));
    // Undoing the one step takes the new style out of the table again.
    EXPECT_EQ(dimstyle_names(t), (std::vector<std::string>{"Standard", "ISO-25"}));
}

TEST(DimStyleCmd, ACurrentStyleMissingFromTheTableSeedsTheDefaultStyle) {
    Tables t;
    // The header now names a style that the table does not hold, so there is nothing to copy from.
    t.setup().header.set_str("DIMSTYLE", "Gone");
    t.ok("dimstyle", {{"name", "B"}, {"current", false}});
    EXPECT_EQ(*t.drawing().dim_style("B"), renamed(DimStyle{}, "B"));
    EXPECT_EQ(t.header_text("DIMSTYLE"), "Gone");
    // The listing reports the header's name as it stands, without looking it up in the table.
    EXPECT_EQ(t.ok("dimstyle.list", nullptr)["current"], "Gone");
}

TEST(DimStyleCmd, NamesAreCheckedBeforeTheDrawing) {
    Tables t;
    // 255 characters is the longest name accepted; the cases below start with 256, the first
    // length refused.
    const std::string longest(255, 'n');
    t.ok("dimstyle", {{"name", longest}});
    EXPECT_EQ(t.drawing().dim_styles.back().name, longest);

    const std::string bad = "invalid parameters for `dimstyle`: bad style name";
    struct Case {
        json args;
        std::string error;
    };
    // A name that is text but blank after trimming is a bad name, while a number, an absent key or
    // null arguments count as no name given. The two get different messages.
    const Case cases[] = {
        {{{"name", std::string(256, 'n')}}, bad},
        {{{"name", "  "}}, bad},
        {{{"name", ""}}, bad},
        // Names follow the layer-name rule: no reserved punctuation, no
        // control characters (a line break would break the drawing file).
        {{{"name", "A/B"}}, bad},
        {{{"name", "Two\nLines"}}, bad},
        {{{"name", 5}}, "invalid parameters for `dimstyle`: `name` is required"},
        {json::object(), "invalid parameters for `dimstyle`: `name` is required"},
        {nullptr, "invalid parameters for `dimstyle`: `name` is required"},
    };
    for (const Case& c : cases) EXPECT_EQ(t.refused("dimstyle", c.args), c.error) << c.args.dump();
}

// Anything but the JSON value false makes the style current, text included.
TEST(DimStyleCmd, CurrentOnlyAsTheBooleanFalseKeepsTheCurrentStyle) {
    Tables t;
    t.ok("dimstyle", {{"name", "Quiet"}, {"current", false}});
    EXPECT_EQ(t.header_text("DIMSTYLE"), "ISO-25");
    // The text no is not the boolean false.
    t.ok("dimstyle", {{"name", "Loud"}, {"current", "no"}});
    EXPECT_EQ(t.header_text("DIMSTYLE"), "Loud");
}

TEST(DimStyleCmd, AnExistingStyleIsChangedInPlaceAndTheArgumentSpellingBecomesCurrent) {
    Tables t;
    // Made without becoming current, so the later call is what changes both the header's name and
    // its variables.
    t.ok("dimstyle", {{"name", "Arch"}, {"current", false}});
    // The header holds these variables, so they follow the current style.
    t.setup().header.set("DIMASZ", HVal::Real{9.0});
    t.setup().header.set("DIMTXSTY", HVal::Str{"old"});
    // The style is found in any letter case. The table keeps "Arch" as its spelling, but the
    // header takes "ARCH" as the caller wrote it, unlike dimstyle.current, which takes the table's
    // spelling.
    EXPECT_EQ(t.ok("dimstyle", {{"name", "ARCH"}, {"DIMASZ", 0.25}, {"DIMTXSTY", "Notes"}}),
              json::parse(R"({"current":"ARCH","styles":["Standard","ISO-25","Arch"]})"));
    const DimStyle& arch = *t.drawing().dim_style("arch");
    EXPECT_EQ(arch.name, "Arch");
    EXPECT_DOUBLE_EQ(arch.arrowSize, 0.25);
    EXPECT_EQ(arch.textStyle, "Notes");
    EXPECT_DOUBLE_EQ(t.drawing().header.f64("DIMASZ", -1.0), 0.25);
    EXPECT_EQ(t.header_text("DIMTXSTY"), "Notes");
}

// The header variables mirror the current style. ISO-25 is already current here, so its new gap of
// 0.7 must replace the 9.0 even though "current" is false.
TEST(DimStyleCmd, ChangingTheCurrentStyleWithoutMakingItCurrentStillWritesTheVariables) {
    Tables t;
    t.setup().header.set("DIMGAP", HVal::Real{9.0});
    t.ok("dimstyle", {{"name", "iso-25"}, {"DIMGAP", 0.7}, {"current", false}});
    EXPECT_EQ(t.header_text("DIMSTYLE"), "ISO-25");
    EXPECT_DOUBLE_EQ(t.drawing().header.f64("DIMGAP", -1.0), 0.7);
    // A style that is not current leaves the variables alone.
    t.ok("dimstyle", {{"name", "Other"}, {"DIMGAP", 0.1}, {"current", false}});
    EXPECT_DOUBLE_EQ(t.drawing().header.f64("DIMGAP", -1.0), 0.7);
}

TEST(DimStyleCmd, KeysThatNameNoFieldOrHoldNoUsableValueComeBackIgnored) {
    Tables t;
    // The JSON object sorts its keys by byte, so the order written here does not matter. "$DIMTXT"
    // and "DIMASSOC" name no field, and "Name" is not the argument "name", since arguments are
    // matched by exact case.
    const json result = t.ok("dimstyle", {{"name", "Arch"},
                                          {"DIMASZ", 0.25},
                                          {"arrowsize", 0.3},
                                          {"DIMFOO", 1},
                                          {"DIMASSOC", 2},
                                          {"$DIMTXT", 3},
                                          {"Name", "X"},
                                          {"DIMTXT", 0},
                                          {"current", true}});
    // Key byte order: DIMASZ before arrowsize, so arrowsize decides.
    EXPECT_EQ(result["ignored"], json::parse(R"(["$DIMTXT","DIMASSOC","DIMFOO","DIMTXT","Name"])"));
    const DimStyle& arch = *t.drawing().dim_style("Arch");
    EXPECT_DOUBLE_EQ(arch.arrowSize, 0.3);
    // A text height of 0 is refused as a value, so the height copied from ISO-25 stays.
    EXPECT_DOUBLE_EQ(arch.textHeight, DimStyle::iso25().textHeight);
    // The ignored key "Name" did not rename the style.
    EXPECT_EQ(arch.name, "Arch");
    // Nothing ignored: no key.
    EXPECT_FALSE(t.ok("dimstyle", {{"name", "Arch"}, {"DIMTAD", 1}}).contains("ignored"));
}

// Both command names must give the same answer and the same style. The unknown DIMBOGUS is there
// so that the ignored list is compared too.
TEST(DimStyleCmd, BothRowsRunTheSameRunner) {
    Tables a;
    Tables b;
    const json args = {{"name", "Arch"}, {"DIMLUNIT", 4}, {"DIMBOGUS", 1}};
    EXPECT_EQ(a.ok("dimstyle", args), b.ok("dimstyle.dimension", args));
    EXPECT_EQ(*a.drawing().dim_style("Arch"), *b.drawing().dim_style("Arch"));
}

TEST(DimStyleCmd, WithoutADrawingTheNameIsCheckedFirst) {
    // A session without a document. The runners are called directly because the fixture comes with
    // a drawing.
    zendral_engine::Session s = zendral_engine::Session::empty();
    EXPECT_EQ(zendral_engine::cmd::props::run_dimstyle(s, {{"name", "A"}}).error().text(),
              "no active document");
    // Neither a name nor a drawing is there, and the name is what gets reported, so the arguments
    // are checked first.
    EXPECT_EQ(zendral_engine::cmd::props::run_dimstyle(s, json::object()).error().text(),
              "invalid parameters for `dimstyle`: `name` is required");
    EXPECT_EQ(zendral_engine::cmd::props::run_dimstyle_list(s, nullptr).error().text(),
              "no active document");
}

// ---- dimstyle.list ---------------------------------------------------------------------------

TEST(DimStyleList, ListsAndShowsOneStyleWithItsVariables) {
    Tables t;
    const json listing = json::parse(R"({"current":"ISO-25","styles":["Standard","ISO-25"]})");
    EXPECT_EQ(t.ok("dimstyle.list", nullptr), listing);
    // A name that is not text counts as none, so this lists the styles instead of failing.
    EXPECT_EQ(t.ok("dimstyle.list", {{"name", 7}}), listing);

    const json one = t.ok("dimstyle.list", {{"name", "iso-25"}});
    EXPECT_EQ(one["current"], "ISO-25");
    EXPECT_EQ(one["style"], zendral_model::to_json_value(DimStyle::iso25()));
    // Each known dimension variable has its entry, so one added to kDimVars must appear here too.
    // The assertion comes before the entries are read.
    ASSERT_EQ(one["variables"].size(), zendral_model::kDimVars.size());
    // Three variables checked against the fields they stand for: a DIM name tied to the wrong
    // field would show a different value.
    EXPECT_EQ(one["variables"]["DIMASZ"], one["style"]["arrowSize"]);
    EXPECT_EQ(one["variables"]["DIMCLRD"], one["style"]["dimLineColor"]);
    EXPECT_EQ(one["variables"]["DIMJOGANG"], one["style"]["jogAngle"]);

    // A text name that matches no style is an error, unlike a name of the wrong type.
    EXPECT_EQ(t.refused("dimstyle.list", {{"name", "Nope"}}),
              "invalid parameters for `dimstyle.list`: no dimension style `Nope`");
    // The name is not trimmed.
    EXPECT_EQ(t.refused("dimstyle.list", {{"name", " ISO-25"}}),
              "invalid parameters for `dimstyle.list`: no dimension style ` ISO-25`");
}

// ---- dimstyle.delete -------------------------------------------------------------------------

TEST(DimStyleDelete, RemovesAStyleNobodyUsesAndKeepsTheOrder) {
    // Neither style is made current, since the current one cannot be deleted. "a" finds "A", and B
    // moves up into its place.
    Tables t;
    t.ok("dimstyle", {{"name", "A"}, {"current", false}});
    t.ok("dimstyle", {{"name", "B"}, {"current", false}});
    EXPECT_EQ(t.ok("dimstyle.delete", {{"name", "a"}}),
              json::parse(R"({"current":"ISO-25","styles":["Standard","ISO-25","B"]})"));
}

TEST(DimStyleDelete, RefusesStandardTheCurrentStyleStylesInUseAndMissingOnes) {
    Tables t;
    // ISO-25 stays current, so being in use is the one thing that protects Model, Paper and
    // Nested. Spare has no user.
    for (const char* name : {"Model", "Paper", "Nested", "Spare"})
        t.ok("dimstyle", {{"name", name}, {"current", false}});
    // The users are spread over model space, a paper layout and a block definition, and over three
    // kinds of entity. Two spell the style in another case, so the search for users has to cover
    // all of that.
    t.add(dimension_named("MODEL"));
    t.add(leader_named("paper"), Space::paper("Layout1"));
    t.add_in_block("Frame", tolerance_named("Nested"));
    t.add(dimension_named("Vanished"));

    const std::string p = "invalid parameters for `dimstyle.delete`: ";
    struct Case {
        json args;
        std::string error;
    };
    // Use is checked before existence: Vanished is in no table, yet it is reported as in use.
    // Nowhere has no users either, so it is reported as missing.
    const Case cases[] = {
        {{{"name", "standard"}}, p + "the Standard style cannot be deleted"},
        {{{"name", "iso-25"}}, p + "the current dimension style cannot be deleted"},
        {{{"name", "Model"}}, p + "dimension style `Model` is in use"},
        {{{"name", "Paper"}}, p + "dimension style `Paper` is in use"},
        {{{"name", "Nested"}}, p + "dimension style `Nested` is in use"},
        // Entities still name it, so it counts as in use though it is gone.
        {{{"name", "Vanished"}}, p + "dimension style `Vanished` is in use"},
        {{{"name", "Nowhere"}}, p + "no dimension style `Nowhere`"},
        {{{"name", " Spare"}}, p + "no dimension style ` Spare`"},
        {json::object(), p + "`name` is required"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.refused("dimstyle.delete", c.args), c.error) << c.args.dump();

    // The current style cannot go even when nothing uses it.
    t.ok("dimstyle.current", {{"name", "Spare"}});
    EXPECT_EQ(t.refused("dimstyle.delete", {{"name", "SPARE"}}),
              p + "the current dimension style cannot be deleted");
}

// ---- dimstyle.rename -------------------------------------------------------------------------

TEST(DimStyleRename, TheStyleTheCurrentNameAndEveryUserFollow) {
    Tables t;
    // Made current, so that the rename has to change the header as well as the table and the
    // users.
    t.ok("dimstyle", {{"name", "Old"}});
    // A value put in by hand. If the rename rewrote the variables, the style's own arrow size
    // would replace it.
    t.setup().header.set("DIMASZ", HVal::Real{4.5});
    // These users name the style in three spellings and live in model space, a layout and a block,
    // and the rename must find them all.
    const Handle dim = t.add(dimension_named("OLD"));
    const Handle lead = t.add(leader_named("old"), Space::paper("Layout2"));
    const Handle tol = t.add_in_block("Frame", tolerance_named("Old"));
    const Handle other = t.add(dimension_named("ISO-25"));
    t.add_in_block("Untouched", dimension_named("ISO-25"));
    // Taken before the rename, to compare the block definition with afterwards.
    const auto untouched = t.drawing().blocks.at("Untouched");

    // The old name is found in any letter case. The new one loses its outer blanks but keeps the
    // one inside.
    EXPECT_EQ(t.ok("dimstyle.rename", {{"from", "old"}, {"to", "  New Name "}}),
              json::parse(R"({"current":"New Name","styles":["Standard","ISO-25","New Name"]})"));
    EXPECT_EQ(t.header_text("DIMSTYLE"), "New Name");
    // The values did not change, so the variables are not rewritten.
    EXPECT_DOUBLE_EQ(t.drawing().header.f64("DIMASZ", -1.0), 4.5);
    // Users take the new name exactly, whatever case they spelled the old one in.
    EXPECT_EQ(t.kind<Dimension>(dim)->style, "New Name");
    EXPECT_EQ(t.kind<zendral_model::Leader>(lead)->style, "New Name");
    EXPECT_EQ(t.kind<zendral_model::Tolerance>(tol, "Frame")->style, "New Name");
    EXPECT_EQ(t.kind<Dimension>(other)->style, "ISO-25");
    // A block definition without users is not copied.
    EXPECT_EQ(t.drawing().blocks.at("Untouched"), untouched);
}

// Names are compared without regard to case, so "a" matches the very style being renamed. That
// match must not count as a name already taken.
TEST(DimStyleRename, AChangeOfLetterCaseIsARename) {
    Tables t;
    t.ok("dimstyle", {{"name", "A"}, {"current", false}});
    t.ok("dimstyle.rename", {{"from", "A"}, {"to", "a"}});
    EXPECT_EQ(dimstyle_names(t), (std::vector<std::string>{"Standard", "ISO-25", "a"}));
    EXPECT_EQ(t.header_text("DIMSTYLE"), "ISO-25");
}

// The style B is all these cases need: it is the style to rename in some and the name already
// taken in another.
TEST(DimStyleRename, Refusals) {
    Tables t;
    t.ok("dimstyle", {{"name", "B"}, {"current", false}});
    const std::string p = "invalid parameters for `dimstyle.rename`: ";
    struct Case {
        json args;
        std::string error;
    };
    // A new name that is blank after trimming counts as not given, where dimstyle calls it a bad
    // name. " b " is trimmed and matches B, and that is reported although A, the style to rename,
    // does not exist.
    const Case cases[] = {
        {{{"to", "X"}}, p + "`from` is required"},
        {{{"from", "B"}}, p + "`to` is required"},
        {{{"from", "B"}, {"to", " \t "}}, p + "`to` is required"},
        {{{"from", "B"}, {"to", "a|b"}}, p + "bad style name"},
        {{{"from", "B"}, {"to", std::string(256, 'x')}}, p + "bad style name"},
        {{{"from", "STANDARD"}, {"to", "X"}}, p + "the Standard style cannot be renamed"},
        // The name check comes before the look-up of the old name.
        {{{"from", "A"}, {"to", " b "}}, p + "a dimension style `b` already exists"},
        {{{"from", "B"}, {"to", "iso-25"}}, p + "a dimension style `iso-25` already exists"},
        {{{"from", "X"}, {"to", "Y"}}, p + "no such dimension style"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.refused("dimstyle.rename", c.args), c.error) << c.args.dump();

    zendral_engine::Session none = zendral_engine::Session::empty();
    // Both names are well formed here, so the absent drawing is what is left to report.
    EXPECT_EQ(zendral_engine::cmd::props::run_dimstyle_rename(none, {{"from", "A"}, {"to", "B"}})
                  .error()
                  .text(),
              "no active document");
}

// ---- dimstyle.current ------------------------------------------------------------------------

TEST(DimStyleCurrent, TakesTheTableSpellingAndRewritesTheVariables) {
    Tables t;
    // The style is made with a text height of 0.3 but not made current, so the header has yet to
    // follow it.
    t.ok("dimstyle", {{"name", "Arch"}, {"DIMTXT", 0.3}, {"current", false}});
    t.setup().header.set("DIMTXT", HVal::Real{9.0});
    // The setting of DIMTAD is a number and the header now holds a point under that name, so the
    // value cannot be written into it.
    t.setup().header.set("DIMTAD", HVal::Point{{1.0, 2.0, 0.0}});
    EXPECT_EQ(t.ok("dimstyle.current", {{"name", "arch"}})["current"], "Arch");
    EXPECT_EQ(t.header_text("DIMSTYLE"), "Arch");
    EXPECT_DOUBLE_EQ(t.drawing().header.f64("DIMTXT", -1.0), 0.3);
    // A variable that cannot hold the setting goes.
    EXPECT_EQ(t.drawing().header.get("DIMTAD"), nullptr);

    const std::string p = "invalid parameters for `dimstyle.current`: ";
    EXPECT_EQ(t.refused("dimstyle.current", {{"name", "Nope"}}), p + "no dimension style `Nope`");
    // Null arguments are treated as an object without a name.
    EXPECT_EQ(t.refused("dimstyle.current", nullptr), p + "`name` is required");
}

// ---- dimstyle.override -----------------------------------------------------------------------

struct Overrides : Tables {
    // One dimension in model space, one on a layout and a line that can hold no overrides. The
    // members are added in this order, nothing is selected, and both dimensions start without
    // overrides.
    Handle d1 = add(dimension_named("ISO-25"));
    Handle d2 = add(dimension_named("ISO-25"), Space::paper("Layout1"));
    Handle line = add(a_line());

    // For anything but a dimension this gives a piece of text, which equals no set of overrides
    // and does not count as empty, so a check on the wrong entity fails and says why.
    json overrides_of(Handle h) const {
        const Dimension* d = kind<Dimension>(h);
        return d ? d->overrides.get() : json("(no dimension)");
    }
};

TEST(DimOverride, WritesTheOverridesOfTheDimensionsAmongTheTargets) {
    Overrides t;
    const auto line_before = t.drawing().entity(t.line);
    // The line is accepted as a target but not counted: three handles, two changed.
    EXPECT_EQ(t.ok("dimstyle.override",
                   {{"handles", {t.d1.hex(), t.d2.hex(), t.line.hex()}}, {"DIMASZ", 0.25}}),
              json::parse(R"({"changed":2,"ignored":[]})"));
    for (Handle h : {t.d1, t.d2}) {
        // The DIM name is translated, so the override is stored under the field name.
        EXPECT_EQ(t.overrides_of(h), json::parse(R"({"arrowSize":0.25})"));
        EXPECT_TRUE(t.kind<Dimension>(h)->block.has_value()); // drawn again
        EXPECT_EQ(t.kind<Dimension>(h)->style, "ISO-25");
    }
    // The line is the very entity it was.
    EXPECT_EQ(*t.drawing().entity(t.line), *line_before);
    // The style does not change.
    EXPECT_EQ(*t.drawing().dim_style("ISO-25"), DimStyle::iso25());
}

TEST(DimOverride, ValuesAreStoredAsGivenUnderTheFieldNames) {
    struct Case {
        json args;   // besides the target
        json stored; // the dimension's overrides after the call
        json ignored;
    };
    // Values keep their JSON type, so the text "0.25" stays text. Spellings of one field are
    // applied in byte order and the last wins: "DIMASZ" before "Dimasz" gives 0.4, and before
    // "arrowSize" gives 0.3. Only the lower-case "clear" is an argument, so "Clear" is ignored,
    // and so is "name", which means nothing to this command.
    const Case cases[] = {
        {{{"DIMASZ", "0.25"}}, {{"arrowSize", "0.25"}}, json::array()},
        {{{"DIMASZ", 0.25}, {"DIMFOO", 1}}, {{"arrowSize", 0.25}}, {"DIMFOO"}},
        {{{"DIMTXT", 0}, {"DIMGAP", 0.5}}, {{"textGap", 0.5}}, {"DIMTXT"}},
        {{{"DIMTXT", 0.2}}, {{"textHeight", 0.2}}, json::array()},
        {{{"DIMASZ", 0.2}, {"arrowSize", 0.3}}, {{"arrowSize", 0.3}}, json::array()},
        {{{"DIMASZ", 0.2}, {"Dimasz", 0.4}}, {{"arrowSize", 0.4}}, json::array()},
        {{{"dimclrd", 1}, {"Clear", true}, {"name", "X"}},
         {{"dimLineColor", 1}},
         {"Clear", "name"}},
        {{{"annotative", true}}, {{"annotative", true}}, json::array()},
    };
    for (const Case& c : cases) {
        Overrides t;
        // The case is constant, so the target is added to a copy. It goes in under "handle", the
        // form for a single object.
        json args = c.args;
        args["handle"] = t.d1.hex();
        const json result = t.ok("dimstyle.override", args);
        EXPECT_EQ(result["changed"], 1) << c.args.dump();
        EXPECT_EQ(result["ignored"], c.ignored) << c.args.dump();
        EXPECT_EQ(t.overrides_of(t.d1), c.stored) << c.args.dump();
    }
}

TEST(DimOverride, LaterCallsAddToTheOverridesAndClearStartsAfresh) {
    Overrides t;
    // The calls below give no handles, so they work on the selection.
    t.s.set_selection({t.d1, t.d2});
    t.ok("dimstyle.override", {{"DIMASZ", 0.25}});
    // The second call adds extOffset and leaves the arrowSize of the first in place.
    t.ok("dimstyle.override", {{"DIMEXO", 0.1}});
    EXPECT_EQ(t.overrides_of(t.d1), json::parse(R"({"arrowSize":0.25,"extOffset":0.1})"));

    // Clearing happens before the new values are written, whatever the order of the keys, so just
    // the gap of 0.05 is left.
    EXPECT_EQ(t.ok("dimstyle.override", {{"clear", true}, {"DIMGAP", 0.05}})["changed"], 2);
    EXPECT_EQ(t.overrides_of(t.d1), json::parse(R"({"textGap":0.05})"));
    EXPECT_EQ(t.overrides_of(t.d2), json::parse(R"({"textGap":0.05})"));

    // Clearing is enough by itself: no variable has to be given with it.
    EXPECT_EQ(t.ok("dimstyle.override", {{"clear", true}}),
              json::parse(R"({"changed":2,"ignored":[]})"));
    EXPECT_TRUE(t.overrides_of(t.d1).empty());
}

// Having nothing to change is a success with a count of 0, provided that the variables given are
// valid.
TEST(DimOverride, AnEmptySelectionChangesNothingWithoutError) {
    Overrides t;
    EXPECT_EQ(t.ok("dimstyle.override", {{"DIMASZ", 0.25}}),
              json::parse(R"({"changed":0,"ignored":[]})"));
    EXPECT_TRUE(t.overrides_of(t.d1).empty());
}

TEST(DimOverride, Refusals) {
    Overrides t;
    // The messages name `dimoverride`, although the command run here is dimstyle.override.
    const std::string p = "invalid parameters for `dimoverride`: ";
    struct Case {
        json args;
        std::string error;
    };
    // A call needs at least one usable variable or a true "clear"; a false one does not count. The
    // ignored keys are listed in byte order, "Clear" before "DIMTXT". The unknown handle FFFF
    // appears in its message as the decimal 65535.
    const Case cases[] = {
        {{{"handle", t.d1.hex()}, {"DIMFOO", 1}},
         p + "no valid dimension variables given (ignored: DIMFOO)"},
        {{{"handle", t.d1.hex()}, {"DIMTXT", -1}, {"Clear", true}},
         p + "no valid dimension variables given (ignored: Clear, DIMTXT)"},
        {nullptr, p + "no valid dimension variables given (ignored: )"},
        {{{"handle", t.d1.hex()}, {"clear", false}},
         p + "no valid dimension variables given (ignored: )"},
        // The targets are read first.
        {{{"handles", "1A"}, {"DIMFOO", 1}},
         "`handles` must be an array of object handles, got \"1A\""},
        // A handle of no entity: the first dimension is not written either.
        {{{"handles", {t.d1.hex(), "FFFF"}}, {"DIMASZ", 1}}, "no such entity Handle(65535)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.refused("dimstyle.override", c.args), c.error) << c.args.dump();
    // The cases share one drawing, so this shows that none of them left anything behind, not even
    // the last, whose first target was a real dimension.
    EXPECT_TRUE(t.overrides_of(t.d1).empty());

    // The operation called directly, as the dimension commands call it.
    const std::vector<Handle> targets{t.d1, Handle{0xFFFF}};
    // The direct call below reads its targets from the selection, which here holds a handle that
    // names no entity.
    t.s.set_selection(targets);
    auto direct = zendral_engine::cmd::props::dim_override(t.s, {{"DIMASZ", 1}});
    ASSERT_FALSE(direct.ok());
    EXPECT_TRUE(t.overrides_of(t.d1).empty());
    // The block is still the one from before, so the dimension was neither written nor drawn
    // again.
    EXPECT_EQ(t.kind<Dimension>(t.d1)->block, std::optional<std::string>("*D1"));

    // Without a drawing: the arguments first, then the drawing.
    zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(zendral_engine::cmd::props::dim_override(none, {{"DIMASZ", 1}}).error().text(),
              "no active document");
    // Both the variables and the drawing are absent, and the variables are reported.
    EXPECT_EQ(zendral_engine::cmd::props::dim_override(none, json::object()).error().text(),
              p + "no valid dimension variables given (ignored: )");
}

} // namespace
