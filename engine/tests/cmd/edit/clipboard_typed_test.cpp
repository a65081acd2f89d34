// The clipboard commands typed at the command line: COPYBASE with and
// without objects selected beforehand, CUTCLIP and COPYCLIP through the
// selection phase, and the paste commands with their insertion point, the
// content following the cursor and Enter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clipboard_fixture.hpp"
#include "cmd/edit/edit.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using json = nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;

using zendral_engine::clip_test::seg;

// One drawing with two lines, and a second, empty one.
struct TypedClip : zendral_engine::clip_test::ClipSheet {
    Handle a, b;

    // The lines are added before the second drawing is opened, and current goes back to 0 so that
    // tests start in the drawing with content. The last call clears the echoed lines left by the
    // set-up.
    void SetUp() override {
        a = add(seg({0, 0}, {10, 0}));
        b = add(seg({5, 5}, {5, 9}));
        s.new_drawing(true);
        s.current = 0;
        h.echoed();
    }
    // An empty string stands for Enter. A line that is refused fails the test with its error text,
    // so refusals are tested with h.type directly.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
    // Reading the echo empties it, so a second call sees only what was said since the first. Two
    // expected lines from one step cannot be looked for with two calls.
    bool said(const std::string& line) {
        for (const std::string& l : h.echoed())
            if (l == line) return true;
        return false;
    }
    // The model-space lines, as (start, end), in draw order.
    std::vector<std::pair<Vec2, Vec2>> lines() const {
        // Entities of other kinds are skipped and z is dropped, so an empty result means no lines,
        // not an empty drawing.
        std::vector<std::pair<Vec2, Vec2>> out;
        for (const zendral_model::EntityPtr& e : drawing().model)
            if (const auto* l = e->kind.get<zendral_model::Line>())
                out.push_back({l->a.xy(), l->b.xy()});
        return out;
    }
};

TEST_F(TypedClip, CopyBaseAsksForTheBasePointThenTheObjects) {
    type({"copybase"});
    EXPECT_EQ(h.prompt(), "COPYBASE Specify base point:");
    type({"5,5"});
    EXPECT_EQ(h.prompt(), "COPYBASE Select objects:");
    // Hands over the two objects as a picked selection. The command goes on gathering until the
    // Enter below ends the phase.
    ASSERT_TRUE(s.input(Input{Input::Selection{{a, b}}}));
    EXPECT_TRUE(said("2 found, 2 total"));
    type({""});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(s.clipboard.size(), 2u);
    EXPECT_EQ(s.clip_base, (Vec2{5, 5}));
    // Objects gathered inside the command do not become the session's selection, unlike those
    // selected beforehand, which stay selected.
    EXPECT_TRUE(s.selection().empty());
    // Copying records no undo step.
    EXPECT_TRUE(s.docs[0].undo.empty());
}

TEST_F(TypedClip, CopyBaseWithObjectsSelectedEndsAfterTheBasePoint) {
    s.set_selection({a, b});
    // The base point is still asked for, but the selected objects answer the second prompt, so no
    // closing Enter is needed.
    type({"copybase", "1,1"});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(s.clipboard.size(), 2u);
    EXPECT_EQ(s.clip_base, (Vec2{1, 1}));
    // The objects stay selected.
    EXPECT_EQ(s.selection(), (std::vector<Handle>{a, b}));
}

TEST_F(TypedClip, EnterOnAnEmptySelectionKeepsTheClipboard) {
    s.set_selection({b});
    type({"copyclip"});
    ASSERT_EQ(s.clipboard.size(), 1u);
    // Copying with objects selected beforehand leaves them selected.
    EXPECT_EQ(s.selection(), std::vector<Handle>{b});
    s.set_selection({});
    // Noted after the first copy. An unchanged serial shows that the clipboard was not replaced,
    // not even by an equal copy.
    const std::uint64_t serial = s.clip_source->serial;
    // COPYBASE needs its base point before Enter can end the empty selection; COPYCLIP asks for no
    // point, so a single Enter is enough.
    type({"copybase", "0,0", ""});
    type({"copyclip", ""});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(s.clip_source->serial, serial);
    EXPECT_EQ(s.clipboard.front().handle, b);
}

TEST_F(TypedClip, CutAndUndo) {
    type({"cutclip", "all", ""});
    EXPECT_TRUE(lines().empty());
    EXPECT_EQ(s.clipboard.size(), 2u);
    // One undo brings back both lines, so the cut is a single step, and undo returns that step's
    // label.
    EXPECT_EQ(*s.undo(), std::optional<std::string>("Cut"));
    EXPECT_EQ(lines().size(), 2u);
}

TEST_F(TypedClip, PasteScriptPutsTheBasePointOnThePickedPoint) {
    auto copied = s.execute("copybase", {{"handles", {a.hex(), b.hex()}}, {"base", {5, 5}}});
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->get(), (json{{"copied", 2}}));
    s.current = 1;
    // The base (5, 5) lands on (105, 5), a shift of (100, 0): the first line becomes (100, 0) to
    // (110, 0) and the second (105, 5) to (105, 9).
    ASSERT_TRUE(s.script("pasteclip\n105,5\n"));
    EXPECT_EQ(lines(),
              (std::vector<std::pair<Vec2, Vec2>>{{{100, 0}, {110, 0}}, {{105, 5}, {105, 9}}}));
    EXPECT_EQ(s.selection().size(), 2u);
    EXPECT_EQ(*s.undo(), std::optional<std::string>("Paste"));
    EXPECT_TRUE(lines().empty());
}

TEST_F(TypedClip, PasteFollowsTheCursorUntilEnter) {
    ASSERT_TRUE(s.execute("copybase", {{"handles", {a.hex()}}, {"base", {0, 0}}}));
    s.current = 1;
    // Kept to compare pointers at the end: the document must still hold the very same Drawing
    // object, which is stricter than equal content. Holding it also keeps its address from being
    // reused.
    const std::shared_ptr<const Drawing> before = s.docs[1].drawing;
    type({"pasteclip"});
    EXPECT_EQ(h.prompt(), "PASTECLIP Specify insertion point:");

    // The rubber band and the drag both show the content with its base point
    // on the cursor.
    const std::vector<zendral_model::Entity> shown = s.preview({3, 4});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, seg({3, 4}, {13, 4}));
    auto dragged = s.drag({0, 0}, {3, 4});
    ASSERT_TRUE(dragged.has_value());
    EXPECT_TRUE(dragged->first.clipboard);
    // The dragged objects come from the clipboard and are not yet in the drawing, so there are no
    // handles to report; the flag tells the two kinds of drag apart.
    EXPECT_TRUE(dragged->first.handles.empty());
    ASSERT_EQ(dragged->second.size(), 1u);
    EXPECT_EQ(dragged->second[0].kind, seg({3, 4}, {13, 4}));

    // Here Enter gives no point and ends the command without pasting, so neither the drawing nor
    // its undo list changes.
    type({""});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(s.docs[1].drawing, before);
    EXPECT_TRUE(s.docs[1].undo.empty());
}

TEST_F(TypedClip, TheCursorCarriesAtMostFiveHundredObjects) {
    // With the two lines from the set-up this makes 602 objects. The limit applies only to what is
    // shown at the cursor; the clipboard holds all 602.
    for (int i = 0; i < 600; ++i) add(seg({0, double(i)}, {1, double(i)}));
    s.set_selection(drawing().model.handles());
    ASSERT_TRUE(s.execute("copyclip", json::object()));
    ASSERT_EQ(s.clipboard.size(), 602u);
    type({"pasteclip"});
    EXPECT_EQ(s.preview({0, 0}).size(), cmd::clipboard::kShownWhilePasting);
    EXPECT_EQ(s.drag({0, 0}, {0, 0})->second.size(), cmd::clipboard::kShownWhilePasting);
}

TEST_F(TypedClip, PasteBlockAtThePickedPoint) {
    ASSERT_TRUE(s.execute("copybase", {{"handles", {a.hex(), b.hex()}}, {"base", {5, 5}}}));
    s.current = 1;
    type({"pasteblock", "20,30"});
    EXPECT_EQ(h.prompt(), "Command:");
    // The two lines arrive as one object, a reference to a new block.
    ASSERT_EQ(s.selection().size(), 1u);
    const auto* ins = drawing().entity(s.selection()[0])->get()->kind.get<zendral_model::Insert>();
    ASSERT_NE(ins, nullptr);
    EXPECT_EQ(ins->insert, (zendral_model::Vec3{20, 30, 0}));
    EXPECT_EQ(ins->block.substr(0, 3), "A$C");
    // The block keeps the copy's base point (5, 5) and the reference sits at (20, 30), so the
    // point that was (5, 5) in the source appears at the picked point.
    EXPECT_EQ((*drawing().block(ins->block))->base, (zendral_model::Vec3{5, 5, 0}));
}

TEST_F(TypedClip, PasteOrigPastesAtOnceInAnotherDrawing) {
    ASSERT_TRUE(s.execute("copyclip", {{"handles", {b.hex()}}}));
    // The first drawing is still current, and it is the one the objects were copied from, so the
    // command is refused before it starts.
    auto refused = h.type("pasteorig");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "command `pasteorig` is not available right now: the clipboard holds objects from "
              "this drawing; Paste to Original Coordinates pastes into another drawing");
    s.current = 1;
    type({"pasteorig"});
    EXPECT_EQ(h.prompt(), "Command:");
    // No point was asked for, and the line lies at the same coordinates as in the first drawing.
    EXPECT_EQ(lines(), (std::vector<std::pair<Vec2, Vec2>>{{{5, 5}, {5, 9}}}));
    // The drag of the machine has nothing in this mode.
    cmd::edit::PasteM orig(cmd::edit::PasteMode::Original);
    EXPECT_FALSE(orig.drag(s, {0, 0}, {1, 1}).has_value());
}

TEST_F(TypedClip, AMachineOnAnEmptyClipboardSaysSoAndEnds) {
    // The enabled check refuses the typed command earlier; the machine itself
    // still answers for an empty clipboard.
    auto refused = h.type("pasteclip");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "command `pasteclip` is not available right now: the clipboard is empty");
    // Built directly, which goes around the enabled check that refused the typed command above.
    cmd::edit::PasteM paste(cmd::edit::PasteMode::Paste);
    auto step = paste.begin(s);
    ASSERT_TRUE(step);
    // The machine is done at its first step, without asking for an insertion point, and reports
    // the reason as an echoed line rather than as an error.
    EXPECT_EQ(*step, Step::Done);
    EXPECT_TRUE(said("Clipboard is empty."));
    EXPECT_FALSE(paste.drag(s, {0, 0}, {1, 1}).has_value());
}

} // namespace
