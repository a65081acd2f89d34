// Attribute definitions: what the JSON ATTDEF builds from its arguments and
// the drawing's TEXTSIZE and TEXTSTYLE, the arguments it refuses, and the
// typed ATTDEF's four questions.
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../block_fixture.hpp"
#include "cmd/blocks/attdef.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::block_test::BlockSheet;
using zendral_engine::edit_test::near;
using zendral_model::Attrib;
using zendral_model::Handle;
using zendral_model::HVal;

// Runs ATTDEF through a block sheet and reads the attribute definition it added back from the
// model. The JSON tests find it by the handle in the command's result, while the typed tests,
// which get no result, scan the model for it. Both forms take the text height from TEXTSIZE and
// raise the tag, but they differ when no prompt is given. The header variables have to be set
// before the command runs, because it reads them while building the definition.
struct AttdefSheet : BlockSheet {
    const Attrib* made(const json& result) const {
        return kind<Attrib>(handle_of(result["handle"]));
    }
    // The one attribute definition the typed command added, or null.
    const Attrib* last() const {
        // Keeps the latest match, so with several definitions the last in model order would be
        // returned.
        const Attrib* found = nullptr;
        for (const auto& e : drawing().model) {
            if (const auto* a = e->kind.get<Attrib>()) found = a;
        }
        return found;
    }
};

TEST(AttdefJson, AMinimalDefinitionTakesTheDrawingsTextSettings) {
    AttdefSheet t;
    t.set("TEXTSIZE", HVal::Real{3.5});
    t.set("TEXTSTYLE", HVal::Str{"Notes"}); // no such style: used all the same
    t.set("CLAYER", HVal::Str{"Tags"});
    const json r = t.result("attdef", {{"tag", "part_no"}, {"at", {2, 3}}});
    const Attrib* a = t.made(r);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag, "PART_NO");
    // With no prompt given, the tag stands in for it as it was typed, before its letters are
    // raised.
    EXPECT_EQ(a->prompt, "part_no");
    EXPECT_EQ(a->text.value, "");
    EXPECT_EQ(a->text.height, 3.5);
    EXPECT_EQ(a->text.style, "Notes");
    EXPECT_EQ(a->text.insert, (zendral_model::Vec3{2, 3, 0}));
    // No alignment point is stored, which goes with the left and baseline alignment checked below.
    EXPECT_EQ(a->text.alignPt, std::nullopt);
    EXPECT_EQ(a->text.rotation, 0.0);
    EXPECT_EQ(a->text.widthFactor, 1.0);
    EXPECT_EQ(a->text.oblique, 0.0);
    EXPECT_EQ(a->text.halign, zendral_model::HAlign::left);
    EXPECT_EQ(a->text.valign, zendral_model::VAlign::baseline);
    EXPECT_FALSE(a->invisible);
    EXPECT_FALSE(a->constant);
    EXPECT_FALSE(a->modes.any());
    EXPECT_TRUE(a->props.is_default());
    EXPECT_EQ(a->multiline, std::nullopt);
    // The common properties are the current ones.
    EXPECT_EQ(t.get(t.handle_of(r["handle"]))->common.layer, "Tags");
    EXPECT_EQ(t.get(t.handle_of(r["handle"]))->common.annoScales.size(), 0u);
}

TEST(AttdefJson, PromptDefaultAndInvisibleAsGiven) {
    AttdefSheet t;
    // `at` is given as the text "1,1" here; the other tests pass it as a pair of numbers.
    const json full = t.result("attdef", {{"tag", "größe"},
                                          {"prompt", "Size?"},
                                          {"default", "M8"},
                                          {"at", "1,1"},
                                          {"invisible", true}});
    const Attrib* a = t.made(full);
    EXPECT_EQ(a->tag, "GRößE"); // only a-z are raised
    EXPECT_EQ(a->prompt, "Size?");
    EXPECT_EQ(a->text.value, "M8");
    EXPECT_TRUE(a->invisible);
    // Nothing sets TEXTSTYLE on this sheet, so the style is "Standard".
    EXPECT_EQ(a->text.style, "Standard");

    // Optional arguments of the wrong type are passed over, not refused: the prompt 5 falls back
    // to the tag, the default false gives an empty text and "yes" does not make the attribute
    // invisible. The tab in the tag is accepted too, although a space would be refused.
    const json loose = t.result(
        "attdef",
        {{"tag", "A\tB"}, {"prompt", 5}, {"default", false}, {"at", {0, 0}}, {"invisible", "yes"}});
    const Attrib* b = t.made(loose);
    EXPECT_EQ(b->tag, "A\tB");
    EXPECT_EQ(b->prompt, "A\tB");
    EXPECT_EQ(b->text.value, "");
    EXPECT_FALSE(b->invisible);
}

TEST(AttdefJson, TheHeightFromTheArgumentOrTextsize) {
    // The height is chosen in order: a numeric `height` argument, then TEXTSIZE if it can be read
    // as a finite number, then 0.2. So " 1.5 " gives 1.5 despite its spaces, "big" gives 0.2, and
    // the text "5" as an argument is ignored in favour of TEXTSIZE 2.5. A given height is not
    // checked for range, so 0 and -1.5 are kept as they are.
    const struct {
        const char* what;
        std::optional<HVal> textsize;
        json height; // null: not given
        double expected;
    } cases[] = {
        {"no TEXTSIZE", std::nullopt, nullptr, 0.2},
        {"TEXTSIZE a real", HVal{HVal::Real{2.5}}, nullptr, 2.5},
        {"TEXTSIZE an integer", HVal{HVal::Int{3}}, nullptr, 3.0},
        {"TEXTSIZE a number text", HVal{HVal::Str{" 1.5 "}}, nullptr, 1.5},
        {"TEXTSIZE a word", HVal{HVal::Str{"big"}}, nullptr, 0.2},
        {"TEXTSIZE a point", HVal{HVal::Point{{1, 2, 3}}}, nullptr, 0.2},
        {"TEXTSIZE not finite", HVal{HVal::Real{std::numeric_limits<double>::infinity()}}, nullptr,
         0.2},
        {"height given", HVal{HVal::Real{2.5}}, 4.0, 4.0},
        {"height zero", HVal{HVal::Real{2.5}}, 0, 0.0},
        {"height negative", HVal{HVal::Real{2.5}}, -1.5, -1.5},
        {"height a text", HVal{HVal::Real{2.5}}, "5", 2.5},
    };
    for (const auto& c : cases) {
        AttdefSheet t;
        // Removed first so that the case without TEXTSIZE does not pick up a value the sheet may
        // already have.
        t.setup().header.remove("TEXTSIZE");
        if (c.textsize) t.set("TEXTSIZE", *c.textsize);
        json args = {{"tag", "T"}, {"at", {0, 0}}};
        // A null in the table means the key is left out altogether; the command is not called with
        // a null height.
        if (!c.height.is_null()) args["height"] = c.height;
        const Attrib* a = t.made(t.result("attdef", args));
        ASSERT_NE(a, nullptr) << c.what;
        EXPECT_EQ(a->text.height, c.expected) << c.what;
    }
}

TEST(AttdefJson, RefusedArgumentsAddNothing) {
    // A tag of the wrong type is reported like a missing one, while a text that is empty or has a
    // space, even a leading one, gets its own message. An `at` that cannot be read as a point
    // counts as missing.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"at", {0, 0}}}, "invalid parameters for `attdef`: `tag` is required"},
        {{{"tag", 7}, {"at", {0, 0}}}, "invalid parameters for `attdef`: `tag` is required"},
        {{{"tag", ""}, {"at", {0, 0}}},
         "invalid parameters for `attdef`: tag must be non-empty without spaces"},
        {{{"tag", "PART NO"}, {"at", {0, 0}}},
         "invalid parameters for `attdef`: tag must be non-empty without spaces"},
        {{{"tag", " A"}, {"at", {0, 0}}},
         "invalid parameters for `attdef`: tag must be non-empty without spaces"},
        {{{"tag", "A"}}, "invalid parameters for `attdef`: `at` ([x, y]) is required"},
        {{{"tag", "A"}, {"at", "over there"}},
         "invalid parameters for `attdef`: `at` ([x, y]) is required"},
    };
    for (const auto& c : cases) {
        AttdefSheet t;
        EXPECT_EQ(t.run("attdef", c.args), c.error) << c.args.dump();
        // The arguments are checked before anything is added to the drawing.
        EXPECT_EQ(t.count(), 0u);
    }
    // A session with no document open: the command needs one and fails, while the builder called
    // below does not.
    zendral_engine::Session none = zendral_engine::Session::empty();
    EXPECT_EQ(zendral_engine::cmd::blocks::run_attdef(none, {{"tag", "A"}, {"at", {0, 0}}})
                  .error()
                  .text(),
              "no active document");
    // Without a drawing the builder still gives a definition in "Standard".
    const auto kind = zendral_engine::cmd::blocks::attdef_kind(none, "x", "p", 1, 2, 3, "d", true);
    EXPECT_EQ(kind.get<Attrib>()->text.style, "Standard");
    // The builder raises the tag itself, so its callers can pass it as typed.
    EXPECT_EQ(kind.get<Attrib>()->tag, "X");
}

TEST(AttdefTyped, FourQuestionsThenTheDefinition) {
    AttdefSheet t;
    t.set("TEXTSIZE", HVal::Int{3});
    t.type({"attdef"});
    EXPECT_EQ(t.h.prompt(), "ATTDEF Enter attribute tag name:");
    // Refused tags ask again without a word.
    t.type({"", "two words"});
    EXPECT_EQ(t.h.prompt(), "ATTDEF Enter attribute tag name:");
    t.type({"part_no"});
    EXPECT_EQ(t.h.prompt(), "ATTDEF Enter attribute prompt:");
    t.type({"Part number"});
    EXPECT_EQ(t.h.prompt(), "ATTDEF Enter default attribute value:");
    // Unlike the tag, the default value may contain a space.
    t.type({"A 1"});
    EXPECT_EQ(t.h.prompt(), "ATTDEF Specify start point of text:");
    t.type({""}); // Enter waits for the point
    EXPECT_EQ(t.h.prompt(), "ATTDEF Specify start point of text:");
    t.type({"4,5"});
    EXPECT_EQ(t.h.prompt(), "Command:");

    const Attrib* a = t.last();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag, "PART_NO");
    EXPECT_EQ(a->prompt, "Part number");
    EXPECT_EQ(a->text.value, "A 1");
    EXPECT_EQ(a->text.height, 3.0);
    EXPECT_TRUE(near(a->text.insert.xy(), {4, 5}));
    // None of the four questions is about visibility, so a typed definition is visible.
    EXPECT_FALSE(a->invisible);
    EXPECT_EQ(t.count(), 1u);
    // The four answers make one undo step, and a single undo removes the definition.
    ASSERT_TRUE(t.s.undo().ok());
    EXPECT_EQ(t.count(), 0u);
}

TEST(AttdefTyped, EnterGivesAnEmptyPromptAndDefault) {
    const struct {
        std::optional<HVal> textsize;
        double height;
    } cases[] = {
        {std::nullopt, 0.2}, {HVal{HVal::Str{"2.5"}}, 2.5}, {HVal{HVal::Str{"tall"}}, 0.2}};
    for (const auto& c : cases) {
        AttdefSheet t;
        t.setup().header.remove("TEXTSIZE");
        if (c.textsize) t.set("TEXTSIZE", *c.textsize);
        // Uses the short name `att`, answers the tag and the point, and gives nothing for the
        // prompt and the default.
        t.type({"att", "x", "", "", "0,0"});
        const Attrib* a = t.last();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->tag, "X");
        // The prompt stays empty here, whereas the JSON form without a prompt takes the tag.
        EXPECT_EQ(a->prompt, "");
        EXPECT_EQ(a->text.value, "");
        // TEXTSIZE is read as in the JSON form: the text "2.5" gives 2.5, while "tall" or no value
        // gives 0.2.
        EXPECT_EQ(a->text.height, c.height);
    }
}

} // namespace
