// The ties of dimensions to their geometry reach the saved file as the
// DIMASSOC records other programs read, whatever the dimension's kind: ties
// made by the dimension commands and by DIMREASSOCIATE, in a new drawing and
// in a real one that already holds ties of another program. Each drawing is
// saved every way a user can (the file dispatch, every release, ASCII and
// binary), each save opened again in the program (the ties come back the
// same) and saved once more, and the independent reader lists the
// associations of every save: the geometry each point reference names, its
// snap, and the dimension point it stands for.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "dxf/save_round_trip.hpp"
#include "../../corpus_files.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"

namespace {
namespace dim_assoc_save {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::test::census_script;
using zendral_engine::test::corpus_file;
using zendral_model::AssocSnap;
using zendral_model::DimAssoc;
using zendral_model::Dimension;
using zendral_model::DimKind;
using zendral_model::Drawing;
using zendral_model::Handle;

// The dimension with the handle in model space; null, with a test failure,
// when there is none.
const Dimension* dimension_in(const Drawing& d, Handle h) {
    const auto* e = d.entity(h);
    const Dimension* dim = e ? (*e)->kind.get<Dimension>() : nullptr;
    EXPECT_NE(dim, nullptr) << "no dimension " << h.hex();
    return dim;
}

// The one entity a command run with the arguments adds to model space.
Handle made(zendral_engine::testing::Harness& h, std::string_view command, const json& args) {
    std::set<Handle> before;
    for (const zendral_model::EntityPtr& e : h.drawing().model) before.insert(e->handle);
    auto r = h.session().execute(command, args);
    EXPECT_TRUE(r.ok()) << command << " " << args.dump() << ": "
                        << (r.ok() ? std::string() : r.error().text());
    std::vector<Handle> added;
    for (const zendral_model::EntityPtr& e : h.drawing().model)
        if (!before.contains(e->handle)) added.push_back(e->handle);
    EXPECT_EQ(added.size(), 1u) << command;
    return added.empty() ? Handle{} : added.front();
}

// The definition points a DIMASSOC ties, by the bit of its flags: the order
// in which the file format gives the points of each kind of record (an arc
// length goes out as an aligned record, its centre third).
std::vector<std::string_view> points_by_bit(const DimKind& kind) {
    if (std::holds_alternative<DimKind::Linear>(kind.v) ||
        std::holds_alternative<DimKind::Aligned>(kind.v))
        return {"p13", "p14"};
    if (std::holds_alternative<DimKind::Ordinate>(kind.v)) return {"p13"};
    if (std::holds_alternative<DimKind::Angular>(kind.v)) return {"p13", "p14", "p15", "defpt"};
    if (std::holds_alternative<DimKind::Radius>(kind.v) ||
        std::holds_alternative<DimKind::Diameter>(kind.v))
        return {"p15", "defpt"};
    return {"p13", "p14", "p15"}; // three-point angles and arc lengths
}

// The object snap type the file format gives a tie's snap.
int osnap_of(const AssocSnap& snap) {
    if (std::holds_alternative<AssocSnap::Mid>(snap.v)) return 2;
    if (std::holds_alternative<AssocSnap::Center>(snap.v)) return 3;
    if (std::holds_alternative<AssocSnap::OnCircle>(snap.v)) return 10;
    if (std::holds_alternative<AssocSnap::Intersection>(snap.v)) return 6;
    return 1; // start, end and vertex: an end point
}

// The independent reader lists one association for the dimension, tied
// through its extension dictionary, with one point reference per tied point
// in the order of the flags: the geometry, its snap and the point.
void listed_as_tied(const json& census, Handle h, const Dimension& dim) {
    SCOPED_TRACE("dimension " + h.hex());
    const json& all = census["dimassocs"];
    ASSERT_TRUE(all.contains(h.hex())) << "no association names it";
    ASSERT_EQ(all[h.hex()].size(), 1u);
    const json& listed = all[h.hex()][0];
    EXPECT_EQ(listed["dimension"], "DIMENSION");
    EXPECT_TRUE(listed["listed"].get<bool>());
    std::int64_t flags = 0;
    json refs = json::array();
    const std::vector<std::string_view> points = points_by_bit(dim.kind);
    for (std::size_t bit = 0; bit < points.size(); ++bit) {
        const auto tie = std::find_if(dim.assoc.begin(), dim.assoc.end(),
                                      [&](const DimAssoc& a) { return a.point == points[bit]; });
        if (tie == dim.assoc.end()) continue;
        flags |= std::int64_t{1} << bit;
        refs.push_back(tie - dim.assoc.begin());
    }
    EXPECT_EQ(listed["flags"], flags);
    ASSERT_EQ(listed["refs"].size(), refs.size());
    for (std::size_t k = 0; k < refs.size(); ++k) {
        const DimAssoc& tie = dim.assoc[refs[k].get<std::size_t>()];
        const json& ref = listed["refs"][k];
        SCOPED_TRACE("the reference of " + tie.point);
        EXPECT_EQ(ref["object"], tie.handle.hex());
        EXPECT_EQ(ref["osnap"], osnap_of(tie.snap));
        const auto* on_circle = std::get_if<AssocSnap::OnCircle>(&tie.snap.v);
        EXPECT_EQ(ref["parameter"], on_circle ? on_circle->angle : 0.0);
        const auto* crossing = std::get_if<AssocSnap::Intersection>(&tie.snap.v);
        EXPECT_EQ(ref["intersection"], crossing ? json(crossing->other.hex()) : json());
        const zendral_geom::Vec3& p = *dim.point(tie.point);
        EXPECT_EQ(ref["point"], json({p.x, p.y, p.z}));
    }
}

// One drawing saved every way, each save opened and saved again: the
// program finds the ties of `dimensions` as they were in every file, and the
// independent reader's census of every file goes to `census` (the second
// save's also to the comparison with the first).
void save_every_way(const Drawing& drawing, const std::vector<Handle>& dimensions,
                    const std::string& name, const std::function<void(const json& saved)>& census) {
    const std::filesystem::path folder = zendral_io::test::save_folder() / name;
    std::filesystem::create_directories(folder);
    const auto same_ties = [&](const Drawing& opened, const std::string& what) {
        for (const Handle h : dimensions) {
            const Dimension* before = dimension_in(drawing, h);
            const Dimension* after = dimension_in(opened, h);
            if (before && after) {
                EXPECT_EQ(after->assoc, before->assoc) << what << ", " << h.hex();
            }
        }
    };
    std::vector<std::string> files;
    const std::vector<zendral_io::test::SaveWay> ways = zendral_io::test::every_save_way();
    for (const zendral_io::test::SaveWay& way : ways) {
        std::string file_name = way.name();
        std::replace(file_name.begin(), file_name.end(), ' ', '_');
        std::optional<Drawing> from = drawing;
        for (const char* round : {"", "_again"}) {
            const std::string what = way.name() + (*round ? ", saved again" : "");
            const std::string bytes = from ? zendral_io::test::save_bytes(*from, way) : "";
            const std::filesystem::path path = folder / (file_name + round + ".dxf");
            std::ofstream(path, std::ios::binary) << bytes;
            files.push_back(path.string());
            from = zendral_io::test::open_bytes(bytes, what);
            if (from) same_ties(*from, what);
        }
    }

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> found = zendral_io::test::census_of(files, census_script());
    ASSERT_EQ(found.size(), files.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        SCOPED_TRACE(ways[k / 2].name() + (k % 2 == 1 ? ", saved again" : ""));
        if (!found[k].is_object()) continue; // the census failure was reported
        census(found[k]);
        if (k % 2 == 0 || !found[k - 1].is_object()) continue;
        EXPECT_EQ(found[k]["dimassocs"], found[k - 1]["dimassocs"]);
        for (const char* part : {"records", "pointers", "nulls", "dangling"})
            EXPECT_EQ(found[k][part], found[k - 1][part]) << part;
    }
}

// A new drawing with a dimension of every kind the commands make, each tied
// by the command to the geometry it measures, and a two-line angle (which
// other programs make; the commands measure angles by three points) tied by
// DIMREASSOCIATE.
TEST(DimAssocSave, EveryKindOfTieMadeInTheProgramReachesTheFile) {
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    const auto line = [&](zendral_geom::Vec2 a, zendral_geom::Vec2 b) {
        return made(h, "line", {{"points", {{a.x, a.y}, {b.x, b.y}}}});
    };
    const auto circle = [&](zendral_geom::Vec2 c, double r) {
        return made(h, "circle", {{"center", {c.x, c.y}}, {"radius", r}});
    };
    const Handle base = line({0, 0}, {10, 0});
    const Handle slope = line({20, 0}, {28, 6});
    const Handle hub = circle({50, 0}, 5);
    const Handle ring = circle({70, 0}, 5);
    const Handle big = circle({100, 0}, 20);
    const Handle leg1 = line({0, 20}, {10, 20});
    const Handle leg2 = line({0, 20}, {8, 26});
    const Handle bend =
        made(h, "arc", {{"center", {40, 20}}, {"radius", 5}, {"start", 0}, {"end", 90}});
    const Handle side1 = line({60, 20}, {70, 20});
    const Handle side2 = line({60, 30}, {70, 40});

    std::vector<std::pair<const char*, Handle>> dims = {
        {"linear", made(h, "dimlinear", {{"p1", {0, 0}}, {"p2", {10, 0}}, {"at", {5, -5}}})},
        {"aligned", made(h, "dimaligned", {{"p1", {20, 0}}, {"p2", {28, 6}}, {"at", {22, 5}}})},
        {"ordinate",
         made(h, "dimordinate", {{"feature", {10, 0}}, {"leader", {10, -12}}, {"xtype", true}})},
        {"radius", made(h, "dimradius", {{"handle", hub.hex()}, {"at", {54, 4}}})},
        {"diameter", made(h, "dimdiameter", {{"handle", ring.hex()}, {"at", {73, 3}}})},
        {"angle of two lines",
         made(h, "dimangular", {{"lines", {leg1.hex(), leg2.hex()}}, {"at", {6, 22}}})},
        {"angle of an arc", made(h, "dimangular", {{"arc", bend.hex()}, {"at", {44, 24}}})},
        {"arc length", made(h, "dimarc", {{"handle", bend.hex()}, {"at", {45, 25}}})},
        {"jogged radius",
         made(h, "dimjogged",
              {{"handle", big.hex()}, {"centerOverride", {120, -30}}, {"at", {112, 12}}})},
    };
    // The two-line angle between the sides, added as read from a file, then
    // tied by the command.
    {
        Dimension two_lines;
        two_lines.kind = DimKind{DimKind::Angular{}};
        two_lines.p13 = {60, 20, 0};
        two_lines.p14 = {70, 20, 0};
        two_lines.p15 = {60, 30, 0};
        two_lines.defpt = {70, 40, 0};
        two_lines.p16 = {75, 25, 0};
        two_lines.style = "Standard";
        auto doc = s.doc_mut();
        ASSERT_TRUE(doc);
        auto added =
            (*doc)->add(zendral_model::Space::model(), {},
                        zendral_model::EntityKind{zendral_model::Boxed<Dimension>(two_lines)});
        ASSERT_TRUE(added);
        auto r = s.execute("dimreassociate", {{"handles", {added->hex()}}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->get()["message"], "1 of 1 dimension(s) associated.");
        dims.emplace_back("angle of two lines, as read", *added);
    }
    const Drawing drawing = h.drawing();
    std::vector<Handle> handles;
    for (const auto& [what, handle] : dims) {
        const Dimension* dim = dimension_in(drawing, handle);
        ASSERT_NE(dim, nullptr) << what;
        EXPECT_FALSE(dim->assoc.empty()) << what << " is tied to its geometry";
        handles.push_back(handle);
    }
    // The geometry the ties name, as the commands chose it.
    const auto tied_to = [&](Handle dim) {
        std::set<Handle> out;
        for (const DimAssoc& a : dimension_in(drawing, dim)->assoc) out.insert(a.handle);
        return out;
    };
    EXPECT_EQ(tied_to(dims[0].second), std::set<Handle>{base});
    EXPECT_EQ(tied_to(dims[1].second), std::set<Handle>{slope});
    EXPECT_EQ(tied_to(dims[2].second), std::set<Handle>{base});
    EXPECT_EQ(tied_to(dims[3].second), std::set<Handle>{hub});
    EXPECT_EQ(tied_to(dims[4].second), std::set<Handle>{ring});
    EXPECT_EQ(tied_to(dims[5].second), (std::set<Handle>{leg1, leg2}));
    EXPECT_EQ(tied_to(dims[7].second), std::set<Handle>{bend});
    EXPECT_EQ(tied_to(dims[8].second), std::set<Handle>{big});
    EXPECT_EQ(tied_to(dims[9].second), (std::set<Handle>{side1, side2}));

    save_every_way(drawing, handles, "every_kind", [&](const json& saved) {
        EXPECT_EQ(zendral_io::test::census_count(saved, "records", "DIMASSOC"),
                  static_cast<std::int64_t>(dims.size()));
        EXPECT_EQ(saved["dimassocs"].size(), dims.size());
        for (const auto& [what, handle] : dims) {
            SCOPED_TRACE(what);
            listed_as_tied(saved, handle, *dimension_in(drawing, handle));
        }
        EXPECT_EQ(zendral_io::test::census_count(saved, "dangling", "DIMASSOC 331"), 0);
        EXPECT_EQ(zendral_io::test::census_count(saved, "dangling", "DIMASSOC 332"), 0);
    });
}

// The sample's radius dimension 51F, which another program tied to its
// circle, tied again by DIMREASSOCIATE: the program's tie is written in place
// of the one read; the diameter's tie, which the program does not follow,
// stays as read, and the aligned dimension's, which it does, as the program
// holds it.
TEST(DimAssocSave, ATieRemadeByReassociationReplacesTheOneRead) {
    file_test::Routed io;
    const std::filesystem::path path = corpus_file("sample_AC1032_ascii.dxf");
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus at " << path;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    auto opened = s.execute("open", {{"path", path.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const Handle radius{0x51F}, diameter{0x522}, aligned{0x9CE};
    ASSERT_TRUE(dimension_in(h.drawing(), radius));
    EXPECT_TRUE(dimension_in(h.drawing(), radius)->assoc.empty());

    auto r = s.execute("dimreassociate", {{"handles", {radius.hex()}}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r->get()["message"], "1 of 1 dimension(s) associated.");
    const Drawing drawing = h.drawing();
    const Dimension* tied = dimension_in(drawing, radius);
    ASSERT_NE(tied, nullptr);
    ASSERT_EQ(tied->assoc.size(), 2u);
    for (const DimAssoc& a : tied->assoc) EXPECT_EQ(a.handle, Handle{0x51D});

    // What the independent reader lists of the file itself.
    std::vector<json> original;
    if (zendral_io::test::independent_reader_present()) {
        original = zendral_io::test::census_of({path.string()}, census_script());
        ASSERT_EQ(original.size(), 1u);
        ASSERT_TRUE(original[0].is_object());
        ASSERT_EQ(original[0]["dimassocs"].size(), 3u);
    }
    save_every_way(drawing, {radius, diameter, aligned}, "reassociated", [&](const json& saved) {
        EXPECT_EQ(zendral_io::test::census_count(saved, "records", "DIMASSOC"), 3);
        EXPECT_EQ(saved["dimassocs"].size(), 3u);
        listed_as_tied(saved, radius, *tied);
        listed_as_tied(saved, aligned, *dimension_in(drawing, aligned));
        ASSERT_EQ(original.size(), 1u);
        EXPECT_EQ(saved["dimassocs"][diameter.hex()], original[0]["dimassocs"][diameter.hex()]);
    });
}

} // namespace dim_assoc_save
} // namespace
