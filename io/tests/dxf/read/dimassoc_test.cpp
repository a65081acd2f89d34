// Dimension associations rebuilt from DIMASSOC objects: which point names are
// kept, how point references pair with them, and the snap each osnap type and
// entity kind gives.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/read/objects.hpp"
#include "dxf/read/resolve.hpp"
#include "../entity_test_util.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_io {
namespace {

using dxf_read::Objects;
using entity_test::g;
using Tags = std::vector<zendral_dxf::Tag>;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_geom::kPi;

// A drawing with one entity of each kind a reference may name, and
// dimensions of several kinds, each known by a short name.
struct Scene {
    Drawing d = Drawing::bare();
    std::map<std::string, Handle> h;

    void add(const std::string& name, EntityKind kind, const Space& space = Space::model()) {
        auto r = d.add(space, zendral_model::Common{}, std::move(kind));
        ASSERT_TRUE(static_cast<bool>(r));
        h[name] = *r;
    }
    void add_dim(const std::string& name, DimKind kind, const Space& space = Space::model()) {
        zendral_model::Dimension dim;
        dim.kind = kind;
        add(name, EntityKind{dim}, space);
    }

    Scene() {
        using zendral_model::PolyVertex;
        add("line", EntityKind{zendral_model::Line{{0, 0, 0}, {10, 0, 0}}});
        add("point", EntityKind{zendral_model::Point{{3, 3, 0}, 0}});
        add("circle", EntityKind{zendral_model::Circle{{2, 3, 0}, 1}});
        // Quarter arc from (2,0) to (0,2).
        add("arc", EntityKind{zendral_model::Arc{{0, 0, 0}, 2, 0, kPi / 2}});
        // Negative radius and angles outside [0, 2π): start -π/2 is 3π/2,
        // end 4π is 0, so it runs from (0,-2) to (2,0).
        add("odd arc", EntityKind{zendral_model::Arc{{0, 0, 0}, -2, -kPi / 2, 4 * kPi}});
        // A start angle that is not finite is taken as 0: from (2,0) to (-2,0).
        add("nan arc", EntityKind{zendral_model::Arc{{0, 0, 0}, 2, std::nan(""), kPi}});
        add("pline",
            EntityKind{zendral_model::LwPolyline{
                {PolyVertex::make({0, 0}), PolyVertex::make({5, 0}), PolyVertex::make({5, 5})}}});
        add("single pline", EntityKind{zendral_model::LwPolyline{{PolyVertex::make({7, 7})}}});
        add("empty pline", EntityKind{zendral_model::LwPolyline{}});
        add("ellipse", EntityKind{zendral_model::Ellipse{}});
        add("paper line", EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}},
            Space::paper("Layout1"));
        add_dim("aligned", DimKind{DimKind::Aligned{}});
        add_dim("linear", DimKind{DimKind::Linear{0.5}});
        add_dim("ordinate", DimKind{DimKind::Ordinate{true}});
        add_dim("angular", DimKind{DimKind::Angular{}});
        add_dim("radius", DimKind{DimKind::Radius{}});
        add_dim("diameter", DimKind{DimKind::Diameter{}});
        add_dim("paper dim", DimKind{DimKind::Aligned{}}, Space::paper("Layout1"));
        // An entity that only a block holds.
        auto block = std::make_shared<zendral_model::Block>(zendral_model::Block::make("B"));
        h["block line"] = Handle{0x9000};
        block->entities.push(
            zendral_model::Entity{h["block line"], {}, EntityKind{zendral_model::Line{}}});
        d.blocks["B"] = block;
    }

    // The handle text of a named entity; any other text is used as it is.
    std::string text(const std::string& name) const {
        const auto it = h.find(name);
        return it == h.end() ? name : it->second.hex();
    }

    const std::vector<DimAssoc>& assoc(const std::string& dim) const {
        return (*d.entity(h.at(dim)))->kind.get<zendral_model::Dimension>()->assoc;
    }
};

struct Ref {
    std::optional<int> osnap; // group 72
    std::string target;       // group 331, empty for none
    std::string second;       // group 332, empty for none
    double x = 0.0;
    double y = 0.0;
};

// A DIMASSOC as files hold it: reactors and owner before the marker, then
// the dimension, the flags and one osnap point reference per Ref.
Tags dimassoc(const Scene& s, const std::string& dim, std::optional<int> flags,
                const std::vector<Ref>& refs) {
    Tags out = {g(5, "7F0"), g(102, "{ACAD_REACTORS"),       g(330, s.text("line").c_str()),
                  g(102, "}"), g(330, s.text("line").c_str()), g(100, "AcDbDimAssoc")};
    if (!dim.empty()) out.push_back(g(330, s.text(dim).c_str()));
    if (flags) out.push_back(g(90, *flags));
    out.push_back(g(70, 0));
    out.push_back(g(71, 0));
    for (const auto& r : refs) {
        out.push_back(g(1, "AcDbOsnapPointRef"));
        if (r.osnap) out.push_back(g(72, *r.osnap));
        if (!r.target.empty()) out.push_back(g(331, s.text(r.target).c_str()));
        if (!r.second.empty()) out.push_back(g(332, s.text(r.second).c_str()));
        out.push_back(g(73, 1));
        out.push_back(g(91, 0));
        out.push_back(g(40, 0.0));
        out.push_back(g(10, r.x));
        out.push_back(g(20, r.y));
        out.push_back(g(30, 0.0));
        out.push_back(g(75, 0));
    }
    return out;
}

void run(Scene& s, std::vector<Tags> objects) {
    Objects o;
    o.dim_assocs = std::move(objects);
    dxf_read::dim_assocs(o, s.d);
}

AssocSnap start() {
    return {AssocSnap::Start{}};
}
AssocSnap end() {
    return {AssocSnap::End{}};
}

// One reference on the aligned dimension's p13 (flags 1), and the snap it
// gives or none.
TEST(DimAssocSnap, OsnapTypesByEntityKind) {
    struct Case {
        const char* what;
        Ref ref;
        std::optional<AssocSnap> expected;
    };
    const std::vector<Case> cases = {
        {"line endpoint near end", {1, "line", "", 9, 0}, end()},
        {"line endpoint halfway", {1, "line", "", 5, 0}, start()},
        {"line endpoint near start", {1, "line", "", 1, 5}, start()},
        {"line start osnap", {13, "line", "", 9, 0}, start()},
        {"point endpoint", {1, "point", "", 9, 9}, start()},
        {"arc endpoint near end", {1, "arc", "", 0, 1.9}, end()},
        {"arc endpoint near start", {1, "arc", "", 1.9, 0}, start()},
        {"arc start osnap", {13, "arc", "", 0, 1.9}, start()},
        {"odd arc near end", {1, "odd arc", "", 1.9, 0}, end()},
        {"odd arc near start", {1, "odd arc", "", 0, -1.9}, start()},
        {"nan arc near end", {1, "nan arc", "", -1.9, 0}, end()},
        {"nan arc near start", {1, "nan arc", "", 1.9, 0}, start()},
        {"pline nearest vertex", {1, "pline", "", 5, 4}, AssocSnap{AssocSnap::Vertex{2}}},
        {"pline tie takes lowest", {1, "pline", "", 2.5, 0}, AssocSnap{AssocSnap::Vertex{0}}},
        {"pline start osnap", {13, "pline", "", 5, 1}, AssocSnap{AssocSnap::Vertex{1}}},
        {"single-vertex pline", {1, "single pline", "", -50, 3}, AssocSnap{AssocSnap::Vertex{0}}},
        {"empty pline", {1, "empty pline", "", 0, 0}, std::nullopt},
        {"circle endpoint", {1, "circle", "", 3, 3}, std::nullopt},
        {"ellipse endpoint", {1, "ellipse", "", 0, 0}, std::nullopt},
        {"midpoint", {2, "ellipse", "", 0, 0}, AssocSnap{AssocSnap::Mid{}}},
        {"center", {3, "circle", "", 0, 0}, AssocSnap{AssocSnap::Center{}}},
        {"node", {4, "point", "", 0, 0}, AssocSnap{AssocSnap::Center{}}},
        {"quadrant on circle", {5, "circle", "", 2, 4}, AssocSnap{AssocSnap::OnCircle{kPi / 2}}},
        {"nearest on arc, not normalised",
         {10, "arc", "", 0, -2},
         AssocSnap{AssocSnap::OnCircle{-kPi / 2}}},
        {"quadrant on line", {5, "line", "", 0, 0}, std::nullopt},
        {"intersection without 332", {6, "line", "", 0, 0}, std::nullopt},
        {"intersection with unknown 332", {6, "line", "ABCDEF", 0, 0}, std::nullopt},
        {"intersection with block-only 332", {6, "line", "block line", 0, 0}, std::nullopt},
        {"no osnap type", {std::nullopt, "line", "", 9, 0}, std::nullopt},
        {"insertion", {7, "line", "", 9, 0}, std::nullopt},
        {"perpendicular", {8, "line", "", 9, 0}, std::nullopt},
        {"tangent", {9, "circle", "", 2, 4}, std::nullopt},
        {"apparent intersection", {11, "line", "circle", 9, 0}, std::nullopt},
        {"parallel", {12, "line", "", 9, 0}, std::nullopt},
        {"beyond start", {14, "line", "", 9, 0}, std::nullopt},
        {"no 331", {1, "", "", 9, 0}, std::nullopt},
        {"unparsable 331", {1, "zz", "", 9, 0}, std::nullopt},
        {"331 naming nothing", {1, "ABCDEF", "", 9, 0}, std::nullopt},
        {"331 in a block only", {1, "block line", "", 9, 0}, std::nullopt},
        {"331 in paper space", {1, "paper line", "", 1, 1}, end()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        run(s, {dimassoc(s, "aligned", 1, {c.ref})});
        const auto& got = s.assoc("aligned");
        if (!c.expected) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].point, "p13");
        EXPECT_EQ(got[0].handle, s.h.at(c.ref.target));
        const auto* want_angle = std::get_if<AssocSnap::OnCircle>(&c.expected->v);
        const auto* got_angle = std::get_if<AssocSnap::OnCircle>(&got[0].snap.v);
        if (want_angle && got_angle) {
            EXPECT_NEAR(got_angle->angle, want_angle->angle, 1e-12);
        } else {
            EXPECT_EQ(got[0].snap, *c.expected);
        }
    }
}

TEST(DimAssocSnap, IntersectionNamesTheSecondEntity) {
    Scene s;
    run(s, {dimassoc(s, "aligned", 1, {{6, "line", "paper line", 3, 0}})});
    EXPECT_EQ(s.assoc("aligned"),
              (std::vector<DimAssoc>{
                  {"p13", s.h["line"], AssocSnap{AssocSnap::Intersection{s.h["paper line"]}}}}));
}

// Which point names are kept and how they pair with the references.
TEST(DimAssocPairs, FlagsKeepNamesThatPairInOrder) {
    const Ref line_end{1, "line", "", 9, 0};
    const Ref center{3, "circle", "", 0, 0};
    const Ref mid{2, "arc", "", 0, 0};
    const Ref unknown{1, "ABCDEF", "", 0, 0};
    struct Case {
        const char* what;
        std::string dim;
        std::optional<int> flags;
        std::vector<Ref> refs;
        std::vector<std::pair<std::string, std::string>> expected; // point, target
    };
    const std::vector<Case> cases = {
        {"both points", "aligned", 3, {line_end, center}, {{"p13", "line"}, {"p14", "circle"}}},
        {"linear both points",
         "linear",
         3,
         {line_end, center},
         {{"p13", "line"}, {"p14", "circle"}}},
        {"p14 only takes the first reference", "aligned", 2, {line_end, center}, {{"p14", "line"}}},
        {"p13 only of three references", "linear", 1, {center, line_end, mid}, {{"p13", "circle"}}},
        {"more names than references", "aligned", 3, {mid}, {{"p13", "arc"}}},
        {"a failed pair keeps the other", "aligned", 3, {unknown, center}, {{"p14", "circle"}}},
        {"higher bits ignored", "aligned", 0x7FFC, {line_end, center}, {}},
        {"negative flags", "aligned", -1, {line_end, center}, {{"p13", "line"}, {"p14", "circle"}}},
        {"ordinate keeps p13 only", "ordinate", 3, {line_end, center}, {{"p13", "line"}}},
        {"no flags", "aligned", std::nullopt, {line_end, center}, {}},
        {"angular untouched", "angular", 3, {line_end, center}, {}},
        {"radius untouched", "radius", 3, {line_end, center}, {}},
        {"diameter untouched", "diameter", 3, {line_end, center}, {}},
        {"dimension in a layout",
         "paper dim",
         1,
         {{1, "paper line", "", 1, 1}},
         {{"p13", "paper line"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        run(s, {dimassoc(s, c.dim, c.flags, c.refs)});
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& a : s.assoc(c.dim)) {
            std::string target;
            for (const auto& [name, handle] : s.h) {
                if (handle == a.handle) target = name;
            }
            got.emplace_back(a.point, target);
        }
        EXPECT_EQ(got, c.expected);
    }
}

// A reference's groups end at the next reference: a type 72 of the second
// reference is not the first one's.
TEST(DimAssocPairs, ReferenceGroupsEndAtTheNextReference) {
    Scene s;
    run(s,
        {dimassoc(s, "aligned", 3, {{std::nullopt, "line", "", 9, 0}, {2, "circle", "", 0, 0}})});
    EXPECT_EQ(s.assoc("aligned"),
              (std::vector<DimAssoc>{{"p14", s.h["circle"], AssocSnap{AssocSnap::Mid{}}}}));
}

TEST(DimAssocPairs, MissingSnapCoordinatesReadAsZero) {
    Scene s;
    Tags tags = {g(100, "AcDbDimAssoc"),
                   g(330, s.text("aligned").c_str()),
                   g(90, 1),
                   g(1, "AcDbOsnapPointRef"),
                   g(72, 5),
                   g(331, s.text("circle").c_str())};
    run(s, {tags});
    ASSERT_EQ(s.assoc("aligned").size(), 1u);
    // (0,0) seen from the centre (2,3).
    EXPECT_EQ(s.assoc("aligned")[0].snap, (AssocSnap{AssocSnap::OnCircle{std::atan2(-3.0, -2.0)}}));
}

TEST(DimAssocObjects, TheDimensionComesFromAfterTheMarker) {
    Scene s;
    // The 330 groups before the marker name the line; the one after it the
    // dimension.
    run(s, {dimassoc(s, "aligned", 1, {{2, "line", "", 0, 0}})});
    EXPECT_EQ(s.assoc("aligned").size(), 1u);

    // Without a marker every group counts: the first 330 is the dimension.
    Scene t;
    Tags tags = {g(330, t.text("linear").c_str()),
                   g(330, t.text("aligned").c_str()),
                   g(90, 1),
                   g(1, "AcDbOsnapPointRef"),
                   g(72, 2),
                   g(331, t.text("line").c_str())};
    run(t, {tags});
    EXPECT_EQ(t.assoc("linear").size(), 1u);
    EXPECT_TRUE(t.assoc("aligned").empty());

    // A marker in another letter case is no marker.
    Scene u;
    tags = {g(100, "acdbdimassoc"),
            g(330, u.text("linear").c_str()),
            g(100, "AcDbDimAssoc"),
            g(330, u.text("aligned").c_str()),
            g(90, 1),
            g(1, "AcDbOsnapPointRef"),
            g(72, 2),
            g(331, u.text("line").c_str())};
    run(u, {tags});
    EXPECT_TRUE(u.assoc("linear").empty());
    EXPECT_EQ(u.assoc("aligned").size(), 1u);
}

TEST(DimAssocObjects, ObjectsThatNameNoUsableDimensionChangeNothing) {
    const Ref mid{2, "line", "", 0, 0};
    struct Case {
        const char* what;
        std::string dim; // group 330 after the marker, empty for none
    };
    const std::vector<Case> cases = {{"no 330", ""},
                                     {"unparsable", "G1"},
                                     {"unknown handle", "ABCDEF"},
                                     {"not a dimension", "line"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        const Drawing before = s.d;
        run(s, {Tags{}, dimassoc(s, c.dim, 1, {mid})});
        // A changed entity would be a new copy; the drawing copy still
        // shares every untouched one.
        for (const auto& [name, handle] : s.h) {
            if (name == "block line") continue;
            EXPECT_EQ(s.d.entity(handle)->get(), before.entity(handle)->get()) << name;
        }
    }
}

TEST(DimAssocObjects, ExistingAssociationsAreKept) {
    Scene s;
    const std::vector<DimAssoc> own = {{"p14", s.h["pline"], AssocSnap{AssocSnap::Vertex{1}}}};
    ASSERT_TRUE(s.d.modify_entity(s.h["aligned"], [&](zendral_model::Entity& e) {
        e.kind.get<zendral_model::Dimension>()->assoc = own;
    }));
    run(s, {dimassoc(s, "aligned", 3, {{1, "line", "", 9, 0}, {3, "circle", "", 0, 0}})});
    EXPECT_EQ(s.assoc("aligned"), own);
}

TEST(DimAssocObjects, TheFirstObjectForADimensionWins) {
    Scene s;
    run(s, {dimassoc(s, "aligned", 1, {{1, "circle", "", 0, 0}}), // builds nothing
            dimassoc(s, "aligned", 1, {{2, "line", "", 0, 0}}),
            dimassoc(s, "aligned", 3, {{3, "circle", "", 0, 0}, {3, "arc", "", 0, 0}})});
    EXPECT_EQ(s.assoc("aligned"),
              (std::vector<DimAssoc>{{"p13", s.h["line"], AssocSnap{AssocSnap::Mid{}}}}));
}

// Through the whole resolution, after groups and paper views.
TEST(DimAssocObjects, ResolveRebuildsAssociations) {
    Scene s;
    Objects o;
    o.dim_assocs = {dimassoc(s, "linear", 3, {{1, "line", "", 0.5, 0}, {1, "line", "", 9.5, 0}})};
    dxf_read::resolve(o, dxf_read::Rx{}, s.d);
    EXPECT_EQ(s.assoc("linear"),
              (std::vector<DimAssoc>{{"p13", s.h["line"], start()}, {"p14", s.h["line"], end()}}));
}

} // namespace
} // namespace zendral_io
