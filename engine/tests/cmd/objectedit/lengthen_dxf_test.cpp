// Every kind LENGTHEN changes survives a save: our reader reads the written
// file back with the lengthened geometry, and the independent reader's audit
// finds nothing wrong.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../dxf_round_trip.hpp"
#include "../../fillet_offset_fixture.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_geom/spline.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/entity_json.hpp"

namespace {

using namespace zendral_engine::edit_test;
using json = nlohmann::json;
using zendral_model::LwPolyline;

// The numbers of two kinds' JSON forms agree within 1e-9, everything else
// exactly; object keys the reader adds or drops are not compared.
bool lengthen_dxf_close(const json& a, const json& b) {
    // Both sides are read as double, so an integer matches a float of the same value, and the
    // small rounding of numbers written as text stays within the tolerance.
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= 1e-9;
    if (a.is_array() && b.is_array()) {
        // The sizes must match before the loop, because indexing a const JSON array past its end
        // is undefined.
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!lengthen_dxf_close(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        for (const auto& [key, value] : a.items()) {
            // The test for the key also has to come before b[key], which on a const object needs
            // the key to exist.
            if (!b.contains(key)) continue;
            if (!lengthen_dxf_close(value, b[key])) return false;
        }
        return true;
    }
    return a == b;
}

TEST(LengthenDxf, LengthenedKindsAreReadBackAndAuditedClean) {
    Sheet t;
    LwPolyline pl;
    // The last piece, from (10,20) to (20,20), is straight, so the run's target (25,23) projects
    // to a new end at (25,20). The bulge, the widths and the elevation are there to be carried
    // through the save.
    pl.vertices = {{{0, 20}, 0.5, 0.5, 1}, {{10, 20}, 0, 0, 0}, {{20, 20}, 0, 0, 0}};
    pl.elevation = 2;
    const zendral_geom::Spline curved =
        zendral_geom::Spline::from_control({{0, 40}, {3, 44}, {7, 41}, {10, 45}}, 3);
    struct Run {
        EntityKind object;
        json args;
    };
    // Without a pick the end of the object moves. The arc starts at about (33.88, 0.99), so the
    // pick (34,1) moves its start back by 40 degrees. The last two runs extend the spline past its
    // end and trim 3 from its start at (0,40).
    const Run runs[] = {
        {line_kind({0, 0}, {10, 0}), {{"delta", 5}}},
        {EntityKind{zendral_model::Arc{{30, 0, 0}, 4, 0.25, 1.5}},
         {{"deltaAngle", 40}, {"pick", {34, 1}}}},
        {EntityKind{zendral_model::Ellipse{{50, 0, 0}, {6, 2, 0}, 0.4, 0.5, 2.5}},
         {{"total", 9.5}}},
        {EntityKind{pl}, {{"to", {25, 23}}}},
        {EntityKind{zendral_model::Boxed<zendral_geom::Spline>(curved)}, {{"delta", 4}}},
        {EntityKind{zendral_model::Boxed<zendral_geom::Spline>(curved)},
         {{"delta", -3}, {"pick", {0, 40}}}},
    };
    for (const Run& r : runs) {
        json args = r.args;
        args["handle"] = t.add(r.object).hex();
        auto done = t.s.execute("lengthen", args);
        ASSERT_TRUE(done.ok()) << args.dump() << ": " << error_text(done);
    }
    const zendral_model::Drawing& d = t.drawing();
    std::vector<json> made;
    for (const zendral_model::EntityPtr& e : d.model)
        made.push_back(zendral_model::to_json_value(e->kind));
    // One entity per run must remain, so a lengthening that added a copy beside the original would
    // fail here.
    ASSERT_EQ(made.size(), std::size(runs));

    using zendral_dxf::Version;
    zendral_engine::test::expect_saves_read_back(
        d, "lengthen_dxf", {Version::R2000, Version::R2010, Version::R2018},
        [&](const zendral_model::Drawing& saved) {
            const zendral_model::Drawing* back = &saved;
            std::vector<json> read;
            for (const zendral_model::EntityPtr& e : back->model)
                read.push_back(zendral_model::to_json_value(e->kind));
            // This assertion leaves the lambda and not the test. It guards the indexing below,
            // which pairs the entities by their position in the model.
            ASSERT_EQ(read.size(), made.size());
            for (std::size_t i = 0; i < made.size(); ++i) {
                EXPECT_TRUE(lengthen_dxf_close(made[i], read[i]))
                    << made[i].dump() << "\nread back as\n"
                    << read[i].dump();
            }
        });
}

} // namespace
