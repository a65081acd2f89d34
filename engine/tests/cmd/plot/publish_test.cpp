// PUBLISH: the sheets it plots and in what order, every refusal, the files
// named from one path (and never outside its folder), the stop at the first
// sheet that fails, and the whole road to real PDF files. A recording plot
// hook stands in for the plotter, except in the last test.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../write_targets.hpp"
#include "cmd/plot/publish.hpp"
#include "pdf_pages.hpp"
#include "pdf_test_util.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_model::Drawing;
using zendral_model::Space;
namespace ex = zendral_engine::cmd::exchange;
namespace fl = zendral_engine::cmd::file;
namespace fs = std::filesystem;

// What one plot of a sheet was handed.
struct SheetCall {
    std::string sheet;
    json options;
};

// A metric drawing (model space empty, Layout1 and Layout2 in tab order)
// whose plot hook records each call and gives "%PDF-<sheet>", or fails for
// the sheet `refused`.
struct Publishing {
    file_test::Routed io;
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    std::vector<SheetCall> calls;
    std::optional<std::string> refused;

    Publishing() {
        io.route().plot = [this](const Drawing&, const Space& space,
                                 const json& options) -> fl::BytesResult {
            const std::string sheet = space.layout() ? *space.layout() : "Model";
            calls.push_back({sheet, options});
            if (refused == sheet) return zendral_base::fail(std::string("the sheet is too large"));
            return "%PDF-" + sheet;
        };
    }

    Drawing& setup() { return zendral_model::make_mut(s.docs[0].drawing); }
    void add_line() {
        ASSERT_TRUE(
            setup().add(Space::model(), {},
                        zendral_model::EntityKind{zendral_model::Line{{0, 0, 0}, {1, 1, 0}}}));
    }
    std::vector<std::string> plotted() const {
        std::vector<std::string> sheets;
        for (const SheetCall& c : calls) sheets.push_back(c.sheet);
        return sheets;
    }
    // The sheets plotted or the error, for one run.
    std::string outcome(const json& args) {
        calls.clear();
        auto r = s.execute("publish", args);
        if (!r) return r.error().text();
        std::string out;
        for (const json& sheet : r->get()["sheets"])
            out += sheet["layout"].get<std::string>() + " ";
        return out;
    }
};

TEST(PublishNaming, SheetNamesBecomePiecesOfFileNamesThatKeepNoSeparator) {
    struct Case {
        std::string name;
        std::string piece;
    } const cases[] = {
        {"Layout1", "Layout1"},
        {"A/B: C", "A_B_ C"},
        {"../up", ".._up"},
        {"/etc/passwd", "_etc_passwd"},
        {"back\\slash", "back_slash"},
        {"Plan-1_v2.final", "Plan-1_v2.final"},
        {"Grundriß Ebene ü", "Grundriß Ebene ü"},
        {"平面図", "平面図"},
        {"Ⅻ ½ ٣", "Ⅻ ½ ٣"},        // letter, other and Arabic-Indic numbers
        {"5€ (net)", "5_ _net_"},  // a currency sign and brackets
        {"tab\there", "tab_here"}, // control characters
        {std::string("nul\0x", 5), "nul_x"},
        {"bad\xFF\xC3", "bad__"}, // bytes that are no UTF-8
        {"  ", "  "},             // nothing is trimmed
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ex::file_part(c.name), c.piece) << c.name;
}

TEST(PublishNaming, APathGivesAFolderAndAStem) {
    struct Case {
        const char* path;
        const char* folder;
        const char* stem;
    } const cases[] = {
        {"out/Plan.pdf", "out", "Plan"},
        {"Plan.png", "", "Plan"}, // the extension is not used
        {"/srv/sheets/Plan.v2.pdf", "/srv/sheets", "Plan.v2"},
        {"/Plan.pdf", "/", "Plan"},
        {"out//Plan", "out", "Plan"},
        {".hidden", "", ".hidden"}, // a leading dot is no extension
        {"out/Plan.", "out", "Plan"},
        {"/", "", "Drawing"}, // the root alone: the current folder
        {"", "", "Drawing"},
        {"out/", "out", "Drawing"},
        {"out/..", "out", "Drawing"},
        {".", "", "Drawing"},
    };
    for (const Case& c : cases) {
        const ex::OutputNaming n = ex::output_naming(c.path);
        EXPECT_EQ(n.folder, c.folder) << c.path;
        EXPECT_EQ(n.stem, c.stem) << c.path;
    }
    EXPECT_EQ(ex::in_folder("", "a.pdf"), "a.pdf");
    EXPECT_EQ(ex::in_folder("/", "a.pdf"), "/a.pdf");
    EXPECT_EQ(ex::in_folder("out", "a.pdf"), "out/a.pdf");
}

TEST(PublishNaming, ABatchNeverGivesOneFileToTwoItems) {
    ex::TakenFiles taken;
    EXPECT_EQ(ex::batch_name(taken, "Plan-A_B", "A/B"), "Plan-A_B");
    EXPECT_EQ(ex::batch_name(taken, "Plan-A_B", "A:B"), "Plan-A_B-2");
    EXPECT_EQ(ex::batch_name(taken, "Plan-A_B", "A/B"), "Plan-A_B"); // its own name again
    EXPECT_EQ(ex::batch_name(taken, "Plan-A_B-2", "A_B-2"), "Plan-A_B-2-2");
    // Names the caller refuses are passed over, up to the last numbered one.
    const auto only_5 = [](const std::string& name) { return name == "Book-5"; };
    EXPECT_EQ(ex::batch_name(taken, "Book", "0", only_5), "Book-5");
    const auto none = [](const std::string&) { return false; };
    EXPECT_EQ(ex::batch_name(taken, "Full", "0", none), std::nullopt);
}

TEST(Publish, SheetsComeFromTheListOrElseModelAndEveryLayoutInTabOrder) {
    Publishing p;
    const std::string bad = "invalid parameters for `publish`: ";
    std::vector<json> many(257, "layout1");
    struct Case {
        json args;
        std::string outcome;
    } const cases[] = {
        {nullptr, "Layout1 Layout2 "}, // typed: every default
        {json::object(), "Layout1 Layout2 "},
        {{{"layouts", {"MODEL", "layout1"}}}, "Model Layout1 "},
        {{{"layouts", {"layout2", "Layout2"}}}, "Layout2 Layout2 "},
        {{{"layouts", "Layout1"}}, bad + "`layouts` must be a list of layout names"},
        {{{"layouts", "all"}}, bad + "`layouts` must be a list of layout names"},
        {{{"layouts", {"Layout1", 3}}}, bad + "`layouts` must be a list of layout names"},
        {{{"layouts", {"Layout1", "Layout 3"}}}, bad + "no layout `Layout 3`"},
        {{{"layouts", json::array()}}, bad + "there are no sheets to publish"},
        {{{"layouts", many}}, bad + "at most 256 sheets can be published at once"},
        {{{"layouts", std::vector<json>(256, "model")}}, std::string()},
    };
    for (const Case& c : cases) {
        const std::string got = p.outcome(c.args);
        if (c.outcome.empty()) {
            EXPECT_EQ(p.calls.size(), 256u);
            continue;
        }
        EXPECT_EQ(got, c.outcome) << c.args.dump();
        // A refused list plots nothing at all.
        if (got.rfind(bad, 0) == 0) {
            EXPECT_TRUE(p.calls.empty()) << c.args.dump();
        }
    }

    // Model space joins the default once it holds something; tab order, not
    // the stored order, decides the layouts.
    p.add_line();
    p.setup().layouts[0].tabOrder = 3;
    EXPECT_EQ(p.outcome(json::object()), "Model Layout2 Layout1 ");

    p.setup().layouts.clear();
    EXPECT_EQ(p.outcome(json::object()), "Model ");
    p.setup().model = {};
    EXPECT_EQ(p.outcome(json::object()), bad + "there are no sheets to publish");
}

TEST(Publish, WithoutAPathEverySheetComesBackAsData) {
    Publishing p;
    const json r = file_test::ok(p.s, "publish", json::object());
    EXPECT_EQ(r, (json{{"message", "Published 2 sheet(s)"},
                       {"sheets",
                        {{{"bytes", 12},
                          {"data", fl::base64_encode("%PDF-Layout1")},
                          {"layout", "Layout1"},
                          {"pages", 1}},
                         {{"bytes", 12},
                          {"data", fl::base64_encode("%PDF-Layout2")},
                          {"layout", "Layout2"},
                          {"pages", 1}}}}}));
    // Each sheet is one plot of its own space with nothing but its name.
    ASSERT_EQ(p.calls.size(), 2u);
    EXPECT_EQ(p.calls[0].options, (json{{"layout", "Layout1"}}));
    // A path that is not a text writes nothing.
    EXPECT_TRUE(file_test::ok(p.s, "publish", {{"path", 7}})["sheets"][0].contains("data"));
    EXPECT_TRUE(p.s.docs[0].undo.empty());

    // Typed at the command line, the message is what the user reads.
    p.h.echoed();
    ASSERT_TRUE(p.h.type("publish"));
    EXPECT_EQ(p.h.echoed(), (std::vector<std::string>{"Command: PUBLISH", "Published 2 sheet(s)"}));
}

TEST(Publish, EachSheetIsWrittenNextToThePathUnderItsOwnName) {
    file_test::TempDir dir;
    Publishing p;
    fs::create_directories(dir.path / "out");
    p.add_line();
    p.setup().layouts[1].name = "A/B: C";
    const std::string model = dir.file("out/Plan-Model.pdf");
    const std::string sheet = dir.file("out/Plan-Layout1.pdf");
    const std::string odd = dir.file("out/Plan-A_B_ C.pdf");

    const json r = file_test::ok(
        p.s, "publish",
        {{"path", dir.file("out/Plan.png")}, {"layouts", {"Model", "layout1", "a/b: c"}}});
    EXPECT_EQ(r, (json{{"message", "Published 3 sheet(s): " + model + ", " + sheet + ", " + odd},
                       {"sheets",
                        {{{"bytes", 10}, {"layout", "Model"}, {"pages", 1}, {"path", model}},
                         {{"bytes", 12}, {"layout", "Layout1"}, {"pages", 1}, {"path", sheet}},
                         {{"bytes", 11}, {"layout", "A/B: C"}, {"pages", 1}, {"path", odd}}}}}));
    EXPECT_EQ(file_test::slurp(model), "%PDF-Model");
    EXPECT_EQ(file_test::slurp(sheet), "%PDF-Layout1");
    EXPECT_EQ(file_test::slurp(odd), "%PDF-A/B: C");
    EXPECT_EQ(p.calls[1].options, (json{{"layout", "Layout1"}, {"path", sheet}}));
}

TEST(Publish, SheetNamesCannotLeadAFileOutOfTheFolderOrOntoAnotherSheetsFile) {
    file_test::TempDir dir;
    Publishing p;
    fs::create_directories(dir.path / "in");
    p.setup().layouts[0].name = "../../up";
    p.setup().layouts[1].name = "A/B";
    zendral_model::Layout third = zendral_model::Layout::make("A:B", 3);
    p.setup().layouts.push_back(std::move(third));

    const json r = file_test::ok(p.s, "publish", {{"path", dir.file("in/P.pdf")}});
    const json& sheets = r["sheets"];
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0]["path"], dir.file("in/P-.._.._up.pdf"));
    EXPECT_EQ(sheets[1]["path"], dir.file("in/P-A_B.pdf"));
    // "A:B" cleans to the name "A/B" took: it gets a numbered file of its own.
    EXPECT_EQ(sheets[2]["path"], dir.file("in/P-A_B-2.pdf"));
    EXPECT_EQ(file_test::slurp(dir.file("in/P-A_B.pdf")), "%PDF-A/B");
    EXPECT_EQ(file_test::slurp(dir.file("in/P-A_B-2.pdf")), "%PDF-A:B");
    // Nothing but those three files was made, in the folder or beside it.
    std::vector<std::string> made;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        if (e.is_regular_file()) made.push_back(fs::relative(e.path(), dir.path).string());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made,
              (std::vector<std::string>{"in/P-.._.._up.pdf", "in/P-A_B-2.pdf", "in/P-A_B.pdf"}));
}

TEST(Publish, TheFirstSheetThatFailsEndsTheRunAndTheSheetsBeforeStayWritten) {
    file_test::TempDir dir;
    Publishing p;
    p.refused = "Model";
    const Drawing* before = p.s.docs[0].drawing.get();
    const json args = {{"path", dir.file("Set.pdf")},
                       {"layouts", {"Layout1", "Layout2", "Model", "Layout1", "Layout2"}}};
    EXPECT_EQ(file_test::error_of(p.s, "publish", args),
              "invalid parameters for `publish`: Model: invalid parameters for `plot`: the sheet "
              "is too large");
    EXPECT_EQ(p.plotted(), (std::vector<std::string>{"Layout1", "Layout2", "Model"}));
    EXPECT_EQ(file_test::slurp(dir.file("Set-Layout1.pdf")), "%PDF-Layout1");
    EXPECT_EQ(file_test::slurp(dir.file("Set-Layout2.pdf")), "%PDF-Layout2");
    EXPECT_FALSE(fs::exists(dir.file("Set-Model.pdf")));
    EXPECT_EQ(file_test::names_in(dir.path),
              (std::vector<std::string>{"Set-Layout1.pdf", "Set-Layout2.pdf"}));
    EXPECT_EQ(p.s.docs[0].drawing.get(), before);
    EXPECT_TRUE(p.s.docs[0].undo.empty());

    // A file that cannot be written fails its sheet the same way.
    p.refused.reset();
    const std::string lost = dir.file("gone/Set.pdf");
    EXPECT_EQ(file_test::error_of(p.s, "publish", {{"path", lost}}),
              "`publish` could not write " + dir.file("gone/Set-Layout1.pdf") +
                  ": No such file or directory");
}

// Each sheet's file is written as a save writes: a FIFO, a device, a
// read-only file or a folder is refused and kept, a failing disk leaves the
// old file, a link is written through, and what a killed run left goes with
// the next one. A path "<stem>.pdf" names the sheet's file "<stem>-Layout1.pdf".
TEST(Publish, ASheetsFileIsRefusedOrWrittenAsASaveWouldBe) {
    file_test::TempDir dir;
    Publishing p;
    const std::string ending = "-Layout1.pdf";
    const auto publish = file_test::command_writer(p.s, "publish", {{"layouts", {"Layout1"}}});
    file_test::expect_safe_writes(
        dir.path, ending,
        [&](const std::string& path) {
            return publish(path.substr(0, path.size() - ending.size()) + ".pdf");
        },
        [](const std::string& path, std::string_view why) {
            return "`publish` could not write " + path + ": " + std::string(why);
        });
}

TEST(Publish, NeedsAnOpenDrawing) {
    file_test::Routed io;
    Session s = Session::empty();
    EXPECT_EQ(file_test::error_of(s, "publish", json::object()),
              "command `publish` is not available right now: no drawing open");
    auto direct = ex::run_publish(s, json::object());
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct.error().text(), "no active document");
}

// The whole road with the plotter of io: one PDF file per sheet, each a
// single page of the sheet's own paper, that independent readers accept.
TEST(PublishToFiles, EverySheetBecomesAOnePagePdfOfItsPaper) {
    PDF_PAGES_NEED_READERS();
    file_test::TempDir dir;
    file_test::Routed io; // no overrides: io plots
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    Drawing& d = zendral_model::make_mut(s.docs[0].drawing);
    zendral_model::PageSetup& page = d.layouts[0].page;
    page.paper = "ISO A3 (297.00 x 420.00 MM)";
    page.widthMm = 297.0;
    page.heightMm = 420.0;
    page.landscape = true;
    zendral_io::pdf::test::add_line(d, Space::model(), {0, 0}, {100, 50});
    zendral_io::pdf::test::add_line(d, Space::paper("Layout1"), {10, 10}, {200, 100});

    const json r = file_test::ok(
        s, "publish", {{"path", dir.file("Plan.pdf")}, {"layouts", {"Layout1", "Model"}}});
    ASSERT_EQ(r["sheets"].size(), 2u);
    for (const json& sheet : r["sheets"]) {
        const std::string written = file_test::slurp(sheet["path"].get<std::string>());
        EXPECT_EQ(sheet["bytes"], written.size());
        zendral_io::pdf::test::expect_readers_accept(written, sheet["layout"].get<std::string>());
    }
    EXPECT_EQ(pdf_pages::page_sizes_mm(dir.file("Plan-Layout1.pdf")),
              (std::vector<std::pair<double, double>>{{420.0, 297.0}}));
    EXPECT_EQ(pdf_pages::page_sizes_mm(dir.file("Plan-Model.pdf")).size(), 1u);
}

} // namespace
