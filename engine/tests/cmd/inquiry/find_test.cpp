// FIND: occurrences in one string (case, whole words, non-overlapping
// scans, Unicode lower-casing that changes lengths, pattern-like and
// quadratic-looking input), the texts of each kind in the space the user
// works in, selecting, replacing as one undo step, and the failures that
// leave the drawing as it was.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/inquiry/find.hpp"
#include "inquiry_fixture.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"

namespace {

using namespace inquiry_fixture;
using zendral_engine::Session;
using zendral_engine::cmd::utility::replace_in;
using zendral_engine::cmd::utility::Replaced;
using zendral_engine::cmd::utility::run_find;

TEST(ReplaceIn, CasesWordsAndScans) {
    struct Case {
        std::string text, find, replacement;
        bool match_case, whole_word;
        Replaced expected;
    };
    const Case cases[] = {
        {"Door, doors and DOOR", "door", "gate", false, false, {"gate, gates and gate", 3}},
        {"Door, doors and DOOR", "door", "gate", true, false, {"Door, gates and DOOR", 1}},
        {"door_frame (door) doors 2door", "door", "X", false, true, {"X_frame (X) doors 2door", 2}},
        {"aaaa", "aa", "a", false, false, {"aa", 2}},
        {"aaa", "aa", "b", false, false, {"ba", 1}},
        {"anything", "", "x", false, false, {"anything", 0}},
        {"a door", "door", "", false, false, {"a ", 1}},
        // Letters and digits outside ASCII are word characters too.
        {"ädoor door٣ door", "door", "X", false, true, {"ädoor door٣ X", 1}},
        // Full Unicode lower-casing on both sides.
        {"ÄPFEL und äpfel", "äPFEL", "Birnen", false, false, {"Birnen und Birnen", 2}},
        {"ΣΟΦΙΑ", "σοφια", "x", false, false, {"x", 1}},
        // The Kelvin sign lowers to a one-byte k: what follows it is still
        // replaced at its own place.
        {"\u212A door, K door", "k door", "gate", false, false, {"gate, gate", 2}},
        {"x \u212A door", "door", "gate", false, false, {"x \u212A gate", 1}},
        // A capital I with a dot lowers to i and a combining dot; an
        // occurrence inside that takes the whole character.
        {"\u0130stanbul", "\u0130STANBUL", "Rome", false, false, {"Rome", 1}},
        {"\u0130x", "i", "j", false, false, {"jx", 1}},
        // Patterns are plain text.
        {"a.*b (a+)+$ [x]", ".*", "?", false, false, {"a?b (a+)+$ [x]", 1}},
        {"a.*b (a+)+$ [x]", "(a+)+$", "", false, false, {"a.*b  [x]", 1}},
        {"under_score", "score", "x", false, true, {"under_x", 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replace_in(c.text, c.find, c.replacement, c.match_case, c.whole_word), c.expected)
            << c.text << " / " << c.find;
    }
}

TEST(ReplaceIn, LongTextsAndLongNeedlesStayLinear) {
    // A million a's: a needle of a thousand a's and a b never matches, and
    // one of a thousand a's matches a thousand times without overlapping.
    const std::string text(1'000'000, 'a');
    EXPECT_EQ(replace_in(text, std::string(1000, 'a') + "b", "", false, false).count, 0u);
    const Replaced r = replace_in(text, std::string(1000, 'a'), "b", true, false);
    EXPECT_EQ(r.count, 1000u);
    EXPECT_EQ(r.text, std::string(1000, 'b'));
    EXPECT_EQ(replace_in(text, std::string(1000, 'A'), "", false, true).count, 0u);
    EXPECT_EQ(replace_in(text + " x", std::string(999'999, 'a'), "", false, false).count, 1u);
}

// A drawing with one object of each searched kind in model space, and text
// where the search must not look.
struct Texts {
    Session s = session_with_bare();
    Handle text_h, mtext_h, insert_h, dim_h, dim_other_h, mleader_h, table_h, attdef_h, paper_h;

    Texts() {
        text_h = add(s, "0", text("Door here", {0, 0}));
        mtext_h = add(s, "0", mtext("{\\fArial|b1;door}\\Pd", {0, 5}));
        zendral_model::Insert ins;
        ins.block = "TAG";
        for (const char* value : {"door 1", "door 2", "door 3"}) {
            zendral_model::Attrib a;
            a.tag = "T";
            a.text.value = value;
            a.invisible = std::string(value) == "door 2";
            ins.attribs.push_back(a);
        }
        insert_h = add(s, "0", EntityKind{ins});
        zendral_model::Dimension dim;
        dim.text = "<> door";
        dim.block = "*D1";
        dim_h = add(s, "0", EntityKind{dim});
        dim.text = "<>";
        dim_other_h = add(s, "0", EntityKind{dim});
        zendral_model::MLeader ml;
        ml.text = zendral_model::MText{};
        ml.text->contents = "see door";
        mleader_h = add(s, "0", EntityKind{ml});
        zendral_model::Table t;
        const auto cell = [](std::string text) {
            zendral_model::TableCell c;
            c.text = std::move(text);
            return c;
        };
        t.cells = {{cell("door"), cell("window")}, {cell("Door"), cell("door door")}};
        table_h = add(s, "0", EntityKind{t});
        zendral_model::Attrib def;
        def.tag = "DOOR";
        def.text.value = "door";
        attdef_h = add(s, "0", EntityKind{zendral_model::Boxed<zendral_model::Attrib>(def)});
        paper_h = add(s, "0", text("door", {0, 0}), zendral_model::Space::paper("Layout1"));
        // Text inside a block definition is never searched.
        zendral_model::Drawing& d = **s.doc_mut();
        auto b = std::make_shared<zendral_model::Block>(zendral_model::Block::make("TAG"));
        b->entities.push(zendral_model::Entity{Handle{d.next_handle++}, {}, text("door", {0, 0})});
        d.blocks["TAG"] = std::move(b);
    }

    const zendral_model::Entity& entity(Handle h) { return **(*s.state())->drawing->entity(h); }
    json match(Handle h, int count, const char* type) {
        return {{"count", count}, {"handle", h.hex()}, {"type", type}};
    }
};

TEST(Find, EachKindIsSearchedAndTheMatchesSelected) {
    Texts t;
    const json r = ok(run_find, t.s, {{"find", "door"}});
    EXPECT_EQ(
        r["matches"],
        json::array({t.match(t.text_h, 1, "Text"), t.match(t.mtext_h, 1, "MText"),
                     t.match(t.insert_h, 3, "Block Reference"), t.match(t.dim_h, 1, "Dimension"),
                     t.match(t.mleader_h, 1, "Multileader"), t.match(t.table_h, 4, "Table")}));
    EXPECT_EQ(r["total"], 11);
    EXPECT_EQ(r["message"], "11 match(es) in 6 object(s)");
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.text_h, t.mtext_h, t.insert_h, t.dim_h,
                                                    t.mleader_h, t.table_h}));
    // Formatting codes are searched as stored.
    EXPECT_EQ(ok(run_find, t.s, {{"find", "b1"}, {"matchCase", true}})["total"], 1);
    EXPECT_EQ(ok(run_find, t.s, {{"find", "Door"}, {"matchCase", true}})["total"], 2);

    // Nothing found, or an empty text: the selection is emptied.
    const json none = ok(run_find, t.s, {{"find", ""}});
    EXPECT_EQ(none, (json{{"matches", json::array()},
                          {"message", "0 match(es) in 0 object(s)"},
                          {"total", 0}}));
    EXPECT_TRUE(t.s.selection().empty());

    // In paper space only the layout's texts count; through one of its
    // viewports, model space again.
    (*t.s.state_mut())->layout = "Layout1";
    EXPECT_EQ(ok(run_find, t.s, {{"find", "door"}})["matches"],
              json::array({t.match(t.paper_h, 1, "Text")}));
    zendral_model::Viewport vp;
    vp.width = vp.height = vp.viewHeight = 10;
    vp.id = 2;
    (*t.s.state_mut())->active_viewport =
        add(t.s, "0", EntityKind{vp}, zendral_model::Space::paper("Layout1"));
    EXPECT_EQ(ok(run_find, t.s, {{"find", "door"}})["total"], 11);
}

TEST(Find, ReplacingIsOneUndoStepAndClearsDimensionBlocks) {
    Texts t;
    t.s.set_selection({t.paper_h});
    const auto before = (*t.s.state())->drawing;
    auto r = t.s.execute("find", {{"find", "DOOR"}, {"replace", "gate"}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get()["message"], "11 replacement(s) in 6 object(s)");
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.paper_h}));
    EXPECT_EQ(t.entity(t.text_h).kind.get<zendral_model::Text>()->value, "gate here");
    EXPECT_EQ(t.entity(t.mtext_h).kind.get<zendral_model::MText>()->contents,
              "{\\fArial|b1;gate}\\Pd");
    const auto& attribs = t.entity(t.insert_h).kind.get<zendral_model::Insert>()->attribs;
    EXPECT_EQ(attribs[1].text.value, "gate 2");
    const auto* dim = t.entity(t.dim_h).kind.get<zendral_model::Dimension>();
    EXPECT_EQ(dim->text, "<> gate");
    EXPECT_TRUE(dim->block.has_value()); // drawn again
    EXPECT_EQ(t.entity(t.dim_other_h).kind.get<zendral_model::Dimension>()->block,
              std::optional<std::string>("*D1"));
    EXPECT_EQ(t.entity(t.mleader_h).kind.get<zendral_model::MLeader>()->text->contents, "see gate");
    EXPECT_EQ(t.entity(t.table_h).kind.get<zendral_model::Table>()->cells[1][1].text, "gate gate");
    EXPECT_EQ(t.entity(t.attdef_h).kind.get<zendral_model::Attrib>()->text.value, "door");
    EXPECT_EQ(t.entity(t.paper_h).kind.get<zendral_model::Text>()->value, "door");

    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Find..."));
    EXPECT_EQ((*t.s.state())->drawing, before);

    // An empty replacement deletes; one given as a number only searches.
    const json cut = ok(run_find, t.s, {{"find", " here"}, {"replace", ""}});
    EXPECT_EQ(cut["message"], "1 replacement(s) in 1 object(s)");
    EXPECT_EQ(t.entity(t.text_h).kind.get<zendral_model::Text>()->value, "Door");
    const auto kept = (*t.s.state())->drawing;
    EXPECT_EQ(ok(run_find, t.s, {{"find", "door"}, {"replace", 5}})["message"],
              "11 match(es) in 6 object(s)");
    EXPECT_EQ((*t.s.state())->drawing, kept);
}

TEST(Find, FailuresChangeNothing) {
    Texts t;
    const std::string required = "invalid parameters for `find`: `find` is required";
    for (const json& args : {json(nullptr), json::array({"door"}), json{{"find", 3}},
                             json{{"replace", "x"}}, json{{"find", nullptr}}}) {
        EXPECT_EQ(error(run_find, t.s, args), required) << args.dump();
    }
    Session none = Session::empty();
    EXPECT_EQ(error(run_find, none, {{"find", "x"}}), "no active document");

    // Replacements that would write more than the limit are refused before
    // anything is rewritten.
    t.s.set_selection({t.text_h});
    const auto before = (*t.s.state())->drawing;
    const std::string big(8 * 1024 * 1024, 'x');
    EXPECT_EQ(error(run_find, t.s, {{"find", "door"}, {"replace", big}}),
              "invalid parameters for `find`: the replacements would make the texts longer by more "
              "than 67108864 bytes");
    EXPECT_EQ((*t.s.state())->drawing, before);
    EXPECT_EQ(t.s.selection(), (std::vector<Handle>{t.text_h}));
    // Within the limit the same replacement goes through.
    EXPECT_EQ(ok(run_find, t.s, {{"find", "door 1"}, {"replace", big}})["total"], 1);
}

TEST(Find, TypedItAsksForTheText) {
    zendral_engine::testing::Harness h;
    add(h.session(), "0", text("a door", {0, 0}));
    ASSERT_TRUE(h.type("find").ok());
    EXPECT_EQ(h.prompt(), "FIND Enter find:");
    (void)h.echoed();
    ASSERT_TRUE(h.type("DOOR").ok());
    EXPECT_EQ(h.echoed(), (std::vector<std::string>{"1 match(es) in 1 object(s)"}));
    EXPECT_EQ(h.session().selection().size(), 1u);
}

TEST(Find, ManyAndHugeTexts) {
    Session s = session_with_bare();
    for (int i = 0; i < 20000; ++i) add(s, "0", text(i % 2 ? "odd door" : "even", {0, 0}));
    add(s, "0", mtext(std::string(8 * 1024 * 1024, 'a') + "door", {0, 0}));
    const json r = ok(run_find, s, {{"find", "door"}, {"replace", "gate"}, {"wholeWord", true}});
    EXPECT_EQ(r["total"], 10000);
    EXPECT_EQ(r["matches"].size(), 10000u);
}

} // namespace
