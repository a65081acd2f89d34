// The Dimension menu's Update, DIMOVERRIDE with and without override text
// (JSON and typed), and DIMREASSOCIATE / DIMDISASSOCIATE.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate_edit.hpp"
#include "dim_fixture.hpp"

namespace zendral_engine::dim_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::HVal;

// Three dimensions with a block and an override each, and a circle.
struct UpdateSheet : DimSheet {
    // The three dimensions are of different kinds, so the commands below are tried on more than
    // linear ones. The members are built in the order they are declared, and `blocked` uses only
    // the base sheet, which is complete by then.
    Handle d1 = blocked(dimension_of(DimKind{DimKind::Linear{0.0}}, {5, 3}, {0, 0}, {10, 0}));
    Handle d2 = blocked(dimension_of(DimKind{DimKind::Aligned{}}, {5, 6}, {0, 0}, {10, 2}));
    // For a radius the first point is the centre and the last the point on the curve: (20, 0) to
    // (25, 0) matches the circle `ring` of radius 5.
    Handle d3 = blocked(dimension_of(DimKind{DimKind::Radius{}}, {20, 0}, {}, {}, {25, 0}));
    Handle ring = circle({20, 0}, 5);

    // The block "*D9" marks a dimension no command has changed. The arrow size of 0.5 is there to
    // show whether a command keeps the overrides it is not asked to change.
    Handle blocked(Dimension d) {
        d.block = "*D9";
        d.overrides = zendral_base::JsonBox(json{{"arrowSize", 0.5}});
        return add_dimension(std::move(d));
    }
    // The circle is included on purpose: commands given this list must pass it over and count 3,
    // not 4.
    json all() const { return {d1.hex(), d2.hex(), d3.hex(), ring.hex()}; }
};

TEST(DimUpdate, GivesDimensionsTheCurrentStyle) {
    UpdateSheet sheet;
    sheet.set("DIMSTYLE", HVal::Str{"Arch"});
    auto r = sheet.s.execute("dimstyle.update", {{"handles", sheet.all()}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // Four handles go in and three are counted, since the circle has no dimension style to change.
    EXPECT_EQ(r->get(), json({{"updated", 3}}));
    for (Handle h : {sheet.d1, sheet.d2, sheet.d3}) {
        EXPECT_EQ(sheet.dim(h).style, "Arch");
        EXPECT_TRUE(sheet.dim(h).block); // drawn again
        // Only the style's name is replaced. The dimension's own overrides stay and go on taking
        // precedence over the new style.
        EXPECT_EQ(sheet.dim(h).overrides.get(), json({{"arrowSize", 0.5}}));
    }
    EXPECT_NE(sheet.kind<zendral_model::Circle>(sheet.ring), nullptr);

    // Without DIMSTYLE: "Standard". A handle of nothing is passed over.
    sheet.setup().header.remove("DIMSTYLE");
    // `d2` has the style "Arch" from the first run, so its change to "Standard" can be seen here.
    r = sheet.s.execute("dimstyle.update", {{"handles", {"FFFF", sheet.d2.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"updated", 1}}));
    EXPECT_EQ(sheet.dim(sheet.d2).style, "Standard");

    EXPECT_EQ(error_text(sheet.s.execute("dimstyle.update", {{"handles", true}})),
              "`handles` must be an array of object handles, got true");
    Session none = Session::empty();
    // The runner is called directly with a session that has no document. The arguments lack
    // `handles` too, yet the missing document is the error given, so it is checked first.
    EXPECT_EQ(error_text(an::run_update(none, json::object())), "no active document");
}

TEST(DimUpdate, TypedSelectsThenUpdates) {
    UpdateSheet sheet;
    sheet.set("DIMSTYLE", HVal::Str{"Arch"});
    sheet.type({"dimstyle.update"});
    EXPECT_EQ(sheet.h.prompt(), "DIMSTYLE.UPDATE Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1, sheet.ring}}}).ok());
    // Enter ends the selection step, and only then does the update run.
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.dim(sheet.d1).style, "Arch");
    // `d2` was not picked and keeps the style it was made with. This also shows that the typed
    // command works on the pick and not on the whole drawing.
    EXPECT_EQ(sheet.dim(sheet.d2).style, "Standard");
    EXPECT_TRUE(sheet.s.selection().empty());
}

// --- Overrides ---

TEST(DimOverride, WithoutTextTheOverrideServiceDoesTheWork) {
    UpdateSheet sheet;
    // Variables are given under their DIM names and stored under the model's own: DIMTXT becomes
    // `textHeight`.
    auto r = sheet.s.execute("dimoverride",
                             {{"handles", {sheet.d1.hex(), sheet.d2.hex()}}, {"DIMTXT", 0.25}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // The service's reply has an `ignored` list even when it is empty. The reply to a call with
    // text alone, in the next test, does not.
    EXPECT_EQ(r->get(), json({{"changed", 2}, {"ignored", json::array()}}));
    // The new height is merged with the arrow size that was there before.
    EXPECT_EQ(sheet.dim(sheet.d1).overrides.get(),
              json({{"arrowSize", 0.5}, {"textHeight", 0.25}}));
    EXPECT_TRUE(sheet.dim(sheet.d1).block); // drawn again
    EXPECT_EQ(sheet.dim(sheet.d3).block, "*D9");
}

TEST(DimOverride, TextReplacesTheTextOfDimensions) {
    UpdateSheet sheet;
    const Handle line = sheet.line({0, 0}, {1, 0});
    auto r = sheet.s.execute(
        "dimoverride",
        {{"handles", {sheet.d1.hex(), line.hex(), sheet.d2.hex(), "FFFF"}}, {"text", "<> max"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // Only the dimensions count; the line and the stale handle are passed over.
    EXPECT_EQ(r->get(), json({{"changed", 2}}));
    // The text is stored just as given, with its "<>" mark not replaced by the measured value.
    EXPECT_EQ(sheet.dim(sheet.d1).text, "<> max");
    EXPECT_EQ(sheet.dim(sheet.d2).text, "<> max");
    EXPECT_TRUE(sheet.dim(sheet.d2).block); // drawn again
    EXPECT_EQ(sheet.dim(sheet.d1).overrides.get(), json({{"arrowSize", 0.5}}));

    // Null goes back to the measured value.
    r = sheet.s.execute("dimoverride", {{"handle", sheet.d1.hex()}, {"text", nullptr}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // An empty text is how the model holds "show the measured value". The call used `handle` with
    // a single string, which is accepted in place of the `handles` list.
    EXPECT_EQ(sheet.dim(sheet.d1).text, "");
    EXPECT_EQ(sheet.dim(sheet.d2).text, "<> max");
}

TEST(DimOverride, TextWithOtherKeysGoesThroughTheServiceFirst) {
    UpdateSheet sheet;
    // With any further key beside the text, the override service runs as well and its reply is the
    // one returned. The dimension is changed by both steps but counted once.
    auto r = sheet.s.execute("dimoverride",
                             {{"handles", {sheet.d1.hex()}}, {"text", "A"}, {"clear", true}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"changed", 1}, {"ignored", json::array()}}));
    // Clearing leaves an empty object, not null; the arrow size from the fixture is gone.
    EXPECT_EQ(sheet.dim(sheet.d1).overrides.get(), json::object());
    EXPECT_EQ(sheet.dim(sheet.d1).text, "A");

    // One valid variable is enough for the call to succeed. The unknown key is reported under
    // `ignored`, and the text is still set.
    r = sheet.s.execute(
        "dimoverride",
        {{"handles", {sheet.d2.hex()}}, {"text", "B"}, {"DIMTXT", 0.3}, {"bogus", 1}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"changed", 1}, {"ignored", {"bogus"}}}));
    EXPECT_EQ(sheet.dim(sheet.d2).overrides.get().at("textHeight"), 0.3);

    // An unknown key alone: the service's refusal, and no text either.
    const std::string p = "invalid parameters for `dimoverride`: ";
    // With no valid variable the service refuses, and its error ends the call before the text
    // step. Setting the text first would leave "C" on `d3` after a failed call, which the checks
    // below rule out.
    EXPECT_EQ(error_text(sheet.s.execute(
                  "dimoverride", {{"handles", {sheet.d3.hex()}}, {"text", "C"}, {"bogus", 1}})),
              p + "no valid dimension variables given (ignored: bogus)");
    EXPECT_EQ(error_text(sheet.s.execute("dimoverride", {{"handles", 3.5}, {"text", "C"}})),
              "`handles` must be an array of object handles, got 3.5");
    EXPECT_EQ(sheet.dim(sheet.d3).text, "");
    EXPECT_EQ(sheet.dim(sheet.d3).block, "*D9");

    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_override(none, {{"text", "C"}})), "no active document");
}

TEST(DimOverrideTyped, VariablesValuesThenObjects) {
    UpdateSheet sheet;
    sheet.type({"dimoverride"});
    EXPECT_EQ(sheet.h.prompt(),
              "DIMOVERRIDE Enter dimension variable name to override or [Clear overrides]:");
    // The name is taken in any case and shown in capitals in the next prompt.
    sheet.type({"dimtxt"});
    EXPECT_EQ(sheet.h.prompt(), "DIMOVERRIDE Enter new value for dimension variable DIMTXT:");
    // The entries alternate between name and value: 0.25 answers DIMTXT, " mm " answers DIMPOST
    // and loses its outer spaces, and "1e0" answers DIMJUST and is read as the number 1. "dimfoo"
    // then comes at the name prompt, where it is refused without losing the values gathered so
    // far.
    sheet.type({"0.25", "DIMPOST", " mm ", "dimjust", "1e0", "dimfoo"});
    EXPECT_TRUE(sheet.said("Unknown dimension variable \"dimfoo\"."));
    // Enter at the name prompt ends the list of variables. As some were given, the command goes on
    // to the objects instead of cancelling.
    sheet.type({""});
    EXPECT_EQ(sheet.h.prompt(), "DIMOVERRIDE Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1, sheet.d2, sheet.ring}}}).ok());
    sheet.type({""});
    // Three objects were picked, but the circle is not counted.
    EXPECT_TRUE(sheet.said("2 dimension(s) changed."));
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.dim(sheet.d2).overrides.get(),
              json({{"arrowSize", 0.5}, {"post", "mm"}, {"textHeight", 0.25}, {"textJust", 1}}));
    EXPECT_EQ(sheet.dim(sheet.d3).overrides.get(), json({{"arrowSize", 0.5}}));
}

TEST(DimOverrideTyped, ClearAndCancel) {
    UpdateSheet sheet;
    // Enter before any variable is given cancels, as there would be nothing to apply.
    sheet.type({"dimoverride", ""});
    EXPECT_TRUE(sheet.said("*Cancel*"));
    EXPECT_EQ(sheet.h.prompt(), "Command:");

    // Clearing needs no variables, so the keyword leads straight to the objects.
    sheet.type({"dimoverride", "c"});
    EXPECT_EQ(sheet.h.prompt(), "DIMOVERRIDE Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1}}}).ok());
    sheet.type({""});
    EXPECT_TRUE(sheet.said("1 dimension(s) changed."));
    EXPECT_TRUE(sheet.s.selection().empty());
    EXPECT_EQ(sheet.dim(sheet.d1).overrides.get(), json::object());
    EXPECT_EQ(sheet.dim(sheet.d2).overrides.get(), json({{"arrowSize", 0.5}}));

    // Enter with nothing selected ends without change.
    sheet.type({"dimoverride", "dimasz", "2", "", ""});
    // The first empty entry above ends the variables, the second ends a selection that is still
    // empty. The arrow size of 2 is dropped, and `d2` below still has 0.5.
    EXPECT_EQ(sheet.h.prompt(), "Command:");
    EXPECT_EQ(sheet.dim(sheet.d2).overrides.get(), json({{"arrowSize", 0.5}}));
}

TEST(DimOverrideTyped, ValuesTypedAsTextOrNumbers) {
    UpdateSheet sheet;
    // Letters are sent as text, which the height refuses; 1e3 is 1000.
    sheet.type({"dimoverride", "DIMTXT", "big", ""});
    // The value is not checked when typed; the refusal comes only after the objects are given and
    // the command runs.
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1}}}).ok());
    sheet.type({""});
    // The typed command shows the service's reason after its own name, without the "invalid
    // parameters for" wording of the JSON call.
    EXPECT_TRUE(sheet.said("DIMOVERRIDE: no valid dimension variables "
                           "given (ignored: DIMTXT)"));
    EXPECT_EQ(sheet.dim(sheet.d1).overrides.get(), json({{"arrowSize", 0.5}}));
    // Escape makes sure the next entry starts a new command, whatever step the refusal left the
    // first one in.
    sheet.h.escape();

    sheet.type({"dimoverride", "DIMTXT", "1e3", ""});
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1}}}).ok());
    sheet.type({""});
    EXPECT_EQ(sheet.dim(sheet.d1).overrides.get().at("textHeight"), 1000);
}

// --- Associations ---

// A line under both extension-line origins of d1 and nothing under d2's.
struct TiedDimSheet : UpdateSheet {
    // The line's ends are exactly the two measured points of `d1`, (0, 0) and (10, 0), so both can
    // be tied to it.
    Handle edge = line({0, 0}, {10, 0});
    // The lambda reads `edge`, so `edge` must be declared before this member; the other way round
    // its handle would not be set yet.
    Handle tied = add_dimension([this] {
        Dimension d = dimension_of(DimKind{DimKind::Linear{0.0}}, {5, -4}, {0, 30}, {10, 30});
        // The tie is out of date on purpose: it names the start of `edge`, while the dimension's
        // points lie at y = 30, far from that line.
        d.assoc = {DimAssoc{"p13", edge, AssocSnap{AssocSnap::Start{}}}};
        d.block = "*D5";
        return d;
    }());
};

TEST(DimReassociate, TiesPointsToTheGeometryUnderThem) {
    TiedDimSheet sheet;
    // This has to be a copy: the command changes the stored dimension, and a reference would then
    // compare it with itself.
    const Dimension before = sheet.dim(sheet.d1);
    auto r = sheet.s.execute("dimreassociate",
                             {{"handles", {sheet.d1.hex(), sheet.ring.hex(), sheet.tied.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // `dimensions` counts the dimensions looked at, `d1` and `tied`, without the circle. Only `d1`
    // finds geometry, at both of its points, hence 1 associated and 2 points.
    EXPECT_EQ(r->get(), json({{"associated", 1},
                              {"dimensions", 2},
                              {"message", "1 of 2 dimension(s) associated."},
                              {"points", 2}}));
    const Dimension& d1 = sheet.dim(sheet.d1);
    ASSERT_EQ(d1.assoc.size(), 2u);
    EXPECT_EQ(d1.assoc[0].handle, sheet.edge);
    EXPECT_EQ(d1.assoc[1].handle, sheet.edge);
    // Nothing else of the dimension changes, its block included.
    Dimension rest = d1;
    // Putting the old associations into the copy lets one comparison cover all the other fields at
    // once.
    rest.assoc = before.assoc;
    EXPECT_EQ(rest, before);
    // Points on nothing lose their old associations.
    EXPECT_TRUE(sheet.dim(sheet.tied).assoc.empty());
    EXPECT_EQ(sheet.dim(sheet.tied).block, "*D5");

    // A call without any dimension succeeds with zero counts, where `dimtedit` refuses it.
    r = sheet.s.execute("dimreassociate", {{"handles", {sheet.ring.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"associated", 0},
                              {"dimensions", 0},
                              {"message", "0 of 0 dimension(s) associated."},
                              {"points", 0}}));
}

TEST(DimDisassociate, EmptiesTheAssociationsAndCountsThem) {
    TiedDimSheet sheet;
    // `d1` gets its ties first, so that two dimensions have some to lose: `d1` and `tied`. `d2`
    // has none.
    ASSERT_TRUE(sheet.s.execute("dimreassociate", {{"handles", {sheet.d1.hex()}}}).ok());
    const Dimension d1_before = sheet.dim(sheet.d1);
    const Dimension tied_before = sheet.dim(sheet.tied);
    // Four handles give a count of 2: `d2` has nothing to remove, and `d1`, named twice, counts
    // once.
    auto r = sheet.s.execute(
        "dimdisassociate",
        {{"handles", {sheet.d1.hex(), sheet.tied.hex(), sheet.d2.hex(), sheet.d1.hex()}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"disassociated", 2}, {"message", "2 disassociated."}}));
    // The same comparison as for the reassociation: with the old ties put back into the copy, each
    // dimension must equal its earlier state.
    for (auto [h, before] : {std::pair{sheet.d1, d1_before}, std::pair{sheet.tied, tied_before}}) {
        Dimension now = sheet.dim(h);
        EXPECT_TRUE(now.assoc.empty());
        now.assoc = before.assoc;
        EXPECT_EQ(now, before); // points, text and block as they were
    }

    Session none = Session::empty();
    EXPECT_EQ(error_text(an::run_disassociate(none, json::object())), "no active document");
    EXPECT_EQ(error_text(an::run_reassociate(none, json::object())), "no active document");
}

TEST(DimReassociate, TypedRunsOnTheSelection) {
    TiedDimSheet sheet;
    sheet.type({"dimreassociate"});
    EXPECT_EQ(sheet.h.prompt(), "DIMREASSOCIATE Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1}}}).ok());
    sheet.type({""});
    EXPECT_TRUE(sheet.said("1 of 1 dimension(s) associated."));
    // Both measured points of `d1` lie on ends of `edge`, so one dimension gives two ties.
    EXPECT_EQ(sheet.dim(sheet.d1).assoc.size(), 2u);

    sheet.type({"dimdisassociate"});
    EXPECT_EQ(sheet.h.prompt(), "DIMDISASSOCIATE Select objects:");
    ASSERT_TRUE(sheet.s.input(Input{Input::Selection{{sheet.d1, sheet.tied}}}).ok());
    sheet.type({""});
    // One of the two was tied by the command just above and the other by the fixture; both kinds
    // are removed and counted alike.
    EXPECT_TRUE(sheet.said("2 disassociated."));
    EXPECT_TRUE(sheet.dim(sheet.d1).assoc.empty());
}

} // namespace
} // namespace zendral_engine::dim_test
