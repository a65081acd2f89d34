// The file hooks: cells that keep their first value, and what the file
// commands do while a cell is empty. The cells are process-wide and the other
// tests fill them, so the empty cases run in a fresh copy of this program
// (a death-test child that re-executes the binary) where nothing filled them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Session;
namespace fl = zendral_engine::cmd::file;
using file_test::TempDir;

TEST(FileHooks, ACellKeepsTheFirstValueItWasGiven) {
    fl::SetOnce<int> cell;
    EXPECT_EQ(cell.get(), nullptr);
    cell.set(7);
    cell.set(9);
    ASSERT_NE(cell.get(), nullptr);
    EXPECT_EQ(*cell.get(), 7);
}

// The outcome of one command in the child: its result or error text.
std::string outcome(Session& s, std::string_view name, const json& args) {
    auto r = s.execute(name, args);
    return r ? r->get().dump() : r.error().text();
}

// Collects the differences a child finds; the child exits 1 when there are
// any, printing them for the parent's report.
struct Problems {
    std::vector<std::string> lines;
    void expect(const std::string& what, const std::string& actual, const std::string& expected) {
        if (actual != expected)
            lines.push_back(what + ": got [" + actual + "], expected [" + expected + "]");
    }
};

// Runs the check in the child and exits there: 0 when it found nothing wrong.
// The check's own objects (sessions, folders) are gone before the exit.
void in_fresh_process(Problems (*check)()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const Problems p = check();
            for (const auto& l : p.lines) std::fprintf(stderr, "%s\n", l.c_str());
            std::exit(p.lines.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileHooks, WithNoCellFilledOnlyTheFileWorkFails) {
    in_fresh_process([]() -> Problems {
        Problems p;
        TempDir dir;
        const std::string existing = dir.file("plan.dxf");
        file_test::spit(existing, "0\nEOF\n");
        const std::string formats = "invalid parameters for `{}`: file formats are not available "
                                    "in this build";
        const auto under = [&](std::string cmd) {
            std::string text = formats;
            text.replace(text.find("{}"), 2, cmd);
            return text;
        };

        Session s = Session::empty();
        p.expect("new", outcome(s, "new", json::object()), R"({"index":0,"title":"Drawing1"})");
        p.expect("new with a template", outcome(s, "new", {{"template", existing}}), under("new"));
        p.expect("open a missing file", outcome(s, "open", {{"path", dir.file("none.dxf")}}),
                 "invalid parameters for `open`: " + dir.file("none.dxf") +
                     ": No such file or directory");
        p.expect("open a file", outcome(s, "open", {{"path", existing}}), under("open"));
        p.expect("qsave", outcome(s, "qsave", {{"path", existing}}), under("save"));
        p.expect("saveas", outcome(s, "saveas", {{"path", existing}}), under("saveas"));
        p.expect("bytes", outcome(s, "document.bytes", json::object()), under("document.bytes"));
        p.expect("the file is untouched", file_test::slurp(existing), "0\nEOF\n");
        p.expect("new again", outcome(s, "new", {{"metric", true}}),
                 R"({"index":1,"title":"Drawing2"})");
        p.expect("switch", outcome(s, "document.switch", {{"index", 0}}), "null");
        p.expect("close", outcome(s, "close", json::object()), "null");
        p.expect("documents left", std::to_string(s.docs.size()), "1");
        p.expect("publish", outcome(s, "publish", json::object()),
                 "invalid parameters for `publish`: Layout1: invalid parameters for `plot`: "
                 "plotting is not available in this build");
        p.expect("pdfbook", outcome(s, "pdfbook", json::object()),
                 "invalid parameters for `pdfbook`: plotting is not available in this build");
        const auto plotted = fl::plot(*s.docs[0].drawing, zendral_model::Space::model(), json());
        p.expect("plot", plotted ? "bytes" : plotted.error(),
                 "plotting is not available in this build");
        return p;
    });
}

TEST(FileHooks, WithOnlyIoFilledPlainSavesWorkAndVersionedOnesDoNot) {
    in_fresh_process([]() -> Problems {
        Problems p;
        TempDir dir;
        fl::IO.set(
            fl::IoHooks{[](std::string_view, std::string_view) -> fl::ReadResult {
                            return zendral_model::Drawing::bare();
                        },
                        [](const zendral_model::Drawing&, std::string_view) -> fl::BytesResult {
                            return std::string("first");
                        },
                        {}});
        // A second filling changes nothing.
        fl::IO.set(
            fl::IoHooks{[](std::string_view, std::string_view) -> fl::ReadResult {
                            return zendral_base::fail(std::string("second"));
                        },
                        [](const zendral_model::Drawing&, std::string_view) -> fl::BytesResult {
                            return std::string("second");
                        },
                        {}});

        Session s = Session::empty();
        s.new_drawing(false);
        const std::string target = dir.file("a.dxf");
        p.expect("plain save", outcome(s, "saveas", {{"path", target}}),
                 R"({"binary":false,"bytes":5,"path":")" + target + R"(","version":"2018"})");
        p.expect("written", file_test::slurp(target), "first");
        const std::string no_write_as =
            "saving at a chosen version or as binary DXF is not available in this build";
        p.expect("binary", outcome(s, "saveas", {{"path", target}, {"binary", true}}),
                 "invalid parameters for `saveas`: " + no_write_as);
        p.expect("release", outcome(s, "document.bytes", {{"version", "2010"}}),
                 "invalid parameters for `document.bytes`: " + no_write_as);
        p.expect("open reads", outcome(s, "open", {{"data", "AAAA"}}),
                 R"({"index":1,"warnings":[]})");
        p.expect("pdfbook", outcome(s, "pdfbook", json::object()),
                 "invalid parameters for `pdfbook`: plotting is not available in this build");
        const auto plotted = fl::plot(*s.docs[0].drawing, zendral_model::Space::model(), json());
        p.expect("plot", plotted ? "bytes" : plotted.error(),
                 "plotting is not available in this build");
        return p;
    });
}

TEST(FileHooks, PlotGoesThroughTheInstalledOperation) {
    // A plot operation in this process's cell would change what the other
    // tests see, so the filled cell lives in a fresh process.
    in_fresh_process([]() -> Problems {
        Problems p;
        fl::IO.set(fl::IoHooks{{},
                               {},
                               [](const zendral_model::Drawing&, const zendral_model::Space& space,
                                  const nlohmann::json& options) -> fl::BytesResult {
                                   return std::string(space.is_model() ? "model " : "paper ") +
                                          options.dump();
                               }});
        const auto plotted =
            fl::plot(zendral_model::Drawing::bare(), zendral_model::Space::model(), {{"dpi", 72}});
        p.expect("plot", plotted ? *plotted : plotted.error(), R"(model {"dpi":72})");
        return p;
    });
}

} // namespace
