// Collecting multileaders: where each block lands in the three layouts, what
// the kept multileader becomes, which objects are passed over, the argument
// errors, a collection that fails half way, and the typed MLEADERCOLLECT.
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "cmd/annotate/mleader_collect.hpp"

namespace mleader_collect_tests {

using nlohmann::json;
using zendral_engine::Input;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::edit_test::near;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::MLeader;
using zendral_model::Space;

// Prefix of the errors that come back through `execute`. The typed command and a direct call to
// `collect` report the same failures without it, so those tests compare the bare text.
const std::string kC = "invalid parameters for `mleadercollect`: ";

// A multileader whose content is a reference of `block` at `at`, with one
// leader from `tip`.
EntityKind block_mleader(const std::string& block, Vec2 at, Vec2 tip,
                         std::string style = "Standard") {
    // The three heights differ on purpose: tip 0, landing 2, block 0.5. A test can then tell from
    // the z of a result which point it was taken from.
    MLeader ml;
    ml.leaders = {{{tip.x, tip.y, 0}}};
    ml.landing = {at.x - 1, at.y, 2};
    // Not zero, so that the later check for a dogleg of 0 shows a real change.
    ml.dogleg = 0.36;
    ml.style = std::move(style);
    Insert i;
    i.block = block;
    i.insert = {at.x, at.y, 0.5};
    i.scale = {1, 1, 1};
    ml.block = i;
    return EntityKind{std::move(ml)};
}

// `block` stays unset, and that alone is why collecting skips this multileader.
EntityKind text_mleader() {
    MLeader ml;
    ml.leaders = {{{0, 0, 0}}};
    ml.landing = {5, 5, 0};
    zendral_model::MText t;
    t.contents = "NOTE";
    ml.text = t;
    return EntityKind{std::move(ml)};
}

// Blocks whose boxes are 2 × 1, 3 × 2 and 1 × 1 with the base at their
// lower left corner, and one with nothing to measure.
struct CollectSheet : BlockSheet {
    // In this order `a` comes first and is the one kept whenever all three are collected.
    Handle a, b, c;

    CollectSheet() {
        // One diagonal from the base to the opposite corner is enough to give each block its box:
        // (0, 0) to (2, 1) measures 2 × 1.
        define("W2H1", {zendral_engine::edit_test::line_kind({0, 0}, {2, 1})});
        define("W3H2", {zendral_engine::edit_test::line_kind({0, 0}, {3, 2})});
        define("W1H1", {zendral_engine::edit_test::line_kind({0, 0}, {1, 1})});
        define("EMPTY", {});
        zendral_model::Common common;
        // Only `a` gets a layer and a colour of its own. That lets one test see whose properties
        // the new references take, and another lock `a` without touching `b` and `c`.
        common.layer = "Notes";
        common.color = zendral_model::Color::Index{3};
        // The blocks start at scattered points, so a block that was not moved cannot pass for one
        // that was laid out.
        a = added(common, block_mleader("W2H1", {0, 0}, {-5, -5}));
        b = added({}, block_mleader("W3H2", {50, 50}, {40, 60}));
        c = added({}, block_mleader("W1H1", {-20, 7}, {-30, 0}));
        // The spacings below are those of the inch-sized style (landing gap
        // 0.09), not the metric drawing's own.
        setup().mleader_styles[0] = zendral_model::MLeaderStyle{};
    }
    // Returns a value, so a fatal gtest assertion cannot be used here. A failed add is recorded as
    // a test failure and yields a default handle.
    Handle added(zendral_model::Common common, EntityKind kind) {
        auto h = setup().add(Space::model(), std::move(common), std::move(kind));
        EXPECT_TRUE(h);
        return h ? *h : Handle{};
    }
    // The top left corner of a placed reference of one of the blocks above.
    Vec2 corner(const Insert& i) const {
        // The height is looked up by block name, not measured. It relies on the base being at the
        // lower left corner and on a scale of 1: W3H2 inserted at (12.5, 18) has its corner at
        // (12.5, 20). A further block of a height other than 1 needs its own branch here.
        const double h = i.block == "W3H2" ? 2 : i.block == "EMPTY" ? 0 : 1;
        return {i.insert.x, i.insert.y + h};
    }
    // Dereferences without a check, so `h` must belong to a block reference in the drawing.
    const Insert& ref(Handle h) const { return *kind<Insert>(h); }
    // Gives the corner of the kept multileader's block first, then those of the new references in
    // the order the result lists them. If the kept one is not found the list is empty, and the
    // size check in `expect_corners` fails as well.
    std::vector<Vec2> corners(const json& result) {
        std::vector<Vec2> out;
        const auto* kept = kind<MLeader>(handle_of(result["handle"]));
        EXPECT_NE(kept, nullptr);
        if (!kept) return out;
        out.push_back(corner(*kept->block));
        for (const json& r : result["blocks"]) out.push_back(corner(ref(handle_of(r))));
        return out;
    }
    // A run whose failure must leave the drawing as it was.
    std::string attempt(const json& args) {
        // Taken before the run, for the comparison after a failure. When the command succeeds the
        // result is returned as text instead, so a caller expecting an error message fails and
        // shows what came back.
        const auto before = s.docs[s.current].drawing;
        auto r = s.execute("mleadercollect", args);
        if (r) return r->get().dump();
        EXPECT_EQ(s.docs[s.current].drawing, before) << args.dump();
        return r.error().text();
    }
};

void expect_corners(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                    const std::string& what) {
    // Must be fatal, because the loop indexes `want` by the size of `got`. It leaves only this
    // helper; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(near(got[i], want[i])) << what << " " << i;
}

// The blocks are 2 × 1, 3 × 2 and 1 × 1, half a unit apart, from (10, 20). Horizontally x grows by
// width and gap: 10, 10 + 2 + 0.5 = 12.5, 12.5 + 3 + 0.5 = 16. Vertically the top falls by height
// and gap: 20, 20 - 1 - 0.5 = 18.5, 18.5 - 2 - 0.5 = 16.
TEST(MLeaderCollect, LayoutsPlaceTheTopLeftCorners) {
    struct Case {
        const char* what;
        json mode;
        // For wrap, the first two blocks need 2 + 0.5 + 3 = 5.5. Width 5 sends the second to a new
        // row, where 3 + 0.5 + 1 = 4.5 leaves room for the third at 10 + 3.5 = 13.5. Width 5.5
        // keeps both, and the third drops below the taller one: 20 - 2 - 0.5 = 17.5. A block wider
        // than the limit still gets a row, as with width 1.5.
        std::vector<Vec2> corners;
    } cases[] = {
        {"horizontal", {{"mode", "horizontal"}}, {{10, 20}, {12.5, 20}, {16, 20}}},
        {"vertical", {{"mode", "Vertical"}}, {{10, 20}, {10, 18.5}, {10, 16}}},
        {"wrap 5: the second starts a row, the third follows it",
         {{"mode", "WRAP"}, {"width", 5}},
         {{10, 20}, {10, 18.5}, {13.5, 18.5}}},
        {"wrap exactly as wide as a row keeps the block in it",
         {{"mode", "wrap"}, {"width", 5.5}},
         {{10, 20}, {12.5, 20}, {10, 17.5}}},
        {"wrap narrower than the blocks: a row each",
         {{"mode", "wrap"}, {"width", 1.5}},
         {{10, 20}, {10, 18.5}, {10, 16}}},
        {"a mode that is not text is horizontal", {{"mode", 1}}, {{10, 20}, {12.5, 20}, {16, 20}}},
    };
    for (const Case& k : cases) {
        // A new sheet for each case, since a successful run changes `a` and removes `b` and `c`.
        CollectSheet sh;
        json args = k.mode;
        args["handles"] = BlockSheet::hexes({sh.a, sh.b, sh.c});
        args["at"] = {10, 20};
        args["spacing"] = 0.5;
        const json r = sh.result("mleadercollect", args);
        ASSERT_TRUE(r.is_object()) << k.what;
        EXPECT_EQ(r["handle"], sh.a.hex()) << k.what;
        // The count includes the kept multileader, while `blocks` lists just the new references,
        // hence 3 and 2.
        EXPECT_EQ(r["collected"], 3) << k.what;
        ASSERT_EQ(r["blocks"].size(), 2u) << k.what;
        expect_corners(sh.corners(r), k.corners, k.what);
    }
}

TEST(MLeaderCollect, TheKeptMultileaderTakesEveryLeader) {
    CollectSheet sh;
    const json r = sh.result(
        "mleadercollect",
        {{"handles", BlockSheet::hexes({sh.a, sh.b, sh.c})}, {"at", {10, 20}}, {"spacing", 0.5}});
    const auto* kept = sh.kind<MLeader>(sh.a);
    ASSERT_NE(kept, nullptr);
    // Leaders are joined in the order of the handles, each with its tip unchanged.
    EXPECT_EQ(kept->leaders,
              (std::vector<std::vector<Vec3>>{{{-5, -5, 0}}, {{40, 60, 0}}, {{-30, 0, 0}}}));
    EXPECT_EQ(kept->landing, (Vec3{10, 20, 2})) << "x and y from the point, z kept";
    EXPECT_EQ(kept->dogleg, 0.0);
    EXPECT_FALSE(kept->text);
    ASSERT_TRUE(kept->block);
    EXPECT_EQ(kept->block->block, "W2H1");
    // The point given is the top left corner, so the insertion point lies one block height lower:
    // 20 - 1 = 19. The z is still the block's own 0.5.
    EXPECT_EQ(kept->block->insert, (Vec3{10, 19, 0.5}));
    // The other two are gone as multileaders; their blocks go on as plain references under new
    // handles.
    EXPECT_EQ(sh.get(sh.b), nullptr);
    EXPECT_EQ(sh.get(sh.c), nullptr);
    // The new references carry the kept multileader's properties.
    const Handle second = BlockSheet::handle_of(r["blocks"][0]);
    const Handle third = BlockSheet::handle_of(r["blocks"][1]);
    EXPECT_EQ(sh.ref(second).block, "W3H2");
    // x is 10 + 2 + 0.5, and y is 20 less the height of 2.
    EXPECT_EQ(sh.ref(second).insert, (Vec3{12.5, 18, 0.5}));
    EXPECT_EQ(sh.ref(third).block, "W1H1");
    EXPECT_EQ(sh.ref(third).insert, (Vec3{16, 19, 0.5}));
    for (Handle h : {second, third}) {
        // `b` and `c` were added with default properties, so equality with `a` also shows that
        // theirs are not carried over.
        EXPECT_EQ(sh.get(h)->common, sh.get(sh.a)->common);
        EXPECT_EQ(sh.get(h)->common.layer, "Notes");
    }
    // A single undo brings back the removed multileaders, so the whole collection has to be one
    // undo step.
    EXPECT_EQ(sh.s.undo().value(), std::optional<std::string>("Collect Multileaders"));
    EXPECT_NE(sh.get(sh.b), nullptr);
}

TEST(MLeaderCollect, WhatIsPassedOver) {
    {
        // Text content, a line, a repeat and a handle of nothing do not count.
        CollectSheet sh;
        const Handle text = sh.add(text_mleader());
        const Handle line = sh.line({0, 0}, {1, 0});
        const json r = sh.result(
            "mleadercollect",
            {{"handles", {text.hex(), sh.b.hex(), line.hex(), sh.b.hex(), "FFFFF", sh.c.hex()}},
             {"at", {0, 0}}});
        // `b` is the first handle that counts, so it is kept although the text multileader stands
        // before it. The repeat of `b` adds nothing to the count of 2.
        EXPECT_EQ(r["handle"], sh.b.hex());
        EXPECT_EQ(r["collected"], 2);
        EXPECT_NE(sh.get(text), nullptr);
        EXPECT_NE(sh.get(line), nullptr);
        // `a` is not in the list, and a multileader that was not named must stay.
        EXPECT_NE(sh.get(sh.a), nullptr);
    }
    {
        // A locked first multileader is passed over: the next one is kept.
        CollectSheet sh;
        // The layer was given as "Notes", so this also relies on layer names matching without
        // regard to case.
        sh.lock("NOTES");
        const json r = sh.result(
            "mleadercollect", {{"handles", BlockSheet::hexes({sh.a, sh.b, sh.c})}, {"at", {0, 0}}});
        EXPECT_EQ(r["handle"], sh.b.hex());
        EXPECT_EQ(r["collected"], 2);
        EXPECT_NE(sh.get(sh.a), nullptr);
        // Still the landing from `block_mleader`, one unit left of the block at (0, 0).
        EXPECT_EQ(sh.kind<MLeader>(sh.a)->landing, (Vec3{-1, 0, 2}));
    }
    {
        // With only one multileader with a block left: C6.
        CollectSheet sh;
        const Handle text = sh.add(text_mleader());
        // Three handles, but the text has no block and the repeated `a` counts once, which leaves
        // one where two are needed.
        EXPECT_EQ(sh.attempt({{"handles", BlockSheet::hexes({text, sh.a, sh.a})}, {"at", {0, 0}}}),
                  kC + "need two or more multileaders with block content");
    }
}

// No `spacing` is passed, so the gap comes from the style of the kept multileader. In the first
// case `b` has the style Standard, yet 1.25 applies because the first multileader names WIDE. The
// first block is 2 wide, so the second starts at 2 + 1.25 = 3.25, or at 2.09 when the style is
// missing.
TEST(MLeaderCollect, DefaultSpacingIsTheStyleLandingGap) {
    struct Case {
        const char* what;
        std::string style;
        double gap;
    } cases[] = {
        {"the style found without case", "WIDE", 1.25},
        {"a style that is missing", "Nowhere", 0.09},
    };
    for (const Case& k : cases) {
        CollectSheet sh;
        zendral_model::MLeaderStyle wide;
        wide.name = "Wide";
        wide.landingGap = 1.25;
        sh.setup().mleader_styles.push_back(wide);
        const Handle first = sh.added({}, block_mleader("W2H1", {0, 0}, {1, 1}, k.style));
        const json r = sh.result("mleadercollect",
                                 {{"handles", BlockSheet::hexes({first, sh.b})}, {"at", {0, 0}}});
        expect_corners(sh.corners(r), {{0, 0}, {2 + k.gap, 0}}, k.what);
    }
}

TEST(MLeaderCollect, AnEmptyBlockTakesNoRoom) {
    CollectSheet sh;
    const Handle empty = sh.added({}, block_mleader("EMPTY", {3, 3}, {1, 1}));
    const json r = sh.result(
        "mleadercollect",
        {{"handles", BlockSheet::hexes({empty, sh.a})}, {"at", {10, 20}}, {"spacing", 0.5}});
    // Its insertion point goes to the cursor; the next block follows one gap on.
    EXPECT_EQ(sh.kind<MLeader>(empty)->block->insert, (Vec3{10, 20, 0.5}));
    // No width is added for the empty block: 10 + 0 + 0.5 = 10.5. The y of 19 comes from the
    // height of the second block.
    EXPECT_EQ(sh.ref(BlockSheet::handle_of(r["blocks"][0])).insert, (Vec3{10.5, 19, 0.5}));
}

TEST(MLeaderCollect, ArgumentErrorsChangeNothing) {
    // One sheet serves all the cases, because `attempt` checks after each failure that the drawing
    // is unchanged.
    CollectSheet sh;
    const json three = BlockSheet::hexes({sh.a, sh.b, sh.c});
    struct Case {
        // Numbers given as text are refused, not converted. An empty `mode` is an error, whereas a
        // mode that is not text counts as horizontal in the layout test. Absent handles are
        // treated like too few.
        json args;
        std::string error;
    } cases[] = {
        {{{"handles", three}}, kC + "`at` ([x, y]) is required"},
        {{{"handles", three}, {"at", "here"}}, kC + "`at` ([x, y]) is required"},
        {{{"handles", three}, {"at", {0, 0}}, {"spacing", -1}},
         kC + "`spacing` must be a non-negative number"},
        {{{"handles", three}, {"at", {0, 0}}, {"spacing", "1"}},
         kC + "`spacing` must be a non-negative number"},
        {{{"handles", three}, {"at", {0, 0}}, {"mode", "diagonal"}},
         kC + "`mode` must be horizontal, vertical or wrap"},
        {{{"handles", three}, {"at", {0, 0}}, {"mode", ""}},
         kC + "`mode` must be horizontal, vertical or wrap"},
        {{{"handles", three}, {"at", {0, 0}}, {"mode", "WRAP"}, {"width", 0}},
         kC + "`width` (a positive number) is required for wrap"},
        {{{"handles", three}, {"at", {0, 0}}, {"mode", "wrap"}},
         kC + "`width` (a positive number) is required for wrap"},
        {{{"handles", three}, {"at", {0, 0}}, {"mode", "wrap"}, {"width", "5"}},
         kC + "`width` (a positive number) is required for wrap"},
        {{{"handles", BlockSheet::hexes({sh.a})}, {"at", {0, 0}}},
         kC + "need two or more multileaders with block content"},
        {{{"at", {0, 0}}}, kC + "need two or more multileaders with block content"},
    };
    for (const Case& k : cases) EXPECT_EQ(sh.attempt(k.args), k.error) << k.args.dump();
    // A spacing of −0 passes.
    EXPECT_EQ(sh.result("mleadercollect", {{"handles", three}, {"at", {0, 0}}, {"spacing", -0.0}})
                  .value("collected", 0),
              3);
}

TEST(MLeaderCollect, TooManyMultileaders) {
    CollectSheet sh;
    json handles = json::array();
    // Each of them has a block and could be collected, so the number alone causes the error.
    for (int i = 0; i < 10001; ++i)
        handles.push_back(sh.added({}, block_mleader("W1H1", {i * 2.0, 0}, {0, 1})).hex());
    EXPECT_EQ(sh.attempt({{"handles", handles}, {"at", {0, 0}}}), kC + "too many multileaders");
}

TEST(MLeaderCollect, AFailureHalfWayLeavesEveryMultileader) {
    CollectSheet sh;
    // The kept multileader can change and the others go, but no handle is
    // left for the new references.
    sh.setup().next_handle = std::numeric_limits<std::uint64_t>::max();
    // No free handle is left below the counter either.
    sh.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    // Taken after the counters are set; otherwise the comparison would see the test's own changes.
    const auto before = sh.s.docs[sh.s.current].drawing;
    const std::vector<Handle> all = {sh.a, sh.b, sh.c};
    auto r = zendral_engine::cmd::mleader_edit::collect(
        sh.s, all, zendral_engine::cmd::mleader_edit::CollectMode::horizontal(), 0.5, {10, 20});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no handle is left for a new entity");
    EXPECT_EQ(sh.s.docs[sh.s.current].drawing, before);
    // Still its own single leader, so nothing from `b` or `c` has been left joined to it.
    EXPECT_EQ(sh.kind<MLeader>(sh.a)->leaders.size(), 1u);
    EXPECT_NE(sh.get(sh.b), nullptr);
}

// --- Typed ---

TEST(MLeaderCollectTyped, PreselectedVertical) {
    CollectSheet sh;
    // With objects already selected the command skips its selection prompt and asks for the
    // location at once.
    sh.s.set_selection({sh.a, sh.b, sh.c});
    sh.type({"mleadercollect"});
    EXPECT_EQ(sh.h.prompt(), "MLEADERCOLLECT Specify collected multileader location or "
                             "[Vertical/Horizontal/Wrap] <Horizontal>:");
    sh.type({"V"});
    ASSERT_TRUE(sh.h.click({10, 20}).ok());
    EXPECT_TRUE(sh.said("3 multileader(s) collected."));
    EXPECT_EQ(sh.h.prompt(), "Command:");
    EXPECT_TRUE(sh.s.selection().empty());
    // No spacing: the style's landing gap, 0.09.
    EXPECT_EQ(sh.kind<MLeader>(sh.a)->block->insert, (Vec3{10, 19, 0.5}));
    // Three multileaders became one multileader and two references, so the count is the same
    // before and after the undo. The check on `b` is what shows that the undo worked.
    EXPECT_EQ(sh.count(), 3u);
    // A typed run returns no result to read handles from. The two new references hold the last two
    // handles given out, in layout order.
    const std::vector<zendral_model::Handle> refs = {Handle{sh.drawing().next_handle - 2},
                                                     Handle{sh.drawing().next_handle - 1}};
    EXPECT_TRUE(near(sh.corner(sh.ref(refs[0])), {10, 20 - 1 - 0.09}));
    // Two steps down from 20: height 1 and a gap to 18.91, then height 2 and a gap to 16.82.
    EXPECT_TRUE(near(sh.corner(sh.ref(refs[1])), {10, 20 - 1 - 0.09 - 2 - 0.09}));
    EXPECT_EQ(sh.s.undo().value(), std::optional<std::string>("Collect Multileaders"));
    EXPECT_EQ(sh.count(), 3u);
    EXPECT_NE(sh.get(sh.b), nullptr);
}

TEST(MLeaderCollectTyped, SelectThenWrapWithAWidth) {
    CollectSheet sh;
    sh.type({"mleadercollect"});
    EXPECT_EQ(sh.h.prompt(), "MLEADERCOLLECT Select objects:");
    ASSERT_TRUE(sh.s.input(Input{Input::Selection{{sh.a, sh.b, sh.c}}}).ok());
    // Empty input ends the selecting of objects.
    sh.type({""});
    sh.type({"w"});
    EXPECT_EQ(sh.h.prompt(), "MLEADERCOLLECT Specify width:");
    // A refused width keeps the command at the same prompt, so the valid one can follow directly.
    for (const char* wrong : {"-1", "0", "abc"}) {
        (void)sh.h.type(wrong);
        EXPECT_TRUE(sh.said("Requires a positive number.")) << wrong;
        EXPECT_EQ(sh.h.prompt(), "MLEADERCOLLECT Specify width:") << wrong;
    }
    sh.type({"5"});
    ASSERT_TRUE(sh.h.click({10, 20}).ok());
    EXPECT_TRUE(sh.said("3 multileader(s) collected."));
    // Width 5, gap 0.09: 2 + 0.09 + 3 > 5 starts a row; 3 + 0.09 + 1 fits.
    const Handle second{sh.drawing().next_handle - 2}, third{sh.drawing().next_handle - 1};
    // The first row is as high as its only block, 1, so the next row begins 1 + 0.09 lower.
    EXPECT_TRUE(near(sh.corner(sh.ref(second)), {10, 20 - 1.09}));
    EXPECT_TRUE(near(sh.corner(sh.ref(third)), {13.09, 20 - 1.09}));
}

TEST(MLeaderCollectTyped, ALaterKeywordReplacesTheMode) {
    CollectSheet sh;
    sh.s.set_selection({sh.a, sh.b});
    // Wrap with width 1 is set first and then replaced. Had it stayed, the second block would be
    // at (0, -1.09); in a row it is at 2 + 0.09.
    sh.type({"mleadercollect", "W", "1", "h"});
    ASSERT_TRUE(sh.h.click({0, 0}).ok());
    EXPECT_TRUE(sh.said("2 multileader(s) collected."));
    EXPECT_TRUE(near(sh.corner(sh.ref(Handle{sh.drawing().next_handle - 1})), {2.09, 0}));
}

TEST(MLeaderCollectTyped, AFailureAsksAgainAndEscapeLeavesAll) {
    CollectSheet sh;
    const Handle line = sh.line({0, 0}, {1, 0});
    // The line does not count, so the click fails with just one multileader to collect.
    sh.s.set_selection({sh.a, line});
    sh.type({"mleadercollect"});
    (void)sh.h.click({10, 20});
    EXPECT_TRUE(sh.said("MLEADERCOLLECT: need two or more multileaders with block content"));
    // The failure does not end the command: it asks for the location again, and only Escape leaves
    // it.
    EXPECT_EQ(sh.h.prompt(), "MLEADERCOLLECT Specify collected multileader location or "
                             "[Vertical/Horizontal/Wrap] <Horizontal>:");
    sh.h.escape();
    EXPECT_EQ(sh.h.prompt(), "Command:");
    EXPECT_EQ(sh.kind<MLeader>(sh.a)->landing, (Vec3{-1, 0, 2}));

    // Enter with nothing selected ends the command at once.
    sh.s.set_selection({});
    // The empty input answers the selection prompt, which appears because nothing is selected.
    sh.type({"mleadercollect", ""});
    EXPECT_EQ(sh.h.prompt(), "Command:");
}

TEST(MLeaderCollectTyped, AFailureHalfWayKeepsTheDrawing) {
    CollectSheet sh;
    sh.s.set_selection({sh.a, sh.b});
    sh.type({"mleadercollect"});
    // Set while the command is waiting for its point, so it is the click that runs out of handles.
    sh.setup().next_handle = std::numeric_limits<std::uint64_t>::max();
    // No free handle is left below the counter either.
    sh.setup().free_from = std::numeric_limits<std::uint64_t>::max();
    (void)sh.h.click({10, 20});
    EXPECT_TRUE(sh.said("no handle is left for a new entity"));
    EXPECT_EQ(sh.kind<MLeader>(sh.a)->leaders.size(), 1u);
    EXPECT_NE(sh.get(sh.b), nullptr);
    // Even this failure leaves the command running at its location prompt.
    EXPECT_EQ(sh.h.prompt(), "MLEADERCOLLECT Specify collected multileader location or "
                             "[Vertical/Horizontal/Wrap] <Horizontal>:");
}

} // namespace mleader_collect_tests
