// Command alias files: the reader as a table of lines, the name rules,
// ALIASEDIT and REINIT over the process-wide table, the round trip of a file
// loaded, rewritten and reloaded, and hostile files refused without losing
// the aliases already loaded.
#include "cmd/file/pgp.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/aliases.hpp"

#include "../../file_test_io.hpp"

namespace {

using namespace zendral_engine;
namespace pgp = zendral_engine::cmd::file::pgp;
namespace store = zendral_engine::pgp::store;
using file_test::TempDir;
using Harness = zendral_engine::testing::Harness;
using nlohmann::json;
using Strings = std::vector<std::string>;

// The table is process-wide: every test starts and ends with it empty.
class Pgp : public ::testing::Test {
  protected:
    void SetUp() override { store::clear(); }
    void TearDown() override { store::clear(); }

    Harness h;
    TempDir dir;

    std::string file(std::string_view name, std::string_view text) {
        const std::string path = dir.file(name);
        EXPECT_TRUE(zendral_base::disk::replace_file(path, text));
        return path;
    }
    EngineResult<JsonValue> run(std::string_view cmd, const json& args) {
        return h.session().execute(cmd, args);
    }
    json ok(std::string_view cmd, const json& args) {
        auto r = run(cmd, args);
        EXPECT_TRUE(r) << r.error().text();
        return r ? r->get() : json();
    }
    std::string error_of(std::string_view cmd, const json& args) {
        auto r = run(cmd, args);
        EXPECT_FALSE(r);
        return r ? std::string() : r.error().text();
    }
};

// --- The reader ---

TEST(PgpParse, LinesAsATable) {
    using Map = store::AliasMap;
    struct Case {
        std::string text;
        Map aliases;
        Strings warnings;
    };
    const Case cases[] = {
        {"L, *LINE ; draw lines", {{"l", "line"}}, {}},
        {"  L  ,   *   LINE   \t", {{"l", "line"}}, {}},
        {"zz, * _line\nyy, *._.Line\nxx, **zoom.in\n",
         {{"xx", "zoom.in"}, {"yy", "line"}, {"zz", "line"}},
         {}},
        {"; only comments\n\n   \n;; and blanks\r\n", {}, {}},
        {"LINE, *ZOOM", {}, {"line 1: LINE is a command name; it stays the command; skipped"}},
        {"NOTEPAD, START NOTEPAD, 1, *File to edit: ,",
         {},
         {"line 1: NOTEPAD is an external command; Vantor CAD doesn't run programs from alias files"}},
        {"ZZ,", {}, {"line 1: ZZ is an external command; Vantor CAD doesn't run programs from alias files"}},
        {"XX, *NOSUCH", {}, {"line 1: XX: unknown command *NOSUCH; skipped"}},
        {"XX, *", {}, {"line 1: XX: unknown command *; skipped"}},
        {"ZZ, *line, 1", {}, {"line 1: ZZ: unknown command *line, 1; skipped"}},
        {"; first\n\nno comma here\n", {}, {"line 3: `no comma here` is not ALIAS, *COMMAND; skipped"}},
        {", *LINE", {}, {"line 1: `` can't be an alias; skipped"}},
        {"A B, *LINE\nit's, *LINE\n{x, *LINE\na\x01" "b, *LINE\nc\xC2\x85" "d, *LINE\n",
         {},
         {"line 1: `A B` can't be an alias; skipped", "line 2: `it's` can't be an alias; skipped",
          "line 3: `{x` can't be an alias; skipped",
          "line 4: `a\x01" "b` can't be an alias; skipped",
          "line 5: `c\xC2\x85" "d` can't be an alias; skipped"}},
        // Later definitions win; the count is of distinct aliases.
        {"q, *LINE\nQ, *CIRCLE\n", {{"q", "circle"}}, {}},
        // Letters beyond ASCII are kept as they are; odd bytes read earlier
        // as replacement characters make an alias like any other.
        {"ÄB, *LINE\ncaf\xEF\xBF\xBD, *ARC\n", {{"caf\xEF\xBF\xBD", "arc"}, {"Äb", "line"}}, {}},
        // Byte order marks at the start, and Windows line ends.
        {"\xEF\xBB\xBF\xEF\xBB\xBFL, *LINE\r\nC2, *CIRCLE\r\n", {{"c2", "circle"}, {"l", "line"}}, {}},
        // A built-in alias of another command may be taken over.
        {"C, *COPY", {{"c", "copy"}}, {}},
        {std::string(64, 'k') + ", *LINE\n" + std::string(65, 'k') + ", *LINE",
         {{std::string(64, 'k'), "line"}},
         {"line 2: `" + std::string(65, 'k') + "` can't be an alias; skipped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const pgp::Parsed parsed = pgp::parse(c.text);
        EXPECT_EQ(parsed.aliases, c.aliases);
        EXPECT_EQ(parsed.warnings, c.warnings);
    }
}

TEST(PgpParse, LongLinesManyWarningsAndTheTableLimit) {
    // 4096 characters are read, 4097 are too many; the other lines still load.
    const std::string fits = "zz," + std::string(4088, ' ') + "*LINE";
    ASSERT_EQ(fits.size(), 4096u);
    const pgp::Parsed longs = pgp::parse(fits + "\n" + "y" + fits + "\nok, *ARC\n");
    EXPECT_EQ(longs.aliases, (store::AliasMap{{"ok", "arc"}, {"zz", "line"}}));
    EXPECT_EQ(longs.warnings, (Strings{"line 2: line too long; skipped"}));

    // 150 bad lines keep the first 100 warnings.
    std::string bad;
    for (int i = 0; i < 150; ++i) bad += "bad\n";
    const pgp::Parsed many = pgp::parse(bad);
    ASSERT_EQ(many.warnings.size(), pgp::kMaxWarnings);
    EXPECT_EQ(many.warnings.back(), "line 100: `bad` is not ALIAS, *COMMAND; skipped");

    // Past 10000 distinct aliases even a redefinition ends the reading.
    std::string full;
    for (int i = 0; i < 10000; ++i) full += "a" + std::to_string(i) + ", *LINE\n";
    const pgp::Parsed limited = pgp::parse(full + "a0, *CIRCLE\nbad\n");
    EXPECT_EQ(limited.aliases.size(), pgp::kMaxAliases);
    EXPECT_EQ(limited.aliases.at("a0"), "line");
    EXPECT_EQ(limited.warnings, (Strings{"line 10001: more than 10000 aliases; the rest are skipped"}));
}

TEST(PgpNames, AliasAndCommandRules) {
    EXPECT_EQ(pgp::alias_name("  Zq  ").value(), "zq");
    EXPECT_EQ(pgp::alias_name("zoom").error(), "zoom is a command name; it stays the command");
    EXPECT_EQ(pgp::alias_name(" Zoom.In ").error(), "Zoom.In is a command name; it stays the command");
    EXPECT_EQ(pgp::alias_name("a\tb").error(), "`a\tb` can't be an alias");
    EXPECT_EQ(pgp::alias_name("a\xC2\xA0" "b").error(), "`a\xC2\xA0" "b` can't be an alias");
    EXPECT_EQ(pgp::alias_name(std::string(64, 'x') + "\xC3\xA4").error(),
              "`" + std::string(64, 'x') + "\xC3\xA4` can't be an alias");
    EXPECT_EQ(pgp::command_id(" *  __.Circle.2P "), "circle.2p");
    EXPECT_EQ(pgp::command_id("LINE"), "line");
    EXPECT_EQ(pgp::command_id("*l"), std::nullopt); // a built-in alias is no command name
    EXPECT_EQ(pgp::command_id("*-block"), "-block");
    EXPECT_EQ(pgp::command_id(""), std::nullopt);
}

TEST_F(Pgp, LoadReplacesTheTableAndRemembersOnlyFiles) {
    store::set("old", "arc");
    const pgp::Loaded first = pgp::load("L, *LINE\nbad\n", "/a/b.pgp");
    EXPECT_EQ(first.count, 1u);
    EXPECT_EQ(first.warnings, (Strings{"line 2: `bad` is not ALIAS, *COMMAND; skipped"}));
    EXPECT_EQ(store::table().aliases, (store::AliasMap{{"l", "line"}}));
    EXPECT_EQ(store::table().file, "/a/b.pgp");
    // Text without a path keeps the remembered file; comments only empty the table.
    EXPECT_EQ(pgp::load("; nothing\n", std::nullopt).count, 0u);
    EXPECT_TRUE(store::table().aliases.empty());
    EXPECT_EQ(store::table().file, "/a/b.pgp");
}

// --- ALIASEDIT and REINIT ---

TEST_F(Pgp, AliasEditLoadsAFileAndAliasesRunTheirCommands) {
    const std::string path = file("acad.pgp", "; mine\nZZ, *CIRCLE\nC, *COPY\nbad\n");
    const json result = ok("aliasedit", {{"file", path}});
    EXPECT_EQ(result, (json{{"aliases", {{"c", "copy"}, {"zz", "circle"}}},
                            {"file", path},
                            {"loaded", 2},
                            {"warnings", {"line 4: `bad` is not ALIAS, *COMMAND; skipped"}}}));
    // The user's alias starts its command; one that takes over a built-in
    // alias wins over it.
    h.echoed();
    ASSERT_TRUE(h.type("zz 0,0 5"));
    ASSERT_TRUE(h.type("C"));
    EXPECT_EQ(h.echoed(), (Strings{"Command: CIRCLE", "Command: COPY"}));
    h.escape();

    // Typed, ALIASEDIT changes nothing and shows nothing.
    h.echoed();
    ASSERT_TRUE(h.type("aliasedit"));
    EXPECT_EQ(h.echoed(), (Strings{"Command: ALIASEDIT"}));
    EXPECT_EQ(store::table().aliases.size(), 2u);
}

TEST_F(Pgp, AliasEditSetRemoveAndClear) {
    json r = ok("aliasedit", {{"set", {{"Q1", "*Line"}, {"q2", "_circle"}}}, {"remove", {"nothere", 3}}});
    EXPECT_EQ(r["aliases"], (json{{"q1", "line"}, {"q2", "circle"}}));
    EXPECT_EQ(r["loaded"], 2);
    EXPECT_EQ(r["file"], nullptr);
    r = ok("aliasedit", {{"remove", {" Q1 "}}});
    EXPECT_EQ(r["aliases"], (json{{"q2", "circle"}}));

    // Failures name the command; entries handled before one stay.
    const std::string e = "invalid parameters for `aliasedit`: ";
    struct Case {
        json args;
        std::string error;
    };
    const Case cases[] = {
        {{{"set", {"a", "line"}}}, e + "`set` is an object {alias: command}"},
        {{{"set", {{"a1", "arc"}, {"b c", "line"}}}}, e + "`b c` can't be an alias"},
        {{{"set", {{"line", "arc"}}}}, e + "line is a command name; it stays the command"},
        {{{"set", {{"k", 3}}}}, e + "k: the command must be a name"},
        {{{"set", {{"k", "*nosuch"}}}}, e + "k: unknown command *nosuch"},
        {{{"remove", "q2"}}, e + "`remove` is a list of aliases"},
        {{{"file", 7}}, e + "`file` must be a file path"},
        {{{"text", std::string(8 * 1024 * 1024 + 1, ';')}}, e + "`text` is larger than 8 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump().substr(0, 80));
        EXPECT_EQ(error_of("aliasedit", c.args), c.error);
    }
    EXPECT_EQ(store::table().aliases, (store::AliasMap{{"a1", "arc"}, {"q2", "circle"}}));

    // `clear` happens first, even when a later step fails.
    EXPECT_EQ(error_of("aliasedit", {{"clear", true}, {"file", dir.file("missing.pgp")}}),
              e + dir.file("missing.pgp") + ": No such file or directory");
    EXPECT_TRUE(store::table().aliases.empty());
    EXPECT_EQ(store::table().file, std::nullopt);
}

TEST_F(Pgp, TheTableHoldsAtMostTenThousand) {
    std::string full;
    for (int i = 0; i < 10000; ++i) full += "a" + std::to_string(i) + ", *LINE\n";
    ok("aliasedit", {{"text", full}});
    EXPECT_EQ(error_of("aliasedit", {{"set", {{"fresh", "arc"}}}}),
              "invalid parameters for `aliasedit`: more than 10000 aliases");
    // Changing an alias that is there needs no room.
    ok("aliasedit", {{"set", {{"a5", "arc"}}}});
    EXPECT_EQ(store::lookup("a5"), "arc");
    EXPECT_EQ(store::table().aliases.size(), 10000u);
}

TEST_F(Pgp, ReinitReloadsTheRememberedFileAfterItIsRewritten) {
    // Nothing remembered yet: a message, the table unchanged.
    store::set("keep", "arc");
    h.echoed();
    json r = ok("reinit", nullptr);
    EXPECT_EQ(h.echoed(), (Strings{"No command alias file is loaded; ALIASEDIT {file} loads one."}));
    EXPECT_EQ(r["loaded"], 0);
    EXPECT_EQ(r["aliases"], (json{{"keep", "arc"}}));

    const std::string path = file("user.pgp", "Z1, *ZOOM\n");
    ok("aliasedit", {{"file", path}});
    // Text given inline keeps the file remembered; REINIT goes back to the file.
    r = ok("aliasedit", {{"text", "T1, *TEXT\n"}});
    EXPECT_EQ(r["aliases"], (json{{"t1", "text"}}));
    EXPECT_EQ(r["file"], path);

    // The file rewritten (through a temporary file and a rename, as every
    // writer of it must), then reloaded by the typed command.
    ASSERT_TRUE(zendral_base::disk::replace_file(path, "Z1, *ZOOM\nZ2, *PAN\nbad\n"));
    h.echoed();
    ASSERT_TRUE(h.type("reinit"));
    EXPECT_EQ(h.echoed(), (Strings{"Command: REINIT", "2 command alias(es) loaded from " + path + "."}));
    EXPECT_EQ(store::table().aliases, (store::AliasMap{{"z1", "zoom"}, {"z2", "pan"}}));

    // What a listing shows, given back as `set` after `clear`, is the same table.
    const json listed = ok("aliasedit", nullptr);
    r = ok("aliasedit", {{"clear", true}, {"set", listed["aliases"]}});
    EXPECT_EQ(r["aliases"], listed["aliases"]);
    EXPECT_EQ(r["file"], nullptr);

    // REINIT with text or a file of its own loads that.
    h.echoed();
    r = ok("reinit", {{"text", "R1, *REDRAW\n"}});
    EXPECT_EQ(h.echoed(), (Strings{"1 command alias(es) loaded."}));
    EXPECT_EQ(r["aliases"], (json{{"r1", "redraw"}}));

    // The remembered file gone: the failure is the result, the table stays.
    ok("aliasedit", {{"file", path}});
    std::filesystem::remove(path);
    EXPECT_EQ(error_of("reinit", nullptr),
              "invalid parameters for `reinit`: " + path + ": No such file or directory");
    EXPECT_EQ(store::table().aliases.size(), 2u);
}

TEST_F(Pgp, HostileFilesAreRefusedAndLoseNothing) {
    ok("aliasedit", {{"text", "mine, *LINE\n"}});
    const store::AliasMap kept = store::table().aliases;

    std::string huge(8 * 1024 * 1024 + 1, ';');
    const std::string e = "invalid parameters for `aliasedit`: ";
    struct Case {
        std::string name;
        json args;
        std::string error;
    };
    const std::string nul = "line 2 holds a NUL byte: binary or UTF-16 data, not alias-file text; "
                            "nothing was loaded";
    const Case cases[] = {
        {"huge file", {{"file", file("huge.pgp", huge)}}, e + dir.file("huge.pgp") + ": larger than 8 MB"},
        {"binary", {{"file", file("bin.pgp", std::string("x, *LINE\n\x89PNG\0\0\x01", 16))}},
         e + dir.file("bin.pgp") + ": " + nul},
        {"UTF-16", {{"file", file("u16.pgp", std::string("\xFF\xFEL\0,\0 \0*\0L\0I\0N\0E\0\n\0", 20))}},
         e + dir.file("u16.pgp") + ": line 1 holds a NUL byte: binary or UTF-16 data, not "
                                   "alias-file text; nothing was loaded"},
        {"binary text", {{"text", std::string("a, *ARC\n\0", 9)}}, e + "the given text: " + nul},
        {"folder", {{"file", dir.path.string()}}, e + dir.path.string() + ": Is a directory"},
        {"NUL in path", {{"file", std::string("a.pgp\0x", 7)}},
         e + std::string("a.pgp\0x", 7) + ": file name contained an unexpected NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_of("aliasedit", c.args), c.error);
        EXPECT_EQ(store::table().aliases, kept);
    }

    // A very long line and bytes that are not UTF-8 cost only their own lines.
    const std::string odd = file("odd.pgp", "a1, *ARC\n" + std::string(5000, 'x') + ", *LINE\n"
                                            "caf\xE9, *CIRCLE\n\xFF\xFE\n");
    const json r = ok("aliasedit", {{"file", odd}});
    EXPECT_EQ(r["aliases"], (json{{"a1", "arc"}, {"caf\xEF\xBF\xBD", "circle"}}));
    EXPECT_EQ(r["warnings"], (json{"line 2: line too long; skipped",
                                   "line 4: `\xEF\xBF\xBD\xEF\xBF\xBD` is not ALIAS, *COMMAND; skipped"}));
}

} // namespace
