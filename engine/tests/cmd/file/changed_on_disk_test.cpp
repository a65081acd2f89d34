// Two sessions with the same drawing file open, as two running programs
// would have it: a save over the file that the other one wrote since this
// one opened or last saved it refuses, naming the file, and writes nothing;
// a save of the file as this session left it (touched, copied back with the
// same bytes) goes ahead. What ends up in the file opens in the program and
// in the independent reader with every entity that was saved.

#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../corpus_files.hpp"
#include "../../file_test_io.hpp"
#include "dxf/save_round_trip.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace {
namespace changed_on_disk {

using nlohmann::json;
using zendral_engine::Session;

void run_ok(Session& s, const std::string& command, const json& args) {
    auto r = s.execute(command, args);
    ASSERT_TRUE(r.ok()) << command << ": " << r.error().text();
}

const zendral_engine::DocState& current(zendral_engine::testing::Harness& h) {
    return h.session().docs[h.session().current];
}

// The counts of circles and arcs in the file, as the program opens it.
std::vector<std::size_t> in_file(const std::string& path) {
    zendral_engine::testing::Harness reader;
    auto r = reader.session().execute("open", {{"path", path}});
    EXPECT_TRUE(r.ok()) << r.error().text();
    std::vector<std::size_t> counts{0, 0};
    for (const zendral_model::EntityPtr& e :
         *reader.drawing().space(zendral_model::Space::model())) {
        if (e->kind.get<zendral_model::Circle>() != nullptr) ++counts[0];
        if (e->kind.get<zendral_model::Arc>() != nullptr) ++counts[1];
    }
    return counts;
}

std::string expected_refusal(const std::string& path) {
    return path + " has changed on disk since this drawing was opened or last saved there; "
                  "saving would replace those changes, so it was not saved. Save under another "
                  "name (SAVEAS), or open the file again to see what changed.";
}

TEST(ChangedOnDisk, ASaveDoesNotReplaceWhatAnotherProgramSavedSince) {
    file_test::Routed io;
    file_test::TempDir dir;
    const std::string path = dir.file("plan.dxf");
    {
        zendral_engine::testing::Harness maker;
        run_ok(maker.session(), "line", {{"points", {{0, 0}, {10, 0}}}});
        run_ok(maker.session(), "saveas", {{"path", path}});
    }
    zendral_engine::testing::Harness a;
    zendral_engine::testing::Harness b;
    run_ok(a.session(), "open", {{"path", path}});
    run_ok(b.session(), "open", {{"path", path}});

    // A saves its circle first.
    run_ok(a.session(), "circle", {{"center", {5, 5}}, {"radius", 2}});
    run_ok(a.session(), "qsave", json::object());
    EXPECT_EQ(in_file(path), (std::vector<std::size_t>{1, 0}));

    // B's save of its arc would drop A's circle: it is refused, for a plain
    // save and for a Save As onto the same file, through another name of it
    // too.
    run_ok(b.session(), "arc", {{"p1", {3, 0}}, {"p2", {0, 3}}, {"p3", {-3, 0}}});
    const std::string link = dir.file("link.dxf");
    std::filesystem::create_symlink(path, link);
    for (const auto& [command, args] : std::vector<std::pair<std::string, json>>{
             {"qsave", json::object()}, {"saveas", {{"path", path}}}, {"saveas", {{"path", link}}}}) {
        SCOPED_TRACE(command + " " + args.dump());
        auto refused = b.session().execute(command, args);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().text(), expected_refusal(args.value("path", path)));
        EXPECT_EQ(in_file(path), (std::vector<std::size_t>{1, 0}));
        EXPECT_TRUE(current(b).is_dirty());
        EXPECT_EQ(current(b).path, path);
    }

    // B keeps its work under another name, and that file is B's own from
    // then on.
    const std::string mine = dir.file("mine.dxf");
    run_ok(b.session(), "saveas", {{"path", mine}});
    EXPECT_FALSE(current(b).is_dirty());
    run_ok(b.session(), "circle", {{"center", {20, 20}}, {"radius", 1}});
    run_ok(b.session(), "qsave", json::object());
    EXPECT_EQ(in_file(mine), (std::vector<std::size_t>{1, 1}));

    // A's own file, touched and copied back with the same bytes, is still
    // the file A saved: A's next save goes ahead.
    const std::string bytes = file_test::slurp(path);
    std::filesystem::remove(path);
    file_test::spit(path, bytes);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                               std::chrono::hours(1));
    run_ok(a.session(), "circle", {{"center", {8, 8}}, {"radius", 1}});
    run_ok(a.session(), "qsave", json::object());
    EXPECT_EQ(in_file(path), (std::vector<std::size_t>{2, 0}));
    // Saved twice without a change in between, the file is the same.
    const std::string first = file_test::slurp(path);
    run_ok(a.session(), "qsave", json::object());
    EXPECT_EQ(file_test::slurp(path), first);

    // Once the file is gone, there is nobody's work to keep: the save
    // writes it again.
    std::filesystem::remove(path);
    run_ok(a.session(), "qsave", json::object());
    EXPECT_EQ(in_file(path), (std::vector<std::size_t>{2, 0}));

    if (!zendral_io::test::independent_reader_present())
        GTEST_SKIP() << "the independent reader is missing";
    const std::vector<std::string> files{path, mine};
    const std::vector<json> census =
        zendral_io::test::census_of(files, zendral_engine::test::census_script());
    ASSERT_EQ(census.size(), files.size());
    for (const auto& [k, circles, arcs] : {std::tuple{0, 2, 0}, std::tuple{1, 1, 1}}) {
        SCOPED_TRACE(files[k]);
        ASSERT_TRUE(census[k].is_object());
        EXPECT_EQ(zendral_io::test::census_count(census[k], "records", "CIRCLE"), circles);
        EXPECT_EQ(zendral_io::test::census_count(census[k], "records", "ARC"), arcs);
        EXPECT_EQ(zendral_io::test::census_count(census[k], "records", "LINE"), 1);
    }
}

} // namespace changed_on_disk
} // namespace
