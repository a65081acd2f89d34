// EXPORT: the format from `format` or the path's extension, the name the write
// operation is asked for, the bytes as a file (through a temporary file and a
// rename) or as base64 data, every refusal, and a document left as it was.
// The write operation is io's, except where a test needs it to fail. Also the
// placeholder rows of the family, and IMPORT and EXPORT without file hooks.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "cmd/file/exchange_export.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/io.hpp"
#include "zendral_model/drawing.hpp"

namespace export_test {
namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::Space;
namespace fl = zendral_engine::cmd::file;
namespace fs = std::filesystem;

// A drawing with a line and a circle in model space, written by io's write
// operation, whose names are recorded.
struct Exporting {
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    std::vector<std::string> names;
    file_test::TempDir dir;

    Exporting() {
        io.route().write = [this](const Drawing& d, std::string_view name) -> fl::BytesResult {
            names.emplace_back(name);
            auto bytes = zendral_io::write_framed(d, name, std::nullopt);
            if (!bytes) return zendral_base::fail(bytes.error().display());
            return std::move(*bytes);
        };
        Drawing& d = zendral_model::make_mut(s.docs[0].drawing);
        EXPECT_TRUE(d.add(Space::model(), {},
                          zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {10, 5, 0}}}));
        EXPECT_TRUE(d.add(Space::model(), {},
                          zendral_model::EntityKind{zendral_model::Circle{{5, 5, 0}, 2}}));
    }
    json ok(const json& args) { return file_test::ok(s, "export", args); }
    std::string error(const json& args) { return file_test::error_of(s, "export", args); }
};

// What the first bytes of each format are.
std::string kind_of(const std::string& bytes) {
    if (bytes.starts_with("%PDF")) return "pdf";
    if (bytes.starts_with("\x89PNG")) return "png";
    if (bytes.starts_with("<svg")) return "svg";
    // ASCII DXF: a group 0 line, then SECTION, near the start.
    if (bytes.find("SECTION") < 32 && bytes.find("ENTITIES") != std::string::npos) return "dxf";
    return "?";
}

const std::string kFormatMessage = "invalid parameters for `export`: `format` must be dxf, dwg, "
                                   "svg, png or pdf (or give a `path` with one of those "
                                   "extensions)";

TEST(ExportFormat, FormatTextWinsElseThePathsExtension) {
    struct Case {
        std::optional<std::string_view> format;
        std::optional<std::string_view> path;
        std::string expected;
    } const cases[] = {
        {" .PDF ", std::nullopt, "pdf"},
        {"..dxf", "a.png", "dxf"},
        {"png", "plan.pdf", "png"},
        {"jpg", "plan.png", "jpg"},
        {"", "plan.pdf", ""},
        {std::nullopt, "dir/PLAN.DXF", "dxf"},
        {std::nullopt, "dir.svg/plan", ""},
        {std::nullopt, "dir/.pdf", ""},
        {std::nullopt, "dir/..pdf", "pdf"},
        {std::nullopt, "dir/..", ""},
        {std::nullopt, "dir/plan.", ""},
        {std::nullopt, "dir/", ""},
        {std::nullopt, "a.b.Svg", "svg"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zendral_engine::cmd::exchange::export_format(c.format, c.path), c.expected)
            << c.format.value_or("-") << " " << c.path.value_or("-");
    }
}

TEST(ExportData, WithoutAPathTheBytesComeBackAsBase64) {
    Exporting f;
    struct Case {
        json args;
        std::string format;
    } const cases[] = {
        {{{"format", ".PDF"}}, "pdf"},
        {{{"format", " svg\n"}}, "svg"},
        {{{"format", "png"}}, "png"},
        {{{"format", "DXF"}}, "dxf"},
    };
    for (const Case& c : cases) {
        f.names.clear();
        const json r = f.ok(c.args);
        EXPECT_EQ(f.names, std::vector<std::string>{"export." + c.format});
        ASSERT_TRUE(r.contains("data")) << r.dump();
        const std::optional<std::string> bytes = fl::base64_decode(r["data"].get<std::string>());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(kind_of(*bytes), c.format) << c.args.dump();
        EXPECT_EQ(r, (json{{"bytes", bytes->size()}, {"data", r["data"]}, {"format", c.format}}));
    }
    // The PDF is one page.
    const auto pdf = fl::base64_decode(f.ok({{"format", "pdf"}})["data"].get<std::string>());
    ASSERT_TRUE(pdf);
    EXPECT_NE(pdf->find("/Count 1"), std::string::npos);
}

TEST(ExportRefusals, NoUsableFormatOrAFailedWriteSaysWhy) {
    Exporting f;
    const std::string existing = f.dir.file("keep.png");
    file_test::spit(existing, "old");
    struct Case {
        json args;
        std::string error;
    } const cases[] = {
        {nullptr, kFormatMessage},
        {json::object(), kFormatMessage},
        {json::array({"pdf"}), kFormatMessage},
        {{{"format", "jpg"}, {"path", existing}}, kFormatMessage},
        {{{"path", f.dir.file("plan")}}, kFormatMessage},
        {{{"path", f.dir.file(".pdf")}}, kFormatMessage},
        {{{"path", f.dir.file("plan.")}}, kFormatMessage},
        {{{"format", 7}, {"path", f.dir.file("plan.txt")}}, kFormatMessage},
        {{{"format", ""}, {"path", f.dir.file("plan.pdf")}}, kFormatMessage},
        {{{"path", f.dir.file("none/plan.pdf")}},
         "`export` could not write " + f.dir.file("none/plan.pdf") +
             ": No such file or directory"},
        {{{"path", std::string("a\0b.pdf", 7)}},
         "invalid parameters for `export`: " + std::string("a\0b.pdf", 7) +
             ": Invalid argument"},
    };
    for (const Case& c : cases) EXPECT_EQ(f.error(c.args), c.error) << c.args.dump();
    EXPECT_EQ(file_test::slurp(existing), "old");

    // The write operation's refusal is the message, and nothing is written.
    f.io.route().write = [](const Drawing&, std::string_view) -> fl::BytesResult {
        return zendral_base::fail(std::string("the disk is full"));
    };
    EXPECT_EQ(f.error({{"path", existing}}),
              "invalid parameters for `export`: the disk is full");
    EXPECT_EQ(file_test::slurp(existing), "old");
    EXPECT_EQ(file_test::names_in(f.dir.path),
              std::vector<std::string>{fs::path(existing).filename().string()});

    // Typed at the command line the runner has no arguments.
    const auto typed = f.h.type("export");
    ASSERT_FALSE(typed);
    EXPECT_EQ(typed.error().text(), kFormatMessage);
}

TEST(ExportFile, ThePathGetsTheBytesAndTheDocumentStaysAsItWas) {
    Exporting f;
    zendral_engine::DocState& doc = f.s.docs[0];
    doc.path = f.dir.file("plan.dxf");
    doc.name = "plan.dxf";
    const auto drawing = doc.drawing;
    const auto saved = doc.saved;
    const std::uint64_t revision = doc.revision;

    const std::string target = f.dir.file("sheet.DXF");
    const json r = f.ok({{"path", target}});
    const std::string written = file_test::slurp(target);
    EXPECT_EQ(r, (json{{"bytes", written.size()},
                       {"format", "dxf"},
                       {"message", "Exported to " + target},
                       {"path", target}}));
    EXPECT_EQ(kind_of(written), "dxf");

    // A format beside a path of another extension wins; exporting again
    // replaces the file, and no temporary file stays.
    const std::string pdf = f.dir.file("sheet.pdf");
    file_test::spit(pdf, "old");
    EXPECT_EQ(f.ok({{"path", pdf}, {"format", "png"}})["format"], "png");
    EXPECT_EQ(kind_of(file_test::slurp(pdf)), "png");
    EXPECT_EQ(f.ok({{"path", pdf}})["format"], "pdf");
    EXPECT_EQ(kind_of(file_test::slurp(pdf)), "pdf");
    EXPECT_EQ(file_test::names_in(f.dir.path),
              (std::vector<std::string>{"sheet.DXF", "sheet.pdf"}));
    EXPECT_EQ(f.names, (std::vector<std::string>{"export.dxf", "export.png", "export.pdf"}));

    EXPECT_EQ(doc.path, f.dir.file("plan.dxf"));
    EXPECT_EQ(doc.name, "plan.dxf");
    EXPECT_EQ(doc.drawing, drawing);
    EXPECT_EQ(doc.saved, saved);
    EXPECT_EQ(doc.revision, revision);
    EXPECT_TRUE(doc.undo.empty());
}

// An export writes as a save does: a FIFO, a device, a read-only file or a
// folder is refused and kept, a failing disk leaves the old file, a link is
// written through, and what a killed export left goes with the next one.
TEST(ExportFile, APathIsRefusedOrWrittenAsASaveWouldBe) {
    Exporting f;
    for (const char* ending : {".svg", ".dxf", ".pdf", ".png"}) {
        const fs::path folder = f.dir.path / ending;
        fs::create_directory(folder);
        file_test::expect_safe_writes(folder, ending, file_test::command_writer(f.s, "export"),
                                      [](const std::string& path, std::string_view why) {
                                          return "`export` could not write " + path + ": " +
                                                 std::string(why);
                                      });
    }
}

TEST(ExportFile, ALayoutOnScreenStillExportsModelSpace) {
    Exporting f;
    const std::string model = f.ok({{"format", "svg"}})["data"];
    f.s.docs[0].layout = "Layout1";
    EXPECT_EQ(f.ok({{"format", "svg"}})["data"], model);
}

TEST(ExchangeRows, PlaceholdersAnswerTheirMessageAndNothingRunsWithoutADrawing) {
    Exporting f;
    const std::pair<const char*, const char*> placeholders[] = {
        {"attach",
         "ATTACH is not available yet: raster images and PDF/DWF/DGN underlays can't be shown yet"},
        {"share", "SHARE is not available yet: there is no online service to share through; "
                  "EXPORT or PUBLISH the drawing and send the file"},
        {"3dorbit", "3DORBIT is not available yet: Vantor CAD draws in 2D (plan view) only"},
    };
    for (const auto& [name, message] : placeholders) {
        EXPECT_EQ(file_test::error_of(f.s, name, {{"path", "x"}}), message);
    }
    Session empty = Session::empty();
    for (const char* name :
         {"import", "export", "preview", "publish", "pdfbook", "attach", "share", "3dorbit"}) {
        EXPECT_EQ(file_test::error_of(empty, name, json::object()),
                  std::string("command `") + name +
                      "` is not available right now: no drawing open");
    }
}

// The file hooks are process-wide and filled by the other tests, so the case
// without them runs in a fresh copy of this program (a death-test child).
TEST(ExchangeWithoutHooks, ImportAndExportSayFileFormatsAreMissing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Session s = Session::empty();
            s.new_drawing(true);
            const auto import = s.execute("import", {{"data", "AAAA"}});
            const auto exported = s.execute("export", {{"format", "pdf"}});
            const bool right =
                !import && !exported &&
                import.error().text() == "invalid parameters for `import`: file formats are "
                                         "not available in this build" &&
                exported.error().text() == "invalid parameters for `export`: file formats are "
                                           "not available in this build";
            std::exit(right ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace export_test
