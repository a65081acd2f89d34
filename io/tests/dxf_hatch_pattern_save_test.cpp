// A hatch drawn from a built-in pattern, saved and opened by an independent
// DXF reader: the reader, which has no pattern library of ours, gets the
// line families in the file.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "dxf_audit_run.hpp"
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
    // The model keeps the angle in radians: acos(-1) is pi, so this is pi / 6.
    h.angle = std::acos(-1.0) / 6.0;
    zendral_model::HatchLoop outer;
    outer.outer = true;
    // Only the first corner spells out std::pair; the element type is deduced from it and the bare
    // braces convert to it. The first corner is not repeated at the end.
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 5.0}, {0.0, 5.0}})
        outer.vertices.push_back({{x, y}, 0.0, 0.0, 0.0});
    h.loops = {outer};
    // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot stand in a
    // function that returns a drawing.
    EXPECT_TRUE(d.add(Space::model(), {}, zendral_model::EntityKind{h}));
    return d;
}

// A file in the temporary folder that goes with the test.
struct SavedHatchFile {
    std::filesystem::path path;
    explicit SavedHatchFile(const std::string& bytes, const std::string& tag) {
        // The process id keeps test programs running at the same time apart, the tag keeps the
        // cases of one program apart.
        path = std::filesystem::temp_directory_path() /
               ("zendral-hatch-pattern-" + std::to_string(::getpid()) + "-" + tag + ".dxf");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before another process opens it. Binary mode keeps the bytes of a binary DXF
        // from being translated.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    ~SavedHatchFile() {
        // The overload with an error code does not throw for a file that cannot be removed; an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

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
        const auto bytes = write_with(d, "hatch.dxf", SaveAs{c.binary, c.release});
        ASSERT_TRUE(bytes) << bytes.error().display();
        // Lives to the end of the loop body, so the file is there for both Python runs and is
        // removed even when an ASSERT leaves the test early.
        const SavedHatchFile file(*bytes, c.tag);

        const auto audit =
            test::run_dxf_audit(ZENDRAL_TEST_DATA "/dxf_audit.py", {file.path.string()});
        ASSERT_TRUE(audit.has_value());
        EXPECT_EQ(audit->status, 0) << audit->output;

        const auto read = test::run_dxf_audit(ZENDRAL_TEST_DATA "/dxf_hatch_pattern_lines.py",
                                              {file.path.string()});
        ASSERT_TRUE(read.has_value());
        // The status comes before the parsing: the output also holds what the script wrote to its
        // error stream, so a failed run shows its message here and not as bad JSON.
        ASSERT_EQ(read->status, 0) << read->output;
        // With exceptions turned off, text that is not JSON gives a discarded value, which the
        // is_array check below turns into a failure showing the raw output.
        const auto hatches = nlohmann::json::parse(read->output, nullptr, false);
        ASSERT_TRUE(hatches.is_array()) << read->output;
        ASSERT_EQ(hatches.size(), 1u) << read->output;
        EXPECT_EQ(hatches[0]["name"], "ANSI31");
        // The 45° family turned by 30°, its 0.125 spacing doubled.
        const auto& lines = hatches[0]["lines"];
        ASSERT_EQ(lines.size(), 1u) << read->output;
        // 45 + 30 = 75 degrees, in radians for sin and cos.
        const double l = 75.0 * std::acos(-1.0) / 180.0;
        EXPECT_NEAR(lines[0]["angle"].get<double>(), 75.0, 1e-9);
        EXPECT_NEAR(lines[0]["base"][0].get<double>(), 0.0, 1e-9);
        EXPECT_NEAR(lines[0]["base"][1].get<double>(), 0.0, 1e-9);
        // The offset to the next line stands at right angles to the lines: length 0.125 * 2 = 0.25
        // along (-sin 75°, cos 75°), about (-0.2415, 0.0647).
        EXPECT_NEAR(lines[0]["offset"][0].get<double>(), -0.25 * std::sin(l), 1e-9);
        EXPECT_NEAR(lines[0]["offset"][1].get<double>(), 0.25 * std::cos(l), 1e-9);
        EXPECT_TRUE(lines[0]["dashes"].empty());
    }
}

} // namespace
} // namespace zendral_io
