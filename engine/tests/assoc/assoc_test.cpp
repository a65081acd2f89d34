// Associative dimensions: following the geometry after MOVE, STRETCH and grip
// edits, dropping ties that no longer hold, the point tolerance, the snap
// positions, choosing a snap for a point and tying a series of dimensions.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::assoc::DrawingPtr;
using zendral_engine::assoc::Found;
using zendral_engine::assoc::SnapIndex;
using zendral_geom::Vec2;
using zendral_model::Arc;
using zendral_model::AssocSnap;
using zendral_model::Circle;
using zendral_model::Common;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Line;
using zendral_model::LwPolyline;
using zendral_model::Space;
using zendral_model::Vec3;
namespace assoc = zendral_engine::assoc;

using zendral_geom::kPi;

// Snaps that carry no data are shared here; those with a vertex index, an angle or a second entity
// are built where they are used.
const AssocSnap kStart{AssocSnap::Start{}};
const AssocSnap kEnd{AssocSnap::End{}};
const AssocSnap kMid{AssocSnap::Mid{}};
const AssocSnap kCenter{AssocSnap::Center{}};

// Lines lie at z 0 while linear_dim puts its points at z 7, so a tie has to be matched on x and y
// alone.
EntityKind seg(Vec2 a, Vec2 b) {
    return EntityKind{Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

// A horizontal linear dimension of (0,0)-(10,0), its dimension line at y 5,
// drawn in the block "*D1"; z values 7 show that only x and y are touched.
Dimension linear_dim() {
    // Each point has its own x and y, so a result that moved or swapped the wrong point compares
    // unequal.
    Dimension d;
    d.kind = DimKind{DimKind::Linear{0.0}};
    d.defpt = {10, 5, 7};
    d.textMid = {5, 6, 7};
    d.p13 = {0, 0, 7};
    d.p14 = {10, 0, 7};
    d.p15 = {1, 1, 7};
    d.p16 = {2, 2, 7};
    d.block = "*D1";
    return d;
}

EntityKind dim_kind(Dimension d) {
    return EntityKind{zendral_model::Boxed<Dimension>(std::move(d))};
}

// Builds an expected dimension: the copy has just the listed points moved in x and y, while z,
// ties and block stay as they were. Callers that expect a redraw must therefore adjust the block
// themselves.
Dimension shifted(Dimension d, std::vector<Vec3 Dimension::*> points, Vec2 by) {
    for (Vec3 Dimension::*p : points) {
        (d.*p).x += by.x;
        (d.*p).y += by.y;
    }
    return d;
}

// Members are initialised in the order they are declared, and that order matters here: add needs
// the session, and dim needs the handle in line. Moving line below dim would tie the dimension to
// a handle not yet set.
struct AssocSheet {
    zendral_engine::testing::Harness h;
    Session& s = h.session();

    Handle add(EntityKind kind, Space space = Space::model()) {
        auto added = make_mut(s.docs[s.current].drawing).add(space, Common{}, std::move(kind));
        EXPECT_TRUE(added);
        return *added;
    }
    // The line (0,0)-(10,0) with the linear dimension tied to its two ends.
    Handle line = add(seg({0, 0}, {10, 0}));
    Handle dim = add(dim_kind(tied(linear_dim(), line)));

    // Replaces whatever ties the dimension had. p13 comes first and p14 second, and tests compare
    // the tie lists in that order.
    static Dimension tied(Dimension d, Handle to) {
        d.assoc = {DimAssoc{"p13", to, kStart}, DimAssoc{"p14", to, kEnd}};
        return d;
    }
    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
    const DrawingPtr& ptr() const { return s.docs[s.current].drawing; }
    // Returns a copy, so a test calls it again after each command to see the new state.
    Dimension dimension(Handle h) const { return *(*drawing().entity(h))->kind.get<Dimension>(); }
    Dimension dimension() const { return dimension(dim); }
    void run(const char* name, json args) {
        // A failed ASSERT returns from this helper alone; the calling test carries on with its
        // next line.
        auto r = s.execute(name, args);
        ASSERT_TRUE(r.ok()) << name << ": " << r.error().text();
    }
};

// --- following commands ---

TEST(AssocUpkeep, DimensionFollowsMoveStretchAndGripEditsOfItsLine) {
    // The empty handle does no harm because this dimension supplies only points to the
    // expectations; its ties are replaced before the comparison.
    const Dimension tied = AssocSheet::tied(linear_dim(), Handle{});
    const auto all =
        std::vector<Vec3 Dimension::*>{&Dimension::defpt, &Dimension::textMid, &Dimension::p13,
                                       &Dimension::p14,   &Dimension::p15,     &Dimension::p16};
    struct Case {
        const char* what;
        const char* command;
        json args; // "@line" in handles is replaced by the line's handle
        std::vector<Vec3 Dimension::*> moved;
        Vec2 by;
    };
    // Grip 1 is the line's midpoint, so taking it from (5,0) to (3,1) moves everything by (-2,1).
    // Grip 2 is the end, and going from (10,0) to (12,0) gives (2,0). The stretch window spans x 9
    // to 11 and so catches the end at (10,0) but not the start.
    const std::vector<Case> cases = {
        {"move the line: the whole dimension keeps its offset",
         "move",
         {{"delta", {3, 4}}},
         all,
         {3, 4}},
        {"grip-move about the midpoint: a rigid move",
         "grip.move",
         {{"index", 1}, {"to", {3, 1}}, {"mode", "move"}},
         all,
         {-2, 1}},
        {"stretch one end: only p14 follows",
         "stretch",
         {{"window", {{9, -1}, {11, 1}}}, {"delta", {0, 3}}},
         {&Dimension::p14},
         {0, 3}},
        {"grip-stretch the end point: only p14 follows",
         "grip.stretch",
         {{"index", 2}, {"to", {12, 0}}},
         {&Dimension::p14},
         {2, 0}},
        {"grip-stretch the start point: only p13 follows",
         "grip.stretch",
         {{"index", 0}, {"to", {-1, -1}}},
         {&Dimension::p13},
         {-1, -1}},
    };
    for (const Case& c : cases) {
        // A new sheet for each case, so the displacements do not add up from one case to the next.
        AssocSheet f;
        json args = c.args;
        args["handles"] = json::array({f.line.hex()});
        f.run(c.command, args);
        Dimension want = shifted(tied, c.moved, c.by);
        // Ties and block are copied from the result so that the whole-value comparison judges the
        // points and the remaining fields. The ties get their own check against the real line
        // handle below.
        want.assoc = f.dimension().assoc;
        // The block that draws it is drawn again.
        EXPECT_TRUE(f.dimension().block) << c.what;
        want.block = f.dimension().block;
        EXPECT_EQ(f.dimension(), want) << c.what;
        EXPECT_EQ(f.dimension().assoc, AssocSheet::tied(linear_dim(), f.line).assoc) << c.what;
    }
}

TEST(AssocUpkeep, MovingLineAndDimensionTogetherChangesNothingMore) {
    AssocSheet f;
    f.run("move", {{"handles", {f.line.hex(), f.dim.hex()}}, {"delta", {5, 5}}});
    // The move itself shifted the dimension; the upkeep finds zero
    // displacement and moves nothing a second time.
    const Dimension d = f.dimension();
    // One shift by (5,5) puts p14 at (15,5). Had the upkeep added the line's displacement again,
    // it would be at (20,10).
    Dimension want = shifted(AssocSheet::tied(linear_dim(), f.line),
                             {&Dimension::defpt, &Dimension::textMid, &Dimension::p13,
                              &Dimension::p14, &Dimension::p15, &Dimension::p16},
                             {5, 5});
    want.block = d.block; // what MOVE does with the graphics is its own business
    EXPECT_EQ(d, want);
}

TEST(AssocUpkeep, TypedMoveOfTheLineCarriesTheDimension) {
    AssocSheet f;
    // The typed lines start the command, pick the line at (3,0), end the selection with an empty
    // entry, and give a base point and a target. The displacement is (0,-2), so defpt goes from y
    // 5 to 3 and textMid from 6 to 4.
    for (const char* line : {"move", "3,0", "", "0,0", "0,-2"})
        ASSERT_TRUE(f.h.type(line).ok()) << line;
    EXPECT_EQ(f.h.prompt(), "Command:");
    EXPECT_DOUBLE_EQ(f.dimension().p13.y, -2);
    EXPECT_DOUBLE_EQ(f.dimension().defpt.y, 3);
    EXPECT_DOUBLE_EQ(f.dimension().textMid.y, 4);
    // One undo step puts back line and dimension together.
    ASSERT_TRUE(f.s.undo().ok());
    // This comparison includes the block name, so undo must bring back "*D1" as well as the points
    // and ties.
    EXPECT_EQ(f.dimension(), AssocSheet::tied(linear_dim(), f.line));
}

TEST(AssocUpkeep, ErasedGeometryDropsTheTieAndKeepsThePoints) {
    AssocSheet f;
    const Handle other = f.add(seg({0, 20}, {10, 20}));
    auto& d = make_mut(f.s.docs[f.s.current].drawing);
    // p14 is placed on the start of the second line together with its new tie. A tie whose point
    // lies off its snap would be dropped for that reason, and the test would no longer show that a
    // tie to surviving geometry is kept.
    ASSERT_TRUE(d.modify_entity(f.dim, [&](zendral_model::Entity& e) {
        e.kind.get<Dimension>()->assoc[1] = DimAssoc{"p14", other, kStart};
        e.kind.get<Dimension>()->p14 = {0, 20, 7};
    }));
    f.run("erase", {{"handles", {f.line.hex()}}});
    Dimension want = linear_dim();
    want.p14 = {0, 20, 7};
    // Neither point moves: p13 loses its tie where it stands, and the line that p14 is tied to did
    // not change.
    want.assoc = {DimAssoc{"p14", other, kStart}};
    EXPECT_TRUE(f.dimension().block); // drawn again
    want.block = f.dimension().block;
    EXPECT_EQ(f.dimension(), want);
}

TEST(AssocUpkeep, ErasingEitherLineOfAnIntersectionDropsTheTie) {
    // An intersection tie names one line directly and the other inside the snap. Each run erases
    // one of the two, and losing either must end the tie.
    for (const bool erase_other : {false, true}) {
        AssocSheet f;
        const Handle cross = f.add(seg({5, -5}, {5, 5}));
        auto& d = make_mut(f.s.docs[f.s.current].drawing);
        ASSERT_TRUE(d.modify_entity(f.dim, [&](zendral_model::Entity& e) {
            Dimension& dim = *e.kind.get<Dimension>();
            // (5,0) is where the two lines cross, so the tie is valid before the erase.
            dim.p14 = {5, 0, 7};
            dim.assoc = {DimAssoc{"p14", f.line, AssocSnap{AssocSnap::Intersection{cross}}}};
        }));
        f.run("erase", {{"handles", {(erase_other ? cross : f.line).hex()}}});
        EXPECT_TRUE(f.dimension().assoc.empty()) << erase_other;
        EXPECT_EQ(f.dimension().p14, (Vec3{5, 0, 7})) << erase_other;
        EXPECT_TRUE(f.dimension().block) << erase_other; // drawn again
    }
}

TEST(AssocUpkeep, LayerOnlyChangeAndNoChangeLeaveTheDrawingShared) {
    AssocSheet f;
    const DrawingPtr before = f.ptr();
    DrawingPtr now = before;
    // The count is of dimensions changed. Comparing the pointers afterwards shows more than equal
    // contents: update did not even make a copy of the drawing.
    EXPECT_EQ(assoc::update(now, *before), 0u);
    EXPECT_EQ(now, before);

    // make_mut gives now a drawing of its own because before still shares the old one, so before
    // keeps the original layer.
    ASSERT_TRUE(make_mut(now).modify_entity(
        f.line, [](zendral_model::Entity& e) { e.common.layer = "Other"; }));
    // Taken after the layer change, so the pointer check below concerns update alone and not the
    // copy made by make_mut.
    const DrawingPtr recoloured = now;
    EXPECT_EQ(assoc::update(now, *before), 0u);
    EXPECT_EQ(now, recoloured);
}

TEST(AssocUpkeep, HookSkipsOtherDocumentsAndMissingBefore) {
    AssocSheet f;
    const DrawingPtr before = f.ptr();
    // The line is changed directly and not through a command, so no upkeep has run yet and the
    // calls to after_command below are the first to see the difference.
    ASSERT_TRUE(
        make_mut(f.s.docs[f.s.current].drawing).modify_entity(f.line, [](zendral_model::Entity& e) {
            e.kind = seg({0, 1}, {10, 1});
        }));
    const std::uint64_t id = f.s.docs[f.s.current].id;
    // The two calls that must do nothing come first, one without a before state and one with
    // another document's id. Once the matching call has run, p13 would be at y 1 either way and
    // they would prove nothing.
    assoc::after_command(f.s, nullptr, std::nullopt);
    assoc::after_command(f.s, &before, id + 1);
    EXPECT_DOUBLE_EQ(f.dimension().p13.y, 0);
    assoc::after_command(f.s, &before, id);
    EXPECT_DOUBLE_EQ(f.dimension().p13.y, 1);
    EXPECT_DOUBLE_EQ(f.dimension().defpt.y, 6);
}

// --- recompute rules ---

struct Recompute {
    Drawing before = Drawing::bare();
    Handle add(EntityKind k) { return *before.add(Space::model(), Common{}, std::move(k)); }
    // The drawing after replacing the payload of `h`.
    Drawing after(Handle h, EntityKind k) const {
        // Works on a copy, so several different outcomes can be derived from the same before
        // state.
        Drawing now = before;
        EXPECT_TRUE(now.modify_entity(h, [&](zendral_model::Entity& e) { e.kind = k; }));
        return now;
    }
};

TEST(AssocRecompute, DetachedPointLosesItsTieAndStays) {
    Recompute r;
    const Handle l = r.add(seg({0, 0}, {10, 0}));
    Dimension d = AssocSheet::tied(linear_dim(), l);
    d.p14 = {12, 0, 7}; // dragged off the end in an earlier command
    const Drawing now = r.after(l, seg({0, 1}, {10, 1}));
    // The arguments are the current dimension, the one to judge the ties by, and the drawings
    // before and after. p14 lies 2 units from the old end at (10,0), far beyond the tolerance, so
    // its tie is gone before any new position is worked out.
    const Dimension out = assoc::recompute(d, &d, r.before, now);
    EXPECT_EQ(out.assoc, (std::vector<DimAssoc>{DimAssoc{"p13", l, kStart}}));
    EXPECT_EQ(out.p14, (Vec3{12, 0, 7}));
    EXPECT_EQ(out.p13, (Vec3{0, 1, 7}));
    // The one remaining tie moved by (0, 1): the untied points follow it,
    // apart from a linear dimension's extension origins.
    EXPECT_EQ(out.defpt, (Vec3{10, 6, 7}));
    EXPECT_EQ(out.textMid, (Vec3{5, 7, 7}));
    EXPECT_FALSE(out.block);
}

TEST(AssocRecompute, PointToleranceGrowsWithTheSnapPosition) {
    // The end is at (1000, 0): the tolerance is 1001e-6.
    struct Case {
        double off;
        bool kept;
    };
    // 1.0005e-3 lies between 1000e-6 and 1001e-6, so it is kept only if the tolerance counts the
    // extra 1 besides the coordinate; 1.002e-3 lies just outside.
    for (const Case c : {Case{0.0, true}, Case{1.0e-3, true}, Case{1.0005e-3, true},
                         Case{1.002e-3, false}, Case{0.01, false}}) {
        Recompute r;
        const Handle l = r.add(seg({0, 0}, {1000, 0}));
        Dimension d = AssocSheet::tied(linear_dim(), l);
        d.p14 = {1000, c.off, 0};
        const Drawing now = r.after(l, seg({0, 0}, {1000, 50}));
        const Dimension out = assoc::recompute(d, &d, r.before, now);
        EXPECT_EQ(out.assoc.size(), c.kept ? 2u : 1u) << c.off;
        // A kept point lands on the new snap exactly, at y 50, and its small offset is not carried
        // along. A dropped one stays at its offset, because an untied extension origin of a linear
        // dimension does not follow.
        EXPECT_EQ(out.p14.y, c.kept ? 50.0 : c.off) << c.off;
    }
    // Near the origin the tolerance is about 1e-6.
    Recompute r;
    const Handle l = r.add(seg({0, 0}, {1, 0}));
    Dimension d = AssocSheet::tied(linear_dim(), l);
    // Here p13 is 1.5e-6 from the start at the origin, where the tolerance is 1e-6, and loses its
    // tie. p14 is 0.9e-6 from the end at (1,0) and keeps it.
    d.p13 = {0, 1.5e-6, 0};
    d.p14 = {1, 0.9e-6, 0};
    const Dimension out = assoc::recompute(d, &d, r.before, r.after(l, seg({0, 2}, {1, 2})));
    EXPECT_EQ(out.assoc, (std::vector<DimAssoc>{DimAssoc{"p14", l, kEnd}}));
}

// One tie moves by (1,1) in each case, and the kind of dimension decides which other points go
// with it. The measured origins of linear and aligned dimensions stay put, as does the defpt of an
// ordinate one.
TEST(AssocRecompute, KindsDecideWhichUntiedPointsFollow) {
    Recompute r;
    const Handle l = r.add(seg({0, 0}, {10, 0}));
    const Drawing now = r.after(l, seg({1, 1}, {11, 1}));
    const Vec2 by{1, 1};
    struct Case {
        const char* what;
        DimKind kind;
        std::vector<DimAssoc> ties;
        std::vector<Vec3 Dimension::*> moved;
    };
    const std::vector<Case> cases = {
        {"ordinate: defpt stays",
         DimKind{DimKind::Ordinate{}},
         {DimAssoc{"p13", l, kStart}},
         {&Dimension::p13, &Dimension::p14, &Dimension::p15, &Dimension::p16, &Dimension::textMid}},
        {"linear: untied p14 stays",
         DimKind{DimKind::Linear{0.0}},
         {DimAssoc{"p13", l, kStart}},
         {&Dimension::p13, &Dimension::defpt, &Dimension::p15, &Dimension::p16,
          &Dimension::textMid}},
        {"aligned: untied p13 stays",
         DimKind{DimKind::Aligned{}},
         {DimAssoc{"p14", l, kEnd}},
         {&Dimension::p14, &Dimension::defpt, &Dimension::p15, &Dimension::p16,
          &Dimension::textMid}},
        {"angular: everything follows",
         DimKind{DimKind::Angular{}},
         {DimAssoc{"p13", l, kStart}},
         {&Dimension::p13, &Dimension::p14, &Dimension::defpt, &Dimension::p15, &Dimension::p16,
          &Dimension::textMid}},
    };
    for (const Case& c : cases) {
        Dimension d = linear_dim();
        d.kind = c.kind;
        d.assoc = c.ties;
        Dimension want = shifted(d, c.moved, by);
        // recompute leaves the block empty on a dimension it changed. Drawing the graphics again
        // is a later step, which the upkeep tests see as a filled block.
        want.block.reset();
        EXPECT_EQ(assoc::recompute(d, &d, r.before, now), want) << c.what;
    }
}

TEST(AssocRecompute, TextTieMovesTextOnlyWithTheCommonDisplacement) {
    Recompute r;
    const Handle l = r.add(seg({0, 0}, {10, 0}));
    Dimension d = AssocSheet::tied(linear_dim(), l);
    // The text is set on the line's midpoint so that its tie holds before the change and is not
    // dropped as detached.
    d.textMid = {5, 0, 7};
    d.assoc.push_back(DimAssoc{"text", l, kMid});
    // One end stretched: the displacements disagree and the text stays,
    // although its snap moved.
    Dimension out = assoc::recompute(d, &d, r.before, r.after(l, seg({0, 0}, {20, 0})));
    EXPECT_EQ(out.textMid, (Vec3{5, 0, 7}));
    EXPECT_EQ(out.p14, (Vec3{20, 0, 7}));
    EXPECT_EQ(out.assoc.size(), 3u);
    // A rigid move: the text follows once, by the common vector.
    out = assoc::recompute(d, &d, r.before, r.after(l, seg({0, 2}, {10, 2})));
    EXPECT_EQ(out.textMid, (Vec3{5, 2, 7}));
    EXPECT_EQ(out.defpt, (Vec3{10, 7, 7}));
}

TEST(AssocRecompute, TiesThatCanNoLongerResolveAreDropped) {
    Recompute r;
    const Handle a = r.add(seg({0, 0}, {10, 10}));
    const Handle b = r.add(seg({0, 10}, {10, 0}));
    LwPolyline pl;
    pl.vertices = {{{0, 0}, 0, 0, 0}, {{5, 0}, 0, 0, 0}, {{5, 5}, 0, 0, 0}};
    const Handle p = r.add(EntityKind{pl});

    Dimension d = linear_dim();
    // The diagonals cross at (5,5), so p13 sits on the intersection before the second line is
    // turned.
    d.p13 = {5, 5, 0};
    d.assoc = {DimAssoc{"p13", a, AssocSnap{AssocSnap::Intersection{b}}}};
    // The second line turned parallel to the first.
    Dimension out = assoc::recompute(d, &d, r.before, r.after(b, seg({0, 1}, {10, 11})));
    EXPECT_TRUE(out.assoc.empty());
    EXPECT_EQ(out.p13, (Vec3{5, 5, 0}));
    EXPECT_FALSE(out.block);

    // Vertex indexes start at 0, so 2 is the third vertex at (5,5), where p13 already lies.
    // Removing the last vertex leaves indexes 0 and 1.
    d.assoc = {DimAssoc{"p13", p, AssocSnap{AssocSnap::Vertex{2}}}};
    LwPolyline shorter = pl;
    shorter.vertices.pop_back();
    out = assoc::recompute(d, &d, r.before, r.after(p, EntityKind{shorter}));
    EXPECT_TRUE(out.assoc.empty());

    // An unknown point name is dropped as well.
    d.assoc = {DimAssoc{"P13", p, AssocSnap{AssocSnap::Vertex{2}}}};
    EXPECT_TRUE(assoc::recompute(d, &d, r.before, r.before).assoc.empty());
}

TEST(AssocRecompute, WithoutOldTheCurrentDimensionIsTheReference) {
    Recompute r;
    const Handle l = r.add(seg({0, 0}, {10, 0}));
    // Created in the same command: the current points are on the old snaps.
    const Dimension d = AssocSheet::tied(linear_dim(), l);
    // With no old dimension, the ties are judged by the current points against the before drawing.
    // They match there, so both ties hold and defpt goes from y 5 to 8.
    const Dimension out = assoc::recompute(d, nullptr, r.before, r.after(l, seg({0, 3}, {10, 3})));
    EXPECT_EQ(out.assoc.size(), 2u);
    EXPECT_EQ(out.defpt, (Vec3{10, 8, 7}));
}

// --- snap positions ---

TEST(AssocSnapPoint, PositionsByKindAndSnap) {
    Drawing d = Drawing::bare();
    const auto add = [&](EntityKind k) { return *d.add(Space::model(), Common{}, std::move(k)); };
    const Handle line = add(seg({0, 0}, {4, 2}));
    const Handle cross = add(seg({0, 2}, {4, 0}));
    const Handle circle = add(EntityKind{Circle{{1, 1, 0}, 2}});
    // Angles outside [0, 2π) and a negative radius are normalised.
    const Handle arc = add(EntityKind{Arc{{0, 0, 0}, -2, -kPi / 2, 2 * kPi + kPi / 2}});
    LwPolyline pl;
    pl.vertices = {{{1, 1}, 0, 0, 0}, {{2, 3}, 0, 0, 0}};
    const Handle poly = add(EntityKind{pl});
    const Handle empty_poly = add(EntityKind{LwPolyline{}});
    const Handle point = add(EntityKind{zendral_model::Point{{7, 8, 0}, 0}});
    const Handle ellipse = add(EntityKind{zendral_model::Boxed<zendral_model::Ellipse>(
        zendral_model::Ellipse{{0, 0, 0}, {1, 0, 0}, 0.5, 0, 6.28})});
    // The two x values add up to 2.5e308, more than a double can hold, so the midpoint has to be
    // formed without adding them first.
    const Handle big = add(seg({1e308, 0}, {1.5e308, 0}));

    struct Case {
        const char* what;
        Handle h;
        AssocSnap snap;
        std::optional<Vec2> at;
    };
    // An empty position means that the snap does not apply to that kind of entity or that its
    // target cannot be found. Such a tie gives no point and no error.
    const std::vector<Case> cases = {
        {"line start", line, kStart, Vec2{0, 0}},
        {"line end", line, kEnd, Vec2{4, 2}},
        {"line mid", line, kMid, Vec2{2, 1}},
        {"huge line mid without overflow", big, kMid, Vec2{1.25e308, 0}},
        {"line centre", line, kCenter, std::nullopt},
        {"intersection", line, AssocSnap{AssocSnap::Intersection{cross}}, Vec2{2, 1}},
        {"intersection with a circle", line, AssocSnap{AssocSnap::Intersection{circle}},
         std::nullopt},
        {"intersection with nothing", line, AssocSnap{AssocSnap::Intersection{Handle{9999}}},
         std::nullopt},
        {"circle centre", circle, kCenter, Vec2{1, 1}},
        {"circle on circle", circle, AssocSnap{AssocSnap::OnCircle{kPi / 2}}, Vec2{1, 3}},
        {"circle start", circle, kStart, std::nullopt},
        {"arc start", arc, kStart, Vec2{0, -2}},
        {"arc end", arc, kEnd, Vec2{0, 2}},
        {"arc mid", arc, kMid, Vec2{2, 0}},
        {"arc centre", arc, kCenter, Vec2{0, 0}},
        {"arc on circle keeps the stored radius", arc, AssocSnap{AssocSnap::OnCircle{0}},
         Vec2{-2, 0}},
        {"polyline start", poly, kStart, Vec2{1, 1}},
        {"polyline end", poly, kEnd, Vec2{2, 3}},
        {"polyline vertex", poly, AssocSnap{AssocSnap::Vertex{1}}, Vec2{2, 3}},
        {"polyline vertex beyond", poly, AssocSnap{AssocSnap::Vertex{2}}, std::nullopt},
        {"empty polyline start", empty_poly, kStart, std::nullopt},
        {"point start", point, kStart, Vec2{7, 8}},
        {"point centre", point, kCenter, Vec2{7, 8}},
        {"point end", point, kEnd, std::nullopt},
        {"ellipse centre", ellipse, kCenter, std::nullopt},
        {"missing entity", Handle{9999}, kStart, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Vec2> at = assoc::snap_point(d, DimAssoc{"p13", c.h, c.snap});
        // This has to be an ASSERT: the lines below read both optionals, which is valid only when
        // they agree on holding a value.
        ASSERT_EQ(at.has_value(), c.at.has_value()) << c.what;
        if (!at) continue;
        // The tolerance grows with the coordinate, since at 1.25e308 neighbouring doubles are much
        // further apart than a fixed 1e-12.
        const double tol = (std::max(std::fabs(c.at->x), std::fabs(c.at->y)) + 1) * 1e-12;
        EXPECT_NEAR(at->x, c.at->x, tol) << c.what;
        EXPECT_NEAR(at->y, c.at->y, tol) << c.what;
    }
}

// --- finding snaps ---

TEST(AssocFindSnap, RanksAndDrawOrderChooseTheSnap) {
    Drawing d = Drawing::bare();
    const auto add = [&](EntityKind k) { return *d.add(Space::model(), Common{}, std::move(k)); };
    const Handle across = add(seg({-5, 0}, {5, 0})); // mid at the origin
    const Handle first = add(seg({0, 0}, {0, 5}));   // start at the origin
    const Handle second = add(seg({0, 0}, {5, 5}));  // also starts there
    const Handle circle = add(EntityKind{Circle{{20, 0, 0}, 3}});
    const Handle ends = add(seg({10, 0}, {20, 0})); // ends at the circle's centre
    const Handle mid_only = add(seg({30, 0}, {40, 0}));
    const Handle arc = add(EntityKind{Arc{{50, 0, 0}, 1, 0, kPi}});
    (void)across;

    struct Case {
        const char* what;
        Vec2 at;
        std::optional<Found> want;
    };
    // At (0,0) three lines offer a snap: the first by its midpoint, the next two by their starts.
    // At (20,0) a line's end meets the circle's centre. Points that are not finite must find
    // nothing.
    const std::vector<Case> cases = {
        {"end beats mid; the earlier of two starts", {0, 0}, Found{first, kStart}},
        {"within the tolerance", {0, 0.9e-6}, Found{first, kStart}},
        {"beyond the tolerance", {0, 1.1e-6}, std::nullopt},
        {"line end beats circle centre", {20, 0}, Found{ends, kEnd}},
        {"mid when nothing better", {35, 0}, Found{mid_only, kMid}},
        {"arc centre", {50, 0}, Found{arc, kCenter}},
        {"arc mid", {50, 1}, Found{arc, kMid}},
        {"arc end", {49, 0}, Found{arc, kEnd}},
        {"circle centre alone", {20, 0.5}, std::nullopt},
        {"non-finite", {std::nan(""), 0}, std::nullopt},
        {"infinite", {std::numeric_limits<double>::infinity(), 0}, std::nullopt},
    };
    (void)second;
    (void)circle;
    // The index is built once and asked for every case, and it must give the same winner as the
    // direct scan, ties in rank included.
    const SnapIndex index = SnapIndex::build(d, std::nullopt);
    for (const Case& c : cases) {
        EXPECT_EQ(assoc::find_snap(d, std::nullopt, c.at), c.want) << c.what;
        EXPECT_EQ(index.find(c.at), c.want) << "index: " << c.what;
    }
}

TEST(AssocFindSnap, SpacesAndLongPolylines) {
    Drawing d = Drawing::bare();
    LwPolyline pl;
    // Vertex i lies at x = i, so the position asked for below is also the expected index. 10005
    // vertices go just past the 10000 that are considered.
    for (int i = 0; i < 10005; ++i) pl.vertices.push_back({{double(i), 0}, 0, 0, 0});
    const Handle poly = *d.add(Space::model(), Common{}, EntityKind{pl});
    const Handle paper = *d.add(Space::paper("Layout1"), Common{}, seg({100, 100}, {200, 100}));
    const SnapIndex model = SnapIndex::build(d, std::nullopt);

    EXPECT_EQ(assoc::find_snap(d, std::nullopt, {9999, 0}),
              (Found{poly, AssocSnap{AssocSnap::Vertex{9999}}}));
    EXPECT_EQ(model.find({9999, 0}), (Found{poly, AssocSnap{AssocSnap::Vertex{9999}}}));
    EXPECT_EQ(assoc::find_snap(d, std::nullopt, {10000, 0}), std::nullopt);
    EXPECT_EQ(model.find({10000, 0}), std::nullopt);
    // Indexes 0 to 9999 are kept and the other five vertices left out. The line in the layout adds
    // nothing, since an index covers a single space.
    EXPECT_EQ(model.entries.size(), 10000u);

    // The paper line starts at (100,100), but a search in model space must not see it. Layout
    // names are matched by exact case, so "layout1" finds nothing.
    EXPECT_EQ(assoc::find_snap(d, std::nullopt, {100, 100}), std::nullopt);
    EXPECT_EQ(assoc::find_snap(d, std::string("Layout1"), {100, 100}), (Found{paper, kStart}));
    EXPECT_EQ(assoc::find_snap(d, std::string("layout1"), {100, 100}), std::nullopt);
    // A layout that does not exist gives an empty index and no ties, and is not treated as an
    // error.
    EXPECT_TRUE(SnapIndex::build(d, std::string("No such")).entries.empty());
    EXPECT_EQ(SnapIndex::build(d, std::string("No such")).find({0, 0}), std::nullopt);
    EXPECT_TRUE(assoc::reassociate(d, std::string("No such"), linear_dim()).empty());
}

TEST(AssocFindSnap, GeometryWithNonFiniteCoordinatesMatchesNothing) {
    Drawing d = Drawing::bare();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    (void)d.add(Space::model(), Common{}, seg({nan, 0}, {nan, 1}));
    const Handle good = *d.add(Space::model(), Common{}, seg({3, 3}, {4, 4}));
    EXPECT_EQ(assoc::find_snap(d, std::nullopt, {3, 3}), (Found{good, kStart}));
    EXPECT_EQ(assoc::find_snap(d, std::nullopt, {0, 0}), std::nullopt);
    const SnapIndex index = SnapIndex::build(d, std::nullopt);
    // The three entries are the start, end and midpoint of the good line; the line with NaN in it
    // contributes none.
    EXPECT_EQ(index.entries.size(), 3u);
    EXPECT_EQ(index.find({3, 3}), (Found{good, kStart}));
}

TEST(AssocFindSnap, IndexAgreesWithTheScanOnAGrid) {
    Drawing d = Drawing::bare();
    // Lines and arcs crossing and touching each other on a small grid.
    for (int i = 0; i < 8; ++i) {
        (void)d.add(Space::model(), Common{}, seg({double(i), 0}, {double(8 - i), 4}));
        (void)d.add(Space::model(), Common{}, EntityKind{Arc{{double(i), 2, 0}, 1, 0, kPi}});
        (void)d.add(Space::model(), Common{}, EntityKind{Circle{{double(i) + 0.5, 4, 0}, 0.5}});
    }
    const SnapIndex index = SnapIndex::build(d, std::nullopt);
    int found = 0;
    // Half-unit steps cover x from -1 to 10 and y from -1 to 6, 345 points in all. The direct scan
    // serves as the reference for the index.
    for (int x = -2; x <= 20; ++x)
        for (int y = -2; y <= 12; ++y) {
            const Vec2 p{x * 0.5, y * 0.5};
            const auto scanned = assoc::find_snap(d, std::nullopt, p);
            EXPECT_EQ(index.find(p), scanned) << p.x << "," << p.y;
            found += scanned.has_value();
        }
    // Guards against an empty success: two searches that found nothing anywhere would agree as
    // well.
    EXPECT_GT(found, 20);
}

// --- re-association ---

TEST(AssocReassociate, TiesEachKindToTheGeometryUnderItsPoints) {
    Drawing d = Drawing::bare();
    const auto add = [&](EntityKind k) { return *d.add(Space::model(), Common{}, std::move(k)); };
    const Handle l = add(seg({0, 0}, {10, 0}));
    const Handle circle = add(EntityKind{Circle{{20, 0, 0}, 2}});
    const Handle arc = add(EntityKind{Arc{{40, 0, 0}, 3, 0, kPi}});

    Dimension lin = linear_dim();
    EXPECT_EQ(assoc::reassociate(d, std::nullopt, lin),
              (std::vector<DimAssoc>{{"p13", l, kStart}, {"p14", l, kEnd}}));
    // p14 is now 3 units above the line's end, so it gets no tie, while p13 is still tied by
    // itself.
    lin.p14 = {10, 3, 0};
    EXPECT_EQ(assoc::reassociate(d, std::nullopt, lin),
              (std::vector<DimAssoc>{{"p13", l, kStart}}));

    Dimension dia;
    dia.kind = DimKind{DimKind::Diameter{}};
    // The two points lie opposite each other on the circle around (20,0), at angles 0 and π. The
    // ties store these angles, so the points can be placed again when the circle changes.
    dia.defpt = {22, 0, 0};
    dia.p15 = {18, 0, 0};
    EXPECT_EQ(assoc::reassociate(d, std::nullopt, dia),
              (std::vector<DimAssoc>{{"defpt", circle, AssocSnap{AssocSnap::OnCircle{0}}},
                                     {"p15", circle, AssocSnap{AssocSnap::OnCircle{kPi}}}}));
    // The points are now 4.01 apart, which gives the radius 2.005 against the circle's 2. defpt
    // still lies exactly on the circle, but a diameter is tied at both points or at neither.
    dia.p15 = {17.99, 0, 0}; // radius 2.005: beyond the tolerance
    EXPECT_TRUE(assoc::reassociate(d, std::nullopt, dia).empty());

    Dimension rad;
    rad.kind = DimKind{DimKind::Radius{}};
    // For a radius, defpt is the centre and p15 the point on the curve. From (40,0) to (40,3) the
    // angle is π/2, which lies on the half-circle arc.
    rad.defpt = {40, 0, 0};
    rad.p15 = {40, 3, 0};
    EXPECT_EQ(assoc::reassociate(d, std::nullopt, rad),
              (std::vector<DimAssoc>{{"defpt", arc, kCenter},
                                     {"p15", arc, AssocSnap{AssocSnap::OnCircle{kPi / 2}}}}));
}

TEST(AssocReassociate, SeriesOfDimensionsTiedInOneCommandFollowTheirGeometry) {
    // A continued chain along a polyline: one index serves every dimension,
    // the dimensions are stored in one change, and a later move of the
    // polyline carries the whole chain.
    AssocSheet f;
    LwPolyline pl;
    // The vertices are 10 apart at y 20, away from the sheet's own line at y 0, so no point of the
    // chain can be tied to that line.
    for (int i = 0; i <= 4; ++i) pl.vertices.push_back({{i * 10.0, 20}, 0, 0, 0});
    const Handle poly = f.add(EntityKind{pl});
    std::vector<Handle> dims;
    for (int i = 0; i < 4; ++i) {
        Dimension d = linear_dim();
        d.p13 = {i * 10.0, 20, 0};
        d.p14 = {i * 10.0 + 10, 20, 0};
        d.defpt = {i * 10.0 + 10, 15, 0};
        d.textMid = {i * 10.0 + 5, 15, 0};
        dims.push_back(f.add(dim_kind(d)));
    }
    // Built before the dimensions are modified and used throughout the loop. That works because
    // storing ties does not move the polyline, so its snaps stay where the index has them.
    const SnapIndex index = SnapIndex::build(f.drawing(), std::nullopt);
    Drawing& d = make_mut(f.s.docs[f.s.current].drawing);
    for (Handle h : dims) {
        ASSERT_TRUE(d.modify_entity(h, [&](zendral_model::Entity& e) {
            Dimension& dim = *e.kind.get<Dimension>();
            // Each pair gives the name of a point and its position, and the name goes into the
            // tie. The height is dropped with xy because snaps are matched in the plane.
            dim.assoc = index.auto_assoc({{"p13", dim.p13.xy()}, {"p14", dim.p14.xy()}});
        }));
    }
    for (std::size_t i = 0; i < dims.size(); ++i) {
        // Neighbouring dimensions share a vertex: the p14 of dimension i and the p13 of the next
        // one are both tied to vertex i + 1.
        const std::vector<DimAssoc> want = {{"p13", poly, AssocSnap{AssocSnap::Vertex{i}}},
                                            {"p14", poly, AssocSnap{AssocSnap::Vertex{i + 1}}}};
        EXPECT_EQ(f.dimension(dims[i]).assoc, want) << i;
    }

    // Both ties of each dimension move by (0,7), so the untied points follow: p13 and p14 go from
    // y 20 to 27, defpt and textMid from 15 to 22.
    f.run("move", {{"handles", {poly.hex()}}, {"delta", {0, 7}}});
    for (std::size_t i = 0; i < dims.size(); ++i) {
        const Dimension moved = f.dimension(dims[i]);
        EXPECT_EQ(moved.p13, (Vec3{i * 10.0, 27, 0})) << i;
        EXPECT_EQ(moved.p14, (Vec3{i * 10.0 + 10, 27, 0})) << i;
        EXPECT_EQ(moved.defpt, (Vec3{i * 10.0 + 10, 22, 0})) << i;
        EXPECT_EQ(moved.textMid, (Vec3{i * 10.0 + 5, 22, 0})) << i;
        EXPECT_EQ(moved.assoc.size(), 2u) << i;
    }
    // The dimension on the line that stayed is untouched.
    EXPECT_EQ(f.dimension(), AssocSheet::tied(linear_dim(), f.line));
}

// The followers after a change are found from the chunks it changed, an
// entity met again along the old chunk of the same id taken as it was there:
// the list still matches a look at every entity, when dimensions move
// between chunks, move within their chunk, lose their ties or come new.
// A space of many chunks is looked into on many cores, the same way.
TEST(AssocFollowers, MatchALookAtEveryEntityAfterBlocksMove) {
    for (const int count : {5000, 20000}) {
        SCOPED_TRACE(count);
        Drawing d = Drawing::bare();
        std::vector<Handle> all;
        const auto add_dim = [&](Drawing& to, bool tied) {
            Dimension dim = linear_dim();
            if (tied) dim.assoc.push_back(DimAssoc{"p13", Handle{1}, kStart});
            auto h =
                to.add(Space::model(), Common{}, EntityKind{zendral_model::Boxed<Dimension>(dim)});
            EXPECT_TRUE(h.ok());
            return *h;
        };
        for (int i = 0; i < count; ++i) {
            // Every 37th entity is a dimension and every second one of those is tied, so tied and
            // untied dimensions alternate among the lines. With 5000 entities that makes 136
            // dimensions, 68 of them tied.
            if (i % 37 == 0) {
                all.push_back(add_dim(d, i % 74 == 0));
            } else {
                auto h = d.add(Space::model(), Common{}, seg({0, double(i)}, {1, double(i)}));
                ASSERT_TRUE(h.ok());
                all.push_back(*h);
            }
        }
        // The reference list: a plain walk through model space in draw order that takes each
        // dimension with at least one tie. followers has to give the same handles in the same
        // order.
        const auto every = [](const Drawing& dr) {
            std::vector<Handle> out;
            for (const zendral_model::EntityPtr& e : dr.model)
                if (const Dimension* dim = e->kind.get<Dimension>(); dim && !dim->assoc.empty())
                    out.push_back(e->handle);
            return out;
        };
        const auto found = [](const Drawing& dr) {
            std::vector<Handle> out;
            for (const zendral_model::EntityPtr& e : assoc::followers(dr)) out.push_back(e->handle);
            return out;
        };
        // Besides checking the first list, this call gives the following ones an earlier state to
        // start from, so the order of the calls is part of the test.
        ASSERT_EQ(found(d), every(d));

        std::vector<Handle> some;
        for (std::size_t i = 0; i < all.size(); i += 3) some.push_back(all[i]);
        Drawing a = d; // a block of a third of them to the back
        a.model.move_block(some, std::nullopt, false);
        EXPECT_EQ(found(a), every(a));
        Drawing b = a; // within their chunks, a tie dropped, a tied one new
        // Entities 0 and 222 are both multiples of 74 and so are tied dimensions; moving them has
        // to show in the order of the list.
        ASSERT_TRUE(b.model.move_next_to(all[0], all[900], true));
        ASSERT_TRUE(b.model.move_next_to(all[74 * 3], all[74 * 3 + 500], false));
        // Entity 370 is a tied dimension too. Without its ties it must leave the list, although it
        // stays in the drawing.
        ASSERT_TRUE(b.modify_entity(all[74 * 5], [](zendral_model::Entity& e) {
                         e.kind.get<Dimension>()->assoc.clear();
                     }).ok());
        const Handle fresh = add_dim(b, true);
        // The new dimension was added at the end; moving it next to an older entity puts it among
        // entities that the list already covers.
        b.model.move_block(std::vector{fresh}, all[2000], true);
        EXPECT_EQ(found(b), every(b));
        // Every entity changed, as a move of all of them leaves the space.
        Drawing changed = b;
        // The callback changes nothing, but the entities still count as modified, so the list has
        // to be right when no part can be taken over from the previous drawing.
        changed.model.modify_all([](zendral_model::Entity&) {});
        EXPECT_EQ(found(changed), every(changed));
        // And straight from the first drawing to the last.
        ASSERT_EQ(found(d), every(d));
        EXPECT_EQ(found(b), every(b));
    }
}

// Commands that each add one entity and keep the state before them (as undo
// steps do), in model space and in a layout: the list found from the chunks
// each changed still matches a look at every entity, also once a layout goes
// and when one of the same name comes back with other contents.
TEST(AssocFollowers, MatchALookAtEveryEntityStepByStepInEverySpace) {
    const auto tied_dim = [] {
        Dimension dim = linear_dim();
        dim.assoc.push_back(DimAssoc{"p13", Handle{1}, kStart});
        return EntityKind{zendral_model::Boxed<Dimension>(dim)};
    };
    // The reference list for all spaces: model space first, then the layouts in their stored
    // order. The handles have to match in that order.
    const auto every = [](const Drawing& dr) {
        std::vector<Handle> out;
        const auto look = [&](const zendral_model::EntityStore& store) {
            for (const zendral_model::EntityPtr& e : store)
                if (const Dimension* dim = e->kind.get<Dimension>(); dim && !dim->assoc.empty())
                    out.push_back(e->handle);
        };
        look(dr.model);
        for (const zendral_model::Layout& l : dr.layouts) look(l.entities);
        return out;
    };
    const auto found = [](const Drawing& dr) {
        std::vector<Handle> out;
        for (const zendral_model::EntityPtr& e : assoc::followers(dr)) out.push_back(e->handle);
        return out;
    };

    auto d = std::make_shared<const Drawing>(Drawing::bare());
    std::vector<std::shared_ptr<const Drawing>> kept;
    for (int i = 0; i < 1500; ++i) {
        // Holding the old state makes the drawing shared, so make_mut has to produce a new one for
        // this step and the kept state stays as it was.
        kept.push_back(d);
        Drawing& next = zendral_model::make_mut(d);
        // 16 of the 1500 entities are tied dimensions. Those at 0, 485, 970 and 1455 are also
        // multiples of 5 and go to the layout, the other 12 to model space.
        const bool dim = i % 97 == 0;
        const Space space = i % 5 == 0 ? Space::paper("Layout1") : Space::model();
        ASSERT_TRUE(next.add(space, Common{}, dim ? tied_dim() : seg({0, double(i)}, {1, double(i)})).ok());
        // Checked after each single addition, and stopped at the first mismatch, so the step
        // number printed is the one that broke the list.
        ASSERT_EQ(found(*d), every(*d)) << i;
    }
    // Makes sure the comparisons above were not all between empty lists.
    ASSERT_FALSE(every(*d).empty());

    Drawing gone = *d;
    // Copied before the erase because its name is still needed afterwards, when the element itself
    // is gone.
    const zendral_model::Layout first = gone.layouts.front();
    gone.layouts.erase(gone.layouts.begin());
    EXPECT_EQ(found(gone), every(gone));
    Drawing back = gone;
    // A copy of a remaining layout takes the erased one's name. A list remembered by layout name
    // alone would bring back the old dimensions here.
    zendral_model::Layout renamed = back.layouts.front();
    renamed.name = first.name;
    back.layouts.push_back(renamed);
    EXPECT_EQ(found(back), every(back));
    // Again the earliest state, whose chunks are no longer the last call's.
    EXPECT_EQ(found(*kept.front()), every(*kept.front()));
    // Returns from the earliest state to the latest one, so the list is also checked for a jump
    // over all 1500 steps.
    EXPECT_EQ(found(*d), every(*d));
}

} // namespace
