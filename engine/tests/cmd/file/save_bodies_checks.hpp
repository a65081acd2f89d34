// What the tests of saving bodies (3D solids, regions, surfaces) check in
// each save: the independent reader's comparison of the saved bodies' 3D
// modeler data with the original's, the lines a save adds to the history,
// and that a save opened and saved again the same way gives the same bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "dxf_audit_run.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace save_bodies_checks {

using nlohmann::json;
using zendral_engine::Session;

inline constexpr std::string_view kLostLine = "Saved without their 3D modeler data";

// The independent reader's comparison of the saved files' bodies with the
// original's (io/tests/data/dxf_body_data.py): one object for each saved
// file, from handle to what it holds; empty, with a failure, when it fails.
inline std::vector<json> body_data(const std::string& original, const std::vector<std::string>& saved) {
    const auto root = zendral_test::data_dir().parent_path().parent_path().parent_path();
    std::vector<std::string> args{original};
    args.insert(args.end(), saved.begin(), saved.end());
    const auto run = zendral_io::test::run_dxf_audit(root / "io/tests/data/dxf_body_data.py", args);
    if (!run || run->status != 0) {
        ADD_FAILURE() << "the independent reader failed: " << (run ? run->output : "not started");
        return {};
    }
    const json out = json::parse(run->output, nullptr, false);
    if (!out.is_array() || out.size() != saved.size()) {
        ADD_FAILURE() << "not one object for each file: " << run->output.substr(0, 400);
        return {};
    }
    return out.get<std::vector<json>>();
}

// The lines the history gained since `from`.
inline std::vector<std::string> history_since(const Session& s, std::size_t from) {
    return {s.history.begin() + static_cast<std::ptrdiff_t>(from), s.history.end()};
}

inline bool names_lost_bodies(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.starts_with(kLostLine)) return true;
    return false;
}

// Opens the file saved and saves it again the same way to `again`: the two
// files must hold the same bytes.
inline void expect_second_save_equal(const std::string& first, const std::string& again,
                              const json& options) {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    file_test::ok(s, "open", {{"path", first}});
    json args = options;
    args["path"] = again;
    const json answer = file_test::ok(s, "saveas", args);
    EXPECT_FALSE(answer.contains("modelerDataLost")) << answer.dump();
    EXPECT_TRUE(file_test::slurp(again) == file_test::slurp(first))
        << again << " differs from " << first;
}

struct Way {
    const char* version;
    bool binary;
};

// Saves the current drawing the way given ("2010_binary.dxf" in the folder),
// which must say nothing of lost bodies, and checks that the save opened
// again and saved the same way gives the same bytes. The file's path.
inline std::string save_keeping_bodies(Session& s, const file_test::TempDir& dir, const Way& way) {
    const std::string name = std::string(way.version) + (way.binary ? "_binary" : "_ascii");
    SCOPED_TRACE(name);
    const std::string path = dir.file(name + ".dxf");
    const std::size_t before = s.history.size();
    const json options{{"version", way.version}, {"binary", way.binary}};
    json args = options;
    args["path"] = path;
    const json answer = file_test::ok(s, "saveas", args);
    EXPECT_FALSE(answer.contains("modelerDataLost")) << answer.dump();
    EXPECT_FALSE(names_lost_bodies(history_since(s, before)));
    EXPECT_EQ(file_test::is_binary_dxf(file_test::slurp(path)), way.binary);
    expect_second_save_equal(path, dir.file(name + "_again.dxf"), options);
    return path;
}

// Every file of the independent reader's comparison holds the three bodies
// of the samples, each with the original's data in the form given.
inline void expect_same_bodies(const std::vector<json>& found, const std::vector<std::string>& files,
                        std::string_view form) {
    ASSERT_EQ(found.size(), files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        SCOPED_TRACE(files[k]);
        ASSERT_EQ(found[k].size(), 3u) << found[k].dump();
        for (const auto& [handle, body] : found[k].items()) {
            SCOPED_TRACE(handle);
            EXPECT_EQ(body["form"], form) << body.dump();
            EXPECT_TRUE(body["same"].get<bool>()) << body.dump();
            EXPECT_GT(body["records"].get<int>(), 40) << body.dump();
        }
    }
}

// A sample of the corpus, named by the test's parameter, opened.
class OpenedSample : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(original)) GTEST_SKIP() << "no corpus at " << original;
        file_test::ok(s, "open", {{"path", original.string()}});
    }
    const std::filesystem::path original = zendral_engine::test::corpus_file(GetParam());
    file_test::Routed io;
    file_test::TempDir dir;
    zendral_engine::testing::Harness h;
    zendral_engine::Session& s = h.session();
};

} // namespace save_bodies_checks
