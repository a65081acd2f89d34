// The record a move of every object of a space leaves for viewers: the
// drawing before, the displacement and the chunks of the store it made, so
// that a viewer tells the drawing shown is exactly that store; no record,
// or none that matches, for any other edit.
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zendral_engine {
namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_model::Common;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::Space;

// 5,000 lines in model space, enough for a move of all of them to remake
// the store whole, and one in a layout's paper space.
struct WholeMoveFixture {
    Harness h;
    Session& s = h.session();
    std::vector<Handle> model_lines;

    WholeMoveFixture() {
        auto& d = make_mut(s.docs[s.current].drawing);
        for (int i = 0; i < 5000; ++i) {
            const double x = i;
            auto added =
                d.add(Space::model(), Common{}, EntityKind{Line{{x, 0, 0}, {x + 1, 2, 0}}});
            EXPECT_TRUE(added);
            if (added) model_lines.push_back(*added);
        }
        EXPECT_TRUE(
            d.add(Space::paper("Layout1"), Common{}, EntityKind{Line{{0, 0, 0}, {1, 1, 0}}}));
    }
    bool run(const char* name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": "
                            << (r.ok() ? "" : r.error().text());
        return r.ok();
    }
    // Whether the record names the drawing shown now as `before` moved
    // whole by `by`.
    bool names_move_from(const std::shared_ptr<const zendral_model::Drawing>& before,
                         zendral_geom::Vec2 by) const {
        if (!s.whole_move) return false;
        const Session::WholeMove& w = *s.whole_move;
        std::vector<const void*> chunks;
        for (const auto& c : s.docs[s.current].drawing->model.chunk_slices())
            chunks.push_back(c.first);
        return w.doc == s.docs[s.current].id && w.space == Space::model() &&
               w.before.lock() == before && w.by.x == by.x && w.by.y == by.y && w.chunks == chunks;
    }
};

TEST(WholeMoveRecord, OnlyAMoveOfEveryObjectOfTheSpaceNamesTheDrawingShown) {
    struct Case {
        const char* name;
        const char* command;
        json args;
        bool all;        // every model-space line is selected, else all but the last
        bool names_move; // the record names the edited drawing as the one before, moved
    };
    const std::vector<Case> cases = {
        {"a move of all", "move", {{"delta", {10.0, -2.5}}}, true, true},
        {"a move of all but one", "move", {{"delta", {10.0, -2.5}}}, false, false},
        {"a copy of all", "copy", {{"delta", {10.0, -2.5}}}, true, false},
        {"a rotation of all", "rotate", {{"base", {0.0, 0.0}}, {"angle", 90.0}}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WholeMoveFixture f;
        std::vector<Handle> targets = f.model_lines;
        if (!c.all) targets.pop_back();
        f.s.set_selection(targets);
        const std::shared_ptr<const zendral_model::Drawing> before = f.s.docs[f.s.current].drawing;
        ASSERT_TRUE(f.run(c.command, c.args));
        EXPECT_EQ(f.names_move_from(before, {10.0, -2.5}), c.names_move);
    }
}

// After the move, any further change of the space leaves the record naming
// a store that is no longer the one shown; an undo and a redo bring back
// the very drawings it names.
TEST(WholeMoveRecord, AnEditAfterTheMoveLeavesTheRecordMatchingNothingShown) {
    WholeMoveFixture f;
    f.s.set_selection(f.model_lines);
    const std::shared_ptr<const zendral_model::Drawing> before = f.s.docs[f.s.current].drawing;
    ASSERT_TRUE(f.run("move", {{"delta", {3.0, 4.0}}}));
    ASSERT_TRUE(f.names_move_from(before, {3.0, 4.0}));
    const std::shared_ptr<const zendral_model::Drawing> moved = f.s.docs[f.s.current].drawing;

    ASSERT_TRUE(f.run("erase", {{"handles", {f.model_lines[17].hex()}}}));
    EXPECT_FALSE(f.names_move_from(before, {3.0, 4.0}));
    EXPECT_FALSE(f.names_move_from(moved, {3.0, 4.0}));

    ASSERT_TRUE(f.run("u", json::object()));
    EXPECT_EQ(f.s.docs[f.s.current].drawing, moved);
    EXPECT_TRUE(f.names_move_from(before, {3.0, 4.0})) << "the moved drawing is back";
    ASSERT_TRUE(f.run("u", json::object()));
    EXPECT_FALSE(f.names_move_from(before, {3.0, 4.0})) << "the drawing before the move is shown";
}

} // namespace
} // namespace zendral_engine
