// TEXTEDIT: the words each kind offers and stores, the JSON form's argument
// errors and refusals (which leave the drawing as it was), and the typed
// command: picking, new words, Undo, the edit modes and one undo step.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/objectedit/textedit.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_engine::cmd::objectedit::text_of;
using zendral_engine::tests::error_text;
using zendral_model::Attrib;
using zendral_model::Dimension;
using zendral_model::MText;
using zendral_model::Text;

// The text starts at the given point and is 2.5 high, which is why the typed tests pick it one
// unit right of and above that point.
EntityKind textedit_text(std::string value, Vec2 at = {0, 0}) {
    Text t;
    t.insert = {at.x, at.y, 0};
    t.height = 2.5;
    t.value = std::move(value);
    return EntityKind{zendral_model::Boxed<Text>(std::move(t))};
}

// The prompt is fixed so that a test can tell whether an edit of the default value disturbed the
// fields next to it.
EntityKind textedit_attdef(std::string tag, std::string value) {
    Attrib a;
    a.tag = std::move(tag);
    a.prompt = "Which?";
    a.text.height = 2.5;
    a.text.value = std::move(value);
    return EntityKind{zendral_model::Boxed<Attrib>(std::move(a))};
}

// Takes the contents in stored form, with \P between paragraphs, and not the form with newlines
// that text_of offers.
EntityKind textedit_mtext(std::string contents) {
    MText m;
    m.height = 2.5;
    m.width = 40;
    m.contents = std::move(contents);
    return EntityKind{zendral_model::Boxed<MText>(std::move(m))};
}

// Builds a horizontal dimension between points 20 apart, with its line at y = 10. An empty text
// means no override, and the block name is filled in so that the object starts out with a drawn
// form.
EntityKind textedit_dim(std::string text) {
    Dimension d;
    d.defpt = {0, 10, 0};
    d.p13 = {0, 0, 0};
    d.p14 = {20, 0, 0};
    d.textMid = {10, 10, 0};
    d.text = std::move(text);
    d.block = "*D7";
    return EntityKind{zendral_model::Boxed<Dimension>(std::move(d))};
}

TEST(Textedit, EachKindOffersAndStoresItsWords) {
    struct Case {
        const char* name;
        EntityKind kind;
        std::string offered; // text_of before the edit
        std::string written; // the JSON text
        std::string stored;  // the field afterwards
        std::string reread;  // text_of afterwards
    };
    // For mtext a newline is stored as \P while a carriage return and other codes stay: "a\nb\r"
    // becomes "a\\Pb\r" and reads back as typed. For a dimension, <> alone or an empty string is
    // stored as empty and offered again as <>, whereas "<> mm" is stored as it stands.
    const std::vector<Case> cases = {
        {"text", textedit_text("old words"), "old words", "new words", "new words", "new words"},
        {"text with blanks kept", textedit_text("x"), "x", "  spaced  ", "  spaced  ",
         "  spaced  "},
        {"attribute default", textedit_attdef("TAG", "first"), "first", "second", "second",
         "second"},
        {"mtext paragraphs", textedit_mtext("one\\Ptwo\\Pthree"), "one\ntwo\nthree", "a\nb\r",
         "a\\Pb\r", "a\nb\r"},
        {"mtext other codes stay", textedit_mtext("\\LUnder\\l"), "\\LUnder\\l", "\\Onew\\o",
         "\\Onew\\o", "\\Onew\\o"},
        {"dimension without override", textedit_dim(""), "<>", "<>", "", "<>"},
        {"dimension emptied", textedit_dim("55"), "55", "", "", "<>"},
        {"dimension with measurement", textedit_dim(""), "<>", "<> mm", "<> mm", "<> mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_of(c.kind), c.offered);
        // A fresh sheet per case keeps one edit from affecting the next.
        Sheet t;
        const Handle h = t.add(c.kind);
        auto r = t.s.execute("textedit", {{"handle", h.hex()}, {"text", c.written}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        // The whole reply is compared, so an extra field in it would fail as well.
        EXPECT_EQ(r->get(), (json{{"handle", h.hex()}}));
        const EntityKind& k = t.get(h)->kind;
        // get gives null for a kind that does not match, so just the block for this case's kind
        // runs.
        if (const Text* x = k.get<Text>()) {
            EXPECT_EQ(x->value, c.stored);
        }
        if (const Attrib* a = k.get<Attrib>()) {
            EXPECT_EQ(a->text.value, c.stored);
            EXPECT_EQ(a->tag, "TAG");
            EXPECT_EQ(a->prompt, "Which?");
        }
        if (const MText* m = k.get<MText>()) {
            EXPECT_EQ(m->contents, c.stored);
        }
        if (const Dimension* d = k.get<Dimension>()) {
            EXPECT_EQ(d->text, c.stored);
            // Tests that a block name is present, not that it is still *D7.
            EXPECT_TRUE(d->block.has_value()) << "the drawn form is built anew"; // drawn again
        }
        EXPECT_EQ(text_of(k), c.reread);
    }
    // An object without words gives nullopt, which differs from a text that is empty.
    EXPECT_EQ(text_of(line_kind({0, 0}, {1, 0})), std::nullopt);
}

TEST(Textedit, JsonRefusalsLeaveTheDrawingAsItWas) {
    // One byte over the limit. The test that writes exactly 1,000,000 bytes covers the accepted
    // side of the same boundary.
    const std::string too_long(1'000'001, 'x');
    struct Case {
        const char* name;
        json args; // "H" stands for the text's handle, "L" for a line's
        std::string error;
    };
    // "K" stands for the handle of the text on the locked layer. "FFFFF" is no placeholder, so it
    // reaches the command unchanged and matches no object. The first case leaves the handle out
    // with nothing selected; with a selection the same call would succeed.
    const std::vector<Case> cases = {
        {"no target", {{"text", "x"}}, "invalid parameters for `textedit`: `handle` is required"},
        {"no text", {{"handle", "H"}}, "invalid parameters for `textedit`: `text` is required"},
        {"text not a string",
         {{"handle", "H"}, {"text", 5}},
         "invalid parameters for `textedit`: `text` is required"},
        {"too long",
         {{"handle", "H"}, {"text", too_long}},
         "invalid parameters for `textedit`: text is too long"},
        {"a line",
         {{"handle", "L"}, {"text", "x"}},
         std::string(zendral_engine::cmd::objectedit::kTexteditNotText)},
        {"no such object", {{"handle", "FFFFF"}, {"text", "x"}}, "no such object"},
        {"locked layer", {{"handle", "K"}, {"text", "x"}}, "The object is on a locked layer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sheet t;
        const Handle text = t.add(textedit_text("kept"));
        const Handle line = t.line({0, 0}, {5, 0});
        const Handle locked = t.add(textedit_text("fixed"), Space::model(), "Fixed");
        t.lock("Fixed");
        json args = c.args;
        if (args.contains("handle")) {
            // A copy of the original value, so replacing the argument on one line cannot make a
            // later comparison match by accident.
            const std::string v = args["handle"];
            if (v == "H") args["handle"] = text.hex();
            if (v == "L") args["handle"] = line.hex();
            if (v == "K") args["handle"] = locked.hex();
        }
        // Taken once the objects are in place and the layer is locked, so the setup does not count
        // as a change made by the command.
        const auto before = t.s.docs[t.s.current].drawing;
        EXPECT_EQ(error_text(t.s.execute("textedit", args)), c.error);
        EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    }
}

// Given three handles, the command writes to the first and names it alone in its reply; the other
// two keep their words.
TEST(Textedit, JsonTakesAMillionBytesAndEditsOnlyTheFirstTarget) {
    Sheet t;
    const Handle a = t.add(textedit_text("a"));
    const Handle b = t.add(textedit_text("b"));
    const Handle c = t.add(textedit_text("c"));
    const std::string million(1'000'000, 'm');
    auto r = t.s.execute("textedit", {{"handles", {a.hex(), b.hex(), c.hex()}}, {"text", million}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"handle", a.hex()}}));
    EXPECT_EQ(t.get(a)->kind.get<Text>()->value, million);
    EXPECT_EQ(t.get(b)->kind.get<Text>()->value, "b");
    EXPECT_EQ(t.get(c)->kind.get<Text>()->value, "c");

    // Without a handle the selection is edited.
    t.s.set_selection({c});
    // Succeeds without a handle because an object is selected. The same arguments on a sheet with
    // no selection are refused.
    ASSERT_TRUE(t.s.execute("textedit", {{"text", "from selection"}}).ok());
    EXPECT_EQ(t.get(c)->kind.get<Text>()->value, "from selection");
}

// A sheet with two texts far apart and a line, for the typed command.
struct TexteditTyped : Sheet {
    // These members are initialised after the Sheet base, so add can already be used here. The
    // texts stand 100 units apart and the line lies at y = 50, so that a click near one object
    // does not reach another.
    Handle first = add(textedit_text("first words", {0, 0}));
    Handle second = add(textedit_text("second", {100, 0}));
    // The Sheet:: prefix is needed because the member called line hides the function of that name.
    Handle line = Sheet::line({0, 50}, {20, 50});

    // The parameter h hides the harness h of the base. The handle must belong to a Text, since the
    // result of get is used without a null check.
    std::string value(Handle h) const { return get(h)->kind.get<Text>()->value; }
    // A failed ASSERT returns from this helper and not from the test, so the test goes on to its
    // next step after a missed click.
    void click(Vec2 p) { ASSERT_TRUE(h.click(p).ok()); }
};

// Walks the command's loop: pick, give words, return to the pick question. Edits show in the
// drawing while the command is still running, yet they are joined into one undo step when it ends.
TEST(TexteditTyped, EditsPickedTextsUntilEnterAsOneUndoStep) {
    TexteditTyped t;
    const auto before = t.s.docs[t.s.current].drawing;
    t.type({"ed"});
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Select an annotation object or [Undo/Mode]:");
    t.click({1, 1});
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Enter new text <first words>:");
    t.type({"brand new words"});
    EXPECT_EQ(t.value(t.first), "brand new words");
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Select an annotation object or [Undo/Mode]:");
    t.click({101, 1});
    t.type({"2nd"});
    EXPECT_EQ(t.value(t.second), "2nd");
    // An empty entry is Enter, which at the pick question ends the command.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");

    // A single undo must bring back both texts, though they were edited in separate rounds.
    auto undone = t.s.undo();
    ASSERT_TRUE(undone.ok());
    EXPECT_EQ(*undone, std::optional<std::string>("Edit Text..."));
    EXPECT_EQ(t.s.docs[t.s.current].drawing->model.size(), before->model.size());
    EXPECT_EQ(t.value(t.first), "first words");
    EXPECT_EQ(t.value(t.second), "second");
}

TEST(TexteditTyped, EscapeAfterEditsLeavesTheDrawingAsItWas) {
    TexteditTyped t;
    const auto before = t.s.docs[t.s.current].drawing;
    // Counted after the setup, so equality later means that the cancelled command left no step of
    // its own behind.
    const std::size_t steps = t.s.docs[t.s.current].undo.size();
    t.type({"textedit"});
    t.click({1, 1});
    t.type({"one"});
    // This pick leaves the command waiting for new words, so Escape arrives in the middle of a
    // round with one edit already made.
    t.click({101, 1});
    // Proves that the first edit had reached the drawing; without it, the checks after Escape
    // could pass with nothing to take back.
    ASSERT_EQ(t.value(t.first), "one");
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.s.docs[t.s.current].drawing, before);
    EXPECT_EQ(t.s.docs[t.s.current].undo.size(), steps);
    EXPECT_EQ(t.value(t.first), "first words");
}

// The command's own Undo goes back one edit at a time, newest first. With two edits, the first u
// restores "second", the next restores "first words", and a third finds nothing left, says so and
// keeps the command running.
TEST(TexteditTyped, UndoStepsBackThroughTheCommandsOwnEdits) {
    TexteditTyped t;
    t.type({"textedit"});
    t.click({1, 1});
    t.type({"one"});
    t.click({101, 1});
    t.type({"two"});
    t.h.echoed();
    t.type({"u"});
    EXPECT_EQ(t.value(t.first), "one");
    EXPECT_EQ(t.value(t.second), "second");
    t.type({"u"});
    EXPECT_EQ(t.value(t.first), "first words");
    EXPECT_FALSE(t.said("Everything has been undone"));
    t.type({"u"});
    EXPECT_TRUE(t.said("Everything has been undone"));
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Select an annotation object or [Undo/Mode]:");
}

TEST(TexteditTyped, RefusedPicksAndWritesRepeatTheirQuestion) {
    TexteditTyped t;
    t.type({"textedit"});
    t.h.echoed();
    // The middle of the line: an object is hit, but it has no words, so the refusal names the
    // kinds that do.
    t.click({10, 50});
    EXPECT_TRUE(t.said("Select a text, mtext, attribute definition or dimension."));
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Select an annotation object or [Undo/Mode]:");
    // Empty space, which gets a different message from an object of the wrong kind. Both return to
    // the pick question.
    t.click({50, -40});
    EXPECT_TRUE(t.said("*Invalid selection*"));
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Select an annotation object or [Undo/Mode]:");

    // A locked text is picked, but its new words are refused.
    const Handle fixed = t.add(textedit_text("fixed", {0, -100}), Space::model(), "Fixed");
    t.lock("Fixed");
    // The lock does not stop the pick; it is tested when the words are written, and the new-text
    // question then repeats so that Enter can still move on.
    t.click({1, -99});
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Enter new text <fixed>:");
    t.type({"changed"});
    EXPECT_TRUE(t.said("The object is on a locked layer."));
    EXPECT_EQ(t.value(fixed), "fixed");
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Enter new text <fixed>:");

    // Enter keeps the words; Escape ends with nothing changed.
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Select an annotation object or [Undo/Mode]:");
    t.click({1, 1});
    t.h.escape();
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.value(t.first), "first words");
}

TEST(TexteditTyped, SingleModeEndsAfterOneEdit) {
    TexteditTyped t;
    // The mode question shows the current mode as its default, Multiple at first. An unknown word
    // is refused and the question is asked again.
    t.type({"textedit", "m"});
    EXPECT_EQ(t.h.prompt(),
              "TEXTEDIT Enter a text edit mode option or [Single/Multiple] <Multiple>:");
    t.h.echoed();
    t.type({"both"});
    EXPECT_TRUE(t.said("Enter Single or Multiple."));
    EXPECT_EQ(t.h.prompt(),
              "TEXTEDIT Enter a text edit mode option or [Single/Multiple] <Multiple>:");
    // The s sets Single and goes back to the pick question; the m opens the mode question once
    // more, where the default must now read Single.
    t.type({"s", "m"});
    EXPECT_EQ(t.h.prompt(),
              "TEXTEDIT Enter a text edit mode option or [Single/Multiple] <Single>:");
    t.type({""}); // Enter keeps Single
    t.click({1, 1});
    t.type({"only once"});
    EXPECT_EQ(t.value(t.first), "only once");
    // No closing Enter was typed: in Single mode the accepted words end the command themselves.
    EXPECT_EQ(t.h.prompt(), "Command:");

    // Enter at the new-text question ends a Single run too.
    t.type({"textedit", "m", "s"});
    t.click({101, 1});
    t.type({""});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.value(t.second), "second");
}

TEST(TexteditTyped, MultilineTextIsOfferedAsLines) {
    Sheet t;
    const Handle h = t.add(textedit_mtext("alpha\\Pbeta"));
    t.type({"textedit"});
    t.h.echoed();
    // Picked below y = 0, whereas the single-line texts in these tests are picked above their
    // insertion point.
    ASSERT_TRUE(t.h.click({1, -1}).ok());
    // The stored \P appears in the prompt as a real line break.
    EXPECT_EQ(t.h.prompt(), "TEXTEDIT Enter new text <alpha\nbeta>:");
    // The multiline text is offered for editing in place while its words
    // are asked for, and no longer once they are given.
    auto editing = [&] { return t.h.session().running->machine->editing_mtext(); };
    ASSERT_TRUE(editing());
    // The in-place editor is handed the stored form with its \P code, not the lines shown in the
    // prompt.
    EXPECT_EQ(editing()->contents, "alpha\\Pbeta");
    t.type({"gamma"});
    EXPECT_EQ(t.get(h)->kind.get<MText>()->contents, "gamma");
    ASSERT_TRUE(t.h.session().running);
    EXPECT_FALSE(editing());
}

} // namespace
