/*
 * Drives a logger through its life: lines are held in memory until attach_dir() opens zendral.log
 * in a folder, then go to that file until a size cap is reached or stderr_only() is called. Each
 * case but the last builds its loggers with quiet(), attaches them to a temporary folder and
 * compares the file's text through slurp() and lines_of(). The file is read while the logger is
 * still alive, so a line must reach it without waiting for the logger's destruction. The last case
 * checks process-wide installation instead and needs no folder.
 */
#include "zendral_app/logging.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>

#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace zlog = zendral_base::log;
using zendral::logging::AppLogger;
using zendral_test::TempDir;

// A file that cannot be opened reads as empty text, so an expected "" also matches a missing file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);) out.push_back(line);
    return out;
}

// The stream is a temporary, so the text is flushed and the file closed before the next statement
// runs.
void write_file(const fs::path& p, const std::string& text) {
    std::ofstream(p) << text;
}

// The mask drops the file-type bits. A failed stat leaves the zeroed struct, so the result is 0
// and matches none of the expected modes.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_mode & 0777;
}

// A quiet logger: no echo to standard error, so the test output stays readable.
AppLogger quiet(std::uint64_t cap = zendral::logging::kFileCap) {
    return AppLogger(zlog::Filter::parse(zlog::kDefaultFilter), cap, false);
}

TEST(AppLogger, WritesFilteredRecordsInTheLineFormat) {
    TempDir tmp;
    AppLogger logger = quiet();
    // The message's own newline must not produce a blank line, as the count of three lines below
    // checks.
    logger.log(zlog::Level::Info, "zendral_ui::canvas", "kept\n");
    // The threshold depends on the target: Info from wgpu_core is dropped, while the Warn after it
    // passes.
    logger.log(zlog::Level::Info, "wgpu_core::device", "filtered out");
    logger.log(zlog::Level::Warn, "wgpu_core::device", "kept too");
    auto path = logger.attach_dir(tmp.path() / "logs");
    ASSERT_TRUE(path) << path.error();
    logger.log(zlog::Level::Error, "zendral", "after the file opened");

    auto lines = lines_of(slurp(*path));
    ASSERT_EQ(lines.size(), 3u);
    const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
    EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
    // The stamp takes 24 characters and its space one more, so the rest starts at 25. Level names
    // are padded to five characters, hence two spaces after INFO and one after ERROR.
    EXPECT_EQ(lines[0].substr(25), "INFO  [main] zendral_ui::canvas: kept");
    EXPECT_EQ(lines[1].substr(25), "WARN  [main] wgpu_core::device: kept too");
    EXPECT_EQ(lines[2].substr(25), "ERROR [main] zendral: after the file opened");
}

TEST(AppLogger, RotatesThePreviousTwoLogsIntoPrivateFiles) {
    TempDir tmp;
    const fs::path logs = tmp.path() / "config" / "logs";
    fs::create_directories(logs);
    write_file(logs / "zendral.log", "last run\n");
    write_file(logs / "zendral.1.log", "run before\n");
    write_file(logs / "zendral.2.log", "oldest\n");
    AppLogger logger = quiet();
    // Each log moves up one name and the oldest text is lost. The first copy has to move before
    // the current log takes its name, or "run before" would be overwritten.
    auto path = logger.attach_dir(logs);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, logs / "zendral.log");
    EXPECT_EQ(slurp(logs / "zendral.log"), "");
    EXPECT_EQ(slurp(logs / "zendral.1.log"), "last run\n");
    EXPECT_EQ(slurp(logs / "zendral.2.log"), "run before\n");

    // A folder made here is the user's alone, and so is the file.
    TempDir fresh;
    AppLogger other = quiet();
    // Neither "a" nor "logs" exists yet, so the modes below cover the parent folder that
    // attach_dir() makes as well as the last one.
    auto made = other.attach_dir(fresh.path() / "a" / "logs");
    ASSERT_TRUE(made) << made.error();
    EXPECT_EQ(mode_of(fresh.path() / "a"), 0700u);
    EXPECT_EQ(mode_of(fresh.path() / "a" / "logs"), 0700u);
    EXPECT_EQ(mode_of(*made), 0600u);
}

TEST(AppLogger, KeepsAtMost512LinesUntilTheFileOpensAndCountsTheRest) {
    TempDir tmp;
    AppLogger logger = quiet();
    for (int i = 0; i < 600; ++i)
        logger.log(zlog::Level::Warn, "zendral", "line " + std::to_string(i));
    auto path = logger.attach_dir(tmp.path());
    ASSERT_TRUE(path) << path.error();
    auto lines = lines_of(slurp(*path));
    // The earliest 512 lines are kept, not the latest; the other 600 - 512 = 88 are reported in
    // one closing line, which makes 513.
    ASSERT_EQ(lines.size(), 513u);
    EXPECT_TRUE(lines[0].ends_with("zendral: line 0"));
    EXPECT_TRUE(lines[511].ends_with("zendral: line 511"));
    EXPECT_EQ(lines[512], "88 earlier log lines were dropped before the log file was opened");
}

TEST(AppLogger, StopsWritingTheFileAtItsCapWithOneNote) {
    TempDir tmp;
    AppLogger logger = quiet(200);
    auto path = logger.attach_dir(tmp.path());
    ASSERT_TRUE(path);
    const std::string line(99, 'x'); // 100 bytes with its newline
    logger.emit(line + "\n");
    logger.emit(line + "\n"); // exactly at the cap: still written
    logger.emit("y\n");       // past it: replaced by the note
    logger.emit("z\n");
    // The two full lines fill 200 bytes, and "y\n" would make 202. The note itself goes past the
    // cap, and "z\n" leaves no second note.
    EXPECT_EQ(slurp(*path), line + "\n" + line + "\n" +
                                "log file reached 200 bytes; later records go to standard "
                                "error only\n");
}

TEST(AppLogger, AFolderThatCannotBePreparedLeavesStandardErrorOnly) {
    TempDir tmp;
    write_file(tmp.path() / "plain", "a file, not a folder");
    AppLogger logger = quiet();
    logger.emit("waiting\n");
    auto bad = logger.attach_dir(tmp.path() / "plain" / "logs");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), (tmp.path() / "plain" / "logs").string() + ": Not a directory");

    // Rotation that fails: the second copy's name is taken by a folder.
    const fs::path logs = tmp.path() / "logs";
    // A file cannot be renamed onto a folder, so the first step of the rotation fails. The checks
    // below show that it stops there: the first copy keeps its text and no new log is created.
    fs::create_directories(logs / "zendral.2.log" / "inside");
    write_file(logs / "zendral.1.log", "kept\n");
    AppLogger rotating = quiet();
    auto failed = rotating.attach_dir(logs);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), logs.string() + ": Is a directory");
    EXPECT_EQ(slurp(logs / "zendral.1.log"), "kept\n");
    EXPECT_FALSE(fs::exists(logs / "zendral.log"));

    // From then on nothing waits in memory: a later file gets only new lines.
    rotating.emit("dropped\n");
    fs::remove_all(logs / "zendral.2.log");
    // With the folder out of the way the same logger can attach after its earlier failure.
    auto later = rotating.attach_dir(logs);
    ASSERT_TRUE(later) << later.error();
    rotating.emit("new\n");
    EXPECT_EQ(slurp(*later), "new\n");
}

TEST(AppLogger, StderrOnlyDropsWhatWaitsAndClosesTheFile) {
    TempDir tmp;
    AppLogger logger = quiet();
    auto path = logger.attach_dir(tmp.path());
    ASSERT_TRUE(path);
    logger.emit("before\n");
    logger.stderr_only();
    logger.emit("after\n");
    EXPECT_EQ(slurp(*path), "before\n");
}

TEST(AppLogger, LinesFromManyThreadsStayWhole) {
    TempDir tmp;
    AppLogger logger = quiet();
    auto path = logger.attach_dir(tmp.path());
    ASSERT_TRUE(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&logger, t] {
            for (int i = 0; i < 200; ++i)
                logger.log(zlog::Level::Warn, "zendral",
                           "thread " + std::to_string(t) + " record " + std::to_string(i) + " " +
                               std::string(100, 'a' + t));
        });
    // The file is read after the joins, when all 4 * 200 records have been handed over.
    for (auto& th : threads) th.join();
    auto lines = lines_of(slurp(*path));
    ASSERT_EQ(lines.size(), 800u);
    // Each thread fills its records with its own letter, and the back-reference demands 100 equal
    // letters, so a line mixed from two threads cannot match. These threads show as [?], not
    // [main].
    const std::regex whole(R"(.{24} WARN  \[\?\] zendral: thread (\d) record \d+ ([a-d])\2{99})");
    for (const std::string& l : lines) EXPECT_TRUE(std::regex_match(l, whole)) << l;
}

TEST(AppLoggerInstall, GivesNothingWhenAnotherLoggerCameFirst) {
    // This must come before install(): it is what puts another logger in place. The second
    // install() checks that a refusal changes nothing for the next call.
    zendral_test::captured();
    EXPECT_EQ(zendral::logging::install(), nullptr);
    EXPECT_EQ(zendral::logging::install(), nullptr);
}

} // namespace
