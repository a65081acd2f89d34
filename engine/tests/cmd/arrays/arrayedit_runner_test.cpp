// ARRAYEDIT by JSON: every layout key on rectangular and polar arrays, the
// keys that do not apply, replacing items and the source, restoring them,
// moving the base point, opening the source, and every refusal word for word
// with the drawing left exactly as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "arrayedit_fixture.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_model/block.hpp"

namespace {

using namespace zendral_engine::arredit_test;
using zendral_engine::edit_test::line_kind;
using zendral_engine::edit_test::near;

// Radians in one degree. `axisAngle` arrives in degrees and is stored in radians, whereas a polar
// array's fill stays in degrees.
constexpr double kArreditRunDegree = 0.017453292519943295;

// One edit and the effect it should have; an empty `expect` means that the parameters stay as they
// are.
struct ArreditChange {
    const char* what;
    bool polar;
    json args;                                // "handle" is added
    std::function<void(ArrayParams&)> expect; // applied to the parameters before the edit
};

// The arrays the cases start from: 4 × 3 at 10 and 5, or 6 items around
// (-10, 0) over a full turn, turned; both with their reference at (100, 0).
Handle arredit_start(ArrEditSheet& t, bool polar) {
    // The reference stands away from the origin, so the array's coordinates differ from the
    // drawing's and a mix-up of the two shows in the results.
    return t.make_array(polar ? arredit_polar({-10, 0}, 6, 360) : arredit_rect(4, 3, 10, 5),
                        arredit_ell(), {100, 0});
}

TEST(ArrayEditRunner, LayoutKeysChangeTheParameters) {
    // The explicit reference return types matter: a plain lambda would return a copy, and the
    // cases would change that instead of the parameters.
    const auto rect = [](ArrayParams& p) -> RectArray& { return std::get<RectArray>(p.kind); };
    const auto polar = [](ArrayParams& p) -> PolarArray& { return std::get<PolarArray>(p.kind); };
    // With `angleBetween`, an open array fills (items - 1) × angle: 3 × 30 = 90, and 5 × -30 =
    // -150 for the six items there are. When items × angle makes a whole turn, as 6 × 60 does, the
    // fill is 360 and not 300. `center` is a point of the drawing: (10, 5) less the reference's
    // (100, 0) is stored as (-90, 5). Keys of the other kind of array are ignored, even with a
    // value that would be refused, such as an angle of 500.
    const ArreditChange cases[] = {
        {"columns", false, {{"cols", 5}}, [&](ArrayParams& p) { rect(p).cols = 5; }},
        {"rows and their spacing", false, {{"rows", 2}, {"rowSpacing", 7.5}},
         [&](ArrayParams& p) { rect(p).rows = 2, rect(p).row_spacing = 7.5; }},
        {"column spacing", false, {{"colSpacing", -3}}, [&](ArrayParams& p) { rect(p).col_spacing = -3; }},
        {"axis angle in degrees", false, {{"axisAngle", 90}},
         [&](ArrayParams& p) { rect(p).axis_angle = 90 * kArreditRunDegree; }},
        {"row elevation", false, {{"rowElevation", 2.5}},
         [&](ArrayParams& p) { rect(p).row_elevation = 2.5; }},
        {"levels", false, {{"levels", 3}, {"levelSpacing", 4}},
         [&](ArrayParams& p) { p.levels = 3, p.level_spacing = 4; }},
        {"polar keys on a rectangular array", false,
         {{"angle", 500}, {"items", 9}, {"rotate", false}, {"center", {1, 1}}}, [&](ArrayParams&) {}},
        {"null counts as absent", false, {{"cols", nullptr}, {"colSpacing", nullptr}},
         [&](ArrayParams&) {}},
        {"items", true, {{"items", 8}}, [&](ArrayParams& p) { polar(p).items = 8; }},
        {"fill angle", true, {{"angle", 180}}, [&](ArrayParams& p) { polar(p).fill = 180; }},
        {"clockwise full turn", true, {{"angle", -360}}, [&](ArrayParams& p) { polar(p).fill = -360; }},
        {"fill clamped to a turn", true, {{"angle", 360.0000000005}},
         [&](ArrayParams& p) { polar(p).fill = 360; }},
        {"angle between closing the circle", true, {{"items", 6}, {"angleBetween", 60}},
         [&](ArrayParams& p) { polar(p).fill = 360; }},
        {"angle between, open", true, {{"items", 4}, {"angleBetween", 30}},
         [&](ArrayParams& p) { polar(p).items = 4, polar(p).fill = 90; }},
        {"angle between wins over angle", true, {{"angle", 90}, {"angleBetween", -30}},
         [&](ArrayParams& p) { polar(p).fill = -150; }},
        {"rotate off", true, {{"rotate", false}}, [&](ArrayParams& p) { polar(p).rotate = false; }},
        {"rotate not a boolean", true, {{"rotate", "no"}}, [&](ArrayParams&) {}},
        {"rings", true, {{"rows", 2}, {"rowSpacing", 5}, {"rowElevation", 1}},
         [&](ArrayParams& p) { polar(p).rows = 2, polar(p).row_spacing = 5, polar(p).row_elevation = 1; }},
        {"centre in the array's coordinates", true, {{"center", {10, 5}}},
         [&](ArrayParams& p) { polar(p).center = {-90, 5}; }},
        {"rectangular keys on a polar array", true, {{"cols", 9}, {"colSpacing", 2}, {"axisAngle", 5}},
         [&](ArrayParams&) {}},
        {"nothing", true, json::object(), [&](ArrayParams&) {}},
    };
    for (const ArreditChange& c : cases) {
        SCOPED_TRACE(c.what);
        ArrEditSheet t;
        const Handle array = arredit_start(t, c.polar);
        const std::string old_block = t.block_name(array);
        // The expected parameters start from the array's own, so each case names only what differs
        // and all other fields are checked to be unchanged.
        ArrayParams expected = t.params(array);
        c.expect(expected);
        // Worked out from the parameters and not from the keys given: a key that sets the value
        // already there, such as a fill clamped back to 360, counts as no change.
        const bool changes = !(expected == t.params(array));
        const std::size_t objects = t.count();

        json args = c.args;
        args["handle"] = array.hex();
        // The answer holds the handle and nothing else, and it is the handle passed in: an edit
        // keeps the reference.
        EXPECT_EQ(t.run_edit(args), json({{"handle", array.hex()}}).dump());
        EXPECT_EQ(t.params(array), expected);
        EXPECT_EQ(t.count(), objects);
        // An edit makes a new array block; no change keeps the one there is.
        EXPECT_EQ(t.block_name(array) != old_block, changes);
        // The old block must go with the edit that replaced it, or every change would leave an
        // unused block in the drawing.
        EXPECT_EQ(t.has_block(old_block), !changes);
        EXPECT_EQ(t.block(t.block_name(array))->entities.size(), expected.item_count());
    }
}

TEST(ArrayEditRunner, HandleAsNumberOrText) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, false);
    // A JSON number is taken as the handle's value itself, a text as hexadecimal digits, with
    // spaces around them allowed.
    EXPECT_EQ(t.run_edit({{"handle", array.value}, {"cols", 2}}), json({{"handle", array.hex()}}).dump());
    EXPECT_EQ(std::get<RectArray>(t.params(array).kind).cols, 2u);
    EXPECT_EQ(t.run_edit({{"handle", " " + array.hex() + " "}, {"cols", 3}}),
              json({{"handle", array.hex()}}).dump());
    EXPECT_EQ(std::get<RectArray>(t.params(array).kind).cols, 3u);
}

TEST(ArrayEditRunner, RefusalsLeaveTheDrawingAsItWas) {
    struct Case {
        const char* what;
        bool polar;
        // A function, because the array's handle is known only once the sheet exists, and some
        // cases first add an object to the drawing.
        std::function<json(ArrEditSheet&, Handle)> args;
        std::string error;
    };
    // Builds the arguments for cases that need only the array's handle besides their own keys.
    const auto with = [](json extra) {
        return [extra](ArrEditSheet&, Handle h) {
            json a = extra;
            a["handle"] = h.hex();
            return a;
        };
    };
    // Refusals of the arguments carry this prefix; refusals by the array operations, such as the
    // MAXARRAY one, come without it.
    const std::string bad = "invalid parameters for `arrayedit`: ";
    const std::string whole = " must be a whole number of at least 1";
    // 100000 columns × 3 rows × 2 source lines = 600000 objects.
    const std::string maxarray =
        "The array would create 600000 objects; the limit is 100000 (MAXARRAY). Use fewer items "
        "or select fewer objects.";
    const std::string no_handle = bad + "`handle` (the array) is required";
    const std::string cols_whole = bad + "`cols`" + whole;
    const std::string levels_whole = bad + "`levels`" + whole;
    const std::string items_whole = bad + "`items`" + whole;
    const std::string spacing_number = bad + "`colSpacing` must be a number";
    const std::string angle_number = bad + "`angle` must be a number";
    const std::string holds = bad + "`replace.items` holds [i, j, level] item numbers";
    const std::string list = bad + "`replace.items` must be a list of [i, j, level] or \"source\"";
    const std::string source_item = bad + "`source.item` is [i, j, level]";
    // Each call adds a line to the drawing to serve as the replacement; a null `items` leaves the
    // key out altogether.
    const auto replacing = [](json items) {
        return [items](ArrEditSheet& t, Handle h) {
            const Handle line = t.line({0, 20}, {1, 20});
            json replace{{"handles", json::array({line.hex()})}};
            if (!items.is_null()) replace["items"] = items;
            return json{{"handle", h.hex()}, {"replace", replace}};
        };
    };
    // Counts must be JSON integers from 1 up to what 32 bits hold: 3.0 is refused although its
    // value is whole, and 4294967296 is 2^32, one too many. Six items 90 degrees apart span 5 × 90
    // = 450 degrees, more than a turn. Several cases pair a valid change with a later bad key, so
    // an edit that applied its keys one by one would leave the drawing half changed.
    const Case cases[] = {
        {"no handle", false, [](ArrEditSheet&, Handle) { return json::object(); }, no_handle},
        {"not an object", false, [](ArrEditSheet&, Handle) { return json::array({1}); }, no_handle},
        {"negative handle", false, [](ArrEditSheet&, Handle) { return json{{"handle", -1}}; },
         no_handle},
        {"handle not hexadecimal", false, [](ArrEditSheet&, Handle) { return json{{"handle", "zz"}}; },
         no_handle},
        {"no such object", false, [](ArrEditSheet&, Handle) { return json{{"handle", "FFFFFF"}}; },
         "No such object."},
        {"a line", false,
         [](ArrEditSheet& t, Handle) { return json{{"handle", t.line({0, 0}, {1, 0}).hex()}}; },
         "The object is not an associative array."},
        {"zero columns", false, with({{"cols", 0}}), cols_whole},
        {"columns as a real", false, with({{"cols", 3.0}}), cols_whole},
        {"negative columns", false, with({{"cols", -2}}), cols_whole},
        {"columns past 32 bits", false, with({{"cols", 4294967296ull}}), cols_whole},
        {"levels as text", false, with({{"levels", "2"}}), levels_whole},
        {"polar items zero", true, with({{"items", 0}}), items_whole},
        {"spacing as text", false, with({{"colSpacing", "x"}}), spacing_number},
        {"angle as a boolean", true, with({{"angle", true}}), angle_number},
        {"fill angle too large", true, with({{"angle", 500}}),
         "Requires a fill angle between -360 and 360 degrees (not 0)."},
        {"fill angle zero", true, with({{"angle", 0}}),
         "Requires a fill angle between -360 and 360 degrees (not 0)."},
        {"angle between zero", true, with({{"angleBetween", 0}}), "Requires a nonzero angle."},
        {"angle between too wide", true, with({{"items", 6}, {"angleBetween", 90}}),
         "The items would span more than 360 degrees; enter a smaller angle or fewer items."},
        {"MAXARRAY", false, with({{"cols", 100000}}), maxarray},
        {"bad item list after a reset", false,
         [&](ArrEditSheet& t, Handle h) {
             // The argument builder is called directly so that `reset` can be added to what it
             // returns.
             json a = replacing(json::array({json::array({"x"})}))(t, h);
             a["reset"] = true;
             return a;
         },
         holds},
        {"replace without items", false, replacing(nullptr), list},
        {"replace items of the wrong kind", false, replacing("all"), list},
        {"replace with the array only", false,
         [](ArrEditSheet&, Handle h) {
             // The array is left out of its own replacement, so nothing remains to make a block
             // from; `handle` inside `replace` names a single object.
             return json{{"handle", h.hex()}, {"replace", {{"handle", h.hex()}, {"items", "source"}}}};
         },
         "Select objects other than the array."},
        {"source item null", false, with({{"source", {{"item", nullptr}}}}), source_item},
        {"source item text", false, with({{"cols", 2}, {"source", {{"item", "0"}}}}),
         source_item},
        {"a count change then a bad number", true, with({{"items", 8}, {"rowSpacing", "far"}}),
         (bad + "`rowSpacing` must be a number")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArrEditSheet t;
        const Handle array = arredit_start(t, c.polar);
        // Must come before the snapshot: building the arguments may add a line, and that line is
        // not the edit's doing.
        const json args = c.args(t, array);
        const auto before = t.s.docs[t.s.current].drawing;
        // The selection is part of what a refusal must leave alone.
        const auto selection = t.s.selection();
        EXPECT_EQ(t.run_edit(args), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
        EXPECT_EQ(t.s.selection(), selection);
        // The same through the command table's row.
        EXPECT_EQ(t.run("arrayedit", args), c.error);
        // The same sheet can serve both calls because the first one changed nothing.
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

TEST(ArrayEditRunner, ZeroScaleArrayCannotBeEdited) {
    ArrEditSheet t;
    const Handle array = t.make_array(arredit_rect(2, 2, 1, 1), arredit_ell(), {0, 0}, 0.0, {0, 1});
    // None of these edits needs a point carried into the array's coordinates, and the first asks
    // for nothing at all; the scale is checked before any key is looked at.
    for (const json& extra : {json::object(), json{{"cols", 3}}, json{{"reset", true}}}) {
        json args = extra;
        args["handle"] = array.hex();
        EXPECT_EQ(t.run_edit(args), "The array's scale is zero.");
    }
}

TEST(ArrayEditRunner, ReplaceItemsAndTheSource) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, false);
    // Kept so that the end of the test can show that replacing the source drops this block.
    const std::string source = t.params(array).source;
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 1}});

    // Items [1, 0] and [2, 1, 0] show the circle, its centre (the default
    // base) on each item's place.
    ASSERT_EQ(t.run_edit({{"handle", array.hex()},
                          {"replace", {{"handles", json::array({circle.hex()})}, {"items", {{1, 0}, {2, 1, 0, 9}}}}}}),
              json({{"handle", array.hex()}}).dump());
    ArrayParams p = t.params(array);
    // The items were given as [1, 0] and [2, 1, 0, 9]: a missing level counts as 0 and numbers
    // after the third are ignored.
    ASSERT_EQ(p.replaced.size(), 2u);
    const std::string made = p.replaced[0].block;
    EXPECT_EQ(p.replaced[0], (zendral_model::ReplacedItem{1, 0, 0, made}));
    // Both items name the same block: one call makes one replacement block, however many items
    // show it.
    EXPECT_EQ(p.replaced[1], (zendral_model::ReplacedItem{2, 1, 0, made}));
    ASSERT_NE(t.block(made), nullptr);
    // A block's base lands on the item's place: 100 + 1 × 10 for the first item, and (100 + 2 ×
    // 10, 5) for the second.
    EXPECT_TRUE(near(t.drawn(array, {1, 0, 0}, t.block(made)->base.xy()), {110, 0}));
    EXPECT_TRUE(near(t.drawn(array, {2, 1, 0}, t.block(made)->base.xy()), {120, 5}));
    EXPECT_NE(t.get(circle), nullptr); // the replacement object stays

    // Another replacement at a given base point, for an item already replaced.
    const Handle line = t.line({0, 30}, {4, 30});
    // json::array is spelled out for lists of one, because the JSON library may read a brace list
    // with a single element as that element.
    ASSERT_EQ(t.run_edit({{"handle", array.hex()},
                          {"replace", {{"handle", line.hex()}, {"base", {0, 30}}, {"items", json::array({json::array({1})})}}}}),
              json({{"handle", array.hex()}}).dump());
    p = t.params(array);
    // The new entry is added after the two old ones; the earlier entry for item [1, 0, 0] is not
    // taken out.
    ASSERT_EQ(p.replaced.size(), 3u);
    EXPECT_EQ(p.replaced[2].i, 1u);
    // Two entries now match this item. The fixture's `drawn` keeps the last match, in line with a
    // later replacement overriding an earlier one.
    EXPECT_TRUE(near(t.drawn(array, {1, 0, 0}, t.block(p.replaced[2].block)->base.xy()), {110, 0}));

    // The source itself, in any letter case; the replaced items stay.
    t.s.set_selection({line});
    // Without `handle` or `handles`, the replacement objects come from the selection, here the
    // line.
    ASSERT_EQ(t.run_edit({{"handle", array.hex()}, {"replace", {{"items", "SOURCE"}}}}),
              json({{"handle", array.hex()}}).dump());
    const ArrayParams q = t.params(array);
    EXPECT_NE(q.source, source);
    // The replaced items name blocks of their own, so nothing holds the old source any more.
    EXPECT_FALSE(t.has_block(source));
    EXPECT_EQ(q.replaced, p.replaced);
}

TEST(ArrayEditRunner, ResetRestoresEveryItemBeforeANewReplacement) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, true);
    const Handle circle = t.add(EntityKind{zendral_model::Circle{{50, 50, 0}, 1}});
    ASSERT_TRUE(t.run_edit({{"handle", array.hex()},
                            {"replace", {{"handles", json::array({circle.hex()})}, {"items", json::array({json::array({1, 0, 0})})}}}})
                    .starts_with("{"));
    // Source, array block and one replacement block.
    const std::size_t blocks = t.block_keys().size();

    // The reset is applied first. In the other order it would also take away the replacement of
    // item 2 made in the same call.
    ASSERT_TRUE(t.run_edit({{"handle", array.hex()},
                            {"reset", true},
                            {"replace", {{"handles", json::array({circle.hex()})}, {"items", json::array({json::array({2, 0, 0})})}}}})
                    .starts_with("{"));
    const ArrayParams p = t.params(array);
    ASSERT_EQ(p.replaced.size(), 1u);
    EXPECT_EQ(p.replaced[0].i, 2u);
    // The first replacement went with the reset (its name may be taken
    // again by the new one).
    EXPECT_EQ(t.block_keys().size(), blocks);

    ASSERT_TRUE(t.run_edit({{"handle", array.hex()}, {"reset", true}}).starts_with("{"));
    EXPECT_TRUE(t.params(array).replaced.empty());
    // This block was named by the restored item alone, so the reset drops it too.
    EXPECT_FALSE(t.has_block(p.replaced[0].block));
    // "reset" other than true does nothing.
    const std::string block = t.block_name(array);
    // Only the JSON value true asks for a reset. Any other value leaves nothing to change, so even
    // the array block keeps its name.
    ASSERT_TRUE(t.run_edit({{"handle", array.hex()}, {"reset", "yes"}}).starts_with("{"));
    EXPECT_EQ(t.block_name(array), block);
}

TEST(ArrayEditRunner, BaseMovesTheArrayThenTheLayoutChanges) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, false);
    // Where item [1, 1, 0] draws its corner before the edit, (110, 5). New columns are added at
    // the far end, so neither part of the edit may move it.
    const Vec2 item = t.drawn(array, {1, 1, 0}, {0, 0});
    ASSERT_TRUE(t.run_edit({{"handle", array.hex()}, {"base", {101, 1}}, {"cols", 6}}).starts_with("{"));
    const auto* ins = t.kind<zendral_model::Insert>(array);
    ASSERT_NE(ins, nullptr);
    // The reference stands on the new base while the item checked next stays put: the shift is
    // taken up by the source's base.
    EXPECT_TRUE(near(ins->insert.xy(), {101, 1}));
    EXPECT_TRUE(near(t.drawn(array, {1, 1, 0}, {0, 0}), item));
    EXPECT_EQ(std::get<RectArray>(t.params(array).kind).cols, 6u);
    // Text in the typed-point form is a point too.
    ASSERT_TRUE(t.run_edit({{"handle", array.hex()}, {"base", "100,0"}}).starts_with("{"));
    EXPECT_TRUE(near(t.kind<zendral_model::Insert>(array)->insert.xy(), {100, 0}));
}

TEST(ArrayEditRunner, SourceOpensTheItemsObjects) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, false);
    // Called directly and not through run_edit, because the test needs the JSON itself to read the
    // handles of the opened copies.
    auto r = edit::run_arrayedit(t.s, {{"handle", array.hex()}, {"source", {{"item", {1, 2}}}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const json got = r->get();
    EXPECT_EQ(got["handle"], array.hex());
    // One handle for each of the L's two lines, in the source's order: the first is the long side.
    ASSERT_EQ(got["source"].size(), 2u);
    const Handle first = Handle::parse_hex(got["source"][0].get<std::string>()).value_or(Handle{});
    // The L's long side drawn where item [1, 2, 0] stands.
    EXPECT_TRUE(near(t.ends(first).first, {110, 10}));
    EXPECT_TRUE(near(t.ends(first).second, {112, 10}));
    // While the copies are open, every edit is refused.
    EXPECT_EQ(t.run_edit({{"handle", array.hex()}, {"cols", 2}}),
              "An array's source objects are being edited; enter ARRAYCLOSE first.");
    // Opening the source a second time is refused too, not only a change of the layout.
    EXPECT_EQ(t.run_edit({{"handle", array.hex()}, {"source", json::object()}}),
              "An array's source objects are being edited; enter ARRAYCLOSE first.");
    // ... and a missing handle is still named first.
    EXPECT_EQ(t.run_edit({{"cols", 2}}), "invalid parameters for `arrayedit`: `handle` (the array) is required");
}

TEST(ArrayEditRunner, SourceWithoutAnItemOpensTheFirst) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, false);
    // An empty object still asks for the source to be opened; with no item named, item [0, 0, 0]
    // is used.
    auto r = edit::run_arrayedit(t.s, {{"handle", array.hex()}, {"source", json::object()}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    ASSERT_EQ(r->get()["source"].size(), 2u);
    const Handle first = Handle::parse_hex(r->get()["source"][0].get<std::string>()).value_or(Handle{});
    // The first item stands on the reference itself, so its corner is at (100, 0).
    EXPECT_TRUE(near(t.ends(first).first, {100, 0}));
}

TEST(ArrayEditRunner, NumberHelpers) {
    // Only the first number is required; the row and the level default to 0.
    EXPECT_EQ(edit::item_param(json::array({3})), (edit::Address{3, 0, 0}));
    // Entries that are no valid number, here a text and a negative, count as 0 instead of spoiling
    // the address, and the fourth is ignored.
    EXPECT_EQ(edit::item_param(json::array({3, "x", -1, 7})), (edit::Address{3, 0, 0}));
    // The largest number that 32 bits hold is still accepted, the next one is not.
    EXPECT_EQ(edit::item_param(json::array({4294967295u, 1, 2})), (edit::Address{4294967295u, 1, 2}));
    EXPECT_FALSE(edit::item_param(json::array({4294967296ull})).has_value());
    // A real is refused even when its value is whole, as for the counts.
    EXPECT_FALSE(edit::item_param(json::array({1.0})).has_value());
    EXPECT_FALSE(edit::item_param(json::array()).has_value());
    EXPECT_FALSE(edit::item_param(json(1)).has_value());

    // NaN can't be a valid fill, so it marks the refused cases without a separate flag.
    struct Fill {
        std::uint32_t items;
        double between;
        double fill; // NaN: refused
    };
    // 6 × 60 closes the circle in either direction, and 4 items 30 apart fill 3 × 30 = 90. A
    // single item keeps the angle itself as its fill, since (1 - 1) × 45 = 0 would be no valid
    // fill. 6 items 90 apart overrun a turn, and 1e-10 counts as zero.
    for (const Fill& f : {Fill{6, 60, 360}, Fill{6, -60, -360}, Fill{4, 30, 90}, Fill{1, 45, 45},
                          Fill{6, 90, std::nan("")}, Fill{6, 1e-10, std::nan("")}}) {
        auto got = edit::fill_from_between(f.items, f.between);
        EXPECT_EQ(got.ok(), !std::isnan(f.fill)) << f.items << " " << f.between;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, f.fill);
        }
    }
    EXPECT_FALSE(edit::fill_angle(std::nan("")).ok());
    EXPECT_FALSE(edit::fill_angle(-360.01).ok());
    // An excess this small is taken as rounding and brought back to exactly -360, while the 0.01
    // above is refused.
    EXPECT_DOUBLE_EQ(*edit::fill_angle(-360.0000000001), -360);
    EXPECT_DOUBLE_EQ(*edit::fill_angle(-45), -45);
}

} // namespace

namespace {

TEST(ArrayEditRunner, OneEditIsOneUndoStep) {
    ArrEditSheet t;
    const Handle array = arredit_start(t, false);
    const std::string block = t.block_name(array);
    const ArrayParams before = t.params(array);
    // Run as a command through the session, which records the undo step. The two keys change the
    // base and the layout, yet must count as one step.
    EXPECT_EQ(t.run("arrayedit", {{"handle", array.hex()}, {"cols", 7}, {"base", {101, 1}}}),
              json({{"handle", array.hex()}}).dump());
    EXPECT_EQ(std::get<RectArray>(t.params(array).kind).cols, 7u);
    ASSERT_TRUE(t.s.undo().ok());
    // The edit had dropped this block, so undo has to bring back the block as well as the
    // reference's old name for it; reading the parameters next depends on that.
    EXPECT_EQ(t.block_name(array), block);
    EXPECT_EQ(t.params(array), before);
    EXPECT_TRUE(near(t.kind<zendral_model::Insert>(array)->insert.xy(), {100, 0}));
}

} // namespace

namespace {

TEST(ArrayEditRunner, EditsAnArrayThatArrayrectMade) {
    ArrEditSheet t;
    const Handle a = t.line({0, 0}, {2, 0});
    const Handle b = t.line({0, 0}, {0, 1});
    // The other tests build their arrays by hand in the fixture; this one takes what the command
    // itself makes, so the two forms have to agree for ARRAYEDIT to work on both.
    const json made = t.result("arrayrect", {{"handles", ArrEditSheet::hexes({a, b})},
                                             {"cols", 4},
                                             {"rows", 3},
                                             {"colSpacing", 10},
                                             {"rowSpacing", 5},
                                             {"base", {0, 0}},
                                             {"associative", true}});
    // Checked before the handle is read, so that a failed creation prints its answer instead of
    // going on with no array.
    ASSERT_TRUE(made.contains("handle")) << made.dump();
    const Handle array = ArrEditSheet::handle_of(made["handle"]);
    EXPECT_EQ(t.run("arrayedit", {{"handle", array.hex()}, {"cols", 6}, {"rowSpacing", 2}}),
              json({{"handle", array.hex()}}).dump());
    const ArrayParams p = t.params(array);
    EXPECT_EQ(std::get<RectArray>(p.kind).cols, 6u);
    EXPECT_EQ(std::get<RectArray>(p.kind).row_spacing, 2.0);
    // 6 columns × 3 rows.
    EXPECT_EQ(t.block(t.block_name(array))->entities.size(), 18u);
    // Item [5, 2] stands at (5 × 10, 2 × 2) = (50, 4), and the long side's end lies 2 further
    // along.
    EXPECT_TRUE(near(t.drawn(array, {5, 2, 0}, {2, 0}), {52, 4}));
}

} // namespace
