// The file hooks the executable installs and the reader of background
// openings.
#include "zendral_app/file_io.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../../../base/tests/process_waits.hpp"
#include "zendral_app/startup.hpp"
#include "zendral_base/process.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_engine/autosave/autosave.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "test_data_dir.hpp"
#include "test_support.hpp"

namespace zendral {
namespace {

namespace file = zendral_engine::cmd::file;

TEST(FileIo, HooksCarryTheFileCodesErrorsAsText) {
    install_io();
    install_io(); // a filled cell keeps its value
    const file::IoHooks* io = file::IO.get();
    ASSERT_NE(io, nullptr);
    ASSERT_NE(file::WRITE_AS.get(), nullptr);
    ASSERT_NE(file::CODEC.get(), nullptr);
    ASSERT_TRUE(io->plot);

    const auto drawing = zendral_model::Drawing::bare();
    auto unsupported = io->write(drawing, "plan.xyz");
    ASSERT_FALSE(unsupported);
    EXPECT_EQ(unsupported.error(), "unsupported file type `xyz`");

    auto bytes = io->write(drawing, "plan.dxf");
    ASSERT_TRUE(bytes) << bytes.error();
    auto back = io->read(*bytes, "plan.dxf");
    EXPECT_TRUE(back) << back.error();
    EXPECT_FALSE(io->read("garbage", "plan.dxf"));

    auto image = io->plot(drawing, zendral_model::Space::model(),
                          {{"output", "png"}, {"resolution", 50}});
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->substr(0, 4), "\x89PNG");
    auto tiff = io->plot(drawing, zendral_model::Space::model(), {{"output", "TIFF"}});
    ASSERT_FALSE(tiff);
    EXPECT_EQ(tiff.error(), "unsupported file type `tiff`");
    auto no_layout = io->plot(drawing, zendral_model::Space::paper("Nope"), {{"output", "svg"}});
    ASSERT_FALSE(no_layout);
    EXPECT_EQ(no_layout.error(), "no layout `Nope`");
}

TEST(FileIo, OpeningReaderAdoptsIntoTheSessionOrNamesTheFailure) {
    install_io();
    auto missing = read_drawing_file("/no/such/folder/plan.dxf");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/no/such/folder/plan.dxf"), std::string::npos)
        << missing.error();

    const auto fixture =
        zendral_test::data_dir() / "../../../../io/tests/data" / "small_drawing.dxf";
    auto good = read_drawing_file(fixture.string());
    ASSERT_TRUE(good) << good.error();
    auto session = zendral_engine::Session::empty();
    auto opened = (*good)(session);
    ASSERT_TRUE(opened) << opened.error().text();
    EXPECT_EQ(opened->get().at("index"), 0);
    ASSERT_EQ(session.docs.size(), 1u);
    EXPECT_TRUE(session.docs[0].path.has_value());
}

// Under a file-size limit (`ulimit -f`) a save, and an autosave, of a drawing
// larger than the limit fails as on a full disk: the program started as the
// executable starts goes on, the drawing stays unsaved and no temporary file
// is left. Run in a child, whose death by SIGXFSZ is the fault.
TEST(FileIo, AWritePastTheFileSizeLimitFailsAndTheProgramGoesOn) {
    zendral_test::TempDir dir;
    const std::filesystem::path folder = dir.path();
    int report[2] = {-1, -1};
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        (void)start_up(std::vector<std::string>{"--version"});
        install_io();
        auto s = zendral_engine::Session::empty();
        s.new_drawing(false);
        for (int i = 0; i < 200; ++i)
            (void)s.execute("line", {{"points", {{i, 0}, {i, 10}}}});
        struct rlimit small {};
        ::getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::string out;
        const auto names = [&] {
            std::vector<std::string> all;
            for (const auto& e : std::filesystem::directory_iterator(folder))
                all.push_back(e.path().filename().string());
            std::sort(all.begin(), all.end());
            std::string joined;
            for (const std::string& n : all) joined += n + ",";
            return joined;
        };
        const std::string plan = (folder / "plan.dxf").string();
        auto saved = s.execute("saveas", {{"path", plan}});
        out += (saved ? std::string("saved") : saved.error().text()) + "|";
        out += std::string(s.docs[0].is_dirty() ? "dirty" : "clean") + "|" + names() + "|";
        const auto* io = zendral_engine::cmd::file::IO.get();
        auto copy = zendral_engine::autosave::native::write_file(
            io->write, *s.docs[0].drawing, (folder / "plan_1-a_1.sv$").string());
        out += (copy ? std::string("written") : copy.error()) + "|" + names();
        (void)!::write(report[1], out.data(), out.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string got;
    char buffer[4096];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_FALSE(WIFSIGNALED(status)) << "the program ended by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << got;
    const std::string plan = (folder / "plan.dxf").string();
    EXPECT_EQ(got, "invalid parameters for `save`: " + plan + ": File too large|dirty||" +
                       "File too large|")
        << got;
}

// A control request that opens a DWG file and gives up waiting for it (its
// connection's time limit ran out) stops the conversion it started: the
// converter ends and its temporary folder goes, rather than running on for
// the converter's own time limit.
TEST(FileIo, ARequestThatGivesUpEndsTheDwgConversionItStarted) {
    const auto node = zendral_base::process::run({"node", "--version"}, std::chrono::seconds(30));
    if (!node || node->how != zendral_base::process::Ended::exited || node->status != 0)
        GTEST_SKIP() << "Node.js (the program `node`) is not installed";
    namespace fs = std::filesystem;
    zendral_test::TempDir dir;
    const fs::path tmp = dir.path() / "tmp";
    fs::create_directories(tmp);
    EnvVar tmpdir("TMPDIR", tmp.c_str());
    // A converter that says where it runs and then never ends.
    const std::string said = (dir.path() / "said").string();
    ASSERT_TRUE(zendral_base::test::make_fifo(said));
    const std::string script = (dir.path() / "stuck.mjs").string();
    std::ofstream(script) << "import fs from 'node:fs';\nimport path from 'node:path';\n"
                             "fs.writeFileSync('"
                          << said
                          << "', process.pid + ' ' + path.dirname(process.argv[2]) + '\\n');\n"
                             "while (true) {}\n";
    EnvVar converter_script("ZENDRAL_DWG_CONVERTER", script.c_str());
    EnvVar seconds("ZENDRAL_DWG_CONVERTER_SECONDS", "3600");
    const std::string dwg = (dir.path() / "site.dwg").string();
    std::ofstream(dwg, std::ios::binary) << "AC1027 bytes";

    install_io();
    zendral_ui::CadApp app = zendral_ui::CadApp::make(zendral_engine::Session::empty());
    app.opening.reader = read_drawing_file;
    auto [tx, rx] = zendral_base::channel<zendral_ui::ControlRequest>();
    app.control.emplace(std::move(rx));
    pid_t converter = 0;
    std::string folder;
    {
        auto [request, pending] = zendral_ui::ControlRequest::make(
            "engine.execute",
            zendral_base::JsonBox(
                nlohmann::json{{"command", "open"}, {"params", {{"path", dwg}}}}));
        tx.send(std::move(request));
        zendral_ui::Frame frame;
        app.logic(frame);
        ASSERT_EQ(app.pending_calls.size(), 1u) << "the reply waits for the opening";
        if (const auto line = zendral_base::test::fifo_line(said, std::chrono::seconds(60))) {
            std::istringstream in(*line);
            if (!(in >> converter >> folder)) converter = 0;
        }
        ASSERT_NE(converter, 0) << "waited for the converter to start";
        ASSERT_TRUE(fs::exists(fs::path(folder) / "in.dwg")) << folder;
        // The connection's end of the request goes, as after its time limit.
        const zendral_ui::PendingReply gave_up = std::move(pending);
    }
    zendral_ui::Frame frame;
    app.logic(frame);
    EXPECT_TRUE(app.pending_calls.empty());
    EXPECT_TRUE(zendral_base::test::ends_within(converter, std::chrono::seconds(60)))
        << "the converter " << converter << " runs on";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!app.opening.jobs.empty() && std::chrono::steady_clock::now() < until) {
        app.finish_opening();
        std::this_thread::yield();
    }
    ASSERT_TRUE(app.opening.jobs.empty()) << "waited for the stopped opening to end";
    EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_TRUE(fs::is_empty(tmp));
}

} // namespace
} // namespace zendral
