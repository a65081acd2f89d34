// Where the entities that OFFSET, EXPLODE, TRIM, EXTEND, FILLET and CHAMFER
// make from others go: to the space the user works in, wherever their
// sources lie; a copy, the pieces of a break, a curve fillet's arc and a
// polyline's loose fillet arc stay beside their source instead.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_model/block.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_model::Entity;

const Space kLayout = Space::paper("Layout1");

std::string name_of(const Space& s) {
    return s.is_model() ? "Model" : "Layout1";
}

EntityKind open_polyline(const std::vector<Vec2>& points) {
    zendral_model::LwPolyline p;
    for (Vec2 q : points) p.vertices.push_back(zendral_geom::PolyVertex::make(q));
    return EntityKind{std::move(p)};
}

// A sheet with Layout1 and model space, one of them current.
struct Spaces : Sheet {
    void work_in(const Space& s) {
        auto r = this->s.execute("layout.set", {{"name", name_of(s)}});
        ASSERT_TRUE(r.ok()) << error_text(r);
        ASSERT_EQ(this->s.space(), s);
    }
    std::set<std::uint64_t> handles() const {
        std::set<std::uint64_t> out;
        for (const Space& sp : {Space::model(), kLayout})
            for (const zendral_model::EntityPtr& e : *drawing().space(sp))
                out.insert(e->handle.value);
        return out;
    }
    // Runs the command and keeps the handles of the entities it made.
    std::vector<Handle> made;
    void run(const char* command, const json& args) {
        const std::set<std::uint64_t> before = handles();
        auto r = s.execute(command, args);
        ASSERT_TRUE(r.ok()) << command << " " << args.dump() << ": " << error_text(r);
        made.clear();
        for (std::uint64_t h : handles())
            if (!before.count(h)) made.push_back(Handle{h});
    }
    void fillet(Handle h1, Vec2 p1, Handle h2, Vec2 p2, json extra = json::object()) {
        json args = {{"h1", h1.hex()},
                     {"p1", {p1.x, p1.y}},
                     {"h2", h2.hex()},
                     {"p2", {p2.x, p2.y}},
                     {"radius", 1}};
        args.update(extra);
        run("fillet", args);
    }
};

// The larger x of a line's ends; NaN for anything else.
double end_x(const Spaces& t, Handle h) {
    const Entity* e = t.get(h);
    const auto* l = e ? e->kind.get<zendral_model::Line>() : nullptr;
    return l ? std::max(l->a.x, l->b.x) : std::nan("");
}

TEST(TargetSpace, NewEntitiesGoToTheCurrentSpaceAndTheExceptionsStayBesideTheirSource) {
    // `make` builds the sources in the given space and runs the command with
    // the other space current.
    struct Case {
        const char* name;
        std::function<void(Spaces&, const Space& source)> make;
        bool to_current; // false: what is made stays in the source's space
    };
    const std::vector<Case> cases = {
        {"a line drawn (it has no source)",
         [](Spaces& t, const Space&) {
             t.run("line", {{"points", {{60, 0}, {70, 0}}}});
         },
         true},
        {"offset",
         [](Spaces& t, const Space& src) {
             const Handle l = t.line({60, 0}, {70, 0}, src);
             t.run("offset", {{"handle", l.hex()}, {"distance", 1}, {"side", {65, 5}}});
         },
         true},
        {"offset, source erased",
         [](Spaces& t, const Space& src) {
             const Handle l = t.line({60, 0}, {70, 0}, src);
             t.run("offset",
                   {{"handle", l.hex()}, {"distance", 1}, {"side", {65, 5}}, {"erase", true}});
             EXPECT_EQ(t.get(l), nullptr);
         },
         true},
        {"explode a polyline",
         [](Spaces& t, const Space& src) {
             const Handle p = t.add(open_polyline({{0, 0}, {4, 0}, {4, 4}}), src);
             t.run("explode", {{"handles", {p.hex()}}});
         },
         true},
        {"explode a block reference",
         [](Spaces& t, const Space& src) {
             zendral_model::Block b = zendral_model::Block::make("Bolt");
             b.entities.push(Entity{Handle{0x40}, {}, line_kind({0, 0}, {1, 0})});
             t.setup().blocks["Bolt"] = std::make_shared<zendral_model::Block>(std::move(b));
             zendral_model::Insert ins;
             ins.block = "Bolt";
             ins.insert = {5, 5, 0};
             const Handle r = t.add(EntityKind{ins}, src);
             t.run("explode", {{"handle", r.hex()}});
         },
         true},
        // The cutting edges are those of the space the user works in; one
        // beside the object in its own space does not cut it.
        {"trim a line",
         [](Spaces& t, const Space& src) {
             const Handle l = t.line({0, 0}, {10, 0}, src);
             t.line({5, -5}, {5, 5}, t.s.space());
             t.line({7, -5}, {7, 5}, src);
             t.run("trim", {{"handle", l.hex()}, {"pick", {8, 0}}});
             EXPECT_EQ(t.get(l), nullptr);
             ASSERT_EQ(t.made.size(), 1u);
             EXPECT_NEAR(end_x(t, t.made[0]), 5.0, 1e-9);
         },
         true},
        {"trim a polyline into two pieces",
         [](Spaces& t, const Space& src) {
             const Handle p = t.add(open_polyline({{0, 0}, {10, 0}, {10, 10}}), src);
             t.line({3, -5}, {3, 5}, t.s.space());
             t.line({7, -5}, {7, 5}, t.s.space());
             t.run("trim", {{"handle", p.hex()}, {"pick", {5, 0}}});
         },
         true},
        // A break is an edit of the object: its pieces stay where it was.
        {"break a line",
         [](Spaces& t, const Space& src) {
             const Handle l = t.line({0, 0}, {10, 0}, src);
             t.run("break", {{"handle", l.hex()}, {"p1", {3, 0}}, {"p2", {6, 0}}});
             EXPECT_EQ(t.get(l), nullptr);
             EXPECT_EQ(t.made.size(), 2u);
         },
         false},
        {"break an arc at a point",
         [](Spaces& t, const Space& src) {
             const Handle a =
                 t.add(EntityKind{zendral_model::Arc{{0, 0, 0}, 5, 0.0, 1.5707963267948966}}, src);
             t.run("breakatpoint", {{"handle", a.hex()}, {"at", {3, 4}}});
             EXPECT_EQ(t.made.size(), 2u);
         },
         false},
        {"fillet two lines",
         [](Spaces& t, const Space& src) {
             const Handle a = t.line({0, 0}, {10, 0}, src);
             const Handle b = t.line({0, 0}, {0, 10}, src);
             t.fillet(a, {5, 0}, b, {0, 5});
             // The lines themselves are cut where they are.
             EXPECT_EQ(t.drawing().space_of(a), src);
             EXPECT_EQ(t.drawing().space_of(b), src);
         },
         true},
        {"fillet two lines without trimming",
         [](Spaces& t, const Space& src) {
             const Handle a = t.line({0, 0}, {10, 0}, src);
             const Handle b = t.line({0, 0}, {0, 10}, src);
             t.fillet(a, {5, 0}, b, {0, 5}, {{"trim", false}});
         },
         true},
        {"chamfer two lines",
         [](Spaces& t, const Space& src) {
             const Handle a = t.line({0, 0}, {10, 0}, src);
             const Handle b = t.line({0, 0}, {0, 10}, src);
             t.run("chamfer",
                   {{"h1", a.hex()}, {"p1", {5, 0}}, {"h2", b.hex()}, {"p2", {0, 5}}, {"d1", 1}});
         },
         true},
        // The exceptions.
        {"copy",
         [](Spaces& t, const Space& src) {
             const Handle l = t.line({0, 0}, {10, 0}, src);
             t.run("copy", {{"handles", {l.hex()}}, {"delta", {0, 5}}});
         },
         false},
        {"fillet a line and an arc",
         [](Spaces& t, const Space& src) {
             const Handle l = t.line({-10, 0}, {10, 0}, src);
             const Handle a =
                 t.add(EntityKind{zendral_model::Arc{{0, 5, 0}, 3, 3.141592653589793, 0.0}}, src);
             t.fillet(l, {5, 0}, a, {3, 5});
         },
         false},
        {"fillet a polyline and a line without trimming",
         [](Spaces& t, const Space& src) {
             const Handle p = t.add(open_polyline({{0, 10}, {0, 0}, {10, 0}}), src);
             const Handle l = t.line({10, 2}, {10, 10}, src);
             t.fillet(p, {8, 0}, l, {10, 5}, {{"trim", false}});
         },
         false},
    };
    for (const Case& c : cases) {
        for (const Space& source : {Space::model(), kLayout}) {
            const Space current = source.is_model() ? kLayout : Space::model();
            SCOPED_TRACE(std::string(c.name) + ", source in " + name_of(source) + ", " +
                         name_of(current) + " current");
            Spaces t;
            t.work_in(current);
            c.make(t, source);
            if (::testing::Test::HasFatalFailure()) return;
            const Space expected = c.to_current ? current : source;
            EXPECT_FALSE(t.made.empty());
            for (Handle h : t.made) {
                const std::optional<Space> where = t.drawing().space_of(h);
                EXPECT_EQ(where ? name_of(*where) : "nowhere", name_of(expected)) << h.hex();
            }
        }
    }
}

// EXTEND changes the object where it lies, up to a boundary of the space the
// user works in; one beside the object in its own space is passed by.
TEST(TargetSpace, ExtendReachesTheBoundariesOfTheCurrentSpace) {
    for (const Space& source : {Space::model(), kLayout}) {
        const Space current = source.is_model() ? kLayout : Space::model();
        SCOPED_TRACE("source in " + name_of(source));
        Spaces t;
        t.work_in(current);
        const Handle l = t.line({0, 0}, {4, 0}, source);
        t.line({6, -5}, {6, 5}, source);
        t.line({9, -5}, {9, 5}, current);
        t.run("extend", {{"handle", l.hex()}, {"pick", {3, 0}}});
        EXPECT_NEAR(end_x(t, l), 9.0, 1e-9);
        EXPECT_EQ(t.drawing().space_of(l), source);
    }
}

// Typed, EXPLODE takes what is already selected, wherever it lies.
TEST(TargetSpace, TypedExplodeOfAPreselectedObjectPutsThePiecesInTheCurrentSpace) {
    Spaces t;
    t.s.settings.pickfirst = true;
    const Handle p = t.add(open_polyline({{0, 0}, {4, 0}, {4, 4}}), Space::model());
    t.work_in(kLayout);
    const std::size_t sheet = t.count(kLayout);
    t.s.set_selection({p});
    t.type({"explode"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(t.get(p), nullptr);
    EXPECT_EQ(t.count(Space::model()), 0u);
    EXPECT_EQ(t.count(kLayout), sheet + 2);
}

} // namespace
