// A drawing of 2013 or later holding 3D solids and regions, saved in an older
// release through SAVEAS and QSAVE with the file hooks: every body keeps its
// 3D modeler data, given in its own record in the form of the older release,
// as the independent reader reads it; a body whose data cannot be given so is
// named before the file is written, on the command line and in the answer.
// Saves of 2013 and later keep the data-store section as they did, bodies
// read with their data inline from an older file keep it in their release,
// and a second save of a save equals the first.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "dxf_audit_run.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "save_bodies_checks.hpp"

namespace {
namespace save_bodies {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::test::corpus_file;

using save_bodies_checks::body_data;
using save_bodies_checks::expect_same_bodies;
using save_bodies_checks::history_since;
using save_bodies_checks::kLostLine;
using save_bodies_checks::names_lost_bodies;
using save_bodies_checks::save_keeping_bodies;
using save_bodies_checks::Way;

// A sample of 2013 or later, opened.
class SaveBodies : public save_bodies_checks::OpenedSample {};

TEST_P(SaveBodies, BodiesOfANewerDrawingSavedInAnOlderReleaseKeepTheirDataInItsForm) {
    std::vector<std::string> saved;
    for (const char* version : {"2000", "2004", "2007", "2010"})
        for (const bool binary : {false, true})
            saved.push_back(save_keeping_bodies(s, dir, {version, binary}));
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    expect_same_bodies(body_data(original.string(), saved), saved, "sat");
}

TEST_P(SaveBodies, SavesOf2013AndLaterKeepTheDataStoreAsItWasRead) {
    std::vector<std::string> saved;
    for (const Way& way : {Way{"2013", false}, Way{"2018", true}, Way{"2018", false}})
        saved.push_back(save_keeping_bodies(s, dir, way));
    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    expect_same_bodies(body_data(original.string(), saved), saved, "sab");
}

INSTANTIATE_TEST_SUITE_P(Samples, SaveBodies,
                         ::testing::Values("sample_AC1027_ascii.dxf", "sample_AC1032_binary.dxf"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(7, file.find('.') - 7);
                         });

// The groups 1 and 3 of each body of the drawing (its text data as the file
// holds it), by handle.
std::map<std::string, std::vector<std::string>> inline_data(const zendral_model::Drawing& d) {
    std::map<std::string, std::vector<std::string>> out;
    for (const zendral_model::EntityPtr& e : d.model) {
        const auto* body = e->kind.get<zendral_model::Unknown>();
        if (body == nullptr || (body->dxf_type != "3DSOLID" && body->dxf_type != "REGION"))
            continue;
        std::vector<std::string>& lines = out[e->handle.hex()];
        for (const zendral_model::RawTag& g : body->tags)
            if (g.code == 1 || g.code == 3) lines.push_back(std::to_string(g.code) + " " + g.value);
    }
    return out;
}

// Bodies read from an older file carry their data in their records; a save
// in the file's own release keeps it there as it was read, in both forms,
// and the second save of each equals the first. (Saves of 2013 and later
// move it to the data-store section: save_older_bodies_test.cpp.)
TEST(SaveBodiesInline, BodiesReadWithTheirDataInlineKeepItInTheirRelease) {
    struct Sample {
        const char* file;
        const char* version;
    };
    for (const Sample& sample : {Sample{"sample_AC1024_ascii.dxf", "2010"},
                                 Sample{"sample_AC1015_ascii.dxf", "2000"}}) {
        SCOPED_TRACE(sample.file);
        const std::filesystem::path original = corpus_file(sample.file);
        if (!std::filesystem::exists(original)) GTEST_SKIP() << "no corpus at " << original;
        file_test::Routed io;
        file_test::TempDir dir;
        zendral_engine::testing::Harness h;
        Session& s = h.session();
        file_test::ok(s, "open", {{"path", original.string()}});
        const auto read = inline_data(h.drawing());
        ASSERT_EQ(read.size(), 3u);
        for (const auto& [handle, lines] : read) EXPECT_GT(lines.size(), 40u) << handle;
        std::vector<std::string> saved;
        for (const Way& way : {Way{sample.version, false}, Way{sample.version, true}}) {
            saved.push_back(save_keeping_bodies(s, dir, way));
            zendral_engine::testing::Harness again;
            file_test::ok(again.session(), "open", {{"path", saved.back()}});
            EXPECT_EQ(inline_data(again.drawing()), read) << saved.back();
        }
        if (!zendral_io::test::independent_reader_present())
            GTEST_SKIP() << "the independent reader is missing";
        expect_same_bodies(body_data(original.string(), saved), saved, "sat");
    }
}

// The 2013 sample with one solid's binary data changed so that a record of it
// is of a type whose logicals have no known words ("tangents-curve" for
// "straight-curve"): that data has no text form here.
std::string with_unknown_record(const std::string& text, std::string_view handle) {
    // The lines of the file; the 310 groups after the "ASM_Data" of the
    // record that names the handle hold its data in hexadecimal.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    std::size_t named = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i] == handle && lines[i - 1] == "320") named = i;
    EXPECT_GT(named, 0u) << "no data-store record names " << handle;
    std::vector<std::size_t> chunks;
    for (std::size_t i = named + 1; i + 1 < lines.size(); i += 2) {
        if (lines[i] == "310") {
            chunks.push_back(i + 1);
        } else if (!chunks.empty()) {
            break;
        }
    }
    std::string hex;
    for (const std::size_t i : chunks) hex += lines[i];
    const std::string from = "0E08" + std::string("7374726169676874"); // name part "straight"
    const std::string to = "0E08" + std::string("74616E67656E7473");   // "tangents"
    std::size_t replaced = 0;
    for (std::size_t p = hex.find(from); p != std::string::npos; p = hex.find(from, p + 1)) {
        if (p % 2 != 0) continue;
        hex.replace(p, to.size(), to);
        ++replaced;
    }
    EXPECT_GT(replaced, 0u) << "no straight-curve record in the data of " << handle;
    std::size_t taken = 0;
    for (const std::size_t i : chunks) {
        const std::size_t n = lines[i].size();
        lines[i] = hex.substr(taken, n);
        taken += n;
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size()) out += '\n';
    }
    return out;
}

// The made file, opened.
class SaveBodiesLost : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::filesystem::path sample = corpus_file("sample_AC1027_ascii.dxf");
        if (!std::filesystem::exists(sample)) GTEST_SKIP() << "no corpus at " << sample;
        file_test::spit(made, with_unknown_record(file_test::slurp(sample.string()), "D6A"));
        file_test::ok(s, "open", {{"path", made}});
    }
    file_test::Routed io;
    file_test::TempDir dir;
    const std::string made = dir.file("solids_2013.dxf");
    zendral_engine::testing::Harness h;
    Session& s = h.session();
};

TEST_F(SaveBodiesLost, ASaveInAnOlderReleaseNamesTheBodiesWhoseDataItCannotGive) {
    const json lost{{"version", "2010"}, {"bodies", {{"3DSOLID", 1}}}};
    const std::string line = "Saved without their 3D modeler data (it can't be written in the "
                             "2010 DXF form yet; DXF 2013 and later keep it): 1 3DSOLID";
    const std::string path = dir.file("solids_2010.dxf");
    std::size_t before = s.history.size();
    json answer = file_test::ok(s, "saveas", {{"path", path}, {"version", 2010}});
    EXPECT_EQ(answer["modelerDataLost"], lost) << answer.dump();
    EXPECT_EQ(history_since(s, before),
              (std::vector<std::string>{line, "Saved " + path + "."}));
    // A plain save keeps the release, and says it again.
    before = s.history.size();
    answer = file_test::ok(s, "qsave", json::object());
    EXPECT_EQ(answer["modelerDataLost"], lost) << answer.dump();
    EXPECT_EQ(history_since(s, before), (std::vector<std::string>{line, "Saved " + path + "."}));
    // The 2018 file keeps every body's data as it was read.
    const std::string newer = dir.file("solids_2018.dxf");
    before = s.history.size();
    answer = file_test::ok(s, "saveas", {{"path", newer}, {"version", "2018"}});
    EXPECT_FALSE(answer.contains("modelerDataLost")) << answer.dump();
    EXPECT_FALSE(names_lost_bodies(history_since(s, before)));

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<json> found = body_data(made, {path, newer});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]["D6A"]["form"], "none") << found[0].dump();
    for (const char* handle : {"D65", "D69"}) {
        EXPECT_EQ(found[0][handle]["form"], "sat") << found[0].dump();
        EXPECT_TRUE(found[0][handle]["same"].get<bool>()) << found[0].dump();
    }
    for (const char* handle : {"D65", "D69", "D6A"}) {
        EXPECT_EQ(found[1][handle]["form"], "sab") << found[1].dump();
        EXPECT_TRUE(found[1][handle]["same"].get<bool>()) << found[1].dump();
    }
}

// In the window the file is written off the interface thread and the answer
// comes once it is: the bodies are named on the command line before the file
// is written, and the answer that comes later names them too.
TEST_F(SaveBodiesLost, InTheWindowTheBodiesAreNamedBeforeTheFileIsWrittenAndInTheLaterAnswer) {
    std::mutex mutex;
    std::condition_variable changed;
    bool ended = false;
    s.yield_runs = true;
    s.writes.wake = [&] {
        std::lock_guard lock(mutex);
        ended = true;
        changed.notify_all();
    };
    const std::string path = dir.file("later_2004.dxf");
    s.deferred.reset();
    auto started = s.execute("saveas", {{"path", path}, {"version", "2004"}, {"binary", true}});
    ASSERT_TRUE(started) << started.error().text();
    EXPECT_TRUE(started->get().is_null());
    const auto answer = std::exchange(s.deferred, nullptr);
    ASSERT_TRUE(answer);
    ASSERT_FALSE(s.history.empty());
    EXPECT_TRUE(s.history.back().starts_with(kLostLine)) << s.history.back();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (s.writes.busy()) {
        s.writes.tick(s);
        if (!s.writes.busy()) break;
        std::unique_lock lock(mutex);
        if (!changed.wait_until(lock, deadline, [&] { return ended; })) break;
        ended = false;
    }
    ASSERT_FALSE(s.writes.busy()) << "waited two minutes for the save to end";
    s.writes.wake = nullptr;
    ASSERT_TRUE(*answer);
    ASSERT_TRUE(**answer) << (*answer)->error().text();
    EXPECT_EQ((*answer)->value().get()["modelerDataLost"],
              (json{{"version", "2004"}, {"bodies", {{"3DSOLID", 1}}}}));
    EXPECT_EQ(s.history.back(), "Saved " + path + ".");
}

} // namespace save_bodies
} // namespace
