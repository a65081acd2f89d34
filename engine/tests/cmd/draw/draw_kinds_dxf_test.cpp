// Every kind of object the drawing commands make survives a save: our reader
// reads each written file back with the same objects, and an independent
// reader loads it and its audit finds nothing wrong.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../independent_audit.hpp"
#include "test_data_dir.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_dxf/writer.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_read.hpp"
#include "zendral_io/dxf_write_file.hpp"

namespace {

using nlohmann::json;
using zendral_engine::testing::Harness;

// One command run: the name and the JSON arguments go to the session's `execute` unchanged, so the
// arguments have to be in the form the JSON runner of that command takes.
struct Made {
    const char* command;
    json args;
};

// One run of each command that makes a kind of its own (or a polyline of a
// shape of its own).
const std::vector<Made>& runs() {
    // The JSON library turns a braced list of pairs that all begin with a string into an object,
    // and a list such as {0, 40} into an array. A coordinate list therefore stays an array because
    // its elements begin with numbers.
    static const std::vector<Made> r = {
        {"mtext", {{"at", {0, 40}}, {"text", "Two\\Plines"}, {"height", 2.5}, {"width", 30}}},
        {"ellipse", {{"center", {10, 10}}, {"major", {6, 2}}, {"ratio", 0.4}}},
        {"ellipse.arc",
         {{"center", {30, 10}}, {"major", {5, 0}}, {"ratio", 0.5}, {"start", 10}, {"end", 200}}},
        {"spline", {{"fit", {{0, 0}, {3, 4}, {7, 1}, {10, 5}}}}},
        {"spline.cv", {{"control", {{0, 20}, {3, 24}, {7, 21}, {10, 25}}}}},
        {"xline", {{"base", {0, 0}}, {"through", {1, 1}}}},
        {"ray", {{"base", {5, 5}}, {"through", {6, 5}}}},
        {"point", {{"at", {2, 3}}}},
        {"polygon", {{"sides", 6}, {"center", {50, 50}}, {"radius", 5}}},
        {"rectang", {{"p1", {60, 0}}, {"p2", {70, 8}}, {"fillet", 1}}},
        {"donut", {{"center", {80, 10}}, {"inside", 2}, {"outside", 4}}},
        {"mline", {{"points", {{0, 60}, {20, 60}, {20, 80}}}}},
        {"revcloud.polygonal", {{"points", {{90, 0}, {100, 0}, {100, 10}}}}},
        {"wipeout", {{"points", {{110, 0}, {120, 0}, {120, 10}, {110, 10}}}}},
        {"3dpoly", {{"points", {{0, 90, 0}, {5, 95, 3}, {10, 90, 6}}}}},
        {"helix", {{"center", {130, 10}}, {"baseRadius", 5}, {"height", 10}}},
    };
    return r;
}

std::multiset<std::string> kinds(const zendral_model::Drawing& d) {
    // A multiset ignores drawing order but keeps duplicates, so two ellipses read back as one
    // would make the comparison fail. Coordinates and other properties are not compared.
    std::multiset<std::string> out;
    for (const zendral_model::EntityPtr& e : d.model) out.insert(e->kind.tag());
    return out;
}

TEST(DrawKindsDxf, EveryMadeKindIsReadBackAndAuditedClean) {
    Harness h;
    // The runs share one harness, so the objects pile up in a single drawing and each file written
    // below holds them all.
    for (const Made& m : runs()) {
        auto r = h.session().execute(m.command, m.args);
        ASSERT_TRUE(r.ok()) << m.command << ": " << r.error().text();
    }
    const zendral_model::Drawing& d = h.drawing();
    const std::multiset<std::string> made = kinds(d);
    // Eleven tags stand for sixteen runs, since several runs share a kind: `ellipse` and
    // `ellipse.arc`, for example, both count under "ellipse". Without this check a kind that was
    // never made would go unnoticed, because the later comparison only sets the files against
    // `made`.
    for (const char* tag : {"mText", "ellipse", "spline", "xLine", "ray", "point", "lwPolyline",
                            "mLine", "wipeout", "polyline3d", "helix"}) {
        EXPECT_EQ(made.count(tag) > 0, true) << "no " << tag << " among the made objects";
    }

    // The process id keeps test processes running at the same time out of each other's files.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("zendral_draw_kinds_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> paths;
    using zendral_dxf::Version;
    for (Version v : {Version::R2000, Version::R2010, Version::R2018}) {
        const auto tags = zendral_io::dxf_write::tags_for(d, v, v);
        // Three versions in two encodings give six files, and both encodings of a version are
        // written from the same tags.
        for (bool binary : {false, true}) {
            const std::string bytes = binary ? zendral_dxf::write_binary(tags, true)
                                             : zendral_dxf::write_ascii_as(tags, true);
            auto back = zendral_io::dxf_read::read(bytes);
            const std::string label =
                std::string(zendral_dxf::to_string(v)) + (binary ? " binary" : " ascii");
            ASSERT_TRUE(back.ok()) << label;
            // `back` may be dereferenced only because the assertion above has ended the test on a
            // failed read.
            EXPECT_EQ(kinds(*back), made) << label;

            const auto path = dir / ("kinds_" + std::string(zendral_dxf::to_string(v)) +
                                     (binary ? "_bin" : "_ascii") + ".dxf");
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the audit opens it. Binary mode keeps newline translation
            // from altering the bytes.
            std::ofstream(path, std::ios::binary) << bytes;
            paths.push_back(path.string());
        }
    }

    zendral_engine::test::expect_audited_clean(dir, paths);
}

} // namespace
