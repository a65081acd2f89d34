// Polylines edited by PEDIT survive a save: closed, widened, fitted,
// spline-fitted, joined from lines and arcs, broken, with tapered segments
// and linetype generation. Our reader reads every release written back with
// the same polylines, and the independent reader's audit finds nothing wrong.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "pedit_fixture.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using namespace zendral_engine::pedit_test;
using json = nlohmann::json;

// Every polyline of model space, by handle order of the store.
std::vector<LwPolyline> pedit_polylines(const zendral_model::Drawing& d) {
    std::vector<LwPolyline> out;
    for (const auto& e : *d.space(Space::model()))
        if (const auto* pl = e->kind.get<LwPolyline>()) out.push_back(*pl);
    return out;
}

TEST(PeditDxf, EditedPolylinesSaveReadBackAndAuditClean) {
    PeditSheet t;
    auto ok = [](const zendral_engine::EngineResult<zendral_engine::JsonValue>& r) {
        EXPECT_TRUE(r.ok()) << error_text(r);
    };
    // Closed, then widened.
    const Handle a = t.poly(pedit_points({{0, 0}, {10, 0}, {10, 5}}));
    ok(t.pedit(a, "close"));
    ok(t.pedit(a, "width", {{"width", 0.5}}));
    // Fitted with a fixed tangent, then reversed.
    const Handle b = t.poly(pedit_points({{0, 10}, {5, 14}, {10, 10}, {15, 13}}));
    ok(t.pedit(b, "fit", {{"tangents", {{{"index", 1}, {"angle", 30}}}}}));
    ok(t.pedit(b, "reverse"));
    // Spline-fitted, closed.
    const Handle c = t.poly(pedit_points({{20, 0}, {30, 0}, {30, 8}, {20, 8}}, true));
    ok(t.pedit(c, "spline"));
    // A line joined with a line and an arc, tapered on one segment, with
    // linetype generation.
    const Handle d = t.line({0, 20}, {10, 20});
    const Handle e = t.line({10, 20}, {10, 25});
    const Handle f = t.add(pedit_arc({5, 25}, 5, 0, zendral_geom::kPi));
    ok(t.pedit(d, "join", {{"handles2", {e.hex(), f.hex()}}}));
    ok(t.pedit(d, "vertex",
               {{"index", 1}, {"action", "width"}, {"startWidth", 1}, {"endWidth", 0}}));
    ok(t.pedit(d, "ltypegen", {{"on", true}}));
    // Broken in two.
    const Handle g = t.poly(pedit_points({{40, 0}, {45, 0}, {45, 5}, {50, 5}, {50, 10}}));
    ok(t.pedit(g, "vertex", {{"index", 1}, {"index2", 3}, {"action", "break"}}));

    const std::vector<LwPolyline> made = pedit_polylines(t.drawing());
    ASSERT_EQ(made.size(), 6u);

    using zendral_dxf::Version;
    zendral_engine::test::expect_saves_read_back(t.drawing(), "pedit_dxf",
                                                 {Version::R2000, Version::R2010, Version::R2018},
                                                 [&](const zendral_model::Drawing& saved) {
                                                     const zendral_model::Drawing* back = &saved;
                                                     EXPECT_EQ(pedit_polylines(*back), made);
                                                 });
}

} // namespace
