// LEADER and MLEADER by JSON: the payloads built from the points, the text and
// the current styles (exact points), DIMSCALE with and without an annotative
// style, the style fallbacks, the content keys passed through, and the
// argument errors that leave the drawing as it was.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "annotate_leader_fixture.hpp"
#include "cmd/annotate/annotate_leader.hpp"

namespace zendral_engine::leader_test {
namespace {

namespace an = cmd::annotate;
using nlohmann::json;
using zendral_model::Leader;

// The payload one successful JSON run added.
const zendral_model::Entity* run_one(LeaderSheet& sheet, std::string_view cmd, const json& args) {
    // Counted before the run, so the check after it shows that exactly one entity was added and
    // not just that the command reported success.
    const std::size_t before = sheet.count();
    auto r = sheet.s.execute(cmd, args);
    EXPECT_TRUE(r.ok()) << args.dump() << ": " << error_text(r);
    // EXPECT_TRUE does not stop the function, so a failed run has to leave here, before value() is
    // read. Callers test the null with ASSERT_NE.
    if (!r.ok()) return nullptr;
    EXPECT_EQ(sheet.count(), before + 1);
    // The entity is found through the hex string in the reply's `handle` key, which checks that
    // key too. Callers read the returned pointer before they run another command on the same
    // sheet.
    const auto h = Handle::parse_hex(r.value().get().at("handle").get<std::string>());
    EXPECT_TRUE(h);
    return h ? sheet.get(*h) : nullptr;
}

// Builds the whole expected payload, so one comparison covers the geometry, text, style and sizes
// together. The defaults "Callout" and 1.0 fit the sheet's usual style at scale 1. Fields not set
// here keep MLeader's own defaults.
MLeader mleader_of(std::vector<std::vector<Vec2>> leaders, Vec2 landing, double dogleg,
                   std::optional<MText> text, std::string style = "Callout", double arrow = 1.0) {
    MLeader ml;
    // Each inner list is one leader line from the arrowhead up to, but not including, the landing.
    // Points (0,0), (2,2), (5,2) therefore give the line {(0,0), (2,2)} and the landing (5,2). An
    // empty outer list means no leader line at all.
    for (const auto& leg : leaders) {
        std::vector<Vec3> out;
        for (const Vec2 p : leg) out.push_back(at3(p));
        ml.leaders.push_back(std::move(out));
    }
    ml.landing = at3(landing);
    ml.dogleg = dogleg;
    ml.text = std::move(text);
    ml.style = std::move(style);
    ml.arrowSize = arrow;
    return ml;
}

TEST(LeaderJson, LeaderWithNoteHalfATextHeightUpAndRight) {
    LeaderSheet sheet;
    // The name set here must match the style added below, because the note height is taken from
    // that style. The next test shows the height used when no style has the name.
    sheet.set("DIMSTYLE", HVal::Str{"Notes25"});
    zendral_model::DimStyle ds;
    ds.name = "Notes25";
    ds.textHeight = 2.5;
    sheet.setup().dim_styles.push_back(ds);
    // If the scale did apply, the height would be 10 and the offset 5, which would put the note at
    // (11, 6).
    sheet.set("DIMSCALE", HVal::Real{4.0}); // the note height ignores DIMSCALE

    auto r = sheet.s.execute("leader", {{"points", {{0, 0}, {3, 1}, {6, 1}}}, {"text", "A"}});
    ASSERT_TRUE(r.ok()) << error_text(r);
    const json handles = r.value().get().at("handles");
    // The reply lists the leader first and the note second, and the lines below rely on that
    // order. `run_one` does not fit here, since it expects one new entity.
    ASSERT_EQ(handles.size(), 2u);
    const auto* leader = sheet.kind<Leader>(*Handle::parse_hex(handles[0].get<std::string>()));
    const auto* note = sheet.kind<MText>(*Handle::parse_hex(handles[1].get<std::string>()));
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(note, nullptr);
    // All three points stay in the leader. This differs from `mleader`, which takes the last point
    // out as its landing.
    EXPECT_EQ(*leader, (Leader{{{0, 0, 0}, {3, 1, 0}, {6, 1, 0}}, true, false, "Notes25"}));
    MText want;
    // Half the text height, 2.5 / 2 = 1.25, is added to both coordinates of the last point: (6 +
    // 1.25, 1 + 1.25).
    want.insert = {7.25, 2.25, 0};
    want.height = 2.5;
    want.attach = 4;
    want.style = "Standard";
    want.contents = "A";
    EXPECT_EQ(*note, want);
}

// DIMSTYLE names a style the drawing does not have, so the height has to come from a fallback. The
// same table settles which values of `text` produce a note.
TEST(LeaderJson, NoteHeightWithoutTheStyleAndNoteKinds) {
    struct Case {
        const char* what;
        json text;
        // Expected length of `handles`: 2 for a leader with its note, 1 for the leader alone.
        std::size_t handles;
    };
    const Case cases[] = {
        {"empty text still makes a note", "", 2},
        {"a number is no text", 5, 1},
        {"no text key", nullptr, 1},
    };
    for (const Case& c : cases) {
        LeaderSheet sheet;
        sheet.set("DIMSTYLE", HVal::Str{"Missing"});
        json args{{"points", {{1, 1}, {2, 2}}}};
        // A null in the table means the key is left out of the arguments. It is not sent as a JSON
        // null.
        if (!c.text.is_null()) args["text"] = c.text;
        auto r = sheet.s.execute("leader", args);
        ASSERT_TRUE(r.ok()) << c.what << ": " << error_text(r);
        const json handles = r.value().get().at("handles");
        ASSERT_EQ(handles.size(), c.handles) << c.what;
        // The leader keeps the name from DIMSTYLE even though no such style exists. Only the
        // height falls back.
        EXPECT_EQ(sheet.kind<Leader>(*Handle::parse_hex(handles[0].get<std::string>()))->style,
                  "Missing");
        if (c.handles == 2) {
            const auto* note = sheet.kind<MText>(*Handle::parse_hex(handles[1].get<std::string>()));
            ASSERT_NE(note, nullptr);
            EXPECT_DOUBLE_EQ(note->height, 0.18) << c.what;
            // Half of the fallback height is 0.09, so the note moves from the last point (2, 2) to
            // (2.09, 2.09). The comparison allows for rounding.
            EXPECT_TRUE(edit_test::near(note->insert.xy(), {2.09, 2.09}));
        }
    }
}

TEST(LeaderJson, ArgumentErrorsAddNothing) {
    // One bad point rejects the whole list instead of being skipped: {(0,0), "x"} gives the
    // "required" message, not "need 2+ points". An infinite coordinate is refused the same way. A
    // readable list that is too short, empty or with one point, gets the count message.
    const std::pair<json, std::string> cases[] = {
        {json::object(), "invalid parameters for `leader`: `points` is required"},
        {{{"points", "0,0"}}, "invalid parameters for `leader`: `points` is required"},
        {{{"points", {{0, 0}, "x"}}}, "invalid parameters for `leader`: `points` is required"},
        {{{"points", {{0, 0}, {1, std::numeric_limits<double>::infinity()}}}},
         "invalid parameters for `leader`: `points` is required"},
        {{{"points", json::array()}}, "invalid parameters for `leader`: need 2+ points"},
        {{{"points", {{0, 0}}}, {"text", "A"}}, "invalid parameters for `leader`: need 2+ points"},
    };
    for (const auto& [args, message] : cases) {
        LeaderSheet sheet;
        // The drawing is kept from before the run and compared as a whole afterwards, which is
        // stricter than comparing entity counts.
        const auto before = sheet.s.docs[sheet.s.current].drawing;
        auto r = sheet.s.execute("leader", args);
        EXPECT_EQ(error_text(r), message) << args.dump();
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << args.dump();
    }
}

TEST(MLeaderJson, PayloadFromPointsTextAndStyle) {
    struct Case {
        const char* what;
        json args;
        MLeader want;
    };
    // The sheet's style has a dogleg of 3 and a text gap of 0.5. With the landing at x = 4, text
    // on the right starts at 4 + 3 + 0.5 = 7.5 and text on the left at 4 - 3 - 0.5 = 0.5. The last
    // argument of `callout_note` follows the side: 4 for right, 6 for left, and 1 when the text
    // sits on the location itself. A trailing newline is kept as a final paragraph code.
    const Case cases[] = {
        {"arrowhead left: text right of the dogleg, middle left",
         {{"points", {{0, 0}, {4, 3}}}, {"text", "NOTE"}},
         mleader_of({{{0, 0}}}, {4, 3}, 3.0, callout_note("NOTE", {7.5, 3}, 4))},
        {"landing left of the arrowhead: text left, middle right",
         {{"points", {{10, 0}, {4, 3}}}, {"text", "NOTE"}},
         mleader_of({{{10, 0}}}, {4, 3}, 3.0, callout_note("NOTE", {0.5, 3}, 6))},
        {"three points make a leader of two",
         {{"points", {{0, 0}, {2, 2}, {5, 2}}}, {"text", "X"}},
         mleader_of({{{0, 0}, {2, 2}}}, {5, 2}, 3.0, callout_note("X", {8.5, 2}, 4))},
        {"two lines joined by the paragraph code",
         {{"points", {{0, 0}, {4, 3}}}, {"text", "FIRST\nSECOND\n"}},
         mleader_of({{{0, 0}}}, {4, 3}, 3.0, callout_note("FIRST\\PSECOND\\P", {7.5, 3}, 4))},
        {"no text, or empty text: no note",
         {{"points", {{0, 0}, {4, 3}}}, {"text", ""}},
         mleader_of({{{0, 0}}}, {4, 3}, 3.0, std::nullopt)},
        {"a text that is no string is ignored",
         {{"points", {{0, 0}, {4, 3}}}, {"text", 7}},
         mleader_of({{{0, 0}}}, {4, 3}, 3.0, std::nullopt)},
        {"points straight above each other count as right",
         {{"points", {{4, 0}, {4, 3}}}, {"text", "V"}},
         mleader_of({{{4, 0}}}, {4, 3}, 3.0, callout_note("V", {7.5, 3}, 4))},
        {"one point with leader type none: the text sits on the location",
         {{"points", {{2, 2}}}, {"text", "T"}, {"leaderType", "None"}},
         mleader_of({}, {2, 2}, 0.0, callout_note("T", {2, 2}, 1))},
    };
    for (const Case& c : cases) {
        // A new sheet for each case. Nothing sets CMLEADERSTYLE here, so the expected "Callout"
        // comes from the fixture's own setup.
        LeaderSheet sheet;
        const auto* e = run_one(sheet, "mleader", c.args);
        ASSERT_NE(e, nullptr) << c.what;
        const auto* ml = e->kind.get<MLeader>();
        ASSERT_NE(ml, nullptr) << c.what;
        EXPECT_EQ(*ml, c.want) << c.what;
    }
}

TEST(MLeaderJson, DimscaleScalesAPlainStyleOnly) {
    struct Case {
        const char* what;
        HVal dimscale;
        bool annotative;
        // Factor expected on the dogleg, the gap, the text height and the arrow size.
        double k;
    };
    // Zero is taken literally and is not treated as unset: the dogleg becomes 0 and the text lands
    // on (4, 3). Infinity and unreadable text both act as a factor of 1. Text is read as a number
    // even with spaces around it.
    const Case cases[] = {
        {"DIMSCALE 2 doubles every size", HVal::Real{2.0}, false, 2.0},
        {"an annotative style keeps its sizes", HVal::Real{2.0}, true, 1.0},
        {"an integer", HVal::Int{3}, false, 3.0},
        {"numeric text", HVal::Str{" 0.5 "}, false, 0.5},
        {"zero gives zero sizes", HVal::Real{0.0}, false, 0.0},
        {"not finite counts as 1", HVal::Real{std::numeric_limits<double>::infinity()}, false, 1.0},
        {"unreadable text leaves the sizes", HVal::Str{"big"}, false, 1.0},
    };
    for (const Case& c : cases) {
        LeaderSheet sheet;
        // Replaces the whole style table with one style, so the annotative flag is the only thing
        // about the style that differs between cases.
        sheet.setup().mleader_styles = {callout_style(c.annotative)};
        sheet.set("DIMSCALE", c.dimscale);
        const auto* e = run_one(sheet, "mleader", {{"points", {{0, 0}, {4, 3}}}, {"text", "N"}});
        ASSERT_NE(e, nullptr) << c.what;
        const double k = c.k;
        // The 3.5 is the dogleg 3 plus the gap 0.5. With k = 2 the dogleg is 6, the arrow 2 and
        // the text starts at x = 4 + 7 = 11. The landing itself is not scaled.
        const MLeader want =
            mleader_of({{{0, 0}}}, {4, 3}, 3.0 * k, callout_note("N", {4 + 3.5 * k, 3}, 4, k),
                       "Callout", 1.0 * k);
        EXPECT_EQ(*e->kind.get<MLeader>(), want) << c.what;
    }
    LeaderSheet missing;
    // A header without the variable is a separate path from one holding an odd value. It counts as
    // 1, so the dogleg stays 3.
    missing.setup().header.remove("DIMSCALE");
    const auto* e = run_one(missing, "mleader", {{"points", {{0, 0}, {4, 3}}}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind.get<MLeader>()->dogleg, 3.0);
}

TEST(MLeaderJson, StyleFallsBackToTheFirstThenToBuiltInValues) {
    struct Case {
        const char* what;
        std::optional<std::string> current; // CMLEADERSTYLE; none removes it
        bool empty_table;
        std::string style;
        double dogleg;
        double arrow;
    };
    // The style "Plain" and the built-in values share the sizes 0.36 and 0.18, so only the stored
    // style name tells the fallback to the first style from the fallback to no style. The stored
    // name is the one in the table, "Callout", not the spelling in the variable.
    const Case cases[] = {
        {"found ignoring case", "CALLOUT", false, "Callout", 3.0, 1.0},
        {"naming no style: the first style", "Nothing", false, "Plain", 0.36, 0.18},
        {"unset: Standard, which is missing here: the first", std::nullopt, false, "Plain", 0.36,
         0.18},
        {"no styles at all: the built-in values", "Callout", true, "Standard", 0.36, 0.18},
    };
    for (const Case& c : cases) {
        LeaderSheet sheet;
        if (c.current) {
            sheet.set("CMLEADERSTYLE", HVal::Str{*c.current});
        } else {
            sheet.setup().header.remove("CMLEADERSTYLE");
        }
        // CMLEADERSTYLE still says "Callout" in this case, but nothing is left for it to match,
        // and the payload is named "Standard".
        if (c.empty_table) sheet.setup().mleader_styles = {};
        const auto* e = run_one(sheet, "mleader", {{"points", {{0, 0}, {4, 3}}}, {"text", "N"}});
        ASSERT_NE(e, nullptr) << c.what;
        const auto& ml = *e->kind.get<MLeader>();
        EXPECT_EQ(ml.style, c.style) << c.what;
        EXPECT_DOUBLE_EQ(ml.dogleg, c.dogleg) << c.what;
        EXPECT_DOUBLE_EQ(ml.arrowSize, c.arrow) << c.what;
        // The Callout text is checked in full by the payload test above, so only the fallback
        // cases go on. Their text starts at x = 4 + 0.36 + 0.09 = 4.45.
        if (c.style != "Callout") {
            // 0.18 high, 0.09 + 0.36 beyond the landing, text style Standard.
            ASSERT_TRUE(ml.text);
            EXPECT_DOUBLE_EQ(ml.text->height, 0.18) << c.what;
            EXPECT_TRUE(edit_test::near(ml.text->insert.xy(), {4.45, 3})) << c.what;
            EXPECT_EQ(ml.text->style, "Standard") << c.what;
        }
    }
}

TEST(MLeaderJson, ContentKeysReachThePayload) {
    LeaderSheet sheet;
    // The keyword is upper case here and "None" or "none" in other tests, so the leader type is
    // matched without regard to case.
    const auto* spline = run_one(
        sheet, "mleader", {{"points", {{0, 0}, {4, 3}}}, {"text", "N"}, {"leaderType", "SPLINE"}});
    ASSERT_NE(spline, nullptr);
    EXPECT_TRUE(spline->kind.get<MLeader>()->spline);

    // BOX's extents centre (2, 1) lands on the anchor (4 + 3, 3).
    const auto* boxed =
        run_one(sheet, "mleader", {{"points", {{0, 0}, {4, 3}}}, {"text", "N"}, {"block", "box"}});
    ASSERT_NE(boxed, nullptr);
    const auto& ml = *boxed->kind.get<MLeader>();
    // The run passed both `text` and `block`. The block wins and no text is stored beside it.
    EXPECT_FALSE(ml.text);
    ASSERT_TRUE(ml.block);
    // The argument was "box". The payload holds the name as the drawing's block has it.
    EXPECT_EQ(ml.block->block, "BOX");
    // Anchor minus extents centre: (7 - 2, 3 - 1) = (5, 2). The anchor is the end of the dogleg,
    // without the 0.5 gap that text gets.
    EXPECT_EQ(ml.block->insert, (Vec3{5, 2, 0}));
}

TEST(MLeaderJson, ArgumentErrorsAddNothing) {
    // One point is an error unless the leader type is none, and an empty list is an error even
    // then. An unknown leader type or block name is refused, unlike a `text` of the wrong type,
    // which is ignored.
    const std::pair<json, std::string> cases[] = {
        {json::object(),
         "invalid parameters for `mleader`: `points` (arrow \u2026 landing) is required"},
        {{{"points", {{0, 0}, {1}}}},
         "invalid parameters for `mleader`: `points` (arrow \u2026 landing) is required"},
        {{{"points", {{0, 0}}}},
         "invalid parameters for `mleader`: need an arrowhead and a landing point"},
        {{{"points", json::array()}, {"leaderType", "none"}},
         "invalid parameters for `mleader`: need an arrowhead and a landing point"},
        {{{"points", {{0, 0}, {1, 1}}}, {"leaderType", "curved"}},
         "invalid parameters for `mleader`: `leaderType` must be \"straight\", \"spline\" or "
         "\"none\""},
        {{{"points", {{0, 0}, {1, 1}}}, {"block", "NOPE"}},
         "invalid parameters for `mleader`: Block \"NOPE\" not found."},
    };
    for (const auto& [args, message] : cases) {
        LeaderSheet sheet;
        const auto before = sheet.s.docs[sheet.s.current].drawing;
        auto r = sheet.s.execute("mleader", args);
        EXPECT_EQ(error_text(r), message) << args.dump();
        EXPECT_EQ(sheet.s.docs[sheet.s.current].drawing, before) << args.dump();
    }
}

TEST(MLeaderJson, KindNeedsPointsAndADrawing) {
    LeaderSheet sheet;
    // The function is called directly here, without the JSON checks in front of it, so it has to
    // return nothing for an empty point list and for a session without a drawing.
    EXPECT_FALSE(an::mleader_kind(sheet.s, {}, "T", true));
    Session none = Session::empty();
    const Vec2 pts[] = {{0, 0}, {1, 1}};
    EXPECT_FALSE(an::mleader_kind(none, pts, "T", true));
    // Without the landing flag the dogleg is 0 and the text sits one gap away.
    const auto kind = an::mleader_kind(sheet.s, pts, "T", false);
    ASSERT_TRUE(kind);
    EXPECT_EQ(*kind->get<MLeader>(),
              mleader_of({{{0, 0}}}, {1, 1}, 0.0, callout_note("T", {1.5, 1}, 4)));
}

} // namespace
} // namespace zendral_engine::leader_test
