// A hatch drawn from a built-in pattern, saved and opened by an independent
// DXF reader: the reader, which has no pattern library of ours, gets the
// line families in the file. So it does for a pattern of the user's own
// (read from a pattern file), and it gets solid fills and gradients as such;
// every file audits clean.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../dxf_audit_run.hpp"
#include "test_data_dir.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_io {
namespace {

using zendral_dxf::Version;
using zendral_model::Space;

// A closed 10 by 5 rectangle hatched with ANSI31 at scale 2, turned 30°,
// with no line families of its own.
zendral_model::Drawing ansi31_drawing() {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    zendral_model::Hatch h;
    h.pattern = "ANSI31";
    h.scale = 2.0;
    h.angle = std::acos(-1.0) / 6.0;
    zendral_model::HatchLoop outer;
    outer.outer = true;
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}, {0.0, 5.0}})
        outer.vertices.push_back({{x, y}, 0.0, 0.0, 0.0});
    h.loops = {outer};
    EXPECT_TRUE(d.add(Space::model(), {}, zendral_model::EntityKind{h}));
    return d;
}

// A file in the temporary folder that goes with the test.
struct SavedHatchFile {
    std::filesystem::path path;
    explicit SavedHatchFile(const std::string& bytes, const std::string& tag) {
        path = std::filesystem::temp_directory_path() /
               ("zendral-hatch-pattern-" + std::to_string(::getpid()) + "-" + tag + ".dxf");
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~SavedHatchFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// Saves the drawing, has the independent reader audit the file, and gives
// the hatches it reads back (their names, lines, solid flags and
// gradients); null, with the failure reported, when any step fails.
nlohmann::json saved_and_read(const zendral_model::Drawing& d, const std::string& tag, SaveAs how) {
    const auto bytes = write_with(d, "hatch.dxf", how);
    if (!bytes) {
        ADD_FAILURE() << bytes.error().display();
        return nullptr;
    }
    const SavedHatchFile file(*bytes, tag);
    const auto audit =
        test::run_dxf_audit(zendral_test::data_dir() / "dxf_audit.py", {file.path.string()});
    if (!audit) {
        ADD_FAILURE() << "the audit did not run";
        return nullptr;
    }
    EXPECT_EQ(audit->status, 0) << audit->output;
    const auto read = test::run_dxf_audit(zendral_test::data_dir() / "dxf_hatch_pattern_lines.py",
                                          {file.path.string()});
    if (!read || read->status != 0) {
        ADD_FAILURE() << (read ? read->output : std::string("the reader did not run"));
        return nullptr;
    }
    nlohmann::json hatches = nlohmann::json::parse(read->output, nullptr, false);
    if (!hatches.is_array()) {
        ADD_FAILURE() << read->output;
        return nullptr;
    }
    return hatches;
}

TEST(DxfHatchPatternSave, IndependentReaderGetsTheBuiltInLines) {
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf)";
    const zendral_model::Drawing d = ansi31_drawing();
    struct Case {
        const char* tag;
        bool binary;
        Version release;
    };
    const Case cases[] = {{"r2000-ascii", false, Version::R2000},
                          {"r2018-ascii", false, Version::R2018},
                          {"r2018-binary", true, Version::R2018}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const nlohmann::json hatches = saved_and_read(d, c.tag, SaveAs{c.binary, c.release});
        ASSERT_TRUE(hatches.is_array());
        ASSERT_EQ(hatches.size(), 1u) << hatches.dump();
        EXPECT_EQ(hatches[0]["name"], "ANSI31");
        // The 45° family turned by 30°, its 0.125 spacing doubled.
        const auto& lines = hatches[0]["lines"];
        ASSERT_EQ(lines.size(), 1u) << hatches.dump();
        const double l = 75.0 * std::acos(-1.0) / 180.0;
        EXPECT_NEAR(lines[0]["angle"].get<double>(), 75.0, 1e-9);
        EXPECT_NEAR(lines[0]["base"][0].get<double>(), 0.0, 1e-9);
        EXPECT_NEAR(lines[0]["base"][1].get<double>(), 0.0, 1e-9);
        EXPECT_NEAR(lines[0]["offset"][0].get<double>(), -0.25 * std::sin(l), 1e-9);
        EXPECT_NEAR(lines[0]["offset"][1].get<double>(), 0.25 * std::cos(l), 1e-9);
        EXPECT_TRUE(lines[0]["dashes"].empty());
    }
}

// Three hatches side by side: a user pattern of two families at scale 2,
// a solid fill and a centred cylinder gradient turned by 0.5 radians.
zendral_model::Drawing own_solid_gradient_drawing() {
    zendral_model::Drawing d = zendral_model::Drawing::bare();
    const auto square = [](double x) {
        zendral_model::HatchLoop loop;
        loop.outer = true;
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {5.0, 0.0}, {5.0, 5.0}, {0.0, 5.0}})
            loop.vertices.push_back({{x + dx, dy}, 0.0, 0.0, 0.0});
        return loop;
    };
    zendral_model::Hatch own;
    own.pattern = "MYBRICK";
    own.scale = 2.0;
    own.patternLines = {{0.0, {0.0, 0.0}, {0.0, 0.5}, {0.5, -0.25}},
                        {90.0, {0.25, 0.0}, {0.25, 0.5}, {0.5, -0.5}}};
    own.loops = {square(0.0)};
    zendral_model::Hatch solid;
    solid.pattern = "SOLID";
    solid.solid = true;
    solid.loops = {square(10.0)};
    zendral_model::Hatch gradient = solid;
    gradient.loops = {square(20.0)};
    gradient.gradient = zendral_model::Gradient{"CYLINDER", zendral_model::Color::Index{5},
                                                zendral_model::Color::Index{2}, 0.5, true};
    for (const auto& h : {own, solid, gradient})
        EXPECT_TRUE(d.add(Space::model(), {}, zendral_model::EntityKind{h}));
    return d;
}

TEST(DxfHatchPatternSave, IndependentReaderGetsOwnLinesSolidsAndGradients) {
    if (!test::independent_reader_present())
        GTEST_SKIP() << "python3-ezdxf is not installed (apt install python3-ezdxf)";
    const zendral_model::Drawing d = own_solid_gradient_drawing();
    struct Case {
        const char* tag;
        bool binary;
        Version release;
    };
    const Case cases[] = {{"own-r2000-ascii", false, Version::R2000},
                          {"own-r2018-ascii", false, Version::R2018},
                          {"own-r2018-binary", true, Version::R2018}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const nlohmann::json hatches = saved_and_read(d, c.tag, SaveAs{c.binary, c.release});
        ASSERT_TRUE(hatches.is_array());
        ASSERT_EQ(hatches.size(), 3u) << hatches.dump();

        // The user pattern's families, doubled: the 90° family's offset
        // (0.25, 0.5) turns with its lines to (-0.5, 0.25) before scaling.
        const auto& own = hatches[0];
        EXPECT_EQ(own["name"], "MYBRICK");
        EXPECT_EQ(own["solid"], false);
        EXPECT_TRUE(own["gradient"].is_null());
        struct Expected {
            double angle, bx, by, ox, oy;
            std::vector<double> dashes;
        };
        const Expected lines[] = {{0.0, 0.0, 0.0, 0.0, 1.0, {1.0, -0.5}},
                                  {90.0, 0.5, 0.0, -1.0, 0.5, {1.0, -1.0}}};
        ASSERT_EQ(own["lines"].size(), 2u) << hatches.dump();
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& got = own["lines"][i];
            const Expected& want = lines[i];
            EXPECT_NEAR(got["angle"].get<double>(), want.angle, 1e-9) << i;
            EXPECT_NEAR(got["base"][0].get<double>(), want.bx, 1e-9) << i;
            EXPECT_NEAR(got["base"][1].get<double>(), want.by, 1e-9) << i;
            EXPECT_NEAR(got["offset"][0].get<double>(), want.ox, 1e-9) << i;
            EXPECT_NEAR(got["offset"][1].get<double>(), want.oy, 1e-9) << i;
            const auto dashes = got["dashes"].get<std::vector<double>>();
            ASSERT_EQ(dashes.size(), want.dashes.size()) << i;
            for (std::size_t k = 0; k < dashes.size(); ++k)
                EXPECT_NEAR(dashes[k], want.dashes[k], 1e-9) << i << " dash " << k;
        }

        EXPECT_EQ(hatches[1]["name"], "SOLID");
        EXPECT_EQ(hatches[1]["solid"], true);
        EXPECT_TRUE(hatches[1]["lines"].empty());
        EXPECT_TRUE(hatches[1]["gradient"].is_null());

        EXPECT_EQ(hatches[2]["solid"], true);
        const auto& g = hatches[2]["gradient"];
        ASSERT_TRUE(g.is_object()) << hatches.dump();
        EXPECT_EQ(g["name"], "CYLINDER");
        EXPECT_NEAR(g["rotation"].get<double>(), 0.5 * 180.0 / std::acos(-1.0), 1e-9);
        EXPECT_EQ(g["centered"].get<double>(), 0.0); // the file's 461: 0 is centred
    }
}

} // namespace
} // namespace zendral_io
