// Text styles: STYLE creating and changing styles with its range checks, the
// listing, making a style current, deleting with the in-use checks, and
// renaming with every reference in header, styles, spaces and blocks.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/properties/props_styles.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

// A named namespace: the unity build joins these tests with others.
namespace textstyle_tests {

using nlohmann::json;
using zendral_engine::EngineResult;
using zendral_engine::JsonValue;
using zendral_engine::testing::Harness;
using zendral_model::Attrib;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::TextStyle;
namespace pr = zendral_engine::cmd::props;

// Each test starts from a fresh Styles fixture, edits the drawing directly through setup(), sends
// a command by name with JSON arguments through run(), and then checks the returned JSON or error
// text against the drawing read back through drawing(). Entities are kept as handles and looked up
// again after a command, because a rename or an undo can put a different drawing in place. The
// small builders put a style name into each kind of object that can refer to one, so that the
// deleting and renaming tests can search the same places. Refusals are compared as whole messages,
// with a fixed text standing for success, so an unexpected success shows up as a readable
// mismatch.
std::string error_of(const EngineResult<JsonValue>& r) {
    return r.ok() ? std::string("(no error)") : r.error().text();
}

EntityKind text(std::string style) {
    zendral_model::Text t;
    t.style = std::move(style);
    t.value = "T";
    return EntityKind{std::move(t)};
}

EntityKind mtext(std::string style) {
    zendral_model::MText m;
    m.style = std::move(style);
    return EntityKind{std::move(m)};
}

Attrib attrib(std::string tag, std::string style) {
    Attrib a;
    a.tag = std::move(tag);
    a.text.style = std::move(style);
    return a;
}

// The block name is fixed and no test here defines that block. The text styles are found through
// the attributes alone, so the reference may stay unresolved.
EntityKind insert(std::vector<Attrib> attribs) {
    zendral_model::Insert i;
    i.block = "TAG";
    i.attribs = std::move(attribs);
    return EntityKind{std::move(i)};
}

// The style name goes into the text content, not into the multileader's own style field. A search
// for text styles therefore has to look inside the content.
EntityKind mleader(std::string style) {
    zendral_model::MLeader m;
    zendral_model::MText content;
    content.style = std::move(style);
    m.text = content;
    return EntityKind{std::move(m)};
}

TextStyle style_named(std::string name) {
    TextStyle s;
    s.name = std::move(name);
    return s;
}

struct Styles {
    Harness h;
    zendral_engine::Session& s = h.session();

    Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    const Drawing& drawing() const { return h.drawing(); }
    // Uses EXPECT rather than ASSERT because a fatal gtest assertion cannot be used in a function
    // that returns a value. After a failed add the caller gets a default Handle, and a later
    // lookup with it is what fails next.
    Handle add(EntityKind kind, const Space& space = Space::model()) {
        auto added = setup().add(space, {}, std::move(kind));
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    // A block definition holding the given entities, with handles from 0x9000.
    void block(const std::string& name, std::vector<EntityKind> kinds) {
        auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
        // The start depends on how many blocks exist before this one is stored: 0x9000 with none,
        // 0x9100 with one. Blocks stay apart as long as each holds at most 256 entities and each
        // call brings a new name.
        std::uint64_t next = 0x9000 + setup().blocks.size() * 0x100;
        for (EntityKind& k : kinds) b->entities.push(Entity{Handle{next++}, {}, std::move(k)});
        setup().blocks[name] = b;
    }
    EngineResult<JsonValue> run(std::string_view command, const json& args) {
        return s.execute(command, args);
    }
    const TextStyle* style(std::string_view name) const { return drawing().text_style(name); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const TextStyle& t : drawing().text_styles) out.push_back(t.name);
        return out;
    }
    std::string textstyle() const { return drawing().header.str("TEXTSTYLE", "(unset)"); }
    // Gives null both when the handle is unknown and when the entity is of another kind. The
    // pointer leads into the current drawing, so fetch it again after a command or an undo instead
    // of keeping it.
    template <class T>
    const T* kind(Handle h) const {
        const zendral_model::EntityPtr* e = drawing().entity(h);
        return e ? (*e)->kind.get<T>() : nullptr;
    }
};

// --- STYLE ---

TEST(TextStyleCommand, CreatesATrimmedStyleWithDefaultsAndMakesItCurrent) {
    Styles t;
    auto r = t.run("style", {{"name", " Notes "}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard", "Notes"}));
    EXPECT_EQ(t.textstyle(), "Notes");
    // Comparing whole JSON objects means a missing or an additional key fails too. A field added
    // to the listing must also be added here.
    const json expected = {{"name", "Notes"},     {"font", "Zendral Stroke"}, {"bigFont", ""},
                           {"height", 0.0},       {"widthFactor", 1.0},       {"oblique", 0.0},
                           {"backwards", false},  {"upsideDown", false},      {"vertical", false},
                           {"annotative", false}, {"current", true},          {"trueType", false}};
    EXPECT_EQ(r->get()["current"], "Notes");
    // Fatal on purpose: the next checks index the second style, which must exist first.
    ASSERT_EQ(r->get()["styles"].size(), 2u);
    EXPECT_EQ(r->get()["styles"][1], expected);
    EXPECT_EQ(r->get()["styles"][0]["current"], false);
}

// Naming an existing style edits that record instead of adding one. The record stays `Standard`
// while the header receives `standard`, and the listing still marks the style as current, so that
// comparison has to ignore case.
TEST(TextStyleCommand, AnExistingStyleKeepsItsSpellingWhileTextstyleTakesTheCallers) {
    Styles t;
    auto r = t.run("style", {{"name", "standard"}, {"height", 2.5}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard"}));
    EXPECT_EQ(t.style("Standard")->height, 2.5);
    EXPECT_EQ(t.textstyle(), "standard");
    EXPECT_EQ(r->get()["current"], "standard");
    EXPECT_EQ(r->get()["styles"][0]["current"], true);
}

TEST(TextStyleCommand, NamesFollowTheTableNameRule) {
    struct Case {
        std::string name;
        bool ok;
    };
    const Case cases[] = {
        {std::string(255, 'n'), true},
        {std::string(256, 'n'), false},
        {"   ", false},
        {"", false},
        {"A|B", false},
        {"Line\nBreak", false},
        {"Tab\there", false},
        {"Ünïcode ok", true},
    };
    // A fresh drawing for each name keeps an accepted style from showing up in the next case. The
    // length limit counts bytes: 255 pass and 256 do not. A refused name must also leave the table
    // with Standard alone.
    for (const Case& c : cases) {
        Styles t;
        auto r = t.run("style", {{"name", c.name}});
        if (c.ok) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << error_of(r);
        } else {
            EXPECT_EQ(error_of(r), "invalid parameters for `style`: bad style name") << c.name;
            EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard"}));
        }
    }
    // A name of the wrong type, or no argument object at all, counts as missing and gets a
    // different message from a name that is present but breaks the rule.
    Styles t;
    EXPECT_EQ(error_of(t.run("style", {{"name", 5}})),
              "invalid parameters for `style`: `name` is required");
    EXPECT_EQ(error_of(t.run("style", nullptr)),
              "invalid parameters for `style`: `name` is required");
}

// A value out of range is not an error: the command succeeds, keeps the old value and still
// applies the others. Width factor 100 is taken while 100.5 leaves 2; oblique 85 is taken while
// 85.5 leaves 10. Height 0 is valid, -1 is not. A height given as the string "3" is skipped, yet
// the width factor 0.5 beside it is applied.
TEST(TextStyleCommand, OutOfRangeValuesAreSkippedOneByOne) {
    struct Case {
        json args;
        double height, width, oblique_degrees;
    };
    // Start: height 1, width factor 2, oblique 10 degrees.
    const Case cases[] = {
        {{{"widthFactor", 0}}, 1, 2, 10},     {{{"widthFactor", 100.5}}, 1, 2, 10},
        {{{"widthFactor", 100}}, 1, 100, 10}, {{{"oblique", 85}}, 1, 2, 85},
        {{{"oblique", -85}}, 1, 2, -85},      {{{"oblique", 85.5}}, 1, 2, 10},
        {{{"oblique", 30}}, 1, 2, 30},        {{{"height", -1}}, 1, 2, 10},
        {{{"height", 0}}, 0, 2, 10},          {{{"height", "3"}, {"widthFactor", 0.5}}, 1, 0.5, 10},
    };
    for (const Case& c : cases) {
        Styles t;
        ASSERT_TRUE(
            t.run("style", {{"name", "S"}, {"height", 1}, {"widthFactor", 2}, {"oblique", 10}})
                .ok());
        // The case is const, so the name is added to a copy. Using S again makes the second run an
        // edit of the style with the starting values, listed at index 1 after Standard.
        json args = c.args;
        args["name"] = "S";
        auto r = t.run("style", args);
        ASSERT_TRUE(r.ok()) << error_of(r);
        const json& listed = r->get()["styles"][1];
        EXPECT_EQ(listed["height"], c.height) << c.args.dump();
        EXPECT_EQ(listed["widthFactor"], c.width) << c.args.dump();
        // Only the angle is given a tolerance; height and width factor must come back exactly.
        EXPECT_NEAR(listed["oblique"].get<double>(), c.oblique_degrees, 1e-9) << c.args.dump();
    }
}

TEST(TextStyleCommand, FlagsFontsAndTheCurrentSwitch) {
    Styles t;
    ASSERT_TRUE(t.run("style", {{"name", "A"},
                                {"font", " Custom "},
                                {"bigFont", " big "},
                                {"backwards", true},
                                {"vertical", "yes"}})
                    .ok());
    // The font name is trimmed but the big font is stored as given, spaces included. The string
    // "yes" is no boolean, so the vertical flag keeps its default.
    EXPECT_EQ(t.style("A")->font, "Custom");
    EXPECT_EQ(t.style("A")->bigFont, " big ");
    EXPECT_TRUE(t.style("A")->backwards);
    EXPECT_FALSE(t.style("A")->vertical);

    // An empty font keeps the font; an empty big font clears it.
    ASSERT_TRUE(t.run("style", {{"name", "A"}, {"font", "  "}, {"bigFont", ""}}).ok());
    EXPECT_EQ(t.style("A")->font, "Custom");
    EXPECT_EQ(t.style("A")->bigFont, "");

    // Only a real boolean false stops the style from becoming current. With false, B is created
    // and TEXTSTYLE stays at A; the string "no" is ignored as a switch, so B becomes current.
    ASSERT_TRUE(t.run("style", {{"name", "B"}, {"current", false}}).ok());
    EXPECT_EQ(t.textstyle(), "A");
    ASSERT_TRUE(t.run("style", {{"name", "B"}, {"current", "no"}}).ok());
    EXPECT_EQ(t.textstyle(), "B");
}

TEST(TextStyleCommand, ListingAndCurrent) {
    Styles t;
    // Without the header variable the listing has to fall back to Standard, both in the reported
    // name and in the flag of the record.
    t.setup().header.remove("TEXTSTYLE");
    auto listed = t.run("style.list", json::object());
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(listed->get()["current"], "Standard");
    EXPECT_EQ(listed->get()["styles"][0]["current"], true);

    t.setup().text_styles.push_back(style_named("Notes"));
    // Here the header takes the spelling of the record: `notes` is asked for and `Notes` is
    // stored. STYLE does the opposite and stores what the caller wrote.
    auto r = t.run("style.current", {{"name", "notes"}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_TRUE(r->get().is_null());
    EXPECT_EQ(t.textstyle(), "Notes");
    EXPECT_EQ(error_of(t.run("style.current", {{"name", "Nope"}})),
              "invalid parameters for `style.current`: no text style `Nope`");
    EXPECT_EQ(error_of(t.run("style.current", {{"name", 1}})),
              "invalid parameters for `style.current`: `name` is required");
}

TEST(TextStyleCommand, WithoutADrawingEveryRunnerSaysSo) {
    zendral_engine::Session s = zendral_engine::Session::empty();
    // One argument object carries the keys of all five runners, so the missing document is what
    // they report. The runners are called directly, and the list in the loop compiles only while
    // they share one signature.
    const json args = {{"name", "A"}, {"from", "A"}, {"to", "B"}};
    for (auto run : {pr::run_style, pr::run_style_list, pr::run_style_rename, pr::run_style_delete,
                     pr::run_style_current}) {
        auto r = run(s, args);
        EXPECT_EQ(error_of(r), "no active document");
    }
}

// --- Deleting ---

TEST(TextStyleDelete, RefusesStandardTheCurrentAndStylesInUse) {
    Styles t;
    for (const char* name : {"Notes", "InBlock", "ByDim", "Free"})
        t.setup().text_styles.push_back(style_named(name));
    // Nothing else in this drawing names Notes, so its refusal can come only from the check for
    // the current style.
    t.setup().header.set_str("TEXTSTYLE", "Notes");
    // Only an attribute of a block reference inside a block definition.
    t.block("NEST", {insert({attrib("A", "Standard"), attrib("B", "inblock")})});
    zendral_model::DimStyle dim;
    dim.name = "Unused";
    dim.textStyle = "ByDim";
    t.setup().dim_styles.push_back(dim);
    t.add(text("Gone")); // names a style the table does not hold

    const std::string bad = "invalid parameters for `style.delete`: ";
    struct Case {
        std::string name, message;
    };
    // The order of the checks shows in the messages. Standard is refused as Standard although an
    // attribute also uses it. `Gone` is reported as in use although the table has no such style,
    // so use is tested before existence. Names match without regard to case, and the message
    // repeats the caller's spelling, as with `BYDIM`.
    const Case cases[] = {
        {"STANDARD", bad + "the Standard style cannot be deleted"},
        {"notes", bad + "the current text style cannot be deleted"},
        {"InBlock", bad + "text style `InBlock` is in use"},
        {"BYDIM", bad + "text style `BYDIM` is in use"},
        {"Gone", bad + "text style `Gone` is in use"},
        {"Missing", bad + "no text style `Missing`"},
    };
    const auto before = t.names();
    for (const Case& c : cases) {
        EXPECT_EQ(error_of(t.run("style.delete", {{"name", c.name}})), c.message);
        EXPECT_EQ(t.names(), before);
    }
    auto r = t.run("style.delete", {{"name", "free"}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard", "Notes", "InBlock", "ByDim"}));
    EXPECT_EQ(r->get()["styles"].size(), 4u);
}

// The result is a plain walk, not a set: dimension styles, multileader styles, model space, paper
// space, then blocks. B is added second but listed after D because it sits in paper space, and A
// appears twice because a text and an attribute both name it. The line adds nothing.
TEST(TextStyleDelete, StylesInUseAreListedInOrderWithRepeats) {
    Styles t;
    zendral_model::MLeaderStyle ml;
    ml.name = "Call";
    ml.textStyle = "ML";
    t.setup().mleader_styles.push_back(ml);
    t.add(text("A"));
    t.add(mtext("B"), Space::paper("Layout1"));
    t.add(insert({attrib("X", "C"), attrib("Y", "A")}));
    t.add(mleader("D"));
    t.add(EntityKind{zendral_model::Line{}});
    t.block("BLK", {EntityKind{attrib("TAG", "E")}});
    // The first part is read from the drawing itself, so styles that a new drawing already holds
    // do not have to be written down here.
    std::vector<std::string> expected;
    for (const auto& s : t.drawing().dim_styles) expected.push_back(s.textStyle);
    for (const auto& s : t.drawing().mleader_styles) expected.push_back(s.textStyle);
    ASSERT_EQ(expected.back(), "ML");
    for (const char* n : {"A", "C", "A", "D", "B", "E"}) expected.push_back(n);
    EXPECT_EQ(pr::text_styles_in_use(t.drawing()), expected);
}

// --- Renaming ---

struct Referenced : Styles {
    Handle plain, attributed, paper, callout, other;
    // The same style is written as `notes`, `NOTES` and `Notes` in different places, so a rename
    // that compares letters exactly would miss some. Objects naming `Other` sit beside them to
    // show that a rename leaves them alone.
    Referenced() {
        setup().text_styles.push_back(style_named("Notes"));
        setup().text_styles.push_back(style_named("Other"));
        setup().header.set_str("TEXTSTYLE", "notes");
        zendral_model::DimStyle dim;
        dim.name = "Dim";
        dim.textStyle = "NOTES";
        setup().dim_styles.push_back(dim);
        zendral_model::MLeaderStyle ml;
        ml.name = "Call";
        ml.textStyle = "Notes";
        setup().mleader_styles.push_back(ml);
        plain = add(text("Notes"));
        other = add(text("Other"));
        // The multiline text of an attribute names the style in a file too.
        Attrib multiline = attrib("A", "notes");
        // The multiline part has to exist before its text can be given a style. The attribute then
        // holds two separate references, and both must follow a rename.
        multiline.multiline = zendral_model::MultilineAttrib{};
        multiline.multiline->mtext.style = "Notes";
        attributed = add(insert({multiline, attrib("B", "Other")}));
        paper = add(mtext("Notes"), Space::paper("Layout2"));
        callout = add(mleader("Notes"));
        block("INNER", {EntityKind{attrib("TAG", "Notes")}});
        block("UNRELATED", {text("Other")});
    }
};

TEST(TextStyleRename, RenamesTheStyleAndEveryReference) {
    Referenced t;
    // This holds the pointer to the definition, not a copy of its contents. The later comparison
    // therefore fails if the block was cloned, even when the clone is equal.
    const auto unrelated = t.drawing().blocks.at("UNRELATED");
    auto r = t.run("style.rename", {{"from", "Notes"}, {"to", " Labels "}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard", "Labels", "Other"}));
    EXPECT_EQ(r->get()["current"], "Labels");
    EXPECT_EQ(t.textstyle(), "Labels");
    EXPECT_EQ(t.drawing().dim_style("Dim")->textStyle, "Labels");
    EXPECT_EQ(t.drawing().mleader_styles.find("Call")->textStyle, "Labels");
    EXPECT_EQ(t.kind<zendral_model::Text>(t.plain)->style, "Labels");
    EXPECT_EQ(t.kind<zendral_model::Text>(t.other)->style, "Other");
    const auto* ins = t.kind<zendral_model::Insert>(t.attributed);
    EXPECT_EQ(ins->attribs[0].text.style, "Labels");
    EXPECT_EQ(ins->attribs[0].multiline->mtext.style, "Labels");
    EXPECT_EQ(ins->attribs[1].text.style, "Other");
    EXPECT_EQ(t.kind<zendral_model::MText>(t.paper)->style, "Labels");
    EXPECT_EQ(t.kind<zendral_model::MLeader>(t.callout)->text->style, "Labels");
    const auto& inner = t.drawing().blocks.at("INNER")->entities;
    EXPECT_EQ((*inner.begin())->kind.get<Attrib>()->text.style, "Labels");
    // A block without a reference is still the one shared with the undo step.
    EXPECT_EQ(t.drawing().blocks.at("UNRELATED"), unrelated);
    // One undo must restore the references along with the style name. The text is looked up by
    // handle again because undo brings the earlier drawing back.
    EXPECT_EQ(t.s.undo()->value_or(""), "Rename Text Style");
    EXPECT_EQ(t.kind<zendral_model::Text>(t.plain)->style, "Notes");
}

// The new name matches the style being renamed when case is ignored, and that must not count as a
// clash with an existing style. The references take the new letters as well.
TEST(TextStyleRename, ALetterCaseChangeIsAllowed) {
    Referenced t;
    auto r = t.run("style.rename", {{"from", "Notes"}, {"to", "NOTES"}});
    ASSERT_TRUE(r.ok()) << error_of(r);
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard", "NOTES", "Other"}));
    EXPECT_EQ(t.kind<zendral_model::Text>(t.plain)->style, "NOTES");
    EXPECT_EQ(t.textstyle(), "NOTES");
}

TEST(TextStyleRename, RefusalsLeaveEverythingAsItWas) {
    const std::string bad = "invalid parameters for `style.rename`: ";
    struct Case {
        json args;
        std::string message;
    };
    // A blank new name counts as missing, while one with a forbidden character or 256 bytes is a
    // bad name. ` OTHER ` is trimmed and then clashes with `Other` without regard to case. The
    // last case passes the name checks, so it fails on the lookup alone.
    const Case cases[] = {
        {{{"to", "X"}}, bad + "`from` is required"},
        {{{"from", "Notes"}}, bad + "`to` is required"},
        {{{"from", "Notes"}, {"to", "  "}}, bad + "`to` is required"},
        {{{"from", "Notes"}, {"to", "a*b"}}, bad + "bad style name"},
        {{{"from", "Notes"}, {"to", std::string(256, 'x')}}, bad + "bad style name"},
        {{{"from", "standard"}, {"to", "Base"}}, bad + "the Standard style cannot be renamed"},
        {{{"from", "Notes"}, {"to", " OTHER "}}, bad + "a text style `OTHER` already exists"},
        {{{"from", "Missing"}, {"to", "Free"}}, bad + "no such style"},
    };
    for (const Case& c : cases) {
        Referenced t;
        const auto before = t.s.docs[t.s.current].drawing;
        EXPECT_EQ(error_of(t.run("style.rename", c.args)), c.message) << c.args.dump();
        // Comparing the pointers is stricter than comparing contents: a refusal may not even
        // replace the drawing with an equal copy.
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
        EXPECT_EQ(t.names(), (std::vector<std::string>{"Standard", "Notes", "Other"}));
    }
}

} // namespace textstyle_tests
