// Dynamic-block grips on the canvas: their figures, the hit boxes, which
// references show grips, the cache, the colours, clicks from the canvas and
// the menu of a list grip. The grips of a reference come from a table the
// test hands in as the model's grip reader.
#include "canvas/dyngrips.hpp"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_model/dynblock_reference.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/canvas/canvas_overlays.hpp"

namespace zendral_ui::dyngrips {
namespace {

using canvas::Mesh;
using canvas::Path;
using canvas::PointerFrame;
using zendral_engine::EngineResult;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_model::EntityKind;

// Copies the shapes of one type out in the order they were drawn. painted() pairs meshes and paths
// by index and relies on that order being kept.
template <class T>
std::vector<T> all_of(const Shapes& shapes) {
    std::vector<T> out;
    for (const canvas::Shape& s : shapes) {
        if (const auto* v = std::get_if<T>(&s)) out.push_back(*v);
    }
    return out;
}

const theme::Tokens& tokens() {
    return theme::dark_tokens();
}

// The defaults matter to callers: a zero direction makes a linear figure point right, and node and
// part together with the handle form the GripId that clicks and the active grip are compared by.
DynGrip grip(GripShape shape, Vec2 at, Vec2 dir = {}, std::int32_t node = 1,
             GripPart part = GripPart::At) {
    DynGrip g;
    g.property = "Distance1";
    g.at = at;
    g.dir = dir;
    g.node = node;
    g.part = part;
    g.shape = shape;
    return g;
}

// The default node 7 turns up at the end of the menu window's name, and "Visibility1" is the
// property name expected in the arguments of the set command, so changing either breaks the menu
// tests.
DynGrip list_grip(Vec2 at, std::vector<std::string> choices, std::int32_t node = 7) {
    DynGrip g = grip(GripShape::List, at, {}, node);
    g.property = "Visibility1";
    g.choices = std::move(choices);
    return g;
}

void expect_points(const std::vector<Vec2>& got, const std::vector<Vec2>& want,
                   const std::string& what) {
    // A failed ASSERT leaves just this helper, not the calling test. It keeps the loop below from
    // indexing past the end of a shorter `got`.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-4) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-4) << what << " point " << i;
    }
}

// (0, 0) to (20, 10) in 200 × 100 points: the world point (10, 5) is the
// screen point (100, 50), ten points a unit.
const ViewMap kView{Rect{0, 0, 200, 100}, {10, 5}, 10.0};

// With s = 5 and the grip at (100, 50), the linear tip is at 100 + 1.28 · 5 = 106.4 and the base
// at 100 − 0.8 · 5 = 96, spread by 1.1 · 5 = 5.5. Upwards the same lengths go along y, so the tip
// is at 50 − 6.4 = 43.6. For the list figure m = 6.5: its flat top lies 0.6 m = 3.9 above the
// anchor and its tip 0.9 m = 5.85 below.
TEST(DynGripOutline, EachShapeAroundItsScreenPoint) {
    struct Case {
        const char* what;
        DynGrip grip;
        std::vector<Vec2> points;
    } cases[] = {
        // Tip 1.28 s ahead, base 0.8 s behind and 1.1 s to either side.
        {"linear to the right", grip(GripShape::Linear, {10, 5}, {3, 0}),
         {{96, 55.5}, {106.4, 50}, {96, 44.5}}},
        // Up in the world is up on the screen, where y grows downwards.
        {"linear upwards", grip(GripShape::Linear, {10, 5}, {0, 2}),
         {{105.5, 54}, {100, 43.6}, {94.5, 54}}},
        {"linear without direction", grip(GripShape::Linear, {10, 5}, {0, 0}),
         {{96, 55.5}, {106.4, 50}, {96, 44.5}}},
        // A millionth of a point on the screen, to the left: still right.
        {"linear too short to see", grip(GripShape::Linear, {10, 5}, {-1e-8, 0}),
         {{96, 55.5}, {106.4, 50}, {96, 44.5}}},
        {"point", grip(GripShape::Point, {10, 5}), {{95, 45}, {105, 45}, {105, 55}, {95, 55}}},
        // m = 1.3 s = 6.5.
        {"list", grip(GripShape::List, {10, 5}), {{93.5, 46.1}, {106.5, 46.1}, {100, 55.85}}},
    };
    // The 5.0f is s, the same size that the fixture puts into the gripsize setting, so painted
    // figures can be compared with outline() called this way.
    for (const Case& c : cases) expect_points(outline(kView, c.grip, 5.0f), c.points, c.what);
}

// A drawing with block references whose grips the test lays down, shown
// as `kView`.
struct DynGripFixture : ::testing::Test {
    // `s` and `state` are references into this member. Members are initialised in declaration
    // order, so `app` has to stay above them.
    CadApp app = CadApp::make(Session::empty());
    Session& s = app.session;
    CanvasState& state = app.canvas;
    // The grips by handle value. A change here is seen by of_selection() when it next asks the
    // reader, not while its cache still answers.
    std::map<std::uint64_t, std::vector<DynGrip>> table;
    std::size_t asked = 0; // references the grip reader was asked about

    // The canvas size and the stored view repeat kView, so that code using the session's own view
    // and code handed kView agree on where a grip lies. Derived fixtures that override SetUp call
    // this one first.
    void SetUp() override {
        s.new_drawing(false);
        s.canvas_size = {200, 100};
        s.settings.gripsize = 5;
        ASSERT_TRUE(s.docs[s.current].store_view({{10, 5}, 10}));
        // Takes the place of the reader that CadApp::make installed. The lambda holds `this`,
        // which is sound because the fixture owns the app that stores it.
        state.dyn_services.grips = [this](const zendral_model::Drawing&, Handle h) {
            // Counted before the lookup, so a reference without grips counts as asked too.
            ++asked;
            const auto it = table.find(h.value);
            return it == table.end() ? std::vector<DynGrip>{} : it->second;
        };
    }
    // Adds a reference to "Door" without defining that block, since the grips come from the table
    // alone. If adding fails, the test is marked failed and goes on with a default handle.
    Handle add_reference(std::vector<DynGrip> grips = {}) {
        zendral_model::Insert ins;
        ins.block = "Door";
        auto h = s.add_entity(EntityKind{zendral_model::Boxed<zendral_model::Insert>(ins)});
        EXPECT_TRUE(h);
        if (!h) return {};
        table[h->value] = std::move(grips);
        return *h;
    }
    // Writes the name into the entity without adding a layer, which lets a test put a reference on
    // a layer the table does not have.
    void put_on_layer(Handle h, const std::string& layer) {
        auto d = s.doc_mut();
        ASSERT_TRUE(d);
        ASSERT_TRUE((*d)->modify_entity(h, [&](zendral_model::Entity& e) { e.common.layer = layer; }));
    }
    // The layer has to be ensured first, because the result of layer_mut() is dereferenced without
    // a check.
    void add_locked_layer(const std::string& name) {
        auto d = s.doc_mut();
        ASSERT_TRUE(d);
        (*d)->ensure_layer(name);
        (*d)->layer_mut(name)->locked = true;
    }
    // Gives one handle per grip, not per reference: a reference with two grips appears twice.
    // Comparing the result with a selection therefore works where the references have one grip
    // apiece.
    std::vector<Handle> handles_of(const GripList& list) {
        std::vector<Handle> out;
        for (const auto& [h, g] : *list) out.push_back(h);
        return out;
    }
};

using DynGripCollect = DynGripFixture;

// 250 references with one grip each, the first ten of them on the locked layer, leave 240 that
// qualify, which is more than the limit of 200. Running the selection both ways shows whether
// locked ones use up places under the limit.
TEST_F(DynGripCollect, TheFirst200ReferencesOnUnlockedLayersInSelectionOrder) {
    add_locked_layer("Locked");
    std::vector<Handle> refs;
    for (int i = 0; i < 250; ++i) refs.push_back(add_reference({grip(GripShape::Point, {static_cast<double>(i), 0.0})}));
    // The table's name differs in letter case; the reference is on that layer.
    for (int i = 0; i < 10; ++i) put_on_layer(refs[i], "LOCKED");
    // Reversed against the order of creation, so a list in drawing order instead of selection
    // order would fail.
    std::vector<Handle> selection(refs.rbegin(), refs.rend()); // the last one first
    s.set_selection(selection);
    const GripList list = of_selection(state, s);
    // The locked ones are at the end of the selection: 240 candidates.
    EXPECT_EQ(handles_of(list), std::vector<Handle>(selection.begin(), selection.begin() + 200));
    // The limit ends the collecting itself: the 40 remaining candidates and the ten locked
    // references were not asked about and then dropped.
    EXPECT_EQ(asked, 200u);

    s.set_selection(refs); // the locked ones first: passed over, not counted
    // Ten locked ones are skipped, then 200 are taken, which are the references 10 to 209.
    EXPECT_EQ(handles_of(of_selection(state, s)),
              std::vector<Handle>(refs.begin() + 10, refs.begin() + 210));
}

// The line and the unknown handle have table entries on purpose: if the reader were asked about
// them, their grips would make the list longer than the expected three.
TEST_F(DynGripCollect, OnlyFoundBlockReferencesOnUnlockedLayersAskForGrips) {
    const Handle missing_layer = add_reference({grip(GripShape::Point, {1, 1}, {}, 1),
                                                grip(GripShape::List, {2, 2}, {}, 2)});
    // A layer name without an entry in the layer table counts as unlocked, so this reference keeps
    // its grips.
    put_on_layer(missing_layer, "NotInTheTable");
    const Handle plain = add_reference(); // not a dynamic block: nothing
    auto line = s.add_entity(EntityKind{zendral_model::Line{{0, 0, 0}, {1, 0, 0}}});
    ASSERT_TRUE(line);
    table[line->value] = {grip(GripShape::Point, {0, 0})}; // never asked: not a reference
    // A handle that no entity of the drawing has, as a selection might still hold.
    const Handle gone{0xFFFFF};
    table[gone.value] = {grip(GripShape::Point, {0, 0})};
    const Handle second = add_reference({grip(GripShape::Linear, {3, 3}, {1, 0}, 5)});

    // Of the five handles, `gone` and the line are passed over, `plain` is asked but gives
    // nothing, and the other two give 2 + 1 grips.
    s.set_selection({gone, *line, missing_layer, plain, second});
    const GripList list = of_selection(state, s);
    ASSERT_EQ(list->size(), 3u);
    // The reference's grips in the reader's order, then the next reference's.
    EXPECT_EQ((*list)[0], (Hit{missing_layer, table[missing_layer.value][0]}));
    EXPECT_EQ((*list)[1], (Hit{missing_layer, table[missing_layer.value][1]}));
    EXPECT_EQ((*list)[2], (Hit{second, table[second.value][0]}));

    // Without a grip reader no reference has grips.
    state.dyn_services.grips = nullptr;
    // Taking the reader away does not change the revision. Without this call the cache would still
    // match and answer with the three grips from before.
    s.touch();
    EXPECT_TRUE(of_selection(state, s)->empty());
}

// `asked` rises by two whenever the list is built anew for the two references and stands still
// when the cache answers: 2, 2, 4, 6. Comparing two GripLists compares which list they point to,
// not the grips in it, so equality here means that nothing was rebuilt.
TEST_F(DynGripCollect, TheCacheFollowsTheDrawingItsRevisionAndTheSelection) {
    const Handle a = add_reference({grip(GripShape::Point, {1, 1})});
    const Handle b = add_reference({grip(GripShape::Point, {2, 2})});
    s.set_selection({a, b});
    const GripList first = of_selection(state, s);
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(of_selection(state, s), first); // nothing changed: the same list
    EXPECT_EQ(asked, 2u);

    s.set_selection({b, a}); // same handles, another order
    const GripList reordered = of_selection(state, s);
    EXPECT_EQ(asked, 4u);
    EXPECT_EQ(handles_of(reordered), (std::vector<Handle>{b, a}));
    // A list still held stays as it was.
    EXPECT_EQ(handles_of(first), (std::vector<Handle>{a, b}));

    // The changed table by itself is invisible to the cache. The new revision makes it ask again
    // and find 2 + 1 = 3 grips.
    table[a.value].push_back(grip(GripShape::Point, {5, 5}, {}, 9));
    s.touch(); // a new revision
    EXPECT_EQ(of_selection(state, s)->size(), 3u);
    EXPECT_EQ(asked, 6u);

    // Two new drawings alike in revision and selection are told apart.
    s.new_drawing(false);
    // The new drawing has no references, so this list and the one of the next drawing are both
    // empty. That they still differ shows that the second was built anew.
    const GripList in_first = of_selection(state, s);
    EXPECT_EQ(state.dyn_cache.doc_id, s.docs[s.current].id);
    s.new_drawing(false);
    // The condition the check rests on: with equal revisions the document id is what tells the two
    // drawings apart. If new drawings began at different revisions, the test would prove nothing.
    ASSERT_EQ(s.docs[s.current].revision, s.docs[s.current - 1].revision);
    const GripList in_second = of_selection(state, s);
    EXPECT_NE(in_second, in_first);
    EXPECT_EQ(state.dyn_cache.doc_id, s.docs[s.current].id);

    // Without a drawing: an empty list and the cache left alone.
    const Cache kept = state.dyn_cache;
    s.docs.clear();
    // With no documents left, the index 0 points at nothing. of_selection() has to notice that
    // before it reads a drawing.
    s.current = 0;
    EXPECT_TRUE(of_selection(state, s)->empty());
    EXPECT_EQ(state.dyn_cache.grips, kept.grips);
    EXPECT_EQ(state.dyn_cache.doc_id, kept.doc_id);
}

using DynGripHit = DynGripFixture;

// The square reaches from 95 to 105 in x and from 45 to 55 in y. Three points more give 92 to 108
// and 42 to 58; those borders hit, and half a point beyond them misses.
TEST_F(DynGripHit, TheFigureBoxGrownByThreePointsEdgesIncluded) {
    const Handle r = add_reference({grip(GripShape::Point, {10, 5})}); // box 95 … 105
    s.set_selection({r});
    struct Case {
        Vec2 pointer;
        bool hit;
    } cases[] = {
        {{100, 50}, true},  {{108, 50}, true},   {{92, 50}, true},  {{108, 58}, true},
        {{92, 42}, true},   {{108.5, 50}, false}, {{91.5, 50}, false}, {{100, 58.5}, false},
        {{100, 41.5}, false},
    };
    for (const Case& c : cases) {
        const auto hit = at(state, s, kView, c.pointer);
        EXPECT_EQ(hit.has_value(), c.hit) << c.pointer.x << "," << c.pointer.y;
        if (hit) {
            EXPECT_EQ(hit->first, r);
        }
    }
    // No pointer position, as when the pointer is off the canvas, hits nothing.
    EXPECT_FALSE(at(state, s, kView, std::nullopt));
}

TEST_F(DynGripHit, TheFirstInListOrderWinsAndHiddenGripsTakeNothing) {
    const Handle a = add_reference({grip(GripShape::Point, {10, 5}, {}, 3)});
    const Handle b = add_reference({grip(GripShape::List, {10, 5}, {}, 4)});
    // `b` was made second but is selected first. It wins because the order of the list decides,
    // not the age of the reference.
    s.set_selection({b, a});
    auto hit = at(state, s, kView, Vec2{100, 50});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->first, b);
    EXPECT_EQ(hit->second.node, 4);

    // Where grips are not painted they cannot be clicked either.
    s.settings.grips = 0;
    EXPECT_FALSE(at(state, s, kView, Vec2{100, 50}));
    s.settings.grips = 1;
    // Grips are switched on again first, so the limit alone decides here: two selected references
    // exceed a limit of one, and then no grip can be hit.
    s.settings.gripobjlimit = 1;
    EXPECT_FALSE(at(state, s, kView, Vec2{100, 50}));
}

// --- Painting ---

struct Painted {
    Color32 fill;
    std::vector<Vec2> outline;
};

// Takes the filled mesh and the closed path of a grip apart again and checks what holds for every
// figure, so the tests below look at fill and position alone. The i-th mesh and the i-th path must
// belong to the same grip.
std::vector<Painted> painted(const Shapes& out) {
    const auto meshes = all_of<Mesh>(out);
    const auto paths = all_of<Path>(out);
    EXPECT_EQ(meshes.size(), paths.size());
    std::vector<Painted> got;
    for (std::size_t i = 0; i < meshes.size() && i < paths.size(); ++i) {
        const Mesh& m = meshes[i];
        // One colour, a fan over the outline's points.
        EXPECT_EQ(m.vertices, paths[i].points);
        // A fan over n points has n − 2 triangles of three indices: 3 for the triangular figures,
        // 6 for the square.
        EXPECT_EQ(m.indices.size(), 3 * (m.vertices.size() - 2));
        for (const Color32& c : m.colors) EXPECT_EQ(c, m.colors.front());
        EXPECT_TRUE(paths[i].closed);
        EXPECT_EQ(paths[i].width, 1.0f);
        // The border colour is the same whether the grip is hot, lit or at rest.
        EXPECT_EQ(paths[i].color, (Color32{16, 48, 128, 255}));
        got.push_back({m.colors.front(), paths[i].points});
    }
    return got;
}

using DynGripPaint = DynGripFixture;

// Hot goes before lit, and lit before the resting colour. Unlike at(), which returns the first
// grip found, painting lights up each grip under the pointer, so two overlapping grips are both
// lit.
TEST_F(DynGripPaint, HotActiveLitUnderThePointerCyanAtRest) {
    const Color32 hot{255, 59, 59, 255}, lit{255, 127, 159, 255}, rest{38, 198, 232, 255};
    for (const theme::Tokens& t : {theme::dark_tokens(), theme::light_tokens()}) {
        EXPECT_EQ(t.grip_hot, hot);
        EXPECT_EQ(t.grip_dynamic, rest);
    }
    // Two grips on top of each other, one further right.
    const Handle a = add_reference({grip(GripShape::Point, {10, 5}, {}, 1),
                                    grip(GripShape::List, {10, 5}, {}, 2),
                                    grip(GripShape::Point, {15, 5}, {}, 3, GripPart::End)});
    s.set_selection({a});
    // In the fourth case the third grip is under the pointer and active, and it is painted hot. In
    // the last case handle and node match but the part is At instead of End, so nothing is hot: an
    // active grip is recognised by all three.
    struct Case {
        std::optional<Vec2> hover;
        std::optional<GripId> active;
        std::vector<Color32> fills;
    } cases[] = {
        {std::nullopt, std::nullopt, {rest, rest, rest}},
        {Vec2{103, 53}, std::nullopt, {lit, lit, rest}}, // both under the pointer
        {Vec2{150, 50}, std::nullopt, {rest, rest, lit}},
        {Vec2{150, 50}, GripId{a, 3, GripPart::End}, {rest, rest, hot}},
        {Vec2{100, 50}, GripId{a, 1, GripPart::At}, {hot, lit, rest}},
        {std::nullopt, GripId{a, 3, GripPart::At}, {rest, rest, rest}}, // another part
    };
    for (const Case& c : cases) {
        // Set anew in each round, since draw() would otherwise still paint the active grip of the
        // case before.
        state.active_dyn_grip = c.active;
        Shapes out;
        draw(state, s, out, kView, kView.rect, c.hover, tokens());
        const auto got = painted(out);
        ASSERT_EQ(got.size(), c.fills.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].fill, c.fills[i]) << i;
    }
    Shapes out;
    draw(state, s, out, kView, kView.rect, std::nullopt, tokens());
    const auto got = painted(out);
    expect_points(got[0].outline, outline(kView, table[a.value][0], 5.0f), "first grip");
}

// What counts is the anchor, not the figure. The second grip's anchor falls at x = −0.1 · 10 = −1
// on the screen; its square would reach from −6 to 4 and so into the clip, yet it is left out.
TEST_F(DynGripPaint, OnlyGripsWhoseAnchorIsInTheClip) {
    const Handle a = add_reference({grip(GripShape::Point, {0, 5}, {}, 1),   // x = 0: on the edge
                                    grip(GripShape::Point, {-0.1, 5}, {}, 2), // just outside
                                    grip(GripShape::Point, {10, 5}, {}, 3)});
    s.set_selection({a});
    Shapes out;
    draw(state, s, out, kView, kView.rect, std::nullopt, tokens());
    const auto got = painted(out);
    ASSERT_EQ(got.size(), 2u);
    expect_points(got[0].outline, outline(kView, table[a.value][0], 5.0f), "on the edge");
    // The second figure painted is the third grip of the table, as the one in between was dropped.
    expect_points(got[1].outline, outline(kView, table[a.value][2], 5.0f), "inside");
}

// --- Clicks ---

// A stand-in for the grip command: it runs until Enter.
class GripMachine final : public zendral_engine::Interactive {
  public:
    std::string name() const override { return "grip"; }
    zendral_engine::Prompt prompt(const Session&) override {
        return zendral_engine::Prompt::make("Specify stretch point", {.point = true, .enter = true});
    }
    // Input other than Enter leaves the command running, so a test decides by itself when the grip
    // stops being active.
    EngineResult<zendral_engine::Step> input(Session&, Input in) override {
        if (std::holds_alternative<Input::Enter>(in.v)) return zendral_engine::Step::Done;
        return zendral_engine::Step::Continue;
    }
};

// A plain function, because the command row stores a pointer to it. Each start gets a fresh
// machine.
EngineResult<std::unique_ptr<zendral_engine::Interactive>> start_grip_machine(const Session&) {
    return std::unique_ptr<zendral_engine::Interactive>(std::make_unique<GripMachine>());
}

// Registers a "grip" command and a drag starter that notes its arguments before starting that
// command. A test can so check both which grip was handed over and what the running command does
// to the canvas state.
struct DynGripClick : DynGripFixture {
    std::vector<GripId> drags;
    void SetUp() override {
        DynGripFixture::SetUp();
        zendral_engine::CommandSpec row;
        row.name = "grip";
        row.title = "Grip";
        row.interactive = true;
        row.starter = &start_grip_machine;
        s.extra_commands.push_back(row);
        state.dyn_services.start_drag = [this](Session& session, Handle h, std::int32_t node,
                                               GripPart part) {
            drags.push_back({h, node, part});
            // The outcome of the start goes back to click(), which makes the grip active on
            // success and echoes the error otherwise.
            return session.start("grip");
        };
    }
};

TEST_F(DynGripClick, ADragGripDropsTheHotGripsAndStaysHotWhileTheGripCommandRuns) {
    const Handle a = add_reference({grip(GripShape::Linear, {10, 5}, {1, 0}, 4, GripPart::End)});
    s.set_selection({a});
    // An ordinary hot grip put there beforehand, so that the empty list after the click shows that
    // a drag grip clears it.
    state.hot_grips = {{a, 0}};
    const auto hit = at(state, s, kView, Vec2{100, 50});
    ASSERT_TRUE(hit);
    click(state, s, *hit);
    EXPECT_TRUE(state.hot_grips.empty());
    EXPECT_EQ(drags, (std::vector<GripId>{{a, 4, GripPart::End}}));
    ASSERT_TRUE(s.running);
    EXPECT_EQ(state.active_dyn_grip, (GripId{a, 4, GripPart::End}));

    // One frame as the canvas sees it: first the upkeep of hot and active grips, then the
    // painting. at(0) throws if nothing was painted instead of reading past the end.
    const auto fill = [&] {
        canvas::keep_hot_grips(state, s);
        Shapes out;
        draw(state, s, out, kView, kView.rect, std::nullopt, tokens());
        return painted(out).at(0).fill;
    };
    EXPECT_EQ(fill(), tokens().grip_hot);
    EXPECT_EQ(fill(), tokens().grip_hot); // still, a frame later
    ASSERT_TRUE(s.input(Input{Input::Enter{}}));
    EXPECT_FALSE(s.running);
    // Ending the command changes the session, while the active grip is kept in the canvas state.
    // It is let go in the frame run by fill(), so the check after this line has to come second.
    EXPECT_EQ(fill(), tokens().grip_dynamic);
    EXPECT_FALSE(state.active_dyn_grip);
}

// The hits are built by hand and the reference has no grips in the table: click() works from the
// hit it is given and does not look the grip up again.
TEST_F(DynGripClick, AFailedStartIsEchoedAndNothingBecomesActive) {
    const Handle a = add_reference();
    state.dyn_services.start_drag = [](Session&, Handle, std::int32_t, GripPart) {
        return EngineResult<void>(
            zendral_base::fail(zendral_engine::EngineError::message("no such grip")));
    };
    state.hot_grips = {{a, 1}};
    click(state, s, Hit{a, grip(GripShape::Point, {1, 1})});
    // The ordinary hot grips are dropped even though the start failed.
    EXPECT_TRUE(state.hot_grips.empty());
    EXPECT_FALSE(state.active_dyn_grip);
    ASSERT_FALSE(s.history.empty());
    EXPECT_EQ(s.history.back(), "no such grip");

    // Without a drag starter the click must not call an empty function; it answers with a line in
    // the history.
    state.dyn_services.start_drag = nullptr;
    click(state, s, Hit{a, grip(GripShape::Point, {1, 1})});
    EXPECT_EQ(s.history.back(), "dynamic grip editing is not available yet");
    EXPECT_FALSE(state.active_dyn_grip);
}

TEST_F(DynGripClick, AListGripOpensItsMenuInPlaceOfAnOpenOne) {
    const Handle a = add_reference();
    state.hot_grips = {{a, 1}};
    // A list grip never reaches the drag starter. It stores the hit as the open menu and, unlike a
    // drag grip, leaves the hot grips alone. A second click replaces the stored hit.
    const Hit first{a, list_grip({1, 1}, {"Open", "Closed"}, 2)};
    const Hit second{a, list_grip({2, 2}, {"Left", "Right"}, 3)};
    click(state, s, first);
    EXPECT_EQ(state.dyn_menu, first);
    // Marks that the press which opened the menu is still under way, so that menu() does not take
    // it for a press outside.
    EXPECT_TRUE(state.dyn_menu_opened);
    click(state, s, second);
    EXPECT_EQ(state.dyn_menu, second);
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(state.hot_grips, (std::vector<zendral_engine::GripRef>{{a, 1}}));
}

// The canvas asks the dynamic grips first, for clicks and for windows.
TEST_F(DynGripClick, TheCanvasClicksDynamicGripsBeforeGripsAndStartsNoWindowOnThem) {
    // A line whose start grip lies under the reference's grip.
    auto line = s.add_entity(EntityKind{zendral_model::Line{{10, 5, 0}, {20, 5, 0}}});
    ASSERT_TRUE(line);
    const Handle ref = add_reference({list_grip({10, 5}, {"Open", "Closed"})});
    s.set_selection({*line, ref});
    // Counts the edits started from ordinary grips, to tell which of the two kinds took a click.
    std::size_t grip_edits = 0;
    state.start_grip_edit = [&](Session&, std::vector<zendral_engine::GripRef>) {
        ++grip_edits;
        return EngineResult<void>{};
    };
    // At (100, 50) the line's start grip and the reference's grip coincide, and the line comes
    // first in the selection. The dynamic grip must win all the same.
    PointerFrame press;
    press.pos = Vec2{100, 50};
    press.primary_click = true;
    canvas::pointer_actions(state, s, kView, kView, press, true);
    ASSERT_TRUE(state.dyn_menu);
    EXPECT_EQ(state.dyn_menu->first, ref);
    EXPECT_EQ(grip_edits, 0u);
    EXPECT_EQ(s.selection(), (std::vector<Handle>{*line, ref})); // no pick either

    // Away from the reference's grip the line's end grip is clicked.
    press.pos = Vec2{200, 50};
    // The line ends at (20, 5), which is (200, 50) on the screen and 100 points away from the
    // reference's grip.
    canvas::pointer_actions(state, s, kView, kView, press, true);
    EXPECT_EQ(grip_edits, 1u);

    PointerFrame drag;
    drag.pos = Vec2{150, 80};
    drag.primary_down = true;
    drag.drag_started = true;
    // Where the press began decides, not where the pointer is now: `pos` lies on nothing, but this
    // origin is inside the grip's hit box.
    drag.press_origin = Vec2{102, 52};
    // Leaves the line out of the selection, so the dynamic grip alone can hold the window back.
    s.set_selection({ref});
    canvas::pointer_actions(state, s, kView, kView, drag, true);
    EXPECT_FALSE(state.window_drag);
    EXPECT_FALSE(s.window_corner);
    drag.press_origin = Vec2{150, 20}; // on nothing: a window starts
    canvas::pointer_actions(state, s, kView, kView, drag, true);
    EXPECT_TRUE(s.window_corner);
}

// --- The list menu ---

// What the stand-in for `blocks.reference.set` was given, and its answer.
struct SetLog {
    std::vector<nlohmann::json> args;
    std::optional<std::string> fail;
};
// Shared state behind a function, because record_set is stored as a plain function pointer and
// cannot capture the fixture. It outlives a test, so SetUp empties it.
SetLog& set_log() {
    static SetLog log;
    return log;
}
EngineResult<zendral_engine::JsonValue> record_set(Session&, const nlohmann::json& args) {
    // Noted before the failure is considered, so a refused call shows up in the log as well.
    set_log().args.push_back(args);
    if (set_log().fail) {
        return zendral_base::fail(zendral_engine::EngineError::message(*set_log().fail));
    }
    return zendral_engine::JsonValue(nlohmann::json::object());
}

// The index in the toolkit's KeysDown array that SetUp maps Escape to; frame() has to write to the
// same one.
constexpr int kEscapeKey = 27;

// Frames of the toolkit without a window: the menu runs in each, with the
// pointer and buttons where the test puts them.
struct DynGripMenu : DynGripFixture {
    ImGuiContext* ctx = ImGui::CreateContext();
    // Off the display, so nothing is hovered until a test moves the pointer.
    ImVec2 pointer{-100.0f, -100.0f};
    bool down = false;
    bool escape = false;
    std::string current = "closed"; // the property's value, in another case
    Hit hit;

    void SetUp() override {
        DynGripFixture::SetUp();
        ImGuiIO& io = ImGui::GetIO();
        // No settings file is read or written, so window positions from an earlier run cannot move
        // the menu.
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(400, 300);
        io.DeltaTime = 1.0f / 60.0f;
        io.KeyMap[ImGuiKey_Escape] = kEscapeKey;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Fetching the pixels builds the font atlas, which the toolkit needs before the first
        // NewFrame.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        set_log() = {};
        zendral_engine::CommandSpec row;
        row.name = "blocks.reference.set";
        row.title = "Set Dynamic Property";
        row.run = &record_set;
        s.extra_commands.push_back(row);
        // The property is spelled "VISIBILITY1" here and "Visibility1" in the grip, so the menu
        // must match names regardless of letter case. `current` is read at every call, which lets
        // a test change the value between frames.
        state.dyn_services.properties = [this](const zendral_model::Drawing&, Handle) {
            using zendral_model::dynblock::CustomProperty;
            return std::optional<std::pair<std::string, std::vector<CustomProperty>>>{
                {"Door", {CustomProperty{"Distance1", "4", {}, true},
                          CustomProperty{"VISIBILITY1", current, {"Open", "Closed"}, true}}}};
        };
        // "Half" is a choice of the grip but not of the property above. The entries of the menu
        // come from the grip.
        hit = Hit{add_reference(), list_grip({10, 5}, {"Open", "Closed", "Half"})};
    }
    void TearDown() override { ImGui::DestroyContext(ctx); }

    // One frame; the menu's window afterwards, when it was shown.
    ImGuiWindow* frame() {
        ImGuiIO& io = ImGui::GetIO();
        // The input has to be in place before NewFrame, which turns the button and key states into
        // presses and releases.
        io.MousePos = pointer;
        io.MouseDown[0] = down;
        io.KeysDown[kEscapeKey] = escape;
        ImGui::NewFrame();
        menu(app, kView);
        ImGui::Render();
        for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows) {
            // NewFrame sets WasActive from the frame before, so a window is found from its second
            // frame on and once more in the first frame without it. The name is compared by its
            // beginning, since handle and node follow.
            if (w->WasActive && std::string(w->Name).rfind("dyn-grip-list", 0) == 0) return w;
        }
        return nullptr;
    }
    // Opens the menu as a click on the grip does, in the frame of that press.
    void open() {
        // The click sets the menu, and the first frame still has the button down over the grip, as
        // on a real canvas. The next frame releases it, and the last one gives the window time to
        // settle its size.
        click(state, s, hit);
        pointer = ImVec2(100, 50);
        down = true;
        frame();
        down = false;
        frame();
        frame(); // laid out by now
    }
    // The centre of entry i of the shown menu.
    ImVec2 entry(ImGuiWindow* w, int i) {
        // Assumes entries stacked at font size plus spacing. With the toolkit's default style that
        // is 13 + 4 = 17, so the centre of entry 1 lies 8 + 17 + 6.5 = 31.5 below the window's
        // top.
        const ImGuiStyle& st = ImGui::GetStyle();
        const float row = ImGui::GetFontSize() + st.ItemSpacing.y;
        return ImVec2(w->Pos.x + st.WindowPadding.x + 4.0f,
                      w->Pos.y + st.WindowPadding.y + row * static_cast<float>(i) +
                          ImGui::GetFontSize() / 2.0f);
    }
    // One frame with the button down and one with it up, so an entry gets its click whether it
    // acts on the press or on the release.
    void press_at(ImVec2 p) {
        pointer = p;
        down = true;
        frame();
        down = false;
        frame();
    }
};

TEST_F(DynGripMenu, OpensAtTheGripAndThePressThatOpenedItKeepsItOpen) {
    open();
    ASSERT_TRUE(state.dyn_menu);
    // menu() has cleared the mark during the frames of open(); from now on a press outside does
    // close the menu.
    EXPECT_FALSE(state.dyn_menu_opened);
    ImGuiWindow* w = frame();
    ASSERT_NE(w, nullptr);
    // (P.x − s, P.y + 1.5 s) with P = (100, 50) and s = 5.
    // (The toolkit puts windows on whole points.)
    EXPECT_EQ(w->Pos.x, 95.0f);
    // 50 + 1.5 · 5 = 57.5, which becomes 57.
    EXPECT_EQ(w->Pos.y, std::floor(57.5f));
    EXPECT_EQ(std::string(w->Name), "dyn-grip-list" + hit.first.hex() + "7");
    EXPECT_TRUE(set_log().args.empty());
}

TEST_F(DynGripMenu, APressOutsideOrEscapeClosesItWithoutAChange) {
    open();
    // Still on the 400 × 300 display, but far from the menu near (95, 57).
    press_at(ImVec2(300, 250));
    EXPECT_FALSE(state.dyn_menu);
    EXPECT_EQ(frame(), nullptr);

    open();
    escape = true;
    frame();
    escape = false;
    EXPECT_FALSE(state.dyn_menu);
    EXPECT_TRUE(set_log().args.empty());

    // A press on the menu but beside its entries keeps it.
    open();
    ImGuiWindow* w = frame();
    ASSERT_NE(w, nullptr);
    // One point below the top edge is still window padding, above the first entry, and so inside
    // the window without choosing anything.
    press_at(ImVec2(w->Pos.x + w->Size.x - 1.0f, w->Pos.y + 1.0f));
    EXPECT_TRUE(state.dyn_menu);
}

TEST_F(DynGripMenu, AChosenEntryIsSetOnTheReferenceEvenWhenCurrent) {
    // A choice closes the menu, so each round opens it again. The second entry equals the current
    // value apart from its letter case and is sent nevertheless.
    for (const int i : {0, 1}) { // "Open", then the current "Closed"
        open();
        ImGuiWindow* w = frame();
        ASSERT_NE(w, nullptr);
        press_at(entry(w, i));
        EXPECT_FALSE(state.dyn_menu) << i;
    }
    const nlohmann::json want[] = {
        {{"handle", hit.first.hex()}, {"name", "Visibility1"}, {"value", "Open"}},
        {{"handle", hit.first.hex()}, {"name", "Visibility1"}, {"value", "Closed"}},
    };
    ASSERT_EQ(set_log().args.size(), 2u);
    EXPECT_EQ(set_log().args[0], want[0]);
    EXPECT_EQ(set_log().args[1], want[1]);
    // The JSON library keeps object keys sorted, so the text is predictable. Comparing it also
    // rules out further keys.
    EXPECT_EQ(set_log().args[0].dump(),
              R"({"handle":")" + hit.first.hex() + R"(","name":"Visibility1","value":"Open"})");
}

TEST_F(DynGripMenu, AFailedSetIsEchoedOnceAndTheMenuIsClosed) {
    set_log().fail = "Visibility1: no such state";
    open();
    ImGuiWindow* w = frame();
    ASSERT_NE(w, nullptr);
    // Taken after the menu is open, so the count covers just the choice. press_at() runs two
    // frames, and one new line shows that the second did not send or echo again.
    const std::size_t before = s.history.size();
    press_at(entry(w, 2));
    EXPECT_FALSE(state.dyn_menu);
    ASSERT_EQ(set_log().args.size(), 1u);
    EXPECT_EQ(set_log().args[0]["value"], "Half");
    ASSERT_EQ(s.history.size(), before + 1);
    EXPECT_EQ(s.history.back(), "Visibility1: no such state");
}

// The row of the entry shown selected, from the middle of what is filled in
// the toolkit's selection colour; none when nothing is.
std::optional<int> selected_row(ImGuiWindow* w, float row, float top) {
    // The pointer must not rest on the selected entry, as the toolkit paints a hovered one in a
    // different colour. After open() it is at (100, 50), above the menu.
    const ImU32 header = ImGui::GetColorU32(ImGuiCol_Header);
    float lo = FLT_MAX, hi = -FLT_MAX;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) {
        if (v.col != header) continue;
        lo = std::min(lo, v.pos.y);
        hi = std::max(hi, v.pos.y);
    }
    // The bounds start crossed over, so they are still that way when no vertex had the colour.
    if (lo > hi) return std::nullopt;
    // The middle is used because the highlight reaches into the spacing around its row. With rows
    // of 17 and top = 65, entry 1 is filled from 80 to 97: the middle gives 23.5 / 17, row 1,
    // while the upper edge would give row 0.
    return static_cast<int>(std::floor(((lo + hi) / 2.0f - top) / row));
}

TEST_F(DynGripMenu, TheCurrentValueIsSelectedWhateverItsLetterCase) {
    open();
    ImGuiWindow* w = frame();
    ASSERT_NE(w, nullptr);
    const ImGuiStyle& st = ImGui::GetStyle();
    const float row = ImGui::GetFontSize() + st.ItemSpacing.y;
    const float top = w->Pos.y + st.WindowPadding.y;
    EXPECT_EQ(selected_row(w, row, top), 1);

    // The property reader returns this at its next call, so one more frame is enough to take the
    // selection away.
    current = "Nothing of the list";
    w = frame();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(selected_row(w, row, top), std::nullopt);
}

// --- Real drawings ---

// The dynamic-block drawings of the shared sample corpus (ZENDRAL_CORPUS,
// else the shared one).
std::filesystem::path dynamic_block_drawing(const std::string& name) {
    // The environment variable names the corpus folder itself; the subfolder is added in both
    // cases.
    if (const char* dir = std::getenv("ZENDRAL_CORPUS"))
        return std::filesystem::path(dir) / "dynamic-blocks" / name;
    return std::filesystem::path("/work/shared/corpus/dynamic-blocks") / name;
}

// The application as made for the user, showing a real dynamic-block
// drawing with its references selected; none when the corpus is missing.
std::optional<CadApp> app_showing(const std::string& file) {
    // A file that cannot be opened gives none, and the callers skip. A file that opens but cannot
    // be read as a drawing also marks the test as failed before it gives none.
    std::ifstream in(dynamic_block_drawing(file), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    auto drawing = zendral_io::dxf_read::read(bytes);
    EXPECT_TRUE(drawing) << drawing.error().display();
    if (!drawing) return std::nullopt;
    // Nothing in dyn_services is replaced here, so the grips, the values and the drag start are
    // those that CadApp::make wires up.
    std::optional<CadApp> app = CadApp::make(Session::empty());
    Session& s = app->session;
    s.docs.push_back(zendral_engine::DocState::make(std::move(*drawing), file, std::nullopt));
    s.current = 0;
    std::vector<Handle> refs;
    // Looks at the entities directly in the model and keeps the block references, in the drawing's
    // order.
    for (const auto& e : s.docs[s.current].drawing->model) {
        if (e->kind.id() == zendral_model::KindId::Insert) refs.push_back(e->handle);
    }
    s.set_selection(refs);
    return app;
}

TEST(DynGripDrawing, ClickingARealDragGripStartsTheGripCommand) {
    std::optional<CadApp> app = app_showing("BLOCKLINEARPARAMETER.dxf");
    if (!app) GTEST_SKIP() << "no corpus drawing";
    Session& s = app->session;
    const GripList list = of_selection(app->canvas, s);
    const auto linear = std::find_if(list->begin(), list->end(), [](const Hit& h) {
        return h.second.shape == GripShape::Linear;
    });
    ASSERT_NE(linear, list->end());
    click(app->canvas, s, *linear);
    ASSERT_TRUE(s.running);
    EXPECT_EQ(s.running->name, "grip");
    EXPECT_EQ(s.history.back(), "** STRETCH **");
    EXPECT_EQ(app->canvas.active_dyn_grip,
              (GripId{linear->first, linear->second.node, linear->second.part}));

    // A grip the reference does not have: the engine's refusal is echoed.
    s.cancel();
    // Cleared by hand, so the last check of this test shows that the refused click did not set it.
    app->canvas.active_dyn_grip.reset();
    Hit gone = *linear;
    gone.second.node = -12345;
    click(app->canvas, s, gone);
    EXPECT_FALSE(s.running);
    EXPECT_EQ(s.history.back(), "no such grip");
    EXPECT_FALSE(app->canvas.active_dyn_grip);
}

// The application as made for the user reads the grips and values of real
// dynamic-block references.
TEST(DynGripDrawing, SelectedReferencesOfARealDrawingShowTheirGrips) {
    struct Case {
        const char* file;
        GripShape shape; // a shape the drawing's grips include
    } cases[] = {
        {"BLOCKLINEARPARAMETER.dxf", GripShape::Linear},
        {"BLOCKPOINTPARAMETER.dxf", GripShape::Point},
        {"BLOCKVISIBILITYPARAMETER.dxf", GripShape::List},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::optional<CadApp> app = app_showing(c.file);
        // The skip leaves the whole test, so a missing file also ends the cases after it.
        if (!app) GTEST_SKIP() << "no corpus drawing";
        Session& s = app->session;
        const GripList list = of_selection(app->canvas, s);
        ASSERT_FALSE(list->empty());
        const auto with_shape = std::find_if(list->begin(), list->end(), [&](const Hit& h) {
            return h.second.shape == c.shape;
        });
        ASSERT_NE(with_shape, list->end());
        // The remaining checks are about choices, which matter for the menu of a list grip.
        if (c.shape != GripShape::List) continue;
        // The menu marks the reference's current state among the choices.
        const Hit& hit = *with_shape;
        const auto props =
            zendral_model::dynblock::reference::custom_properties(*s.docs[s.current].drawing,
                                                                  hit.first);
        ASSERT_TRUE(props);
        std::string current;
        for (const auto& p : props->second) {
            // Names are matched regardless of ASCII letter case, as in the menu. If no property
            // matches, `current` stays empty and the next check fails.
            if (zendral_base::utf8::ascii_iequal(p.name, hit.second.property)) current = p.value;
        }
        ASSERT_FALSE(current.empty());
        // Compared exactly here: the value in the drawing must be spelled like one of the grip's
        // choices.
        ASSERT_NE(std::find(hit.second.choices.begin(), hit.second.choices.end(), current),
                  hit.second.choices.end());
    }
}

} // namespace
} // namespace zendral_ui::dyngrips
