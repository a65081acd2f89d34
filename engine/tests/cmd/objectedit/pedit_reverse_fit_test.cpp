// PEDIT Reverse, and REVERSE, on a curve-fit polyline another program wrote
// keep the fit: the vertices the user placed and those the fit added come in
// the opposite order, each tangent turned around, and a save writes the
// polyline curve-fit, not plain. The drawing is opened, reversed and saved
// through the file commands, opened again in the program and by the
// independent reader, and saved once more: the second save holds the same.

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "reader_json.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace pedit_reverse_fit {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::LwPolyline;

// curve_fit_polyline.dxf: the polyline curve-fit through (0, 0), (10, 10)
// and (20, 0), with the two joints the fit added between them.
constexpr Handle kFitted{0x40};

const LwPolyline* fitted_of(const Drawing& d) {
    const auto* e = d.entity(kFitted);
    const LwPolyline* p = e ? (*e)->kind.get<LwPolyline>() : nullptr;
    EXPECT_NE(p, nullptr) << "no polyline " << kFitted.hex();
    return p;
}

// The independent reader's vertices of the polyline reversed: each as
// [x, y, flags, tangent in degrees], the fit's joints flagged 3, the placed
// vertices 2, every tangent turned by 180 degrees.
const json kReversed = json::parse(R"([
    [20.0, 0.0, 2, 90.0],
    [17.071067811865476, 7.071067811865476, 3, 135.0],
    [10.0, 10.0, 2, 180.0],
    [2.928932188134524, 7.071067811865476, 3, 225.0],
    [0.0, 0.0, 2, 270.0]])");

// The reader's vertices with coordinates and tangents rounded to 1e-9.
json rounded(const json& vertices) {
    json out = json::array();
    const auto r = [](const json& v) {
        return v.is_number() ? json(std::round(v.get<double>() * 1e9) / 1e9) : v;
    };
    for (const json& v : vertices) out.push_back({r(v[0]), r(v[1]), v[2], r(v[3])});
    return out;
}

struct Reversal {
    const char* what;
    std::function<void(Harness&)> run;
};

const std::vector<Reversal> kReversals = {
    {"pedit called",
     [](Harness& h) {
         file_test::ok(h.session(), "pedit", {{"handle", kFitted.hex()}, {"option", "reverse"}});
     }},
    {"pedit typed",
     [](Harness& h) {
         ASSERT_TRUE(h.type("pedit"));
         ASSERT_TRUE(h.click({10, 10}));
         ASSERT_TRUE(h.type("r"));
         ASSERT_TRUE(h.enter());
     }},
    {"reverse", [](Harness& h) {
         file_test::ok(h.session(), "reverse", {{"handles", {kFitted.hex()}}});
     }}};

TEST(PeditReverseFit, AReversedCurveFitPolylineIsSavedWithItsFit) {
    file_test::Routed io;
    file_test::TempDir dir;
    const std::string fixture = file_test::io_data("curve_fit_polyline.dxf");
    std::vector<std::pair<std::string, std::string>> saves;
    for (const Reversal& reversal : kReversals) {
        for (const auto& [version, binary] : {std::pair{2018, false}, std::pair{2000, true}}) {
            const std::string what = std::string(reversal.what) + ", saved in " +
                                     std::to_string(version) + (binary ? " binary" : " ascii");
            SCOPED_TRACE(what);
            Harness h;
            Session& s = h.session();
            file_test::ok(s, "open", {{"path", fixture}});
            const LwPolyline* read = fitted_of(h.drawing());
            ASSERT_NE(read, nullptr);
            ASSERT_TRUE(read->curve_fitted());
            const LwPolyline before = *read;

            reversal.run(h);
            ASSERT_FALSE(s.running.has_value());
            const LwPolyline* reversed = fitted_of(h.drawing());
            ASSERT_NE(reversed, nullptr);
            ASSERT_TRUE(reversed->curve_fitted());
            ASSERT_EQ(reversed->vertices.size(), before.vertices.size());
            const std::size_t n = before.vertices.size();
            for (std::size_t k = 0; k < n; ++k) {
                EXPECT_EQ(reversed->vertices[k].p, before.vertices[n - 1 - k].p) << k;
                EXPECT_EQ(reversed->curve_fit[k].added, before.curve_fit[n - 1 - k].added) << k;
            }
            // The vertices the user placed, run the other way.
            const std::vector<zendral_geom::PolyVertex> placed = before.placed_vertices();
            ASSERT_EQ(reversed->placed_vertices().size(), placed.size());
            for (std::size_t k = 0; k < placed.size(); ++k)
                EXPECT_EQ(reversed->placed_vertices()[k].p, placed[placed.size() - 1 - k].p);

            const std::string first = dir.file("reversed" + std::to_string(saves.size()) + ".dxf");
            const std::string again = dir.file("again" + std::to_string(saves.size()) + ".dxf");
            file_test::ok(s, "saveas", {{"path", first}, {"version", version}, {"binary", binary}});
            Harness reopened;
            file_test::ok(reopened.session(), "open", {{"path", first}});
            const LwPolyline* back = fitted_of(reopened.drawing());
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(back->curve_fitted());
            EXPECT_EQ(back->vertices, reversed->vertices);
            EXPECT_EQ(back->curve_fit.size(), reversed->curve_fit.size());
            for (std::size_t k = 0; k < back->curve_fit.size() && k < n; ++k) {
                EXPECT_EQ(back->curve_fit[k].added, reversed->curve_fit[k].added) << k;
                ASSERT_TRUE(back->curve_fit[k].tangent && reversed->curve_fit[k].tangent) << k;
                EXPECT_NEAR(*back->curve_fit[k].tangent, *reversed->curve_fit[k].tangent, 1e-12)
                    << k;
            }
            file_test::ok(reopened.session(), "saveas",
                          {{"path", again}, {"version", version}, {"binary", binary}});
            Harness twice;
            file_test::ok(twice.session(), "open", {{"path", again}});
            const LwPolyline* second = fitted_of(twice.drawing());
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(*second, *back);
            saves.emplace_back(what, first);
            saves.emplace_back(what + ", saved again", again);
        }
    }

    if (!zendral_io::test::independent_reader_present()) GTEST_SKIP() << "no independent reader";
    zendral_io::test::ReaderChecks theirs_of{file_test::io_data("dxf_kept_groups.py")};
    for (const auto& [what, path] : saves) {
        theirs_of.add(what, path, [](const json& theirs) {
            ASSERT_EQ(theirs.size(), 1u);
            const json& polyline = theirs[0]["polylines"][kFitted.hex()];
            EXPECT_EQ(polyline["flags"], 2);
            EXPECT_EQ(rounded(polyline["vertices"]), rounded(kReversed));
        });
    }
    theirs_of.run();
}

} // namespace pedit_reverse_fit
} // namespace
