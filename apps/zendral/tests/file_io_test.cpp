// The file hooks the executable installs and the reader of background
// openings.
#include "zendral_app/file_io.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
// is left. Run in a fresh process of this test program, whose death by
// SIGXFSZ is the fault. A fresh process rather than a fork of this one: a
// fork inherits locks that the threads earlier tests left behind held, which
// the child then waits on for ever.
TEST(FileIo, AWritePastTheFileSizeLimitFailsAndTheProgramGoesOn) {
    namespace fs = std::filesystem;
    if (const char* child = std::getenv("ZENDRAL_TEST_FILE_SIZE_CHILD")) {
        const fs::path folder = fs::path(child) / "saves";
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
            for (const auto& e : fs::directory_iterator(folder))
                all.push_back(e.path().filename().string());
            std::sort(all.begin(), all.end());
            std::string joined;
            for (const std::string& n : all) joined += n + ",";
            return joined;
        };
        auto saved = s.execute("saveas", {{"path", (folder / "plan.dxf").string()}});
        out += (saved ? std::string("saved") : saved.error().text()) + "|";
        out += std::string(s.docs[0].is_dirty() ? "dirty" : "clean") + "|" + names() + "|";
        const auto* io = zendral_engine::cmd::file::IO.get();
        auto copy = zendral_engine::autosave::native::write_file(
            io->write, *s.docs[0].drawing, (folder / "plan_1-a_1.sv$").string());
        out += (copy ? std::string("written") : copy.error()) + "|" + names();
        std::ofstream(fs::path(child) / "report") << out;
        std::_Exit(0);
    }
    zendral_test::TempDir dir;
    fs::create_directories(dir.path() / "saves");
    EnvVar child("ZENDRAL_TEST_FILE_SIZE_CHILD", dir.path().c_str());
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." +
                               test->name();
    const auto ended = zendral_base::process::run(
        {fs::read_symlink("/proc/self/exe").string(), filter}, std::chrono::seconds(300));
    ASSERT_TRUE(ended) << ended.error().text;
    ASSERT_NE(ended->how, zendral_base::process::Ended::timed_out)
        << "waited 300 s for the saving program to end";
    ASSERT_FALSE(ended->how == zendral_base::process::Ended::signalled)
        << "the program ended by signal " << ended->status << "\n" << ended->stderr_text;
    ASSERT_EQ(ended->status, 0) << ended->stderr_text;
    std::ifstream report(dir.path() / "report");
    const std::string got((std::istreambuf_iterator<char>(report)), {});
    const std::string plan = (dir.path() / "saves" / "plan.dxf").string();
    EXPECT_EQ(got, "`save` could not write " + plan + ": File too large|dirty||" +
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
