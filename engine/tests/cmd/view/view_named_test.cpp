// Named views: saving, replacing, listing, deleting and restoring them with
// JSON, and the typed VIEW.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../view_test_util.hpp"
#include "cmd/view/named_views.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::View;
using zendral_engine::view_test::enter_viewport;
using zendral_engine::view_test::error_text;
using zendral_engine::view_test::session_with_line;
using zendral_engine::view_test::view_of;
using zendral_geom::Vec2;
using zendral_model::NamedView;
namespace nv = zendral_engine::cmd::view::named_views;

// Looks the drawing up afresh on each call. Take a new reference after a command instead of
// keeping one across it, because an edit or an undo may change which drawing the document holds.
const zendral_model::Drawing& nvt_drawing(const Session& s) {
    return *s.docs[s.current].drawing;
}

// Names come out in table order, so a comparison also checks where a replaced or deleted view
// stood.
std::vector<std::string> nvt_view_names(const Session& s) {
    std::vector<std::string> out;
    for (const NamedView& v : nvt_drawing(s).views) out.push_back(v.name);
    return out;
}

// Snapshots taken by VIEW are ordinary layer states named "*VIEW " plus the view's name. Reading
// the whole table therefore also shows a snapshot left behind by a view that is gone.
std::vector<std::string> nvt_state_names(const Session& s) {
    std::vector<std::string> out;
    for (const auto& st : nvt_drawing(s).layer_states) out.push_back(st.name);
    return out;
}

// Goes through the session's command entry, so undo steps are made as in real use. On a failure
// the null JSON lets the caller's lookups run on and fail their own checks. EXPECT is used because
// ASSERT cannot return from a function that gives back a value.
json nvt_ok(Session& s, const json& args) {
    auto r = s.execute("view", args);
    EXPECT_TRUE(r.ok()) << args.dump() << ": " << error_text(r);
    return r.ok() ? r->get() : json();
}

// Hands back the error text so that callers can compare the full wording, not just the fact of a
// failure.
std::string nvt_fails(Session& s, const json& args) {
    auto r = s.execute("view", args);
    EXPECT_FALSE(r.ok()) << args.dump();
    return error_text(r);
}

// The fixture's view: centre (210, 148.5), height 297 on a 1000 × 500 canvas,
// so 594 wide.
TEST(NamedViews, SaveStoresTheCurrentViewOrAWindow) {
    Session s = session_with_line();
    // Blanks around the name are trimmed before it is stored: "  Plan  " becomes "Plan" in the
    // record, the reply and the snapshot's name.
    json r = nvt_ok(s, {{"option", "save"}, {"name", "  Plan  "}});
    EXPECT_EQ(r, json::parse(R"({"center": [210.0, 148.5], "height": 297.0,
        "message": "View \"Plan\" saved.", "name": "Plan", "width": 594.0})"));
    // The corners in any order; the letter form of the option.
    r = nvt_ok(s, {{"option", "S"},
                   {"name", "Detail"},
                   {"p1", "10,20"},
                   {"p2", {0, 0}},
                   {"layerSnapshot", false}});
    // Corners (10, 20) and (0, 0) give the centre (5, 10), the width 10 and the height 20. One
    // corner is given as text and the other as an array; the "Sheet" window below also uses an
    // object with x and y.
    EXPECT_EQ(r["center"], json::array({5.0, 10.0}));
    EXPECT_EQ(r["width"], 10.0);
    EXPECT_EQ(r["height"], 20.0);
    // A view remembers the space it was saved in, so the next one must carry "Layout1" where the
    // two before it carry no layout.
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    nvt_ok(s, {{"option", " Window "},
               {"name", "Sheet"},
               {"p1", {{"x", 0}, {"y", 0}}},
               {"p2", {40, 20}}});

    const std::vector<NamedView>& views = nvt_drawing(s).views;
    ASSERT_EQ(views.size(), 3u);
    // The order in the initialiser is name, layer state, layout, centre, height, width. Height
    // comes before width, which is easy to swap. No layout means model space.
    EXPECT_EQ(views[0],
              (NamedView{"Plan", "*VIEW Plan", std::nullopt, {210.0, 148.5}, 297.0, 594.0, 0.0}));
    // With `layerSnapshot` false the view names no layer state, and the table of states below has
    // no entry for it.
    EXPECT_EQ(views[1],
              (NamedView{"Detail", std::nullopt, std::nullopt, {5.0, 10.0}, 20.0, 10.0, 0.0}));
    EXPECT_EQ(views[2],
              (NamedView{"Sheet", "*VIEW Sheet", "Layout1", {20.0, 10.0}, 20.0, 40.0, 0.0}));
    EXPECT_EQ(nvt_state_names(s), (std::vector<std::string>{"*VIEW Plan", "*VIEW Sheet"}));
    // The snapshot holds every layer record as it was.
    EXPECT_EQ(nvt_drawing(s).layer_states[0].layers, nvt_drawing(s).layers.records());
}

TEST(NamedViews, SavingInAnEnteredViewportKeepsTheViewportsModelView) {
    Session s = session_with_line();
    // 200 × 100 on paper, showing the model around (50, 50) at height 20.
    enter_viewport(s, 200.0, 100.0, {50.0, 50.0}, 20.0);
    // The session is on a layout here, yet the view is saved without a layout name, as a model
    // view.
    nvt_ok(s, {{"option", "save"}, {"name", "Inside"}});
    // The width follows from the shape of the viewport, not of the canvas: 200 / 100 × 20 = 40.
    EXPECT_EQ(nvt_drawing(s).views.back(),
              (NamedView{"Inside", "*VIEW Inside", std::nullopt, {50.0, 50.0}, 20.0, 40.0, 0.0}));
}

TEST(NamedViews, SavingAnExistingNameReplacesIt) {
    Session s = session_with_line();
    nvt_ok(s, {{"option", "save"}, {"name", "Plan"}});
    nvt_ok(s, {{"option", "save"}, {"name", "Other"}});
    // "PLAN" finds "Plan" because names are matched without regard to case. The other view is
    // there to show that the record moves to the end instead of being replaced in place.
    json r = nvt_ok(s, {{"option", "w"},
                        {"name", "PLAN"},
                        {"p1", {0, 0}},
                        {"p2", {8, 4}},
                        {"layerSnapshot", false}});
    EXPECT_EQ(r["message"], "View \"PLAN\" replaced.");
    // The record takes the new letter case and moves to the end; without a
    // snapshot the old one goes.
    EXPECT_EQ(nvt_view_names(s), (std::vector<std::string>{"Other", "PLAN"}));
    EXPECT_EQ(nvt_drawing(s).views.back().layerState, std::nullopt);
    EXPECT_EQ(nvt_state_names(s), (std::vector<std::string>{"*VIEW Other"}));
    // With a snapshot it is replaced by one of the new name.
    nvt_ok(s, {{"option", "save"}, {"name", "other"}, {"layerSnapshot", true}});
    // The old state "*VIEW Other" must go when the view becomes "other", otherwise two states
    // would stand for one view.
    EXPECT_EQ(nvt_state_names(s), (std::vector<std::string>{"*VIEW other"}));
    EXPECT_EQ(nvt_view_names(s), (std::vector<std::string>{"PLAN", "other"}));
}

TEST(NamedViews, NameRules) {
    // 255 is the longest name accepted. The table uses it both as it is and with one letter more,
    // so both sides of the limit are checked.
    const std::string long_name(255, 'a');
    // Blanks inside a name and letters outside ASCII are fine. An empty name, control characters
    // such as tab and line break, and the listed punctuation are refused; among it are "*", "?"
    // and ",", which mean something in the patterns for list and delete.
    const struct {
        std::string name;
        bool valid;
    } cases[] = {
        {"Plan", true},         {"Front view 2", true},   {"Grundriß Süd", true},
        {long_name, true},      {long_name + "b", false}, {"", false},
        {"*Plan", false},       {"Pl*an", false},         {"a,b", false},
        {"a:b", false},         {"a<b", false},           {"a>b", false},
        {"a/b", false},         {"a\\b", false},          {"a\"b", false},
        {"a;b", false},         {"a?b", false},           {"a|b", false},
        {"a=b", false},         {"a`b", false},           {"tab\there", false},
        {"line\nbreak", false},
    };
    for (const auto& c : cases) EXPECT_EQ(nv::valid_name(c.name), c.valid) << c.name;
    // 255 characters outside ASCII are more than 255 bytes and still fit.
    std::string wide;
    // These two bytes are one character in UTF-8, so the finished text is 510 bytes long but
    // counts as 255. A limit counted in bytes would refuse it.
    for (int i = 0; i < 255; ++i) wide += "\xc3\xa9";
    EXPECT_TRUE(nv::valid_name(wide));
    EXPECT_FALSE(nv::valid_name(wide + "\xc3\xa9"));
}

TEST(NamedViews, RefusalsLeaveTheDrawingAsItWas) {
    // A value of the wrong kind counts as not given: the number 5 as a name gets the "required"
    // message. A name of blanks is trimmed first, so its message quotes an empty name. Windows
    // without width, x from 0 to 0, and without height, y from 3 to 3, are both refused, also when
    // they come with "save".
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"option", "save"}, {"name", "a,b"}}, "\"a,b\" is not a valid view name."},
        {{{"option", "save"}, {"name", "   "}}, "\"\" is not a valid view name."},
        {{{"option", "save"}, {"name", 5}}, "invalid parameters for `view`: `name` is required"},
        {{{"option", "w"}, {"name", "A"}, {"p1", {0, 0}}},
         "invalid parameters for `view`: `p1` and `p2` (the window) are required"},
        {{{"option", "window"}, {"name", "A"}, {"p1", {0, 0}}, {"p2", "nowhere"}},
         "invalid parameters for `view`: `p1` and `p2` (the window) are required"},
        {{{"option", "window"}, {"name", "A"}, {"p1", {0, 0}}, {"p2", {0, 5}}},
         "The window has no area."},
        {{{"option", "save"}, {"name", "A"}, {"p1", {0, 3}}, {"p2", {5, 3}}},
         "The window has no area."},
        {{{"option", "restore"}}, "invalid parameters for `view`: `name` is required"},
        {{{"option", "restore"}, {"name", " nothing "}}, "Could not find view \"nothing\"."},
        {{{"option", "delete"}}, "invalid parameters for `view`: `names` is required"},
        {{{"option", "delete"}, {"names", "X*"}}, "No matching views found."},
        {{{"option", "l"}},
         "invalid parameters for `view`: option must be save, window, restore, delete, list or "
         "settings"},
        {{{"option", ""}},
         "invalid parameters for `view`: option must be save, window, restore, delete, list or "
         "settings"},
        {{{"option", "o"}}, std::string(nv::kOrthographic)},
    };
    // Every case starts from a session that already holds "Plan". The failed restore and delete
    // are therefore due to a name that does not match, not to an empty table.
    for (const auto& c : cases) {
        Session s = session_with_line();
        nvt_ok(s, {{"option", "save"}, {"name", "Plan"}});
        const auto before = s.docs[s.current].drawing;
        // Counted after "Plan" was saved, so that step is not mistaken for one made by the refused
        // command.
        const std::size_t steps = s.docs[s.current].undo.size();
        EXPECT_EQ(nvt_fails(s, c.args), c.error) << c.args.dump();
        EXPECT_EQ(s.docs[s.current].drawing, before) << c.args.dump();
        EXPECT_EQ(s.docs[s.current].undo.size(), steps) << c.args.dump();
    }
    // Without a document even listing fails, and so does an otherwise good save. The function is
    // called directly here, so the error is the one it gives itself.
    Session none = Session::empty();
    for (const json& args :
         {json{{"option", "save"}, {"name", "A"}}, json{{"option", "?"}},
          json{{"option", "r"}, {"name", "A"}}, json{{"option", "d"}, {"names", "*"}}}) {
        auto r = nv::run_view(none, args);
        EXPECT_EQ(error_text(r), "no active document") << args.dump();
    }
}

TEST(NamedViews, SaveAndDeleteAreUndoSteps) {
    Session s = session_with_line();
    nvt_ok(s, {{"option", "save"}, {"name", "Plan"}});
    // Delete also takes `name` when `names` is not given, and again ignores letter case.
    nvt_ok(s, {{"option", "delete"}, {"name", "plan"}});
    EXPECT_TRUE(nvt_drawing(s).views.empty());
    // One undo brings back the view together with its snapshot. Were they removed in two steps,
    // the view would name a layer state that is not there after a single undo.
    ASSERT_TRUE(s.undo().ok());
    EXPECT_EQ(nvt_view_names(s), (std::vector<std::string>{"Plan"}));
    EXPECT_EQ(nvt_state_names(s), (std::vector<std::string>{"*VIEW Plan"}));
    // The save is likewise one step: undoing it takes away both the view and the layer state.
    ASSERT_TRUE(s.undo().ok());
    EXPECT_TRUE(nvt_drawing(s).views.empty());
    EXPECT_TRUE(nvt_drawing(s).layer_states.empty());
}

TEST(NamedViews, ListShowsChosenViewsInTableOrder) {
    Session s = session_with_line();
    // Arguments without an option mean list.
    EXPECT_EQ(nvt_ok(s, json::object()),
              json::parse(R"j({"message": "Saved views:\n  (none)", "views": []})j"));
    nvt_ok(s, {{"option", "save"}, {"name", "Plan"}});
    nvt_ok(s, {{"option", "save"},
               {"name", "A very long view name of forty chars.."},
               {"layerSnapshot", false}});
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout2"}}).ok());
    nvt_ok(s, {{"option", "w"}, {"name", "P2"}, {"p1", {0, 0}}, {"p2", {4, 2}}});
    {
        // Writes the record straight into the drawing, since saving gives a view either no layout
        // or the name of the shown one. The braces end this mutable access before the next command
        // runs.
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        // A layout name that is present but empty differs from no layout: the first is listed as
        // "Paper space", the second as "Model".
        NamedView loose{"Loose", std::nullopt, std::string(), {1.0, 2.0}, 3.0, 4.0, 0.0};
        (*d)->views.push_back(loose);
    }
    json all = nvt_ok(s, {{"option", "?"}});
    // Names are padded to a fixed column. A longer one is not cut off but pushes its space to the
    // right, with one blank between them.
    EXPECT_EQ(all["message"], "Saved views:\n"
                              "  Plan                            Model\n"
                              "  A very long view name of forty chars.. Model\n"
                              "  P2                              Layout2\n"
                              "  Loose                           Paper space");
    // An ASSERT, because the lines below index into the array.
    ASSERT_EQ(all["views"].size(), 4u);
    EXPECT_EQ(all["views"][0], json::parse(R"({"center": [210.0, 148.5], "height": 297.0,
        "layerSnapshot": true, "name": "Plan", "space": "Model", "width": 594.0})"));
    EXPECT_EQ(all["views"][1]["layerSnapshot"], false);
    EXPECT_EQ(all["views"][3]["space"], "Paper space");

    // Patterns: lowered, "#" a digit, several pieces, each view once.
    const struct {
        // "p#" takes P2 but not Plan, as "#" needs a digit. In "PLAN, p*" both pieces match Plan,
        // which is still listed once. The number 7 in a list is passed over, and " , " holds no
        // pattern at all, which means every view.
        json names;
        std::vector<std::string> listed;
    } cases[] = {
        {"p#", {"P2"}},
        {"PLAN, p*", {"Plan", "P2"}},
        {json::array({"l?ose", 7, "a *"}), {"A very long view name of forty chars..", "Loose"}},
        {" , ", {"Plan", "A very long view name of forty chars..", "P2", "Loose"}},
        // Only a single text is split at commas: a text of a list is one
        // pattern, and no view name holds a comma.
        {json::array({"Plan, P2"}), {}},
        {"zz", {}},
    };
    for (const auto& c : cases) {
        json r = nvt_ok(s, {{"option", "list"}, {"names", c.names}});
        // Collected in the order of the reply: "l?ose" stands before "a *" in its case, but the
        // long name still comes first because the table's order decides.
        std::vector<std::string> listed;
        for (const json& v : r["views"]) listed.push_back(v["name"].get<std::string>());
        EXPECT_EQ(listed, c.listed) << c.names.dump();
    }
    EXPECT_EQ(nvt_ok(s, {{"option", "?"}, {"names", "zz"}})["message"], "Saved views:\n  (none)");
    // Without `names`, `name` gives the patterns.
    EXPECT_EQ(nvt_ok(s, {{"option", "?"}, {"name", "Plan"}})["views"].size(), 1u);
}

TEST(NamedViews, DeleteRemovesTheChosenViewsAndTheirSnapshots) {
    // `names` that is present but yields no pattern, such as an empty text, an empty list, bare
    // commas or a number, deletes every view. That differs from giving neither `names` nor `name`,
    // which is refused, and from an empty typed answer, which deletes nothing.
    const struct {
        json args;
        std::vector<std::string> deleted;
        std::vector<std::string> left;
    } cases[] = {
        {{{"names", "b*"}}, {"B1", "b2"}, {"A"}},
        {{{"name", "a, B1"}}, {"A", "B1"}, {"b2"}},
        {{{"names", ""}}, {"A", "B1", "b2"}, {}},
        {{{"names", json::array()}}, {"A", "B1", "b2"}, {}},
        {{{"names", " , ,"}}, {"A", "B1", "b2"}, {}},
        {{{"names", 12}}, {"A", "B1", "b2"}, {}},
    };
    for (const auto& c : cases) {
        Session s = session_with_line();
        for (const char* n : {"A", "B1", "b2"}) nvt_ok(s, {{"option", "save"}, {"name", n}});
        json args = c.args;
        args["option"] = "d";
        json r = nvt_ok(s, args);
        // The reply gives the stored names, so "a, B1" comes back as "A" and "B1".
        EXPECT_EQ(r["deleted"], json(c.deleted)) << c.args.dump();
        EXPECT_EQ(r["message"], std::to_string(c.deleted.size()) + " view(s) deleted.");
        EXPECT_EQ(nvt_view_names(s), c.left) << c.args.dump();
        std::vector<std::string> states;
        // The states are worked out from the views that are left, so this fails both for a
        // snapshot that outlives its view and for one deleted along with another's.
        for (const std::string& n : c.left) states.push_back("*VIEW " + n);
        EXPECT_EQ(nvt_state_names(s), states) << c.args.dump();
    }
}

TEST(NamedViews, RestoringAModelViewSwitchesToModelSpace) {
    Session s = session_with_line();
    nvt_ok(s, {{"option", "w"}, {"name", "Wide"}, {"p1", {0, 0}}, {"p2", {100, 10}}});
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    // The typed name is trimmed and matched without regard to case; the reply quotes the stored
    // "Wide".
    json r = nvt_ok(s, {{"option", "r"}, {"name", "  wide "}});
    EXPECT_EQ(r, json::parse(R"({"message": "View \"Wide\" restored.", "name": "Wide"})"));
    EXPECT_EQ(s.docs[s.current].layout, std::nullopt);
    // 100 wide on a canvas twice as wide as high needs a height of 50.
    EXPECT_EQ(view_of(s), (View{{50.0, 5.0}, 50.0}));
    // The replaced view can be gone back to.
    ASSERT_TRUE(s.execute("zoom.previous", nullptr).ok());
    // What comes back is the model view from before the layout was shown, not the view of Layout1
    // that was on the screen when the restore began.
    EXPECT_EQ(view_of(s), (View{{210.0, 148.5}, 297.0}));
}

TEST(NamedViews, RestoringAModelViewInAnEnteredViewportZoomsTheViewport) {
    Session s = session_with_line();
    nvt_ok(s, {{"option", "w"}, {"name", "Wide"}, {"p1", {0, 0}}, {"p2", {100, 10}}});
    // 100 × 100 on paper: 1:1.
    const zendral_model::Handle added = enter_viewport(s, 100.0, 100.0, {50.0, 50.0}, 20.0);
    nvt_ok(s, {{"option", "restore"}, {"name", "Wide"}});
    // The session stays on its layout, because the viewport itself can show model space.
    EXPECT_EQ(s.docs[s.current].layout, std::optional<std::string>("Layout1"));
    // Looked up by handle after the restore, since the command changes the viewport's record in
    // the drawing.
    const auto* e = nvt_drawing(s).entity(added);
    ASSERT_NE(e, nullptr);
    const auto* shown = (*e)->kind.get<zendral_model::Viewport>();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->viewCenter, (Vec2{50.0, 5.0}));
    // A square viewport must be 100 high to show a width of 100, although the saved window is just
    // 10 high.
    EXPECT_EQ(shown->viewHeight, 100.0);
}

TEST(NamedViews, RestoringAPaperViewShowsItsLayout) {
    Session s = session_with_line();
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout2"}}).ok());
    nvt_ok(s, {{"option", "w"}, {"name", "Sheet"}, {"p1", {0, 0}}, {"p2", {40, 10}}});
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Model"}}).ok());
    nvt_ok(s, {{"option", "restore"}, {"name", "sheet"}});
    EXPECT_EQ(s.docs[s.current].layout, std::optional<std::string>("Layout2"));
    // The window is 40 × 10, and the canvas is twice as wide as high, so showing the full width
    // takes a height of 40 / 2 = 20.
    EXPECT_EQ(view_of(s), (View{{20.0, 5.0}, 20.0}));

    // A paper view of no particular layout goes to the shown layout, else to
    // the first layout by tab order.
    {
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        (*d)->views.push_back({"Loose", std::nullopt, std::string(), {1.0, 1.0}, 2.0, 0.0, 0.0});
        // Layout2 gets the lowest tab order, so it comes first whatever its position in the
        // vector.
        for (zendral_model::Layout& l : (*d)->layouts) l.tabOrder = l.name == "Layout2" ? 1 : 2;
    }
    nvt_ok(s, {{"option", "restore"}, {"name", "Loose"}});
    EXPECT_EQ(s.docs[s.current].layout, std::optional<std::string>("Layout2"));
    // "Loose" was stored with a width of 0. That does not stop the restore: its height of 2 is
    // used as it is.
    EXPECT_EQ(view_of(s), (View{{1.0, 1.0}, 2.0}));
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Model"}}).ok());
    // Model space is shown now, so there is no current layout to use and the tab order decides.
    nvt_ok(s, {{"option", "restore"}, {"name", "Loose"}});
    EXPECT_EQ(s.docs[s.current].layout, std::optional<std::string>("Layout2"));
}

TEST(NamedViews, UnusableViewsAreNotRestored) {
    Session s = session_with_line();
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout2"}}).ok());
    nvt_ok(s, {{"option", "save"}, {"name", "Sheet"}});
    // Leaves Layout2 before it is erased below, so that the session does not stand on a layout
    // that is gone.
    ASSERT_TRUE(s.execute("layout.set", {{"name", "Layout1"}}).ok());
    const View shown = view_of(s);
    {
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        // The view "Sheet" keeps naming the erased layout, which restoring has to notice before it
        // changes what is shown.
        std::erase_if((*d)->layouts,
                      [](const zendral_model::Layout& l) { return l.name == "Layout2"; });
        (*d)->views.push_back({"Flat", std::nullopt, std::nullopt, {1.0, 1.0}, 0.0, 5.0, 0.0});
        (*d)->views.push_back(
            {"Lost", std::nullopt, std::nullopt, {1.0, 1.0}, 2.0, std::nan(""), 0.0});
    }
    // The messages quote the stored name, not the letter case that was asked for.
    EXPECT_EQ(nvt_fails(s, {{"option", "restore"}, {"name", "sheet"}}),
              "View \"Sheet\" belongs to layout \"Layout2\", which does not exist.");
    EXPECT_EQ(nvt_fails(s, {{"option", "restore"}, {"name", "flat"}}),
              "View \"Flat\" has no area.");
    EXPECT_EQ(nvt_fails(s, {{"option", "restore"}, {"name", "Lost"}}),
              "View \"Lost\" has no area.");
    EXPECT_EQ(s.docs[s.current].layout, std::optional<std::string>("Layout1"));
    EXPECT_EQ(view_of(s), shown);

    // A width too large to show on a tall canvas is found only after the
    // switch to model space; the switch is taken back.
    {
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        (*d)->views.push_back({"Huge", std::nullopt, std::nullopt, {1.0, 1.0}, 2.0, 1.7e308, 0.0});
    }
    // This canvas is half as wide as high, so the height needed is 1.7e308 / 0.5, which overflows
    // a double to infinity. On the 1000 × 500 canvas it would be 0.85e308, still a finite number.
    s.canvas_size = {500.0, 1000.0};
    // Taking the switch back must also leave no entry here, or going back a view would land on one
    // the user did not leave.
    const std::size_t back = s.docs[s.current].previous_views.size();
    EXPECT_EQ(nvt_fails(s, {{"option", "restore"}, {"name", "huge"}}),
              "View \"Huge\" has no area.");
    EXPECT_EQ(s.docs[s.current].layout, std::optional<std::string>("Layout1"));
    EXPECT_EQ(view_of(s), shown);
    EXPECT_EQ(s.docs[s.current].previous_views.size(), back);
}

TEST(NamedViews, RestoringPutsTheLayerSnapshotBack) {
    Session s = session_with_line();
    {
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        (*d)->layers.push_back(zendral_model::Layer::make("Walls"));
        (*d)->layers.push_back(zendral_model::Layer::make("Doors"));
    }
    nvt_ok(s, {{"option", "save"}, {"name", "Plan"}});
    {
        auto d = s.doc_mut();
        ASSERT_TRUE(d.ok());
        // Only the letter case of this name changes, so the snapshot's "Walls" still finds the
        // layer.
        zendral_model::Layer* walls = (*d)->layer_mut("Walls");
        walls->name = "WALLS";
        walls->on = false;
        walls->color = zendral_model::Color::Index{1};
        (*d)->layer_mut("Doors")->name = "Gates"; // renamed: not touched
        (*d)->layer_mut("Gates")->frozen = true;
        (*d)->layers.push_back(zendral_model::Layer::make("New")); // not in the snapshot
        (*d)->layer_mut("New")->locked = true;
    }
    json r = nvt_ok(s, {{"option", "restore"}, {"name", "Plan"}});
    EXPECT_EQ(r["message"], "View \"Plan\" restored.");
    const zendral_model::Drawing& d = nvt_drawing(s);
    // The whole record is compared, so the switched-off state and the colour must both be back as
    // they were at the save.
    EXPECT_EQ(*d.layer("walls"), zendral_model::Layer::make("Walls"));
    EXPECT_TRUE(d.layer("Gates")->frozen);
    EXPECT_TRUE(d.layer("New")->locked);
    // A layer in the snapshot that the drawing no longer has is not created again.
    EXPECT_EQ(d.layer("Doors"), nullptr);

    // A snapshot that was removed: the view still comes back.
    {
        auto dm = s.doc_mut();
        ASSERT_TRUE(dm.ok());
        (*dm)->layer_states.clear();
    }
    // Moves away from the saved view first, so that the check at the end can tell a real restore
    // from a view that did not move.
    ASSERT_TRUE(s.execute("view.set", {{"center", {0, 0}}, {"height", 1}}).ok());
    const auto before = s.docs[s.current].drawing;
    // Taken after view.set, so that whatever that command does is not counted against the restore.
    const std::size_t steps = s.docs[s.current].undo.size();
    r = nvt_ok(s, {{"option", "restore"}, {"name", "Plan"}});
    // Nothing was put back: the drawing is the same and no undo step is made.
    EXPECT_EQ(s.docs[s.current].drawing, before);
    EXPECT_EQ(s.docs[s.current].undo.size(), steps);
    // The lost snapshot is reported in the message of a successful reply, not as an error.
    EXPECT_EQ(r["message"],
              "View \"Plan\" restored. Its layer snapshot \"*VIEW Plan\" is missing.");
    EXPECT_EQ(view_of(s), (View{{210.0, 148.5}, 297.0}));
}

TEST(NamedViews, SettingsSetTheDefaultSnapshot) {
    Session s = session_with_line();
    // Without a value the option just reports the setting, which starts out as true.
    EXPECT_EQ(nvt_ok(s, {{"option", "e"}}), json::parse(R"({"layerSnapshot": true})"));
    EXPECT_EQ(nvt_ok(s, {{"option", "settings"}, {"layerSnapshot", false}}),
              json::parse(R"({"layerSnapshot": false})"));
    // "yes" is text, not a boolean, so it is ignored and the setting stays false.
    EXPECT_EQ(nvt_ok(s, {{"option", "settings"}, {"layerSnapshot", "yes"}}),
              json::parse(R"({"layerSnapshot": false})"));
    // No `layerSnapshot` is passed, so the session's setting decides and no layer state is made.
    nvt_ok(s, {{"option", "save"}, {"name", "Plan"}});
    EXPECT_EQ(nvt_drawing(s).views.back().layerState, std::nullopt);
    EXPECT_TRUE(nvt_drawing(s).layer_states.empty());
}

// --- The typed VIEW ---

struct NvtTyped {
    zendral_engine::testing::Harness h;
    NvtTyped() { zendral_engine::view_test::prepare(h.session()); }
    // An answer that VIEW rejects still counts as ok here; the rejection shows in the echoed text
    // and the prompt. A failing ASSERT leaves this helper but not the test that called it.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l).ok()) << l;
    }
    std::vector<std::string> names() const { return nvt_view_names(h.session()); }
};

// The capital in each word is the letter that picks it. Settings uses E because S already means
// Save.
constexpr const char* kNvtOptionPrompt =
    "VIEW Enter an option or [?/Delete/Orthographic/Restore/Save/sEttings/Window]:";

TEST(NamedViewsTyped, PromptsOfEachStep) {
    // Listing offers <*> as the answer for Enter, while deleting offers no default. The start of a
    // keyword is enough, as "lay" shows.
    const struct {
        std::vector<std::string> lines;
        std::string prompt;
    } cases[] = {
        {{"view"}, kNvtOptionPrompt},
        {{"v", "?"}, "VIEW Enter view name(s) to list <*>:"},
        {{"view", "d"}, "VIEW Enter view name(s) to delete:"},
        {{"view", "restore"}, "VIEW Enter view name to restore:"},
        {{"view", "S"}, "VIEW Enter view name to save:"},
        {{"view", "w"}, "VIEW Enter view name to save:"},
        {{"view", "w", "Box"}, "VIEW Specify first corner:"},
        {{"view", "w", "Box", "1,2"}, "VIEW Specify opposite corner:"},
        {{"view", "e"}, "VIEW Enter an option or [Layer snapshot]:"},
        {{"view", "e", "lay"}, "VIEW Save layer settings with views? [Yes/No] <Yes>:"},
    };
    for (const auto& c : cases) {
        // A new harness per case, because each one stops in the middle of the command and would
        // otherwise pass its open prompt on to the next.
        NvtTyped t;
        t.type(c.lines);
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
    }
}

TEST(NamedViewsTyped, SaveWindowListRestoreAndDelete) {
    NvtTyped t;
    t.type({"view", "s", "  Plan "});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.h.echoed().back(), "View \"Plan\" saved.");
    t.type({"view", "w", "Box", "4,6"});
    // The rubber band runs from the first corner round to the cursor, and
    // only while the opposite corner is asked.
    nv::ViewM m;
    EXPECT_TRUE(m.preview(t.h.session(), {0.0, 1.0}).empty());
    m.stage = nv::ViewM::Stage::OppositeCorner;
    m.first = Vec2{4.0, 6.0};
    const auto pv = m.preview(t.h.session(), {0.0, 1.0});
    ASSERT_EQ(pv.size(), 1u);
    const auto* pl = pv[0].kind.get<zendral_model::LwPolyline>();
    ASSERT_NE(pl, nullptr);
    EXPECT_TRUE(pl->closed);
    ASSERT_EQ(pl->vertices.size(), 4u);
    // From the first corner (4, 6) along its y to the cursor's x, then to the cursor (0, 1), then
    // back to the first corner's x.
    const Vec2 corners[] = {{4.0, 6.0}, {0.0, 6.0}, {0.0, 1.0}, {4.0, 1.0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pl->vertices[i].p, corners[i]);
        EXPECT_EQ(pl->vertices[i].bulge, 0.0);
    }
    // A corner on the same line: refused, and the next corner still saves
    // under the kept name.
    t.type({"9,6"});
    EXPECT_EQ(t.h.echoed().back(), "The window has no area.");
    EXPECT_EQ(t.h.prompt(), "VIEW Specify opposite corner:");
    t.type({"0,1"});
    EXPECT_EQ(t.h.echoed().back(), "View \"Box\" saved.");
    // Corners (4, 6) and (0, 1) give the centre (2, 3.5), the height 5 and the width 4.
    EXPECT_EQ(t.h.session().docs[0].drawing->views.back(),
              (NamedView{"Box", "*VIEW Box", std::nullopt, {2.0, 3.5}, 5.0, 4.0, 0.0}));

    t.type({"view", "?", ""});
    const std::vector<std::string> listed = t.h.echoed();
    ASSERT_GE(listed.size(), 3u);
    // The message is echoed line by line, unlike the single text of the JSON reply. The last three
    // lines are compared because the echo also holds what came before.
    EXPECT_EQ(std::vector<std::string>(listed.end() - 3, listed.end()),
              (std::vector<std::string>{"Saved views:", "  Plan                            Model",
                                        "  Box                             Model"}));

    t.type({"view", "r", "plan"});
    EXPECT_EQ(t.h.echoed().back(), "View \"Plan\" restored.");
    t.type({"view", "r", "gone"});
    EXPECT_EQ(t.h.echoed().back(), "Could not find view \"gone\".");
    EXPECT_EQ(t.h.prompt(), "VIEW Enter view name to restore:");
    // After an unknown name the command keeps asking, so it has to be cancelled before the next
    // one is typed.
    t.h.escape();

    // An empty answer deletes nothing.
    t.type({"view", "d", ""});
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Plan", "Box"}));
    t.type({"view", "d", "b*"});
    EXPECT_EQ(t.h.echoed().back(), "1 view(s) deleted.");
    EXPECT_EQ(t.names(), (std::vector<std::string>{"Plan"}));
}

TEST(NamedViewsTyped, UnusableInputIsRejectedAndAskedAgain) {
    // The word "list" works as a JSON option but not at the prompt, where "?" is the keyword.
    // Likewise "snapshot" is refused because it is not the start of "Layer snapshot".
    const struct {
        std::vector<std::string> lines;
        std::string message;
        std::string prompt;
    } cases[] = {
        {{"view", "list"}, "Invalid option keyword.", kNvtOptionPrompt},
        {{"view", "x"}, "Invalid option keyword.", kNvtOptionPrompt},
        {{"view", "s", "a:b"},
         "\"a:b\" is not a valid view name.",
         "VIEW Enter view name to save:"},
        {{"view", "w", "*x"}, "\"*x\" is not a valid view name.", "VIEW Enter view name to save:"},
        {{"view", "w", "Box", "here"}, "Requires a point.", "VIEW Specify first corner:"},
        {{"view", "e", "snapshot"},
         "Invalid option keyword.",
         "VIEW Enter an option or [Layer snapshot]:"},
        {{"view", "e", "l", "maybe"},
         "Requires Yes or No.",
         "VIEW Save layer settings with views? [Yes/No] <Yes>:"},
        {{"view", "d", "zz"}, "No matching views found.", "VIEW Enter view name(s) to delete:"},
    };
    for (const auto& c : cases) {
        NvtTyped t;
        t.type(c.lines);
        const std::vector<std::string> echoed = t.h.echoed();
        ASSERT_FALSE(echoed.empty());
        EXPECT_EQ(echoed.back(), c.message) << c.lines.back();
        // The prompt is that of the step that refused the answer, so the user need not start over.
        EXPECT_EQ(t.h.prompt(), c.prompt) << c.lines.back();
        EXPECT_TRUE(t.names().empty());
    }
}

TEST(NamedViewsTyped, EndingsAndTheSnapshotSetting) {
    NvtTyped t;
    t.type({"view", "o"});
    // Typed, this option prints its text and ends the command normally; given as JSON, the same
    // text is an error.
    EXPECT_EQ(t.h.echoed().back(), std::string(nv::kOrthographic));
    EXPECT_EQ(t.h.prompt(), "Command:");
    // Enter at a prompt for a name ends the command without an error and without asking again.
    for (const char* step : {"s", "w", "r"}) {
        t.type({"view", step, ""});
        EXPECT_EQ(t.h.prompt(), "Command:") << step;
    }
    t.type({"view", ""});
    EXPECT_EQ(t.h.prompt(), "Command:");

    // "layer snapshot" is one answer even with its blank, because each line is taken whole.
    t.type({"view", "e", "layer snapshot", "n"});
    EXPECT_FALSE(t.h.session().settings.viewLayerSnapshot);
    t.type({"view", "e", "l"});
    // The default in angle brackets follows the present setting, so Enter changes nothing.
    EXPECT_EQ(t.h.prompt(), "VIEW Save layer settings with views? [Yes/No] <No>:");
    t.type({""}); // Enter keeps the setting
    EXPECT_FALSE(t.h.session().settings.viewLayerSnapshot);
    t.type({"view", "s", "Plan"});
    // The setting made at the prompt also governs a typed save: the view names no layer state.
    EXPECT_EQ(t.h.session().docs[0].drawing->views.back().layerState, std::nullopt);
    t.type({"view", "sEttings", "L", "YES"});
    EXPECT_TRUE(t.h.session().settings.viewLayerSnapshot);
}

} // namespace
