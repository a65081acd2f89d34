// The multileader content options: the JSON keys and their order of checks,
// the typed block name, and what `apply` does to the payload for each leader
// type, block side and attachment.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "annotate_leader_fixture.hpp"
#include "zendral_engine/cmd/annotate/mleader_content.hpp"

namespace zendral_engine::leader_test {
namespace {

using nlohmann::json;
namespace mc = cmd::mleader_content;
using mc::LeaderType;
using mc::MLeaderContent;

TEST(MLeaderContent, JsonKeys) {
    // A value of the wrong type falls back to the default here, while a string that is not a known
    // word is an error in the next test.
    struct Case {
        const char* what;
        json args;
        // The fields are the block name, whether the block is centred, and the leader type. An
        // empty `{}` means no block and straight leaders. Without a block the attachment is not
        // judged, so even "sideways" passes.
        MLeaderContent want;
    };
    const Case cases[] = {
        {"null", nullptr, {}},
        {"an array", json::array({1, 2}), {}},
        {"empty object", json::object(), {}},
        {"upper-case spline", {{"leaderType", "SPLINE"}}, {std::nullopt, true, LeaderType::Spline}},
        {"none", {{"leaderType", "None"}}, {std::nullopt, true, LeaderType::None}},
        {"a number is straight", {{"leaderType", 2}}, {}},
        {"a block of null ignores the attachment",
         {{"block", nullptr}, {"blockAttach", "sideways"}},
         {}},
        {"a block number ignores the attachment", {{"block", 3}, {"blockAttach", 1}}, {}},
        {"block by another spelling, centred", {{"block", "  box "}}, {"BOX", true, {}}},
        {"insertion attachment",
         {{"block", "BOX"}, {"blockAttach", "INSERTION"}},
         {"BOX", false, {}}},
        {"a non-string attachment is centre",
         {{"block", "BOX"}, {"blockAttach", false}},
         {"BOX", true, {}}},
    };
    for (const Case& c : cases) {
        LeaderSheet sheet;
        auto r = mc::json_content(sheet.s, c.args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error().text();
        // The expected name is the stored "BOX", so input of "  box " has to be trimmed, matched
        // without case and replaced by the drawing's spelling.
        EXPECT_EQ(*r, c.want) << c.what;
    }
}

TEST(MLeaderContent, JsonErrorsInTheirOrder) {
    // Where two keys are wrong the message shows which is checked first: "arc" with the block NOPE
    // reports the leader type. An empty string is judged as an unknown word, not as an absent key.
    const std::pair<json, std::string> cases[] = {
        {{{"leaderType", ""}},
         "invalid parameters for `mleader`: `leaderType` must be \"straight\", \"spline\" or "
         "\"none\""},
        {{{"leaderType", "arc"}, {"block", "NOPE"}},
         "invalid parameters for `mleader`: `leaderType` must be \"straight\", \"spline\" or "
         "\"none\""},
        // The attachment word is judged before the block is looked for.
        {{{"block", "NOPE"}, {"blockAttach", "left"}},
         "invalid parameters for `mleader`: `blockAttach` must be \"center\" or \"insertion\""},
        {{{"block", "BOX"}, {"blockAttach", ""}},
         "invalid parameters for `mleader`: `blockAttach` must be \"center\" or \"insertion\""},
        {{{"block", "NOPE"}}, "invalid parameters for `mleader`: Block \"NOPE\" not found."},
        {{{"block", "*U1"}}, "invalid parameters for `mleader`: Block \"*U1\" not found."},
    };
    for (const auto& [args, message] : cases) {
        LeaderSheet sheet;
        auto r = mc::json_content(sheet.s, args);
        ASSERT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(r.error().text(), message) << args.dump();
    }
    // The arguments are valid here, so the lack of a document is the only thing that can fail.
    // Looking up a block needs one.
    Session none = Session::empty();
    auto r = mc::json_content(none, {{"block", "BOX"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "invalid parameters for `mleader`: no active document");
}

TEST(MLeaderContent, BlockName) {
    LeaderSheet sheet;
    // Spaces and tabs around the name are dropped and case is ignored; what comes back is the
    // stored name.
    const std::pair<std::string, std::string> found[] = {
        {"BOX", "BOX"}, {" \tbox  ", "BOX"}, {"empty", "EMPTY"}};
    for (const auto& [typed, stored] : found) {
        auto r = mc::block_name(sheet.s, typed);
        ASSERT_TRUE(r.ok()) << typed;
        EXPECT_EQ(*r, stored);
    }
    // The message quotes the name after trimming, so " door " is reported as "door" and blanks
    // alone as an empty name.
    const std::pair<std::string, std::string> missing[] = {
        {"*U1", "Block \"*U1\" not found."},
        {"", "Block \"\" not found."},
        {"  ", "Block \"\" not found."},
        {" door ", "Block \"door\" not found."},
    };
    for (const auto& [typed, message] : missing) {
        auto r = mc::block_name(sheet.s, typed);
        ASSERT_FALSE(r.ok()) << typed;
        EXPECT_EQ(r.error().text(), message);
        // The error is a plain message without the `mleader` prefix that `json_content` puts
        // before the same text.
        EXPECT_TRUE(std::holds_alternative<EngineError::Message>(r.error().v));
    }
    Session none = Session::empty();
    auto r = mc::block_name(none, "BOX");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "no active document");
}

// A multileader from `arrow` to the landing (4, 3) with a dogleg of 3 and a note.
EntityKind sample_mleader(Vec2 arrow) {
    MLeader ml;
    ml.leaders = {{at3(arrow)}};
    ml.landing = {4, 3, 0.5};
    // Long enough to tell the landing from the point where the content goes. With the arrowhead at
    // x = 0 that point is 4 + 3 = 7; with it at x = 9 the side flips to 4 - 3 = 1.
    ml.dogleg = 3.0;
    ml.text = callout_note("N", {7.5, 3}, 4);
    ml.style = "Callout";
    ml.arrowSize = 1.0;
    return EntityKind{zendral_model::Boxed<MLeader>(std::move(ml))};
}

// A block replaces the note. It is placed at the end of the dogleg, on the side away from the
// arrowhead, and takes its z from the landing. Centring subtracts the extents centre: (7, 3) - (2,
// 1) = (5, 2), or (1, 3) - (2, 1) = (-1, 2) on the left. With leader type none the leaders and the
// dogleg go, so the content sits on the landing (4, 3) wherever the arrowhead was.
TEST(MLeaderContent, ApplyPlacesTheContent) {
    struct Case {
        const char* what;
        Vec2 arrow;
        MLeaderContent content;
        bool leaders;
        double dogleg;
        bool spline;
        std::optional<MText> text;        // the note afterwards
        std::optional<std::string> block; // the block content afterwards
        Vec3 insert;                      // its insertion point
    };
    // The note as it should be once the leaders are gone: moved from (7.5, 3) to the landing, with
    // attachment 1 in place of 4. Its z is set separately because the helper is given a 2D point.
    const MText moved = [] {
        MText m = callout_note("N", {4, 3}, 1);
        m.insert.z = 0.5;
        return m;
    }();
    const Case cases[] = {
        {"straight leaves everything",
         {0, 0},
         {},
         true,
         3.0,
         false,
         callout_note("N", {7.5, 3}, 4),
         std::nullopt,
         {}},
        {"spline",
         {0, 0},
         {std::nullopt, true, LeaderType::Spline},
         true,
         3.0,
         true,
         callout_note("N", {7.5, 3}, 4),
         std::nullopt,
         {}},
        {"none without a block: the note on the landing, top left",
         {0, 0},
         {std::nullopt, true, LeaderType::None},
         false,
         0.0,
         false,
         moved,
         std::nullopt,
         {}},
        // Extents centre (2, 1) onto the anchor (7, 3).
        {"centred block right of the landing",
         {0, 0},
         {"BOX", true, {}},
         true,
         3.0,
         false,
         std::nullopt,
         "BOX",
         {5, 2, 0.5}},
        {"arrowhead right: the block goes left",
         {9, 0},
         {"BOX", false, {}},
         true,
         3.0,
         false,
         std::nullopt,
         "BOX",
         {1, 3, 0.5}},
        {"arrowhead right, centred",
         {9, 0},
         {"BOX", true, {}},
         true,
         3.0,
         false,
         std::nullopt,
         "BOX",
         {-1, 2, 0.5}},
        {"none with a block: on the landing",
         {9, 0},
         {"BOX", false, LeaderType::None},
         false,
         0.0,
         false,
         std::nullopt,
         "BOX",
         {4, 3, 0.5}},
        {"a block with nothing to measure stays on the anchor",
         {0, 0},
         {"EMPTY", true, {}},
         true,
         3.0,
         false,
         std::nullopt,
         "EMPTY",
         {7, 3, 0.5}},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, holding the blocks that centring has to measure.
        LeaderSheet sheet;
        auto r = mc::apply(sheet.s, sample_mleader(c.arrow), c.content);
        ASSERT_TRUE(r.ok()) << c.what;
        const auto& ml = *r->get<MLeader>();
        EXPECT_EQ(!ml.leaders.empty(), c.leaders) << c.what;
        EXPECT_EQ(ml.dogleg, c.dogleg) << c.what;
        EXPECT_EQ(ml.spline, c.spline) << c.what;
        // Compares the whole optional, so a case with a block also checks that the note was
        // removed.
        EXPECT_EQ(ml.text, c.text) << c.what;
        EXPECT_EQ(ml.block.has_value(), c.block.has_value()) << c.what;
        if (c.block && ml.block) {
            // Only the name and the point are set, so the comparison also requires every other
            // field of the reference to keep its default.
            zendral_model::Insert want;
            want.block = *c.block;
            want.insert = c.insert;
            EXPECT_EQ(*ml.block, want) << c.what;
        }
    }
}

TEST(MLeaderContent, ApplyLeavesOtherKindsAndNeedsADrawingToCentre) {
    LeaderSheet sheet;
    const EntityKind line = edit_test::line_kind({0, 0}, {1, 1});
    // This content would change a multileader in every respect, yet a line comes back as it went
    // in, without an error.
    auto same = mc::apply(sheet.s, line, {"BOX", true, LeaderType::None});
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(*same, line);

    Session none = Session::empty();
    // Centring needs the extents of the block, and those come from its definition in the drawing.
    auto centred = mc::apply(none, sample_mleader({0, 0}), {"BOX", true, {}});
    ASSERT_FALSE(centred.ok());
    EXPECT_EQ(centred.error().text(), "no active document");
    // At the insertion point nothing needs the drawing.
    auto inserted = mc::apply(none, sample_mleader({0, 0}), {"BOX", false, {}});
    ASSERT_TRUE(inserted.ok());
    // The landing x of 4 plus the dogleg of 3, with the landing's z: all of it comes from the
    // multileader itself. The block name is not looked up on this path.
    EXPECT_EQ(inserted->get<MLeader>()->block->insert, (Vec3{7, 3, 0.5}));
}

} // namespace
} // namespace zendral_engine::leader_test
