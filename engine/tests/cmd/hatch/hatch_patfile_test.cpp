// Loaded hatch patterns: merging pattern files into the process-wide list,
// the `hatch.patterns` command and the lookups over the list.
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/library_warnings.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/library.hpp"

namespace hatch_patfile_tests {

namespace pf = zendral_engine::cmd::hatch::patfile;
using json = nlohmann::json;
using zendral_engine::Session;
using zendral_model::PatternLine;
using Names = std::vector<std::string>;

// Two patterns, each with its own families.
constexpr const char* kTwoPatterns = "*Stripes, Thin stripes\n"
                                     "0, 0,0, 0,.25\n"
                                     "*Grid, A grid ; of squares\n"
                                     "0, 0,0, 0,1\n"
                                     "90, 0,0, 0,1, .5,-.5\n";

// The English texts of a load's warnings, as JSON callers read them.
Names english(const std::vector<zendral_engine::UserText>& warnings) {
    return zendral_engine::cmd::library_warnings::texts(warnings);
}

// `names()` lists the built-in patterns first and the loaded ones after them, so dropping as many
// entries as the library holds leaves the loaded names in list order. The list must be at least as
// long as the library, or the start iterator would pass the end.
Names user_names() {
    Names out;
    const Names all = pf::names();
    const std::size_t built_in = zendral_model::library::standard_patterns().size();
    out.assign(all.begin() + static_cast<std::ptrdiff_t>(built_in), all.end());
    return out;
}

// The list is process-wide: every test starts from an empty one.
struct PatFile : ::testing::Test {
    // Clearing at both ends matters because the list outlives the fixture: the constructor removes
    // what other tests in the process left, and the destructor leaves nothing for suites that do
    // not use this fixture.
    PatFile() { pf::clear(); }
    ~PatFile() override { pf::clear(); }
};

// A pattern file on disk for one test.
struct PatFileOnDisk {
    std::filesystem::path path;
    // The process id keeps parallel test processes apart and the static counter keeps files within
    // one process apart, so two objects never write to the same path.
    explicit PatFileOnDisk(const std::string& text) {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("zendral-patfile-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++) +
                ".pat");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a command opens it. Binary mode writes the line ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~PatFileOnDisk() {
        // With an error code argument `remove` reports a failure there instead of throwing, which
        // must not happen inside a destructor.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

TEST_F(PatFile, LoadAddsPatternsInFileOrder) {
    const pf::Loaded loaded = pf::load(kTwoPatterns);
    EXPECT_EQ(loaded.added, (Names{"STRIPES", "GRID"}));
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(user_names(), (Names{"STRIPES", "GRID"}));

    const auto grid = pf::user_pattern("grid");
    ASSERT_TRUE(grid);
    // The header line reads `A grid ; of squares`: the text from the semicolon on is a comment,
    // and the space before it is trimmed as well.
    EXPECT_EQ(grid->description, "A grid");
    // Each family is angle, base point, offset and dashes. `90, 0,0, 0,1, .5,-.5` gives angle 90,
    // still in degrees, base (0,0), offset (0,1) and the dashes 0.5 and -0.5; a family without
    // dashes has an empty list.
    EXPECT_EQ(grid->lines, (std::vector<PatternLine>{{0, {0, 0}, {0, 1}, {}},
                                                     {90, {0, 0}, {0, 1}, {0.5, -0.5}}}));
    // Lookup ignores letter case but needs the whole name, so a longer name that merely starts
    // with a loaded one finds nothing.
    EXPECT_FALSE(pf::user_pattern("GRIDS"));
}

TEST_F(PatFile, BuiltInNamesAreKept) {
    // Names are compared with the library after upper-casing, so `ansi31` and `Brick` both clash.
    // A clash costs that one pattern and a warning; the load goes on to `Own`. The comma and
    // description after a name may be missing.
    const pf::Loaded loaded =
        pf::load("*ansi31,mine\n0,0,0,0,1\n*Brick\n0,0,0,0,1\n*Own\n0,0,0,0,1\n");
    EXPECT_EQ(loaded.added, Names{"OWN"});
    EXPECT_EQ(english(loaded.warnings),
              (Names{"ANSI31 is a built-in pattern; the built-in definition is kept",
                     "BRICK is a built-in pattern; the built-in definition is kept"}));
    EXPECT_EQ(user_names(), Names{"OWN"});
}

TEST_F(PatFile, ParserWarningsComeFirst) {
    const pf::Loaded loaded = pf::load("*Solid\n0,0,0,0,1\n*Bad\n0,0\n");
    EXPECT_EQ(english(loaded.warnings),
              (Names{"line 4: pattern BAD: a line family needs angle, x, y, delta-x and delta-y; "
                     "skipped",
                     "SOLID is a built-in pattern; the built-in definition is kept"}));
    EXPECT_TRUE(loaded.added.empty());
}

TEST_F(PatFile, ReloadingReplacesInPlace) {
    pf::load(kTwoPatterns);
    pf::load("*Third\n0,0,0,0,3\n");
    // Loading the same file again lists its names again and keeps one entry each.
    EXPECT_EQ(pf::load(kTwoPatterns).added, (Names{"STRIPES", "GRID"}));
    // STRIPES and GRID still stand before THIRD although they were loaded again after it.
    // Replacing writes into the existing entry; removing and appending would have put THIRD first.
    EXPECT_EQ(user_names(), (Names{"STRIPES", "GRID", "THIRD"}));

    // A name in another letter case replaces the entry where it stands.
    const pf::Loaded again = pf::load("*stripes,Wide stripes\n0,0,0,0,2\n");
    EXPECT_EQ(again.added, Names{"STRIPES"});
    EXPECT_EQ(user_names(), (Names{"STRIPES", "GRID", "THIRD"}));
    const auto stripes = pf::user_pattern("Stripes");
    ASSERT_TRUE(stripes);
    EXPECT_EQ(stripes->description, "Wide stripes");
    // The new definition takes over the lines as well as the description: the old offset of 0.25
    // is gone and no second family is appended.
    EXPECT_EQ(stripes->lines, (std::vector<PatternLine>{{0, {0, 0}, {0, 2}, {}}}));
}

TEST_F(PatFile, ListHoldsAtMost4096) {
    std::string many;
    // P0 to P4095 fill the list exactly to its limit, so the next load can tell a replacement from
    // an addition.
    for (int i = 0; i < 4096; ++i) many += "*P" + std::to_string(i) + "\n0,0,0,0,1\n";
    EXPECT_EQ(pf::load(many).added.size(), 4096u);

    // P7 already has an entry and needs no free place, so it is still replaced in a full list. NEW
    // would be entry 4097 and is refused with a warning, without failing the rest of the load.
    const pf::Loaded more = pf::load("*P7,again\n0,0,0,0,5\n*New\n0,0,0,0,1\n");
    EXPECT_EQ(more.added, Names{"P7"});
    EXPECT_EQ(english(more.warnings), Names{"more than 4096 user patterns; NEW not loaded"});
    EXPECT_EQ(user_names().size(), 4096u);
    EXPECT_EQ(pf::user_pattern("p7")->description, "again");
    EXPECT_FALSE(pf::user_pattern("NEW"));
}

TEST_F(PatFile, LookupsCoverBuiltInThenLoaded) {
    pf::load(kTwoPatterns);
    // Built-in patterns are drawn from the library by name: nothing stored.
    EXPECT_TRUE(pf::lines_for("ANSI31").empty());
    // An unknown name gives the same empty result as a built-in one, so a caller cannot tell the
    // two apart from `lines_for` alone.
    EXPECT_TRUE(pf::lines_for("nothing").empty());
    EXPECT_EQ(pf::lines_for("stripes"), (std::vector<PatternLine>{{0, {0, 0}, {0, 0.25}, {}}}));

    const auto library = zendral_model::library::standard_patterns();
    const Names all = pf::names();
    // The two loaded patterns follow the library, so the first of them sits at index
    // `library.size()`.
    ASSERT_EQ(all.size(), library.size() + 2);
    EXPECT_EQ(all.front(), library.front().name);
    EXPECT_EQ(all[library.size()], "STRIPES");

    const std::vector<pf::PatternChoice> choices = pf::pattern_choices();
    ASSERT_EQ(choices.size(), library.size() + 2);
    EXPECT_EQ(choices[1].name, library[1].name);
    // Here a built-in pattern does come with the library's lines, unlike in `lines_for`, which
    // returns none for it.
    EXPECT_EQ(choices[1].lines, library[1].lines);
    EXPECT_EQ(choices.back(),
              (pf::PatternChoice{
                  "GRID", "A grid", {{0, {0, 0}, {0, 1}, {}}, {90, {0, 0}, {0, 1}, {0.5, -0.5}}}}));
}

// ---- hatch.patterns

json run(Session& s, const json& args) {
    auto r = s.execute("hatch.patterns", args);
    // A failure is recorded with EXPECT because ASSERT can only be used in a function that returns
    // void. The caller then gets a null value and its own comparisons fail instead of reading a
    // missing result.
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
    return r.ok() ? r->get() : json();
}

TEST_F(PatFile, CommandListsWithoutADrawing) {
    Session s; // no drawing open: the command works on the list alone
    pf::load("*Mine,My pattern\n0,0,0,0,1\n0,0,0,0,2\n");
    // Null arguments only list. `added` and `warnings` describe this one call, so they are empty
    // although MINE was loaded just before, and `families` is the number of its lines, here 2.
    const json got = run(s, json(nullptr));
    json standard = json::array();
    for (const auto& p : zendral_model::library::standard_patterns()) standard.push_back(p.name);
    EXPECT_EQ(
        got,
        (json{{"standard", standard},
              {"user",
               json::array({{{"name", "MINE"}, {"description", "My pattern"}, {"families", 2}}})},
              {"added", json::array()},
              {"warnings", json::array()}}));
}

TEST_F(PatFile, CommandLoadsTextAndFiles) {
    zendral_engine::testing::Harness h;
    Session& s = h.session();
    const auto before = s.docs[s.current].drawing;

    json got = run(s, {{"text", "*A\n0,0,0,0,1\n*ansi32\n0,0,0,0,1\n"}});
    EXPECT_EQ(got["added"], json::array({"A"}));
    EXPECT_EQ(got["warnings"],
              json::array({"ANSI32 is a built-in pattern; the built-in definition is kept"}));

    const PatFileOnDisk file(kTwoPatterns);
    // `clear` runs before the new patterns are added: the A from the previous call is gone, so the
    // list holds two names and not three.
    got = run(s, {{"file", file.path.string()}, {"clear", true}});
    EXPECT_EQ(got["added"], json::array({"STRIPES", "GRID"}));
    EXPECT_EQ(got["user"].size(), 2u);
    EXPECT_EQ(got["user"][1]["families"], 2);

    // Comments only: nothing added is no error here.
    got = run(s, {{"text", "; nothing\n"}});
    EXPECT_EQ(got["added"], json::array());
    EXPECT_EQ(user_names(), (Names{"STRIPES", "GRID"}));

    // Only the list changed: no new drawing, no undo step.
    EXPECT_EQ(s.docs[s.current].drawing, before);
    EXPECT_TRUE(s.docs[s.current].undo.empty());
}

TEST_F(PatFile, CommandFailuresKeepTheList) {
    Session s;
    pf::load(kTwoPatterns);
    // Every case asks for `clear` together with a source that cannot be used. The list must
    // survive, so the source has to be read and checked before anything is cleared. The last text
    // is 8 * 1024 * 1024 + 1 = 8388609 bytes, one over the limit.
    const struct {
        json args;
        std::string error;
    } cases[] = {
        {{{"file", "/nonexistent/dir/x.pat"}, {"clear", true}}, "/nonexistent/dir/x.pat"},
        {{{"file", 5}, {"clear", true}}, "`file`"},
        {{{"text", std::string(8 * 1024 * 1024 + 1, ' ')}, {"clear", true}}, "8"},
    };
    for (const auto& c : cases) {
        auto r = s.execute("hatch.patterns", c.args);
        // The dump is cut to 80 characters because one case carries more than 8 MiB of text, which
        // would otherwise fill the failure message.
        ASSERT_FALSE(r.ok()) << c.args.dump().substr(0, 80);
        EXPECT_NE(r.error().text().find("invalid parameters for `hatch.patterns`"),
                  std::string::npos)
            << r.error().text();
        EXPECT_NE(r.error().text().find(c.error), std::string::npos) << r.error().text();
        EXPECT_EQ(user_names(), (Names{"STRIPES", "GRID"}));
    }
    // `clear` only acts when it is true.
    run(s, {{"clear", "yes"}});
    run(s, {{"clear", false}});
    EXPECT_EQ(user_names(), (Names{"STRIPES", "GRID"}));
    // `clear` needs no text or file beside it: alone it empties the list.
    run(s, {{"clear", true}});
    EXPECT_TRUE(user_names().empty());
}

TEST_F(PatFile, HostileTextLoadsWhatItCan) {
    // The third line is 2^20 = 1048576 digits long, and each of the 3000 patterns after it has a
    // family with too few numbers. GOOD, read before all that, must still be loaded.
    std::string text = "*Good\n0,0,0,0,1\n" + std::string(1 << 20, '9') + "\n";
    for (int i = 0; i < 3000; ++i) text += "*Bad" + std::to_string(i) + "\n1,2,x\n";
    Session s;
    const json got = run(s, {{"text", text}});
    EXPECT_EQ(got["added"], json::array({"GOOD"}));
    // At most 100 problems are listed, then one closing line. Index 0 is the long line, 1 to 99
    // come from the faulty patterns and 100 is the closing text, which makes 101.
    ASSERT_EQ(got["warnings"].size(), 101u);
    EXPECT_EQ(got["warnings"][0], "line 3: line too long; skipped");
    EXPECT_EQ(got["warnings"][100], "more problems not listed");
}

TEST_F(PatFile, RowIsWired) {
    const zendral_engine::CommandSpec* row = zendral_engine::find_command("hatch.patterns");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->run, &pf::run_patterns);
    // A row that is not undoable fits what the command does: it changes the process-wide list and
    // leaves the drawing and its undo steps alone.
    EXPECT_FALSE(row->undoable);
    EXPECT_EQ(row->starter, nullptr);
}

} // namespace hatch_patfile_tests
