// Constraints, parameters with their expressions and the constraint settings
// made by the commands survive a save as DXF in several releases, ASCII and
// binary: the records come back equal, and the drawing read back reports the
// same constraint state (every constraint holding, the same values).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "../../independent_audit.hpp"
#include "constraint_sheet.hpp"
#include "zendral_constraints/driver.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace constraint_dxf_test {

using namespace zendral_engine::constraint_test;

TEST(ConstraintsDxf, RecordsParametersAndSettingsComeBack) {
    ConstraintSheet c;
    const Handle a = c.line({0, 0}, {3, 4});
    const Handle b = c.line({3, 4}, {-5, 10});
    zendral_model::LwPolyline p;
    for (Vec2 q : std::vector<Vec2>{{20, 0}, {30, 0}, {30, 7}})
        p.vertices.push_back(zendral_geom::PolyVertex::make(q));
    const Handle pl = c.add(EntityKind{p});

    c.run("autoconstrain", {{"handles", {a.hex(), b.hex(), pl.hex()}}});
    c.run("parameters",
          {{"name", "breite"}, {"expr", "12.5"}, {"description", "Außen \"A\" C:\\x"}});
    c.run("parameters", {{"name", "rand"}, {"value", 11}});
    c.constrain({ConstraintType::distance, zendral_model::DistAxis::vertical},
                {{pl, Sub{SubKind::vertex, 1}}, {pl, Sub{SubKind::vertex, 2}}}, "hoehe",
                "breite * 2 / 3");
    // A value that no short decimal writes: the geometry must come back to
    // the last bit for the constraints to hold.
    c.run("parameters", {{"name", "breite"}, {"expr", "(rand + 1) / 7"}});
    c.run("constraintsettings", {{"infer", true},
                                 {"distanceTolerance", 0.1 + 0.2},
                                 {"angleTolerance", 1.0 / 3.0},
                                 {"autoTypes", {"Parallel", "gcfix"}},
                                 {"barTransparency", 12}});
    c.run("constraintbar", {{"mode", "hide"}, {"handles", {b.hex()}}});
    c.run("dcdisplay", {{"mode", "hide"}, {"handles", {pl.hex()}}});

    const zendral_model::Drawing& d = c.drawing();
    ASSERT_GE(d.constraints.size(), 6u);
    ASSERT_TRUE(zendral_constraints::all_satisfied(d));
    const json inspected = c.run("constraints.inspect", json::object());

    // Saved as the file commands save: pre-2007 releases in their code page.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_constraints_dxf_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    using zendral_dxf::Version;
    for (Version v : {Version::R2000, Version::R2010, Version::R2018}) {
        for (bool binary : {false, true}) {
            const std::string label =
                std::string(zendral_dxf::to_string(v)) + (binary ? "_bin" : "_ascii");
            SCOPED_TRACE(label);
            const std::string bytes = zendral_io::dxf_write::file_bytes(d, v, binary);
            const auto path = dir / ("constraints_" + label + ".dxf");
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
            auto read = zendral_io::dxf_read::read(bytes);
            ASSERT_TRUE(read.ok());
            const zendral_model::Drawing& back = *read;
            EXPECT_EQ(back.constraints, d.constraints);
            EXPECT_TRUE(back.parametric == d.parametric);
            EXPECT_TRUE(zendral_constraints::all_satisfied(back));

            ConstraintSheet reopened;
            reopened.s.open_drawing(back, "back", std::nullopt);
            EXPECT_EQ(reopened.run("constraints.inspect", json::object()), inspected);
        }
    }
    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace constraint_dxf_test
