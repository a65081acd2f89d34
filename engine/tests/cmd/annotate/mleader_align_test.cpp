// MLEADERALIGN: where each option puts the landings (exact displacements),
// what is collected and what is passed over, the argument errors and the
// rule that a failing alignment changes nothing, and the typed machine.
#include "cmd/annotate/mleader_align.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine {
namespace {

using cmd::mleader_edit::align;
using cmd::mleader_edit::AlignLine;
using cmd::mleader_edit::AlignOption;
using cmd::mleader_edit::move_content;
using edit_test::error_text;
using edit_test::near;
using nlohmann::json;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::MLeader;

// A multileader whose first leader runs from `arrow` (through `middle`, when
// given) to `landing`, with text content at an offset from the landing. The
// z values are set apart so that a change to them shows.
MLeader mlalign_leader(Vec2 arrow, Vec2 landing, std::optional<Vec2> middle = std::nullopt) {
    MLeader ml;
    // The landing is not a point of the leader. The last leader point is therefore `middle` when
    // it is given and otherwise `arrow`, and the parallel option measures from that point.
    std::vector<Vec3> leader{{arrow.x, arrow.y, 0.5}};
    if (middle) leader.push_back({middle->x, middle->y, 0.25});
    ml.leaders.push_back(leader);
    ml.landing = {landing.x, landing.y, 1.5};
    zendral_model::MText text;
    // The text sits at a fixed offset of (0.5, 0.25) from the landing, so a content move that
    // differs from the landing's move shows in the stored position.
    text.insert = {landing.x + 0.5, landing.y + 0.25, 2.5};
    text.contents = "NOTE";
    ml.text = text;
    ml.dogleg = 0.36;
    ml.arrowSize = 0.18;
    return ml;
}

// A multileader without leaders, landing only.
MLeader mlalign_bare(Vec2 landing) {
    // With no leader there is no last segment, so this one can be moved by the other options but
    // neither swung nor used as the reference of the parallel option.
    MLeader ml;
    ml.landing = {landing.x, landing.y, 0};
    return ml;
}

struct MlAlignSheet : edit_test::Sheet {
    Handle ml(const MLeader& m, std::string layer = "0") {
        return add(EntityKind{zendral_model::Boxed<MLeader>(m)}, zendral_model::Space::model(),
                   std::move(layer));
    }
    // A multileader with its arrowhead 3 to the left of its landing.
    Handle at(Vec2 landing, std::string layer = "0") {
        // The last segment runs level to the right with a length of 3.
        return ml(mlalign_leader(landing - Vec2{3, 0}, landing), std::move(layer));
    }
    // A handle that is not a multileader fails the check and yields an empty one, so the caller
    // gets a valid reference and the test can go on to its other checks. The fallback is static
    // because a reference to it is returned.
    const MLeader& payload(Handle h) const {
        const MLeader* m = kind<MLeader>(h);
        EXPECT_NE(m, nullptr) << h.hex();
        static const MLeader none;
        return m ? *m : none;
    }
    // The height is dropped here. Tests that care about z compare the whole payload instead.
    Vec2 landing(Handle h) const { return payload(h).landing.xy(); }
    EngineResult<JsonValue> run(const json& args) { return s.execute("mleaderalign", args); }
};

std::string mlalign_hex(Handle h) {
    return h.hex();
}

// An empty list has to become an empty array: null could be read as an argument that was not
// given.
json mlalign_list(const std::vector<Handle>& hs) {
    json out = json::array();
    for (Handle h : hs) out.push_back(h.hex());
    return out;
}

// --- Geometry: each option with exact landing positions ---

TEST(MLeaderAlign, EachOptionPutsTheLandingsWhereItSays) {
    // The multileaders are created in the order of `landings`, and `expected` uses the same index,
    // so a row reads as before and after for each object.
    struct Case {
        const char* what;
        Vec2 reference;             // the reference multileader's landing
        std::vector<Vec2> landings; // the multileaders to align, in handle order
        json args;                  // besides handles and to
        std::vector<Vec2> expected; // their landings afterwards
    };
    // At 45 degrees a spacing of the square root of 2 is a step of (1, 1), which gives the slanted
    // row whole coordinates.
    const double r2 = std::sqrt(2.0);
    // Distribute, first row: the landings project at 5, 1 and 3 along the x axis, so their order
    // is second, third, first, and the places 0, 5 and 10 go out in that order. Current, on the
    // diagonal: (3, 1) is (2, 0) from the reference (1, 1), which projects to (1, 1) and lands at
    // (2, 2). Spacing 3 from x = 10: 12 and 14 lie ahead and go to 13 and 16, while 9 lies behind
    // and goes to 7.
    const std::vector<Case> cases = {
        {"distribute in the order along the line, not the handle order",
         {0, 50},
         {{5, 2}, {1, -3}, {3, 7}},
         {{"option", "distribute"}, {"points", {{0, 0}, {10, 0}}}},
         {{10, 0}, {0, 0}, {5, 0}}},
        {"distribute one multileader: onto the first point",
         {0, 50},
         {{5, 2}},
         {{"option", "distribute"}, {"points", {{1, 1}, {9, 1}}}},
         {{1, 1}}},
        {"distribute along a line that runs backwards and slanted",
         {0, 50},
         {{0, 0}, {10, 10}, {4, 6}},
         {{"option", "Distribute"}, {"points", {{10, 10}, {0, 0}}}},
         {{0, 0}, {10, 10}, {5, 5}}},
        {"distribute with an angle spreads from the origin to the unit point",
         {0, 50},
         {{0, 3}, {0, 1}},
         {{"option", "distribute"}, {"angle", 90}},
         {{0, 1}, {0, 0}}},
        {"current at 90 degrees: every landing takes the reference's x",
         {4, 0},
         {{1, 2}, {7, -3}},
         {{"angle", 90}},
         {{4, 2}, {4, -3}}},
        {"current along a diagonal through the reference landing",
         {1, 1},
         {{3, 1}, {1, -1}},
         {{"direction", {{5, 5}, {6, 6}}}},
         {{2, 2}, {0, 0}}},
        {"an option that is not text counts as absent: current",
         {4, 0},
         {{1, 2}},
         {{"option", 3}, {"direction", {{0, 0}, {0, 1}}}},
         {{4, 2}}},
        {"current: the two given points only give the direction",
         {0, 2},
         {{5, 9}},
         {{"option", "current"}, {"direction", {{100, 100}, {101, 100}}}},
         {{5, 2}}},
        {"spacing: each side ordered from the reference outwards",
         {10, 0},
         {{9, 5}, {14, -2}, {12, 1}},
         {{"spacing", 3}, {"direction", {{0, 0}, {1, 0}}}},
         {{7, 0}, {16, 0}, {13, 0}}},
        {"spacing: a landing square to the reference's counts as ahead",
         {10, 0},
         {{10, 5}, {8, 1}},
         {{"spacing", 2}, {"angle", 0}},
         {{12, 0}, {8, 0}}},
        {"spacing 0 stacks every landing on the reference's",
         {2, 3},
         {{9, 5}, {-4, -2}},
         {{"spacing", 0}, {"angle", 0}},
         {{2, 3}, {2, 3}}},
        {"spacing along a slanted line",
         {0, 0},
         {{3, 1}, {-1, -3}},
         {{"spacing", r2}, {"angle", 45}},
         {{1, 1}, {-1, -1}}},
        {"a spacing wins over any option word",
         {10, 0},
         {{20, 4}},
         {{"option", "bogus"}, {"spacing", 2}, {"angle", 0}},
         {{12, 0}}},
        {"a spacing wins over parallel",
         {10, 0},
         {{20, 4}},
         {{"option", "parallel"}, {"spacing", 2}, {"angle", 0}},
         {{12, 0}}},
    };
    for (const Case& c : cases) {
        // Every row gets a new sheet, since a run moves the landings that the next row would start
        // from.
        MlAlignSheet sheet;
        const Handle ref = sheet.at(c.reference);
        std::vector<Handle> hs;
        for (Vec2 l : c.landings) hs.push_back(sheet.at(l));
        json args = c.args;
        args["handles"] = mlalign_list(hs);
        // The reference is passed for the distribute rows too, although they do not need one. It
        // lies at (0, 50), away from their lines, so a result that used it would stand out.
        args["to"] = mlalign_hex(ref);
        const auto r = sheet.run(args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << error_text(r);
        // The whole result is compared, so an extra member fails as much as a wrong count.
        EXPECT_EQ(r->get(), json({{"aligned", c.landings.size()}})) << c.what;
        for (std::size_t i = 0; i < hs.size(); ++i)
            EXPECT_TRUE(near(sheet.landing(hs[i]), c.expected[i], 1e-12)) << c.what << " #" << i;
        // The reference is compared exactly, without the tolerance used for the moved landings.
        EXPECT_EQ(sheet.landing(ref), c.reference) << c.what << ": the reference never moves";
    }
}

TEST(MLeaderAlign, ParallelSwingsEachLandingAboutItsLastLeaderPoint) {
    MlAlignSheet sheet;
    // The reference's last segment runs (0, 0) → (3, 4): direction (0.6, 0.8).
    const Handle ref = sheet.ml(mlalign_leader({0, 0}, {3, 4}));
    // The swing keeps the distance of 5 from the last leader point (10, 0): (10, 0) + 5 * (0.6,
    // 0.8) = (13, 4).
    const Handle straight = sheet.ml(mlalign_leader({10, 0}, {15, 0}));           // r = 5
    // The distance is taken from the middle point (20, 5) and not from the arrowhead: (20, 5) + 3
    // * (0.6, 0.8) = (21.8, 7.4).
    const Handle bent = sheet.ml(mlalign_leader({20, -9}, {20, 8}, Vec2{20, 5})); // r = 3
    const Handle bare = sheet.ml(mlalign_bare({40, 40}));
    const auto r = sheet.run({{"handles", mlalign_list({straight, bent, bare})},
                              {"to", mlalign_hex(ref)},
                              {"option", "parallel"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"aligned", 2}})) << "the one without a leader is not counted";
    EXPECT_TRUE(near(sheet.landing(straight), {13, 4}, 1e-12));
    EXPECT_TRUE(near(sheet.landing(bent), {21.8, 7.4}, 1e-12));
    EXPECT_EQ(sheet.landing(bare), (Vec2{40, 40}));
    // The other leader points stay where they were.
    EXPECT_EQ(sheet.payload(bent).leaders,
              (std::vector<std::vector<Vec3>>{{{20, -9, 0.5}, {20, 5, 0.25}}}));
}

TEST(MLeaderAlign, OnlyLandingsAndContentMoveAllByTheSameDisplacement) {
    MlAlignSheet sheet;
    const Handle ref = sheet.at({0, 0});
    // The line runs upwards through (0, 0), so the landing goes from (5, 7) to (0, 7). That
    // displacement of (-5, 0) has to reach the text and the block as well.
    MLeader before = mlalign_leader({2, 9}, {5, 7}, Vec2{4, 8});
    // A second leader of a single point is added so that a change to leaders after the first would
    // also show.
    before.leaders.push_back({{8, 12, 0.75}});
    zendral_model::Insert block;
    block.block = "TAG";
    block.insert = {6, 6, 3.5};
    before.block = block;
    const Handle h = sheet.ml(before);
    ASSERT_TRUE(sheet
                    .run({{"handles", mlalign_list({h})},
                          {"to", mlalign_hex(ref)},
                          {"direction", {{0, 0}, {0, 1}}}})
                    .ok());
    // The expected value starts as a copy of the original and changes three positions. Comparing
    // whole payloads then covers the rest too: leader points, heights, dogleg, arrow size and
    // contents.
    MLeader expected = before;
    expected.landing = {0, 7, 1.5};
    expected.text->insert = {0.5, 7.25, 2.5};
    expected.block->insert = {1, 6, 3.5};
    EXPECT_EQ(sheet.payload(h), expected);
}

// The order kept for equal projections is that of the `handles` argument, not the order of the
// handle values. In the first row both landings project at 5 and the second object is named first,
// so it takes the place 5 and the first object goes on to 10.
TEST(MLeaderAlign, EqualProjectionsKeepTheHandleOrderAndSignedZerosDoNot) {
    struct Case {
        const char* what;
        json args;
        std::vector<Vec2> landings;
        std::vector<int> order; // the handles by index, as given
        std::vector<Vec2> expected;
    };
    const std::vector<Case> cases = {
        {"distribute, two at the same place along the line",
         {{"option", "distribute"}, {"points", {{0, 0}, {10, 0}}}},
         {{5, 1}, {5, -1}, {0, 0}},
         {1, 0, 2},
         {{10, 0}, {5, 0}, {0, 0}}},
        {"spacing, two at the same distance ahead",
         {{"spacing", 2}, {"angle", 0}},
         {{3, 1}, {3, -1}},
         {1, 0},
         {{4, 0}, {2, 0}}},
        // Along (−1, 0) the landing (0, −1) projects at −0 and (0, 1) at +0:
        // −0 comes first although it is given second.
        {"distribute orders -0 before +0",
         {{"option", "distribute"}, {"points", {{0, 0}, {-10, 0}}}},
         {{0, 1}, {0, -1}},
         {0, 1},
         {{-10, 0}, {0, 0}}},
    };
    // The last row needs an ordering that tells the two zeros apart. A plain less-than finds -0
    // and +0 equal and would keep the given order, which would swap the two results.
    for (const Case& c : cases) {
        MlAlignSheet sheet;
        const Handle ref = sheet.at({0, 0});
        std::vector<Handle> hs;
        for (Vec2 l : c.landings) hs.push_back(sheet.at(l));
        // `hs` stays in table order for the comparison below, while this list carries the order in
        // which the handles are passed.
        std::vector<Handle> given;
        for (int i : c.order) given.push_back(hs[static_cast<std::size_t>(i)]);
        json args = c.args;
        args["handles"] = mlalign_list(given);
        args["to"] = mlalign_hex(ref);
        const auto r = sheet.run(args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << error_text(r);
        for (std::size_t i = 0; i < hs.size(); ++i)
            EXPECT_TRUE(near(sheet.landing(hs[i]), c.expected[i], 1e-12)) << c.what << " #" << i;
    }
}

// --- Which objects are aligned ---

TEST(MLeaderAlign, CollectionPassesOverTheReferenceRepeatsLockedAndOtherObjects) {
    MlAlignSheet sheet;
    sheet.lock("Fixed");
    const Handle ref = sheet.at({0, 0}, "Fixed"); // a locked reference still lends its geometry
    const Handle a = sheet.at({5, 5});
    const Handle locked = sheet.at({7, 7}, "fixed"); // layer names ignore case
    const Handle line = sheet.line({1, 1}, {2, 2});
    // Six entries lead to one move: `a` counts once although it is named twice, and the reference,
    // the locked multileader, the line and the handle without an object are dropped without an
    // error.
    const auto r = sheet.run(
        {{"handles", json::array({a.hex(), ref.hex(), a.hex(), locked.hex(), line.hex(), "FFFFF"})},
         {"to", ref.hex()},
         {"direction", {{0, 0}, {0, 1}}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"aligned", 1}}));
    EXPECT_EQ(sheet.landing(a), (Vec2{0, 5}));
    EXPECT_EQ(sheet.landing(locked), (Vec2{7, 7}));
    EXPECT_EQ(sheet.landing(ref), (Vec2{0, 0}));
    EXPECT_EQ(sheet.ends(line), (std::pair{Vec2{1, 1}, Vec2{2, 2}}));
}

TEST(MLeaderAlign, ArgumentsByDefaultAndInTheirOtherForms) {
    MlAlignSheet sheet;
    const Handle ref = sheet.at({0, 0});
    const Handle a = sheet.at({5, 5});
    const Handle b = sheet.at({9, -1});
    // The current selection, a reference as an integer handle value, and a
    // direction of three points whose third is ignored.
    sheet.s.set_selection({a, b});
    // The two direction points are 2 apart and the result is the same as with a unit vector: just
    // the direction matters, so (5, 5) goes to (0, 5).
    auto r = sheet.run({{"to", ref.value}, {"direction", {{0, 0}, {0, 2}, {7, 7}}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"aligned", 2}}));
    EXPECT_EQ(sheet.landing(a), (Vec2{0, 5}));
    EXPECT_EQ(sheet.landing(b), (Vec2{0, -1}));
    // `handle` names one object; an angle that is not a number is ignored, so
    // the direction is used; typed point text reads as points.
    r = sheet.run({{"handle", a.hex()},
                   {"to", ref.hex()},
                   {"angle", "90"},
                   {"direction", json::array({"0,0", "1,0"})}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    // The first run left this landing at (0, 5). An angle of 90 would have kept it there, so (0,
    // 0) shows that the text angle was passed over and the level direction used.
    EXPECT_EQ(sheet.landing(a), (Vec2{0, 0}));
    // An argument value that is no object: the selection, and the defaults.
    r = cmd::mleader_edit::run_align(sheet.s, json::array());
    EXPECT_EQ(error_text(r),
              "invalid parameters for `mleaderalign`: `to` (the multileader to align to) is "
              "required");
}

TEST(MLeaderAlign, TenThousandAreAlignedOneMoreIsRefused) {
    MlAlignSheet sheet;
    const Handle ref = sheet.at({0, 0});
    std::vector<Handle> hs;
    // The landings stand at x = 1 to 10001 in steps of 1, all ahead of the reference, which makes
    // the place of each after spacing easy to work out.
    for (int i = 0; i < 10001; ++i) hs.push_back(sheet.at({1.0 + i, 1.0}));
    const auto before = sheet.s.docs[sheet.s.current].drawing;
    auto r =
        sheet.run({{"handles", mlalign_list(hs)}, {"to", ref.hex()}, {"spacing", 1}, {"angle", 0}});
    EXPECT_EQ(error_text(r), "invalid parameters for `mleaderalign`: too many multileaders");
    EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << "nothing moved";
    // Without the last one exactly 10000 remain, which is still accepted. The new last landing is
    // the 10000th ahead, so a spacing of 1 puts it at x = 10000.
    hs.pop_back();
    r = sheet.run({{"handles", mlalign_list(hs)}, {"to", ref.hex()}, {"spacing", 1}, {"angle", 0}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"aligned", 10000}}));
    EXPECT_EQ(sheet.landing(hs.back()), (Vec2{10000, 0}));
}

// --- Errors: each reported before anything changes ---

TEST(MLeaderAlign, ErrorsInTheirOrderChangeNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        json args; // the handles a and b are added unless given; "REF" stands for the reference
        const char* message;
    };
    // Rows with two faults fix the order of the checks: the form of `to` comes before the spacing,
    // the spacing before the option word, the option word before the angle, and the angle before
    // the direction. A handle may be an integer but not 256.0, a negative number or a boolean.
    // Points 1e-13 apart count as coinciding, so such a direction is zero.
    const std::vector<Case> cases = {
        {{{"to", "zz"}, {"spacing", -1}}, "`to` must be an object handle"},
        {{{"to", 256.0}}, "`to` must be an object handle"},
        {{{"to", -1}}, "`to` must be an object handle"},
        {{{"to", true}}, "`to` must be an object handle"},
        {{{"spacing", -1}, {"option", "bogus"}}, "`spacing` must be a non-negative number"},
        {{{"spacing", "2"}}, "`spacing` must be a non-negative number"},
        {{{"spacing", inf}}, "`spacing` must be a non-negative number"},
        {{{"option", "spacing"}}, "`spacing` (a number) is required"},
        {{{"option", "SPACING"}, {"spacing", nullptr}}, "`spacing` (a number) is required"},
        {{{"option", "left"}}, "`option` must be current, distribute, parallel or spacing"},
        {{{"angle", inf}, {"direction", 7}}, "`angle` must be a finite number"},
        {{{"direction", {{0, 0}, "x"}}}, "`direction` must be [[x,y],[x,y]]"},
        {{{"direction", 7}}, "`direction` must be [[x,y],[x,y]]"},
        {{{"direction", json::array({json::array({0, 0})})}}, "`direction` needs two points"},
        {{{"points", json::array()}, {"option", "distribute"}}, "`points` needs two points"},
        {{{"points", json::array({1, 2})}, {"option", "distribute"}},
         "`points` must be [[x,y],[x,y]]"},
        {{{"handles", json::array()}}, "no multileaders to align"},
        {{{"handles", json::array({"LINE"})}, {"to", "REF"}, {"angle", 0}},
         "no multileaders to align"},
        {{{"handles", json::array({"LOCKED"})}, {"to", "REF"}, {"angle", 0}},
         "no multileaders to align"},
        {{{"handles", json::array({"REF"})}, {"to", "REF"}, {"angle", 0}},
         "no multileaders to align"},
        {{{"option", "distribute"}, {"to", "REF"}},
         "`points` (first and last position) are required"},
        {{{"option", "distribute"}, {"points", {{1, 1}, {1, 1}}}}, "the two points coincide"},
        {{{"angle", 0}}, "`to` (the multileader to align to) is required"},
        {{{"option", "parallel"}}, "`to` (the multileader to align to) is required"},
        {{{"to", "LINE"}, {"angle", 0}}, "`to` is not a multileader"},
        {{{"to", "FFFFF"}, {"angle", 0}}, "`to` is not a multileader"},
        {{{"to", "BARE"}, {"option", "parallel"}}, "the reference multileader has no leader"},
        {{{"to", "ONLAND"}, {"option", "parallel"}}, "the reference multileader has no leader"},
        {{{"to", "REF"}}, "`direction` (two points or an angle) is required"},
        {{{"to", "REF"}, {"spacing", 1}}, "`direction` (two points or an angle) is required"},
        {{{"to", "REF"}, {"direction", {{3, 3}, {3, 3}}}}, "the direction is zero"},
        {{{"to", "REF"}, {"spacing", 1}, {"direction", {{3, 3}, {3, 3 + 1e-13}}}},
         "the direction is zero"},
    };
    for (const Case& c : cases) {
        MlAlignSheet sheet;
        sheet.lock("Fixed");
        const Handle ref = sheet.at({0, 0});
        const Handle a = sheet.at({5, 5});
        const Handle b = sheet.at({9, -1});
        const Handle line = sheet.line({1, 1}, {2, 2});
        const Handle locked = sheet.at({7, 7}, "Fixed");
        const Handle bare = sheet.ml(mlalign_bare({3, 3}));
        // The single leader point lies on the landing, so the last segment has no length and no
        // direction. As a reference for the parallel option it is reported like a multileader
        // without a leader.
        const Handle onland = sheet.ml(mlalign_leader({4, 4}, {4, 4}));
        // The table is built before the sheet exists and cannot hold real handles, so its words
        // are replaced here. Other strings, such as `zz` and `FFFFF`, and values that are not text
        // pass through as they are.
        const auto name = [&](const json& v) -> json {
            if (!v.is_string()) return v;
            const std::string t = v.get<std::string>();
            if (t == "REF") return ref.hex();
            if (t == "LINE") return line.hex();
            if (t == "LOCKED") return locked.hex();
            if (t == "BARE") return bare.hex();
            if (t == "ONLAND") return onland.hex();
            return v;
        };
        json args = c.args;
        // Two valid multileaders are supplied unless the row brings its own list, so the rows
        // about other arguments do not fail for want of objects.
        if (!args.contains("handles")) args["handles"] = mlalign_list({a, b});
        for (json& h : args["handles"]) h = name(h);
        if (args.contains("to")) args["to"] = name(args["to"]);
        const auto before = sheet.s.docs[sheet.s.current].drawing;
        const auto r = sheet.run(args);
        EXPECT_EQ(error_text(r), std::string("invalid parameters for `mleaderalign`: ") + c.message)
            << args.dump();
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << args.dump();
        // A refused run must not leave an undo step either, or the user's next undo would appear
        // to do nothing.
        EXPECT_TRUE(sheet.s.docs[sheet.s.current].undo.empty()) << args.dump();
    }
}

TEST(MLeaderAlign, ErrorsOfTheObjectArgumentsPassUnchanged) {
    MlAlignSheet sheet;
    const json args = {{"handles", json::array({"not a handle"})}};
    // The expected text comes from the shared argument reader itself. The comparison therefore
    // fails if the command puts its own `mleaderalign` prefix before that error.
    const auto direct = targets(args, {});
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(error_text(sheet.run(args)), direct.error().text());
}

// --- The routine itself ---

TEST(MLeaderAlign, MovesThatAreNotFiniteAreCountedButNotMade) {
    MlAlignSheet sheet;
    const Handle ref = sheet.at({0, 0});
    const Handle a = sheet.at({5, 5});
    // With an infinite x there is no finite displacement onto the line x = 0, so the object is
    // left alone. It still belongs to the collected set, which is why the count is 2.
    const Handle far =
        sheet.ml(mlalign_leader({0, 0}, {std::numeric_limits<double>::infinity(), 1}));
    const MLeader far_before = sheet.payload(far);
    const std::vector<Handle> hs{a, far};
    const auto n =
        align(sheet.s, hs, ref, AlignOption{AlignOption::Current{}}, AlignLine{{0, 0}, {0, 1}});
    ASSERT_TRUE(n.ok()) << n.error().text();
    EXPECT_EQ(*n, 2u);
    EXPECT_EQ(sheet.landing(a), (Vec2{0, 5}));
    // Comparing works here because infinity equals itself. A landing that had been turned into NaN
    // would not equal anything and would fail.
    EXPECT_EQ(sheet.payload(far), far_before);
    EXPECT_TRUE(sheet.s.selection().empty()) << "the routine leaves the selection alone";
}

TEST(MLeaderAlign, MoveContentLeavesOtherKindsAndReportsMissingObjects) {
    MlAlignSheet sheet;
    const Handle line = sheet.line({1, 1}, {2, 2});
    zendral_model::Drawing& d = sheet.setup();
    // An object of another kind is a success without a change, whereas a handle without an object
    // is an error that carries the handle.
    EXPECT_TRUE(move_content(d, line, {5, 5}).ok());
    EXPECT_EQ(sheet.ends(line), (std::pair{Vec2{1, 1}, Vec2{2, 2}}));
    const auto missing = move_content(d, Handle{0xFFFFF}, {1, 0});
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              (zendral_model::DocError{zendral_model::DocError::NoSuchEntity{Handle{0xFFFFF}}}));
}

TEST(MLeaderAlign, OneUndoStepTitledWithTheCommand) {
    MlAlignSheet sheet;
    const Handle ref = sheet.at({0, 0});
    const Handle a = sheet.at({5, 5});
    ASSERT_TRUE(sheet.run({{"handles", mlalign_list({a})}, {"to", ref.hex()}, {"angle", 90}}).ok());
    auto undone = sheet.s.undo();
    ASSERT_TRUE(undone.ok());
    // The undo gives an optional title. The fallback to an empty string turns a missing title into
    // a failed comparison.
    EXPECT_EQ(undone->value_or(""), "Align Multileaders");
    EXPECT_EQ(sheet.landing(a), (Vec2{5, 5}));
}

// --- The typed command ---

struct MlAlignTyped : MlAlignSheet {
    // Members are initialised in the order they are declared, so two of these sheets give the same
    // handles to the same objects. The comparison of the typed and the JSON run depends on that;
    // new members belong after these three.
    Handle ref = at({0, 0});
    Handle a = at({5, 5});
    Handle b = at({9, -1});

    void pick(std::vector<Handle> hs) {
        const auto r = s.input(Input{Input::Selection{std::move(hs)}});
        // This assertion leaves just this helper. After a failed pick the calling test goes on, so
        // later failures in it may follow from this one.
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
    std::string prompt() const { return h.prompt(); }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
};

TEST(MLeaderAlignTyped, PickFirstObjectsThenReferenceAndDirection) {
    MlAlignTyped t;
    // Objects selected before the command starts are taken over, and the first question is already
    // the one for the reference.
    t.s.set_selection({t.a, t.b});
    t.type({"mleaderalign"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Select multileader to align to or [Options]:");
    t.pick({t.ref});
    EXPECT_TRUE(t.s.selection().empty()) << "the reference pick is not left selected";
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction (first point):");
    t.type({"0,0"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction (second point):");
    // The first point is handed to the next prompt as its base, the point from which the direction
    // is drawn.
    EXPECT_EQ(t.s.current_prompt()->base, (Vec2{0, 0}));
    t.type({"0,1"});
    EXPECT_TRUE(t.said("2 multileader(s) aligned."));
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.landing(t.a), (Vec2{0, 5}));
    EXPECT_EQ(t.landing(t.b), (Vec2{0, -1}));
    // Two multileaders moved, but the command leaves a single step, so one undo takes back the
    // whole alignment.
    ASSERT_EQ(t.undo_steps(), 1u);
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(undone->value_or(""), "Align Multileaders");
}

TEST(MLeaderAlignTyped, TheSameResultAsTheJsonRun) {
    // Two equal drawings: one aligned by typing, one by JSON.
    MlAlignTyped typed;
    MlAlignTyped by_json;
    const Handle c = typed.at({-4, 2});
    // The object is added to both drawings and must get the same handle in each, because `c` is
    // used for both below.
    ASSERT_EQ(by_json.at({-4, 2}), c);
    typed.type({"mleaderalign"});
    EXPECT_EQ(typed.prompt(), "MLEADERALIGN Select objects:");
    typed.pick({typed.a, typed.b, c});
    // The empty line closes the selection, `s` asks for the spacing and 1.5 answers it. The next
    // question is the reference, which the pick below supplies.
    typed.type({"", "s", "1.5"});
    typed.pick({typed.ref});
    typed.type({"0,0", "2,1"});
    EXPECT_TRUE(typed.said("3 multileader(s) aligned."));
    const auto r = by_json.run({{"handles", mlalign_list({by_json.a, by_json.b, c})},
                                {"to", by_json.ref.hex()},
                                {"spacing", 1.5},
                                {"direction", {{0, 0}, {2, 1}}}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    EXPECT_EQ(r->get(), json({{"aligned", 3}}));
    for (Handle h : {typed.a, typed.b, c})
        EXPECT_EQ(typed.payload(h), by_json.payload(h)) << h.hex();
}

TEST(MLeaderAlignTyped, EnterWithNothingSelectedEndsWithoutAChange) {
    MlAlignTyped t;
    const auto before = t.s.docs[t.s.current].drawing;
    // Enter with nothing picked leaves the command without an error and without an empty undo
    // step.
    t.type({"mleaderalign", ""});
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.undo_steps(), 0u);
}

TEST(MLeaderAlignTyped, DistributeAsksForTheTwoPositionsInsteadOfAReference) {
    MlAlignTyped t;
    t.type({"mleaderalign"});
    t.pick({t.a, t.b});
    t.type({""});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Select multileader to align to or [Options]:");
    // Choosing distribute replaces the reference question with the two positions, since this
    // option needs no reference.
    t.type({"d"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify first point or [Options]:");
    t.type({"0,0"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify second point:");
    t.type({"0,10"});
    EXPECT_TRUE(t.said("2 multileader(s) aligned."));
    // Along the upward line the landings project at 5 for `a` and -1 for `b`, so `b` takes the
    // first position although `a` was picked first.
    EXPECT_TRUE(near(t.landing(t.b), {0, 0}));
    EXPECT_TRUE(near(t.landing(t.a), {0, 10}));
}

TEST(MLeaderAlignTyped, SpacingIsAskedUntilItIsANonNegativeNumber) {
    MlAlignTyped t;
    t.type({"mleaderalign"});
    t.pick({t.a});
    t.type({"", "s"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify spacing:");
    // One answer is a number out of range and the other no number. Both get the same message and
    // leave the question open.
    for (const char* wrong : {"-2", "wide"}) {
        t.type({wrong});
        EXPECT_TRUE(t.said("Requires a non-negative number.")) << wrong;
        EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify spacing:") << wrong;
    }
    t.type({"2"});
    // No reference is known yet, so the answer leads back to that question and not on to the
    // direction.
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Select multileader to align to or [Options]:");
    t.pick({t.ref});
    // Asked again once the reference is known: back to the direction.
    t.type({"s", "4"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction (first point):");
    t.type({"0,0", "1,0"});
    // The later spacing of 4 replaces the 2. The landing at x = 5 is ahead of the reference at 0
    // and goes to x = 4.
    EXPECT_EQ(t.landing(t.a), (Vec2{4, 0}));
}

TEST(MLeaderAlignTyped, TheReferenceMustBeAMultileaderAndEnterDoesNotEnd) {
    MlAlignTyped t;
    const Handle line = t.line({1, 1}, {2, 2});
    t.type({"mleaderalign"});
    t.pick({t.a});
    t.type({""});
    t.pick({line});
    EXPECT_TRUE(t.said("Select a multileader."));
    // The refused pick must not stay selected, or it would be left behind as a selection the user
    // did not ask for.
    EXPECT_TRUE(t.s.selection().empty());
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Select multileader to align to or [Options]:");
    t.type({""});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Select multileader to align to or [Options]:");
    t.type({"o"});
    EXPECT_TRUE(t.said("Enter an option [Distribute/make segments Parallel/Specify spacing/Use "
                       "current spacing]: type D, P, S or U."));
    t.pick({t.ref});
    // Enter is ignored at both direction questions: the first empty line leaves the first point
    // open, and the second leaves the second point open.
    t.type({"", "0,0", ""});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction (second point):");
    t.type({"1,1"});
    EXPECT_TRUE(t.said("1 multileader(s) aligned."));
}

TEST(MLeaderAlignTyped, ParallelFinishesOnAnyPoint) {
    MlAlignTyped t;
    const Handle bare = t.ml(mlalign_bare({3, 3}));
    const Handle slanted = t.ml(mlalign_leader({0, 0}, {3, 4}));
    const Handle straight = t.ml(mlalign_leader({10, 0}, {15, 0}));
    t.type({"mleaderalign"});
    t.pick({straight});
    t.type({""});
    // A multileader without a leader is accepted as the reference at this stage. That it cannot
    // serve the parallel option comes out when the command tries to finish.
    t.pick({bare});
    t.type({"p"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction:");
    const auto before = t.s.docs[t.s.current].drawing;
    // The point just triggers the finish; its position has no part in the result, because the
    // direction comes from the reference's last segment.
    t.type({"50,50"});
    EXPECT_TRUE(t.said("MLEADERALIGN: the reference multileader has no "
                       "leader"));
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // The failed finish keeps the command open with the same reference, so it has to be left
    // before another try.
    t.h.escape();

    t.type({"mleaderalign"});
    t.pick({straight});
    t.type({""});
    t.pick({slanted});
    // The word `make` selects the parallel option like `p`, and the point after it lies far from
    // the geometry. The result is still (13, 4), the same as in the JSON test of this option.
    t.type({"make", "-7,-7"});
    EXPECT_TRUE(t.said("1 multileader(s) aligned."));
    EXPECT_TRUE(near(t.landing(straight), {13, 4}, 1e-12));
}

TEST(MLeaderAlignTyped, AFirstDirectionPointBecomesTheFirstPosition) {
    MlAlignTyped t;
    t.type({"mleaderalign"});
    t.pick({t.a, t.b});
    t.type({""});
    t.pick({t.ref});
    // The first point was given as the start of a direction. Switching to distribute keeps it as
    // the first position, so just the second one is asked for.
    t.type({"20,0", "d"});
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify second point:");
    t.type({"30,0"});
    EXPECT_TRUE(t.said("2 multileader(s) aligned."));
    // The landings project at 5 and 9 along the level line, so `a` comes first and takes the point
    // that was entered before the switch.
    EXPECT_EQ(t.landing(t.a), (Vec2{20, 0}));
    EXPECT_EQ(t.landing(t.b), (Vec2{30, 0}));
}

TEST(MLeaderAlignTyped, AFailedFinishKeepsTheAnswersButTheFirstPoint) {
    MlAlignTyped t;
    t.type({"mleaderalign"});
    t.pick({t.a, t.b});
    t.type({""});
    t.pick({t.ref});
    const auto before = t.s.docs[t.s.current].drawing;
    // Two equal points give no direction. The finish fails, the first point is dropped, and the
    // objects and the reference stay.
    t.type({"3,3", "3,3"});
    EXPECT_TRUE(t.said("MLEADERALIGN: the direction is zero"));
    EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction (first point):");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // Just the two points are entered again. That this finishes the command shows that the picked
    // objects and the reference were kept.
    t.type({"3,3", "3,4"});
    EXPECT_TRUE(t.said("2 multileader(s) aligned."));
    EXPECT_EQ(t.landing(t.a), (Vec2{0, 5}));
}

TEST(MLeaderAlignTyped, ObjectsWithoutMultileadersFailAtEveryFinish) {
    MlAlignTyped t;
    t.lock("Fixed");
    const Handle locked = t.at({7, 7}, "Fixed");
    const Handle line = t.line({1, 1}, {2, 2});
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"mleaderalign"});
    // Neither object can be aligned, yet the pick is accepted. The objects are sorted out when the
    // command finishes, not when they are picked.
    t.pick({line, locked});
    t.type({""});
    t.pick({t.ref});
    // The second round shows that a failed finish leaves the command usable and in the same state,
    // with the first point asked again.
    for (int round = 0; round < 2; ++round) {
        t.type({"0,0", "1,0"});
        EXPECT_TRUE(t.said("MLEADERALIGN: no multileaders to align"));
        EXPECT_EQ(t.prompt(), "MLEADERALIGN Specify direction (first point):");
    }
    t.h.escape();
    EXPECT_EQ(t.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    // Failed finishes and the escape leave no undo step behind.
    EXPECT_EQ(t.undo_steps(), 0u);
}

} // namespace
} // namespace zendral_engine
