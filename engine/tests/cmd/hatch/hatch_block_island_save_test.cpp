// A block reference inside the area a hatch fills is an island as the block
// draws it: a plate with a bolt circle block keeps its holes open and is
// hatched between them, not around a rectangle that holds them. The hatch
// is saved through the program's own command; the program and the
// independent reader find the same filled and open places in the file, and
// the file saved again holds the same.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../saved_twice.hpp"
#include "dxf/save_round_trip.hpp"
#include "reader_json.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace hatch_block_island {

using nlohmann::json;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Hatch;

using Loops = std::vector<std::vector<Vec2>>;

// The plate of the fixture: a closed polyline from (0, 0) to (40, 30) and a
// reference of the block BOLTS at (20, 15), whose four holes of radius 1
// lie 5 from its base point.
struct Place {
    const char* what;
    Vec2 at;
    bool filled;
};
const Place kPlaces[] = {
    {"the plate near its corner", {3, 3}, true},
    {"the plate above the bolt circle", {20, 25}, true},
    {"between the holes, inside their bounding rectangle", {20, 15}, true},
    {"between two holes, inside their bounding rectangle", {23, 18}, true},
    {"the right hole", {25, 15}, false},
    {"the top hole", {20, 20}, false},
    {"the left hole", {15, 15}, false},
    {"the bottom hole, off its centre", {20.5, 10}, false},
};

// Whether alternate filling of the loops covers the point: an odd number of
// them holds it.
bool filled_at(const Loops& loops, Vec2 p) {
    int around = 0;
    for (const std::vector<Vec2>& loop : loops)
        if (loop.size() >= 3 && zendral_geom::even_odd_contains(loop, p)) ++around;
    return around % 2 == 1;
}

void expect_places(const Loops& loops, const std::string& who) {
    SCOPED_TRACE(who);
    // The plate's outline and one loop for each hole.
    EXPECT_EQ(loops.size(), 5u);
    for (const Place& place : kPlaces)
        EXPECT_EQ(filled_at(loops, place.at), place.filled) << place.what;
}

// The program's loops of the drawing's only hatch, flattened.
Loops program_loops(const Drawing& d) {
    Loops out;
    const Hatch* hatch = nullptr;
    for (const zendral_model::EntityPtr& e : d.model.iter())
        if (const auto* h = e->kind.get<Hatch>()) hatch = h;
    EXPECT_NE(hatch, nullptr) << "no hatch in model space";
    if (hatch == nullptr) return out;
    for (const zendral_model::HatchLoop& loop : hatch->loops)
        out.push_back(zendral_geom::Polyline{loop.vertices, true}.tessellate(0.001));
    return out;
}

TEST(HatchBlockIsland, ABoltCircleBlockKeepsItsHolesOpenInTheProgramAndTheFile) {
    file_test::Routed io;
    file_test::TempDir dir;
    Harness h;
    zendral_engine::Session& s = h.session();
    const std::filesystem::path fixture = zendral_test::data_dir() / "bolt_circle_plate.dxf";
    auto opened = s.execute("open", {{"path", fixture.string()}});
    ASSERT_TRUE(opened.ok()) << opened.error().text();

    auto hatched = s.execute("hatch", {{"points", {{3, 3}}}, {"pattern", "SOLID"}});
    ASSERT_TRUE(hatched.ok()) << hatched.error().text();
    expect_places(program_loops(h.drawing()), "as hatched");
    if (::testing::Test::HasFailure()) return;

    const std::vector<std::string> files = zendral_engine::test::saved_twice(
        s, dir, "plate", [](const Drawing& read, const std::string& file) {
            expect_places(program_loops(read), "the program reading " + file);
        });

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    for (const json& census :
         zendral_io::test::census_of(files, file_test::io_data("dxf_save_census.py")))
        EXPECT_TRUE(census.is_object()) << "the file did not audit clean";
    const auto found =
        zendral_io::test::reader_arrays(file_test::io_data("dxf_hatch_paths.py"), files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        if (!found[k]) continue; // the failure was reported
        ASSERT_EQ(found[k]->size(), 1u) << found[k]->dump();
        Loops loops;
        for (const json& loop : (*found[k])[0]["loops"]) {
            std::vector<Vec2> points;
            for (const json& p : loop) points.push_back({p[0].get<double>(), p[1].get<double>()});
            loops.push_back(std::move(points));
        }
        expect_places(loops, "the independent reader");
    }
}

} // namespace hatch_block_island
} // namespace
