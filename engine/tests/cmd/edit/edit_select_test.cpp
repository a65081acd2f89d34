// SELECT, SELECTALL, AI_DESELECT and Clear over a small drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using json = nlohmann::json;
using zendral_model::Handle;
using zendral_model::Space;
using Handles = std::vector<Handle>;
using Labels = std::vector<std::string>;

// Three vertical lines, two units long, at x = 0, 10 and 20.
struct EditSelect : ::testing::Test {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Handles lines;

    void SetUp() override {
        for (double x : {0.0, 10.0, 20.0}) lines.push_back(add("0", x));
        s.docs[s.current].set_zoom_frame(View{{10, 0}, 100});
        s.canvas_size = {1200, 800};
    }
    zendral_model::Drawing& drawing() { return make_mut(s.docs[s.current].drawing); }
    Handle add(std::string layer, double x) {
        zendral_model::Common common;
        common.layer = std::move(layer);
        auto added =
            drawing().add(Space::model(), common,
                          zendral_model::EntityKind{zendral_model::Line{{x, 0, 0}, {x, 2, 0}}});
        EXPECT_TRUE(added);
        return added ? *added : Handle{};
    }
    // A layer "Off" that is off and one "Locked" that is locked.
    void add_off_and_locked_layers() {
        zendral_model::Layer off, locked;
        off.name = "Off";
        off.on = false;
        locked.name = "Locked";
        locked.locked = true;
        drawing().layers.insert(drawing().layers.end(), {off, locked});
    }
    // What select all takes, judged one object at a time: each shown object
    // whose layer is not locked, in store order.
    Handles shown_and_unlocked() {
        Handles out;
        for (const Handle h : drawing().model.handles()) {
            const zendral_model::Entity& e = **drawing().entity(h);
            const zendral_model::Layer* layer = drawing().layer(e.common.layer);
            if (drawing().is_visible(e) && !(layer && layer->locked)) out.push_back(h);
        }
        return out;
    }
    void expect_select_all_takes(const Handles& expected) {
        auto r = s.execute("selectall", json::object());
        ASSERT_TRUE(r) << r.error().text();
        EXPECT_EQ(r->get(), (json{{"selected", expected.size()}}));
        EXPECT_EQ(s.selection(), expected);
    }
    json select(const json& args) {
        auto r = s.execute("select", args);
        EXPECT_TRUE(r) << (r ? "" : r.error().text());
        return r ? r->get() : json();
    }
    json hex(std::initializer_list<std::size_t> which) const {
        json out = json::array();
        for (std::size_t i : which) out.push_back(lines[i].hex());
        return out;
    }
};

TEST_F(EditSelect, SelectForms) {
    // Corners in any order; a third point is ignored.
    const json inside{{"handles", hex({0, 1})}, {"selected", 2}};
    EXPECT_EQ(select(json{{"window", {{12, 3}, {-1, -1}, {100, 100}}}}), inside);
    EXPECT_EQ(select(json{{"window", {"-1,-1", {{"x", 12}, {"y", 3}}}}}), inside);
    // A crossing window through the middle line.
    EXPECT_EQ(select(json{{"window", {{9, 1}, {25, 1.5}}}, {"crossing", true}}),
              (json{{"handles", hex({1, 2})}, {"selected", 2}}));
    // Clear wins over every other form.
    EXPECT_EQ(select(json{{"clear", true}, {"window", {{-1, -1}, {30, 3}}}}),
              (json{{"selected", 0}}));

    // A pick; `add` appends, repeats are dropped.
    EXPECT_EQ(select(json{{"at", {10.1, 1}}}), (json{{"handles", hex({1})}, {"selected", 1}}));
    EXPECT_EQ(select(json{{"at", {20, 1}}, {"add", true}})["handles"], hex({1, 2}));
    EXPECT_EQ(select(json{{"handles", hex({1, 2})}, {"add", true}})["selected"], 2);
    // A miss empties the selection, unless adding.
    EXPECT_EQ(select(json{{"at", {50, 50}}, {"add", true}})["selected"], 2);
    EXPECT_EQ(select(json{{"at", {50, 50}}}), (json{{"handles", json::array()}, {"selected", 0}}));
    // An aperture of its own.
    EXPECT_EQ(select(json{{"at", {13, 1}}, {"aperture", 5}})["handles"], hex({1}));

    // A fence across the first two lines.
    EXPECT_EQ(select(json{{"fence", {{-1, 1}, {11, 1}}}})["handles"], hex({0, 1}));
    // Handles, one repeated.
    EXPECT_EQ(select(json{{"handles", {lines[2].hex(), lines[2].hex(), lines[0].hex()}}}),
              (json{{"handles", hex({2, 0})}, {"selected", 2}}));
    // A window that is not a list of points is ignored: the selection as it is.
    EXPECT_EQ(select(json{{"window", "everything"}}),
              (json{{"handles", hex({2, 0})}, {"selected", 2}}));
    EXPECT_EQ(select(json::object())["selected"], 2);
}

TEST_F(EditSelect, SelectErrorsLeaveTheSelectionAlone) {
    select(json{{"handles", hex({0})}});
    auto one_corner = s.execute("select", json{{"window", {{0, 0}}}});
    ASSERT_FALSE(one_corner);
    EXPECT_EQ(one_corner.error().text(), "invalid parameters for `select`: window needs 2 corners");
    auto not_handles = s.execute("select", json{{"handles", "1A"}});
    ASSERT_FALSE(not_handles);
    EXPECT_EQ(not_handles.error().text(),
              "`handles` must be an array of object handles, got \"1A\"");
    EXPECT_EQ(s.selection(), (Handles{lines[0]}));
}

TEST_F(EditSelect, SelectAllSkipsWhatCannotBeSeenOrChanged) {
    zendral_model::Layer off, frozen, locked;
    off.name = "Off";
    off.on = false;
    frozen.name = "Frozen";
    frozen.frozen = true;
    locked.name = "LOCKED";
    locked.locked = true;
    drawing().layers.insert(drawing().layers.end(), {off, frozen, locked});
    add("off", 30);
    add("frozen", 40);
    add("locked", 50);
    const Handle hidden = add("0", 60);
    drawing().hidden.insert(hidden);
    const Handle no_layer = add("Nowhere", 70);
    drawing().layers.erase(
        std::remove_if(drawing().layers.begin(), drawing().layers.end(),
                       [](const zendral_model::Layer& l) { return l.name == "Nowhere"; }),
        drawing().layers.end());

    auto r = s.execute("selectall", json::object());
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->get(), (json{{"selected", 4}}));
    EXPECT_EQ(s.selection(), (Handles{lines[0], lines[1], lines[2], no_layer}));
    // Typed under its other name.
    ASSERT_TRUE(s.execute("ai_deselect", json::object()));
    ASSERT_TRUE(h.type("ai_selall"));
    EXPECT_EQ(s.selection().size(), 4u);
    ASSERT_TRUE(s.execute("ai_deselect", json::object()));
    EXPECT_TRUE(s.selection().empty());

    // A layout with no entities: nothing.
    ASSERT_TRUE(s.execute("layout.set", json{{"name", "Layout1"}}));
    EXPECT_EQ(s.execute("selectall", nullptr)->get(), (json{{"selected", 0}}));
}

// Objects follow one another in runs on a layer, interrupted by others,
// by layers named in another case, by invisible and hidden objects: each is
// taken exactly when it is shown and its layer unlocked.
TEST_F(EditSelect, SelectAllJudgesEveryObjectOfARunOfALayer) {
    add_off_and_locked_layers();
    const char* layers[] = {"0", "0", "locked", "Locked", "0", "OFF", "0", "Nowhere", "0"};
    for (int round = 0; round < 3; ++round) {
        for (const char* layer : layers) add(layer, 100.0 + round);
    }
    const Handles all = drawing().model.handles();
    // One object mid-run made invisible, one hidden.
    ASSERT_TRUE(drawing().modify_entity(
        all[4], [](zendral_model::Entity& e) { e.common.visible = false; }));
    drawing().hidden.insert(all[7]);

    const Handles expected = shown_and_unlocked();
    ASSERT_EQ(expected.size(), 3u + 3 * 6 - 2) << "the fixture's objects as meant";
    expect_select_all_takes(expected);
}

// A space of many chunks is walked in parts side by side: the selection is
// still every shown, unlocked object in the store's order.
TEST_F(EditSelect, SelectAllOfALargeSpaceKeepsTheStoreOrder) {
    add_off_and_locked_layers();
    const char* layers[] = {"0", "locked", "0", "Off", "0", "Nowhere", "LOCKED", "0"};
    for (int i = 0; i < 24000; ++i) add(layers[i % 8], i);
    const Handles all = drawing().model.handles();
    for (std::size_t i = 0; i < all.size(); i += 97)
        ASSERT_TRUE(drawing().modify_entity(
            all[i], [](zendral_model::Entity& e) { e.common.visible = false; }));
    for (std::size_t i = 3; i < all.size(); i += 101) drawing().hidden.insert(all[i]);

    const Handles expected = shown_and_unlocked();
    ASSERT_GT(expected.size(), 10000u) << "the fixture's objects as meant";
    expect_select_all_takes(expected);
}

TEST_F(EditSelect, ClearErasesAllButLockedObjectsAsOneUndoStep) {
    zendral_model::Layer locked;
    locked.name = "Locked";
    locked.locked = true;
    drawing().layers.push_back(locked);
    const Handle on_locked = add("LOCKED", 30);
    s.set_selection({lines[1], on_locked});

    auto r = s.execute("erase.selection", json::object());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get(), (json{{"erased", 1}}));
    EXPECT_TRUE(s.selection().empty());
    EXPECT_EQ(h.drawing().model.size(), 3u);
    EXPECT_TRUE(h.drawing().entity(on_locked));

    auto refused = s.execute("erase.selection", json::object());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "command `erase.selection` is not available right now: nothing selected");

    ASSERT_TRUE(s.execute("u", json::object()));
    EXPECT_TRUE(h.drawing().entity(lines[1]));
}

TEST_F(EditSelect, TypedSelectGathersAddsAndRemoves) {
    ASSERT_TRUE(h.type("select"));
    EXPECT_EQ(h.prompt(), "SELECT Select objects:");
    h.echoed();
    ASSERT_TRUE(s.input(Input{Input::Selection{lines}}));
    EXPECT_EQ(h.echoed(), Labels{"3 found, 3 total"});
    ASSERT_TRUE(h.type("r"));
    EXPECT_EQ(h.prompt(), "SELECT Remove objects:");
    ASSERT_TRUE(s.input(Input{Input::Selection{{lines[1]}}}));
    EXPECT_EQ(h.echoed(), Labels{"1 found, 2 total"});
    ASSERT_TRUE(h.enter());
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.selection(), (Handles{lines[0], lines[2]}));

    // Enter at once keeps the earlier selection.
    ASSERT_TRUE(h.type("select"));
    ASSERT_TRUE(h.enter());
    EXPECT_EQ(s.selection(), (Handles{lines[0], lines[2]}));
}

TEST_F(EditSelect, EveryRowNeedsADrawing) {
    Session empty = Session::empty();
    for (std::string_view name :
         {"u", "undo", "redo", "mredo", "select", "selectall", "ai_deselect", "erase.selection"}) {
        auto r = empty.execute(name, json::object());
        ASSERT_FALSE(r) << name;
        EXPECT_EQ(r.error().text(), "command `" + std::string(name) +
                                        "` is not available right now: no drawing open");
    }
}

} // namespace
