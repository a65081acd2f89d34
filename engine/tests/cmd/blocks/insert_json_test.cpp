// INSERT by JSON: how the arguments place the reference (names in any case,
// scale forms, rotation, base point), the attributes it gets and the tags it
// does not know, the exploded form, the argument errors, and the placement
// step itself.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/blocks/blocks.hpp"
#include "cmd/blocks/insert.hpp"
#include "insert_fixture.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine::insert_test;
using zendral_engine::Session;
using zendral_engine::edit_test::near;
namespace blocks = zendral_engine::cmd::blocks;

// Every row gets a fresh sheet with its own "Door", so the sheet holds one reference and its
// handle is the last in draw order. The expected `insert` is where the block's base point (1, 0)
// ends up, which differs from `at` only where another `basePoint` is given.
TEST(InsertJson, ArgumentsPlaceTheReference) {
    struct Case {
        const char* what;
        json args;
        Vec3 insert;
        Vec3 scale;
        double rotation;
    };
    // The z factor is never given: it follows x, so `scale` [2, -1] is stored as (2, -1, 2).
    // Angles are turned into radians without bringing them into one turn: 450 degrees is 2.5 pi,
    // 7.853981633974483. Texts in `scale`, `rotation` or `basePoint` that can't be used are passed
    // over here, while a malformed `scale` array is an error in the next test.
    const std::vector<Case> cases = {
        {"plain", {{"name", "Door"}, {"at", {5, 1}}}, {5, 1, 0}, {1, 1, 1}, 0},
        {"name in other case", {{"name", "door"}, {"at", "5,1"}}, {5, 1, 0}, {1, 1, 1}, 0},
        {"name with blanks",
         {{"name", "  Door "}, {"at", {{"x", 5}, {"y", 1}}}},
         {5, 1, 0},
         {1, 1, 1},
         0},
        {"scale [x, y] mirrors",
         {{"name", "Door"}, {"at", {0, 0}}, {"scale", {2, -1}}},
         {0, 0, 0},
         {2, -1, 2},
         0},
        {"one number scales both",
         {{"name", "Door"}, {"at", {0, 0}}, {"scale", 3}},
         {0, 0, 0},
         {3, 3, 3},
         0},
        {"a text scale counts as none",
         {{"name", "Door"}, {"at", {0, 0}}, {"scale", "2"}},
         {0, 0, 0},
         {1, 1, 1},
         0},
        {"rotation in degrees",
         {{"name", "Door"}, {"at", {0, 0}}, {"rotation", 90}},
         {0, 0, 0},
         {1, 1, 1},
         1.5707963267948966},
        {"rotation not reduced",
         {{"name", "Door"}, {"at", {0, 0}}, {"rotation", 450}},
         {0, 0, 0},
         {1, 1, 1},
         7.853981633974483},
        {"a text rotation counts as none",
         {{"name", "Door"}, {"at", {0, 0}}, {"rotation", "90"}},
         {0, 0, 0},
         {1, 1, 1},
         0},
        {"the block's own base point changes nothing",
         {{"name", "Door"}, {"at", {5, 1}}, {"basePoint", {1, 0}}},
         {5, 1, 0},
         {1, 1, 1},
         0},
        // The block's (3, 0) lies 2 right of its base; scaled by 2 and turned
        // a quarter it lies 4 above the insertion point, which moves down.
        {"another base point lands on `at`",
         {{"name", "Door"}, {"at", {5, 1}}, {"basePoint", {3, 0}}, {"scale", 2}, {"rotation", 90}},
         {5, -3, 0},
         {2, 2, 2},
         1.5707963267948966},
        {"an invalid base point counts as none",
         {{"name", "Door"}, {"at", {5, 1}}, {"basePoint", "nowhere"}},
         {5, 1, 0},
         {1, 1, 1},
         0},
    };
    for (const Case& c : cases) {
        InsertSheet f;
        f.door();
        const json result = f.run(c.args);
        const Insert ref = f.only_reference();
        // The reference stores the definition's own spelling, whether the arguments said "door" or
        // "  Door ".
        EXPECT_EQ(ref.block, "Door") << c.what;
        // The point is compared with a tolerance because a quarter turn goes through sine and
        // cosine; the factors are passed on unchanged and must match exactly.
        EXPECT_TRUE(near(ref.insert.xy(), c.insert.xy())) << c.what;
        EXPECT_EQ(ref.insert.z, 0.0) << c.what;
        EXPECT_EQ(ref.scale, c.scale) << c.what;
        EXPECT_DOUBLE_EQ(ref.rotation, c.rotation) << c.what;
        EXPECT_EQ(ref.cols, 1u) << c.what;
        EXPECT_EQ(ref.rows, 1u) << c.what;
        // The reported handle is that of the entity on top of the draw order, where a new
        // reference goes.
        EXPECT_EQ(result.at("handle"), f.drawing().model.handles().back().hex()) << c.what;
    }
}

TEST(InsertJson, ArgumentErrorsAddNothing) {
    struct Case {
        json args;
        std::string error;
    };
    // A `name` or `at` of the wrong type is reported like a missing one. A one-element `scale`
    // array is neither a number nor a pair, and one zero factor is enough to refuse a pair. For
    // "*Window" the star is taken off before the lookup, so the message names the bare block.
    const std::vector<Case> cases = {
        {{{"at", {0, 0}}}, "invalid parameters for `insert`: `name` is required"},
        {{{"name", 5}, {"at", {0, 0}}}, "invalid parameters for `insert`: `name` is required"},
        {{{"name", "Door"}}, "invalid parameters for `insert`: `at` ([x, y]) is required"},
        {{{"name", "Door"}, {"at", "here"}},
         "invalid parameters for `insert`: `at` ([x, y]) is required"},
        {{{"name", "Door"}, {"at", {0, 0}}, {"scale", {2}}},
         "invalid parameters for `insert`: `scale` must be a number or [x, y]"},
        {{{"name", "Door"}, {"at", {0, 0}}, {"scale", {2, "y"}}},
         "invalid parameters for `insert`: `scale` must be a number or [x, y]"},
        {{{"name", "Door"}, {"at", {0, 0}}, {"scale", 0}},
         "invalid parameters for `insert`: scale cannot be 0"},
        {{{"name", "Door"}, {"at", {0, 0}}, {"scale", {1, 0}}},
         "invalid parameters for `insert`: scale cannot be 0"},
        {{{"name", "Window"}, {"at", {0, 0}}}, "Block \"Window\" not found."},
        {{{"name", "*Window"}, {"at", {0, 0}}}, "Block \"Window\" not found."},
    };
    for (const Case& c : cases) {
        InsertSheet f;
        f.door();
        // This holds the drawing's pointer, not its contents: a refused INSERT has to leave the
        // very same drawing in the document, not an equal copy.
        const auto before = f.s.docs[f.s.current].drawing;
        EXPECT_EQ(f.fails(c.args), c.error) << c.args.dump();
        EXPECT_EQ(f.s.docs[f.s.current].drawing, before) << c.args.dump();
    }
    // Without a document there are two guards with different messages. Through `execute` the
    // command's availability refuses first; `run_insert` called directly passes that by and has to
    // notice the missing document itself.
    Session none = Session::empty();
    EXPECT_EQ(none.execute("insert", {{"name", "Door"}, {"at", {0, 0}}}).error().text(),
              "command `insert` is not available right now: no drawing open");
    auto direct = blocks::run_insert(none, {{"name", "Door"}, {"at", {0, 0}}});
    ASSERT_FALSE(direct.ok());
    EXPECT_EQ(direct.error().text(), "no active document");
}

TEST(InsertJson, AttributesTakeGivenValuesByTag) {
    struct Case {
        const char* what;
        json attribs;
        std::vector<std::string> values;
        json unknown; // null: no "unknownTags"
    };
    // Values are listed in the order of the definitions, WIDTH before MAKER, whatever the order of
    // the keys. FIXED never shows up because a constant definition gives the reference no
    // attribute, and so its tag counts as unknown when a value is given for it. Numbers and
    // booleans become their JSON text; null and arrays leave the default.
    const std::vector<Case> cases = {
        {"none given: the defaults", json::object(), {"WIDTH=900", "MAKER=ACME"}, nullptr},
        {"a number's JSON text", {{"WIDTH", 12}}, {"WIDTH=12", "MAKER=ACME"}, nullptr},
        {"a real's JSON text", {{"WIDTH", 2.5}}, {"WIDTH=2.5", "MAKER=ACME"}, nullptr},
        {"tags in any case, a boolean", {{"width", true}}, {"WIDTH=true", "MAKER=ACME"}, nullptr},
        {"null keeps the default", {{"WIDTH", nullptr}}, {"WIDTH=900", "MAKER=ACME"}, nullptr},
        {"an array keeps the default", {{"WIDTH", {1, 2}}}, {"WIDTH=900", "MAKER=ACME"}, nullptr},
        {"the exact key wins",
         {{"Width", "folded"}, {"WIDTH", "exact"}},
         {"WIDTH=exact", "MAKER=ACME"},
         nullptr},
        {"a constant definition's tag is unknown",
         {{"FIXED", "x"}, {"MAKER", "Bolt"}},
         {"WIDTH=900", "MAKER=Bolt"},
         {"FIXED"}},
        {"unknown tags in key order",
         {{"zeta", 1}, {"ALPHA", 2}, {"width", 3}},
         {"WIDTH=3", "MAKER=ACME"},
         {"ALPHA", "zeta"}},
        {"attribs that are not an object count as none",
         {1, 2},
         {"WIDTH=900", "MAKER=ACME"},
         nullptr},
    };
    for (const Case& c : cases) {
        InsertSheet f;
        f.door();
        const json result = f.run({{"name", "Door"}, {"at", {0, 0}}, {"attribs", c.attribs}});
        const Insert ref = f.only_reference();
        EXPECT_EQ(InsertSheet::values(ref), c.values) << c.what;
        // Null in the table means that the key must be absent from the result; an empty
        // "unknownTags" array would fail here.
        if (c.unknown.is_null()) {
            EXPECT_FALSE(result.contains("unknownTags")) << c.what << result.dump();
        } else {
            // `value` with a null fallback turns a missing key into a failed comparison instead of
            // an exception.
            EXPECT_EQ(result.value("unknownTags", json()), c.unknown) << c.what;
        }
    }
}

TEST(InsertJson, AnExactTagBeatsOneThatDiffersInCase) {
    // "NOTE" sorts before "Note": a lookup that took the first key matching in
    // any case would take the wrong one.
    InsertSheet f;
    f.block("Tagged", {}, {attdef("Note", "", "-", {0, 0})});
    // The order written here has no effect, since a JSON object keeps its keys sorted by byte
    // value and "O" comes before "o".
    f.run(
        {{"name", "Tagged"}, {"at", {0, 0}}, {"attribs", {{"NOTE", "folded"}, {"Note", "exact"}}}});
    EXPECT_EQ(InsertSheet::values(f.only_reference()), std::vector<std::string>{"Note=exact"});
}

TEST(InsertJson, AttributesArePlacedWithTheReference) {
    InsertSheet f;
    f.door();
    f.run({{"name", "Door"}, {"at", {10, 0}}, {"scale", 2}, {"rotation", 90}});
    const Insert ref = f.only_reference();
    // Two, not three: the constant FIXED is not carried over. This has to be an ASSERT because the
    // first attribute is read next.
    ASSERT_EQ(ref.attribs.size(), 2u);
    const Attrib& width = ref.attribs[0];
    // (2, 1) is (1, 1) from the base (1, 0): doubled and turned, (-2, 2).
    EXPECT_TRUE(near(width.text.insert.xy(), {8, 2}));
    // The text height takes the scale of the reference, 2.5 * 2, and the text turns with it.
    EXPECT_DOUBLE_EQ(width.text.height, 5.0);
    EXPECT_NEAR(width.text.rotation, std::numbers::pi / 2, 1e-12);
    // The prompt stays with the definition; the attribute on the reference carries the tag and the
    // value but no question.
    EXPECT_EQ(width.prompt, "");
    EXPECT_FALSE(width.constant);
}

TEST(InsertJson, ABlockWithoutAttributeDefinitionsReportsEveryTag) {
    InsertSheet f;
    f.block("Plain", {}, {zendral_engine::edit_test::line_kind({0, 0}, {1, 0})});
    // With no definition to match, both tags come back as unknown, in key order, and the insertion
    // still succeeds.
    const json result =
        f.run({{"name", "Plain"}, {"at", {0, 0}}, {"attribs", {{"A", 1}, {"B", 2}}}});
    EXPECT_TRUE(f.only_reference().attribs.empty());
    EXPECT_EQ(result.at("unknownTags"), json({"A", "B"}));
}

// A star before the name and `explode` lead to the same outcome, also with blanks on either side
// of the star: model space gets the block's contents and no reference, and the result lists
// "handles" instead of one "handle".
TEST(InsertJson, StarNameAndExplodeLeaveTheContents) {
    for (const json& args :
         {json{{"name", "*Door"}, {"at", {10, 0}}}, json{{"name", " * Door"}, {"at", {10, 0}}},
          json{{"name", "Door"}, {"at", {10, 0}}, {"explode", true}}}) {
        InsertSheet f;
        f.door();
        const json result = f.run(args);
        EXPECT_TRUE(f.references().empty()) << args.dump();
        ASSERT_TRUE(result.contains("handles")) << result.dump();
        EXPECT_FALSE(result.contains("unknownTags"));
        // The line of the block, moved so that its base (1, 0) is at (10, 0).
        bool line_found = false;
        // The contents may include other kinds than lines, which are skipped; `line_found` keeps
        // the test from passing when no line was there to check. The shift is (10, 0) - (1, 0) =
        // (9, 0), so the line's far end (3, 0) arrives at (12, 0).
        for (const json& h : result.at("handles")) {
            const auto* l = f.kind<zendral_model::Line>(*Handle::parse_hex(h.get<std::string>()));
            if (l == nullptr) continue;
            line_found = true;
            EXPECT_TRUE(near(l->a.xy(), {10, 0}));
            EXPECT_TRUE(near(l->b.xy(), {12, 0}));
        }
        EXPECT_TRUE(line_found) << result.dump();
    }
}

// The typed INSERT offers the block inserted last, also when that came in
// through the JSON runner; the name goes with the reference's undo step.
TEST(InsertJson, RecordsTheBlockForTheTypedInsertInItsOneUndoStep) {
    InsertSheet f;
    f.door();
    // A value other than "Door" is set first, so that a failed INSERT can be seen to leave it and
    // the undo can be seen to bring it back.
    f.set("INSNAME", zendral_model::HVal::Str{"Other"});
    EXPECT_FALSE(f.s.execute("insert", {{"name", "Nothing"}, {"at", {0, 0}}}).ok());
    EXPECT_EQ(f.drawing().header.str("INSNAME", ""), "Other");
    f.run({{"name", "door"}, {"at", {0, 0}}});
    // The header gets the definition's spelling, not the "door" of the arguments.
    EXPECT_EQ(f.drawing().header.str("INSNAME", ""), "Door");
    ASSERT_TRUE(f.h.type("insert").ok());
    EXPECT_EQ(f.h.prompt(), "INSERT Enter block name or [?] <Door>:");
    // The typed command was started just to read its default; it is cancelled so that the undo
    // below meets the JSON insertion and not a command under way. That one undo must take back
    // both the reference and the header value.
    f.h.escape();
    ASSERT_TRUE(f.s.undo().ok());
    EXPECT_TRUE(f.references().empty());
    EXPECT_EQ(f.drawing().header.str("INSNAME", ""), "Other");
}

TEST(InsertWith, PlacesTheDefinitionAndItsAttributes) {
    InsertSheet f;
    f.door();
    // The picked base (3, 0) is a point of the block and has to land on (0, 0). It lies 2 right of
    // the block's own base, mirrored -2, so the reference is stored at 0 - (-2) = 2 in x.
    auto made =
        blocks::insert_with(f.s, "DOOR", Vec2{3, 0}, json{{"MAKER", "Bolt"}}, {0, 0}, -1, 1, 0);
    ASSERT_TRUE(made.ok()) << made.error().text();
    const auto* ref = f.kind<Insert>(*made);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->block, "Door");
    // Mirrored in x: the block's (3, 0), 2 right of its base, lands on (0, 0).
    EXPECT_TRUE(near(ref->insert.xy(), {2, 0}));
    EXPECT_EQ(InsertSheet::values(*ref), (std::vector<std::string>{"WIDTH=900", "MAKER=Bolt"}));
    // A mirrored reference keeps its attribute texts readable.
    EXPECT_EQ(ref->attribs[0].text.rotation, 0.0);
    // WIDTH at (2, 1) is (1, 1) from the base, mirrored (-1, 1), and from the insertion point (2,
    // 0) that gives (1, 1).
    EXPECT_TRUE(near(ref->attribs[0].text.insert.xy(), {1, 1}));

    // No base point and null attributes are accepted as "none given"; what fails is the lookup,
    // and its text quotes the name as asked for.
    auto missing = blocks::insert_with(f.s, "Gate", std::nullopt, json(), {0, 0}, 1, 1, 0);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "Block \"Gate\" not found.");
}

} // namespace
