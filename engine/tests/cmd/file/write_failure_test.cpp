// A file that cannot be written (a full disk or a size limit, a folder that
// went) is a write failure, not a bad argument: every command that writes a
// file says that it could not write it, naming the file and the system's
// reason, both to a script and on the command line, and leaves the drawing
// and the folder as they were.

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace write_failure {

using nlohmann::json;
using zendral_engine::EngineError;

struct Case {
    const char* command; // as run
    const char* told;    // the command the failure names
    const char* typed;   // as the command line shows it
    const char* ending;
    json args;
};

TEST(WriteFailure, EveryWriterNamesTheFileAndTheReasonNotItsArguments) {
    file_test::Routed io;
    // Plots come from a stand-in: what is tried here is their file.
    io.route().plot = [](const zendral_model::Drawing&, const zendral_model::Space&,
                         const json&) -> zendral_engine::cmd::file::BytesResult {
        return std::string(4096, 'p');
    };
    const std::vector<Case> cases{
        {"saveas", "save", "SAVE", ".dxf", json::object()},
        {"export", "export", "EXPORT", ".dxf", json::object()},
        {"exportpdf", "exportpdf", "EXPORTPDF", ".pdf", json::object()},
        {"plot", "plot", "PLOT", ".pdf", json::object()},
        {"publish", "publish", "PUBLISH", "-Layout1.pdf", {{"layouts", {"Layout1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        file_test::TempDir dir;
        zendral_engine::testing::Harness h;
        zendral_engine::Session& s = h.session();
        auto drawn = s.execute("circle", {{"center", {0, 0}}, {"radius", 4}});
        ASSERT_TRUE(drawn.ok()) << drawn.error().text();
        const auto* before = s.docs[0].drawing.get();

        const auto refused = [&](const std::string& stem, const std::string& target,
                                 const std::string& reason) {
            json args = c.args;
            args["path"] = stem + (std::string(c.ending) == "-Layout1.pdf" ? ".pdf" : c.ending);
            auto r = s.execute(c.command, args);
            ASSERT_FALSE(r.ok());
            const EngineError& e = r.error();
            EXPECT_TRUE(std::holds_alternative<EngineError::WriteFailed>(e.v)) << e.text();
            EXPECT_EQ(e.text(),
                      std::string("`") + c.told + "` could not write " + target + ": " + reason);
            EXPECT_EQ(e.user_text(), std::string(c.typed) + ": " + target + ": " + reason);
            EXPECT_EQ(s.docs[0].drawing.get(), before);
            EXPECT_TRUE(s.docs[0].is_dirty());
            EXPECT_FALSE(s.docs[0].path);
        };

        // The folder is gone.
        const std::string gone = (dir.path / "gone" / "plan").string();
        refused(gone, gone + c.ending, "No such file or directory");
        // The disk gives out after the first byte.
        const std::string full = (dir.path / "plan").string();
        {
            file_test::WriteFailure fails(1);
            refused(full, full + c.ending, "File too large");
        }
        EXPECT_EQ(file_test::names_in(dir.path), std::vector<std::string>{});
    }
}

} // namespace write_failure
} // namespace
