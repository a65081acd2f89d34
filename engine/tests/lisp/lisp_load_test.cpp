// LOAD and AUTOLOAD typed at the command line: where a file is found (stored
// sources, the current folder, the support folder), what a load gives, and
// the stubs that load a command's file the first time it is typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lisp/load.hpp"
#include "lisp_session_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lisp_session_test;

// The parent folders are made first because opening an output stream does not create them. Binary
// mode keeps each newline as the single byte given, and the temporary stream closes at the end of
// the statement, so the text is on disk before a load reads it.
void write(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder of its own for each test, removed afterwards; the process's
// current folder is put back too.
struct Folder {
    fs::path root;
    // Taken by the member initializer, before a test can move the process elsewhere.
    fs::path cwd = fs::current_path();
    Folder() {
        // The running test's name keeps the tests of one run apart. Clearing the folder first
        // drops what a run that ended without the destructor may have left.
        root = fs::temp_directory_path() /
               ("zendral-lisp-load-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    // The process leaves the folder before it is removed, since some platforms refuse to delete a
    // current folder. Tests declare their Folder before the session, so the session is destroyed
    // first.
    ~Folder() {
        fs::current_path(cwd);
        fs::remove_all(root);
    }
};

// The last echoed line of each typed line.
Lines last_lines(LispSession& t, std::initializer_list<std::string_view> lines) {
    Lines out;
    for (std::string_view line : lines) {
        // One call per line ties each answer to its own input, while the session keeps its
        // variables between them. A line without output still adds an entry, so the results stay
        // aligned with the lines.
        const Lines got = t.type({line});
        out.push_back(got.empty() ? std::string("<nothing>") : got.back());
    }
    return out;
}

// Each file sets a different symbol and a load gives the value of its last form, so the echoed
// line names the file that ran. "mylib" picks mylib.lsp over the bare file beside it, but
// "notes.txt" already has an ending and is not passed over for notes.txt.lsp.
TEST(LispLoad, FindsTheFileWithItsEndingFirstThenTheSupportFolder) {
    Folder f;
    write(f.root / "cur/mylib.lsp", "(setq got 'cur-lsp)");
    write(f.root / "cur/mylib", "(setq got 'cur-bare)");
    write(f.root / "cur/bare", "(setq got 'cur-bare-only)");
    write(f.root / "cur/notes.txt", "(setq got 'txt)");
    write(f.root / "cur/notes.txt.lsp", "(setq got 'txt-lsp)");
    write(f.root / "support/mylib.lsp", "(setq got 'support)");
    write(f.root / "support/extra.lsp", "(setq got 'support-extra)");
    fs::current_path(f.root / "cur");

    LispSession t;
    t.s.lisp_state->folder = f.root / "support";
    EXPECT_EQ(last_lines(t, {"(load \"mylib\")", "(load \"bare\")", "(load \"notes.txt\")",
                             "(load \"extra\")", "(load \"extra.lsp\")"}),
              (Lines{"CUR-LSP", "CUR-BARE-ONLY", "TXT", "SUPPORT-EXTRA", "SUPPORT-EXTRA"}));

    // Without the support folder only the current folder is searched.
    t.s.lisp_state->folder.reset();
    // The second argument comes back in place of an error when no file is found.
    EXPECT_EQ(last_lines(t, {"(load \"extra\" 'none)"}), (Lines{"NONE"}));
}

// The source is stored under a full path in mixed case, yet a bare name, another case and a
// different folder all reach it. The last load spells out the path of a file that does exist on
// disk and still gives STORED.
TEST(LispLoad, AStoredSourceWinsOverTheDisk) {
    Folder f;
    write(f.root / "tools.lsp", "(setq got 'disk)");
    LispSession t;
    ASSERT_TRUE(t.s.lisp_load("C:\\Lisp\\Tools.LSP", "(setq got 'stored)", true).ok());
    const std::string disk = (f.root / "tools.lsp").string();
    EXPECT_EQ(last_lines(t, {"(load \"tools\")", "(load \"TOOLS.lsp\")",
                             "(load \"" + disk + "\")"}),
              (Lines{"STORED", "STORED", "STORED"}));
}

// The broken file begins with a complete (setq y 1), yet y is nil afterwards: the text is read to
// its end before the first form runs. A file holding only a comment loads and gives nil.
TEST(LispLoad, ValuesAndFailures) {
    Folder f;
    write(f.root / "five.lsp", "(setq a 1)\n(setq x 5)\n");
    write(f.root / "empty.lsp", "; nothing but a comment\n");
    write(f.root / "broken.lsp", "(setq y 1) (setq z");
    fs::current_path(f.root);
    LispSession t;
    EXPECT_EQ(last_lines(t, {"(load \"five\")", "(load \"empty\")", "(load \"missing\" 42)",
                             "(load \"missing\")", "(load \"broken\")", "!y", "(load)",
                             "(load 'five)", "(load \"a\" 1 2)"}),
              (Lines{"5", "nil", "42", "; error: LOAD failed: \"missing\"",
                     "; error: malformed list on input", "nil", "; error: too few arguments",
                     "; error: bad argument type: stringp: FIVE",
                     "; error: too many arguments"}));
}

TEST(LispLoad, TheLoadedFormsRunInsideTheCallingProgram) {
    Folder f;
    // The first form records what outer held on entry, the second overwrites it. Run against the
    // global binding instead, the list would read (GLOBAL LOCAL) and outer would end as CHANGED.
    write(f.root / "uses.lsp", "(setq seen outer) (setq outer 'changed)");
    fs::current_path(f.root);
    LispSession t;
    // The file sees the caller's local binding, and changes that one.
    EXPECT_EQ(last_lines(t, {"(setq outer 'global)",
                             "((lambda (/ outer) (setq outer 'local) (load \"uses\") (list seen outer)))",
                             "!outer"}),
              (Lines{"GLOBAL", "(LOCAL CHANGED)", "GLOBAL"}));
}

// Names are handled in order and an error does not undo earlier ones: with "first" followed by 5
// the call fails, but c:first is already a stub. An empty name or one with a space is refused, and
// case does not matter.
TEST(LispAutoload, DefinesStubsAndChecksTheNames) {
    LispSession t;
    EXPECT_EQ(last_lines(t, {"(autoload \"tools\" '(\"draw-It\" \"Fix_2\"))",
                             "(list (type c:draw-it) (type c:fix_2))",
                             "(autoload \"tools\" '(\"ab cd\"))",
                             "(autoload \"tools\" (list \"first\" 5))", "(type c:first)",
                             "(autoload \"tools\" 5)", "(autoload 5 nil)", "(autoload \"tools\")",
                             "(autoload \"tools\" '(\"\"))"}),
              (Lines{"nil", "(USUBR USUBR)", "; error: bad argument type: command name: \"ab cd\"",
                     "; error: bad argument type: stringp: 5", "USUBR",
                     "; error: bad argument type: listp: 5",
                     "; error: bad argument type: stringp: 5", "; error: too few arguments",
                     "; error: bad argument type: command name: \"\""}));
}

TEST(LispAutoload, TheFirstUseLoadsTheFileAndRunsItsCommand) {
    LispSession t;
    ASSERT_TRUE(
        t.s.lisp_load("tools.lsp", "(defun c:draw-it () (setq ran 'yes) (princ))", true).ok());
    t.type({"(autoload \"tools\" '(\"draw-it\" \"other\"))"});
    t.type({"draw-it"});
    EXPECT_EQ(t.var("RAN"), "YES");
    // The file's own definition took the stub's place.
    EXPECT_EQ(t.type({"(setq ran nil)", "draw-it", "!ran"}).back(), "YES");

    // A command the file does not define says so and is unbound afterwards.
    const Lines other = t.type({"other"});
    EXPECT_NE(std::find(other.begin(), other.end(), "; error: tools did not define OTHER"),
              other.end())
        << ::testing::PrintToString(other);
    EXPECT_EQ(t.var("C:OTHER"), "nil");
}

// The stub sets its own symbol to nil before the load. Otherwise, when the file defines no such
// command, the test after the load would find the stub itself and call it again without end. The
// load gets the name with its characters escaped, while the message shows a\b"c as a/b/c.
TEST(LispAutoload, TheStubShowsBackslashesAndQuotesAsSlashes) {
    EXPECT_EQ(zendral_engine::lisp::autoload_stub("ZZ", "a\\b\"c"),
              "(lambda () (setq C:ZZ nil) (load \"a\\\\b\\\"c\") (if C:ZZ (C:ZZ) "
              "(princ \"\\n; error: a/b/c did not define ZZ\")) (princ))");
    LispSession t;
    ASSERT_TRUE(t.s.lisp_load("b.lsp", "(setq q 1)", true).ok());
    t.type({"(autoload \"lib\\\\b\" '(\"zz\"))"});
    const Lines zz = t.type({"zz"});
    EXPECT_NE(std::find(zz.begin(), zz.end(), "; error: lib/b did not define ZZ"), zz.end())
        << ::testing::PrintToString(zz);
    // The file did run, although it defined no command.
    EXPECT_EQ(t.var("Q"), "1");
}

// The load error ends the stub before its own "did not define" message, and the symbol stays nil
// because it was cleared before the load.
TEST(LispAutoload, AMissingFileEndsTheCommandWithTheLoadError) {
    LispSession t;
    t.type({"(autoload \"nowhere-to-be-found\" '(\"gone\"))"});
    const Lines gone = t.type({"gone"});
    EXPECT_NE(std::find(gone.begin(), gone.end(),
                        "; error: LOAD failed: \"nowhere-to-be-found\""),
              gone.end())
        << ::testing::PrintToString(gone);
    EXPECT_EQ(t.var("C:GONE"), "nil");
}

} // namespace
