// The angle of an angular dimension as the program shows it and as a reader
// that measures from its points alone finds it, and the independent reader's
// script that does so.
#pragma once

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../save_again.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/dimension.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_engine::dim_test {

inline constexpr double kDegrees = 180.0 / std::numbers::pi;

// The angle a dimension shows, in degrees, as the program lays it out.
inline double shown(const zendral_model::Drawing& d, const zendral_model::Dimension& dim) {
    return zendral_render::dim::dimension_in(d, dim).measurement * kDegrees;
}

// The angle counter-clockwise from p13 to p14 about p15, in degrees: what a
// reader that measures the dimension from its points finds.
inline double counter_clockwise_degrees(const zendral_model::Dimension& d) {
    const zendral_geom::Vec2 v{d.p15.x, d.p15.y};
    const zendral_geom::Vec2 a = zendral_geom::Vec2{d.p13.x, d.p13.y} - v;
    const zendral_geom::Vec2 b = zendral_geom::Vec2{d.p14.x, d.p14.y} - v;
    double turn = std::atan2(a.cross(b), a.dot(b)) * kDegrees;
    if (turn < 0) turn += 360.0;
    return turn;
}

// The independent reader's angles, beside the file library's other scripts.
inline std::filesystem::path angles_script() {
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    return root / "io/tests/data/dxf_angles_measured.py";
}

// Saves the session's drawing as 2018 text and as 2000 binary, into
// `file(stem + "_2018.dxf")` and `file(stem + "_2000_binary.dxf")`, opens each
// save in a program of its own, hands that program to `check` and saves it
// again: the second save must be the first. Gives the files saved, for the
// independent reader.
template <class File, class Check>
std::vector<std::string> saved_each_way(Session& s, const File& file, const std::string& stem,
                                        Check check) {
    std::vector<std::string> files;
    for (const auto& [version, binary] : {std::pair{"2018", false}, std::pair{"2000", true}}) {
        const std::string name = std::string(version) + (binary ? "_binary" : "");
        SCOPED_TRACE(name);
        const std::string first = file(stem + "_" + name + ".dxf");
        auto saved = s.execute("saveas", {{"path", first}, {"version", version}, {"binary", binary}});
        EXPECT_TRUE(saved.ok()) << saved.error().text();
        if (!saved.ok()) return files;
        files.push_back(first);

        testing::Harness again;
        EXPECT_TRUE(again.session().execute("open", {{"path", first}}).ok());
        check(again);
        if (::testing::Test::HasFatalFailure()) return files;
        test::expect_saved_again_same(again.session(), first,
                                      file(stem + "_again_" + name + ".dxf"), version, binary);
    }
    return files;
}

} // namespace zendral_engine::dim_test
