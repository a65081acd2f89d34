/*
 * Runs short Lisp programs through the file functions and checks the printed result, the bytes on
 * disk and the state left in the environment. Programs in one test share one Env, so a variable
 * such as F, and the open file it names, carry over from one eval to the next. Written text
 * gathers in env.files and goes to disk at CLOSE, which is why tests look at the folder before and
 * after that call. Later tests cover FINDFILE, read_text_file, the limit on text, and output to
 * the command line and the session history.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "lisp_eval_fixture.hpp"
#include "zendral_engine/lisp/files.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

namespace fs = std::filesystem;
namespace lisp = zendral_engine::lisp;
using lisp::Value;

// A drawing's environment with DIR bound to a fresh folder of its own, and a
// session whose history receives what ALERT shows.
struct LispFiles : ::testing::Test {
    fs::path dir;
    // Lives as long as one test, so file numbers start again at 1 in each test and go on counting
    // across its eval calls. Many expected strings below depend on that.
    lisp::Env env = lisp_test::test_env();
    zendral_engine::Session session = zendral_engine::Session::empty();

    void SetUp() override {
        // The counter outlives the fixture object, so with the process id it gives each test its
        // own folder, also when several test processes run at once.
        static int n = 0;
        dir = fs::path(::testing::TempDir()) /
              ("lisp-files-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        // A process id can come round again, so leftovers of an earlier run under the same name
        // are cleared first.
        fs::remove_all(dir);
        fs::create_directories(dir);
        env.set(lisp::Sym::make("DIR"), Value::str(dir.string()));
        // The text budget is set through a free function and is not part of env or session. It is
        // reset here and in TearDown so that a small limit set by one test can't make the next one
        // fail.
        lisp::set_string_bytes({});
    }
    void TearDown() override {
        // The overload taking an error code doesn't throw, so a folder that can't be removed
        // doesn't turn a passing test into a failing one.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
        lisp::set_string_bytes({});
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // when this returns. Binary mode keeps "\r\n" as given.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    // A missing file also reads as "", so a test that a file is absent has to use fs::exists
    // instead.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Builds a new Machine for each program but passes the same session and env, so definitions
    // and open files last while evaluation state does not.
    lisp::Outcome run(std::string_view text) {
        lisp::Machine m = lisp_test::machine_for(text);
        lisp::Ctx ctx{&session, &env};
        return m.run(ctx, std::numeric_limits<std::uint64_t>::max());
    }
    // Gives values and errors alike as text, an error with the prefix "error: ", so one table can
    // hold both kinds of case.
    std::string eval(std::string_view text) { return lisp_test::outcome_text(run(text)); }
    // The error a program fails with; none when it does not fail.
    std::optional<lisp::LispError> failure(std::string_view text) {
        const lisp::Outcome out = run(text);
        const auto* failed = std::get_if<lisp::outcome::Failed>(&out);
        if (!failed) return std::nullopt;
        return failed->error;
    }
};

TEST_F(LispFiles, WriteAppendAndReadBack) {
    // Each successful OPEN takes the next number: this one is 1, the append below takes 2, and the
    // read after it prints as 3.
    EXPECT_EQ(eval(R"((setq f (open (strcat dir "/x.txt") "w")))"), "#<FILE 1>");
    EXPECT_EQ(eval(R"((write-line "a" f))"), R"("a")");
    EXPECT_EQ(eval(R"((princ "b" f))"), R"("b")");
    // Nothing reaches the disk before CLOSE, and nothing the command line.
    EXPECT_FALSE(fs::exists(path("x.txt")));
    EXPECT_EQ(env.output, "");
    EXPECT_EQ(eval("(close f)"), "nil");
    // WRITE-LINE added the newline after "a", and PRINC wrote "b" bare. The append below therefore
    // continues the same line and yields "a\nbc\n".
    EXPECT_EQ(read("x.txt"), "a\nb");
    EXPECT_TRUE(env.files.empty());

    EXPECT_EQ(eval(R"((setq f (open (strcat dir "/x.txt") "a")) (write-line "c" f) (close f))"),
              "nil");
    EXPECT_EQ(read("x.txt"), "a\nbc\n");

    EXPECT_EQ(eval(R"((setq f (open (strcat dir "/x.txt") "r")))"), "#<FILE 3>");
    EXPECT_EQ(eval("(list (read-line f) (read-line f) (read-line f))"), R"(("a" "bc" nil))");
    EXPECT_EQ(eval("(close f)"), "nil");

    // Mode "w" truncates what was there; PRINT and TERPRI write to files too.
    EXPECT_EQ(eval(R"((setq f (open (strcat dir "/x.txt") "W")) (print 5 f) (terpri f) (close f))"),
              "nil");
    // PRINT puts a newline before the value and a space after it, and TERPRI adds the last
    // newline. The upper-case "W" is accepted as "w".
    EXPECT_EQ(read("x.txt"), "\n5 \n");
    EXPECT_EQ(env.output, "");
}

TEST_F(LispFiles, LinesOfAFileToRead) {
    struct FileCase {
        std::string bytes;
        std::vector<std::string> lines; // as READ-LINE gives them, readable
    };
    // A line ends at "\n" or "\r\n", and a "\r" elsewhere is kept: "a\rb\r\n\r" gives "a\rb" and
    // then "\r". A final "\n" starts no further line, so "\n" is one empty line while an empty
    // file has none. The invalid byte FF comes back as the three bytes EF BF BD, the replacement
    // character.
    const FileCase cases[] = {
        {"x\r\ny\n", {R"("x")", R"("y")"}},
        {"x\n\n\nz", {R"("x")", R"("")", R"("")", R"("z")"}},
        {"a\rb\r\n\r", {R"("a\rb")", R"("\r")"}},
        {"\n", {R"("")"}},
        {"", {}},
        {"caf\xC3\xA9 \xFF!", {"\"caf\xC3\xA9 \xEF\xBF\xBD!\""}},
    };
    for (const FileCase& c : cases) {
        write("in.txt", c.bytes);
        // Compares the prefix alone, because the environment is shared by all cases and the file
        // number rises with each.
        ASSERT_EQ(eval(R"((setq f (open (strcat dir "/in.txt") "r")))").rfind("#<FILE ", 0), 0u);
        std::vector<std::string> lines;
        // An empty line prints as two quote marks and a line reading nil would print in quotes, so
        // a bare nil can't be mistaken for text and marks the end.
        for (std::string line; (line = eval("(read-line f)")) != "nil";) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.bytes;
        // Past the end it stays nil.
        EXPECT_EQ(eval("(read-line f)"), "nil");
        EXPECT_EQ(eval("(close f)"), "nil");
    }
}

TEST_F(LispFiles, OpenModesAndMissingFiles) {
    write("in.txt", "one\n");
    fs::create_directories(dir / "sub");
    // The order of the cases matters, since a refused OPEN takes no number. The "R" case opens
    // file 1, the one with the extra argument 2, sub/new.txt 3 and relative-name.txt 4. A bad mode
    // is an error that names the mode in lower case, whereas a file or folder that can't be used
    // gives nil. A missing parent folder is thus noticed at OPEN, not at CLOSE.
    const lisp_test::Case cases[] = {
        {R"((open (strcat dir "/in.txt") "rb"))", "error: bad argument value: file mode rb"},
        {R"((open (strcat dir "/in.txt") "WR"))", "error: bad argument value: file mode wr"},
        {R"((open (strcat dir "/in.txt") ""))", "error: bad argument value: file mode "},
        {R"((read-line (open (strcat dir "/in.txt") "R")))", R"("one")"},
        {R"((open (strcat dir "/in.txt") "r" 'ignored))", "#<FILE 2>"},
        {R"((open (strcat dir "/missing.txt") "r"))", "nil"},
        {R"((open dir "r"))", "nil"},
        {R"((open (strcat dir "/no/such/folder.txt") "w"))", "nil"},
        {R"((open (strcat dir "/no/x.txt") "a"))", "nil"},
        {R"((open (strcat dir "/sub/new.txt") "a"))", "#<FILE 3>"},
        {R"((open "relative-name.txt" "w"))", "#<FILE 4>"},
        {R"((open 'x "r"))", "error: bad argument type: stringp: X"},
        {R"((open "x" 'r))", "error: bad argument type: stringp: R"},
        {R"((open "x"))", "error: too few arguments"},
        {R"((open "x" "r" 1 2))", "error: too many arguments"},
    };
    for (const lisp_test::Case& c : cases) EXPECT_EQ(eval(c.program), c.expected) << c.program;
    // Opening for writing creates nothing.
    EXPECT_FALSE(fs::exists(path("sub/new.txt")));
    // The relative name is looked up from the working directory of the test process, outside the
    // folder that TearDown removes.
    EXPECT_FALSE(fs::exists("relative-name.txt"));
}

TEST_F(LispFiles, TargetsThatAreNotOpenForWriting) {
    write("in.txt", "one\n");
    // R becomes file 1, open for reading. W becomes file 2 and is closed at once, so it stands for
    // a file value whose number is no longer open.
    ASSERT_EQ(eval(R"((setq r (open (strcat dir "/in.txt") "r")
                            w (open (strcat dir "/out.txt") "w"))
                      (close w))"),
              "nil");
    // Writing and closing demand a suitable open file and fail with streamp otherwise, but
    // READ-LINE answers nil for a closed file, a number or no argument at all. A file open for
    // reading is refused as a target for WRITE-LINE too.
    const lisp_test::Case cases[] = {
        {"(princ 1 w)", "error: bad argument type: streamp: #<FILE 2>"},
        {R"((write-line "x" r))", "error: bad argument type: streamp: #<FILE 1>"},
        {"(prin1 1 5)", "error: bad argument type: streamp: 5"},
        {"(terpri 'w)", "error: bad argument type: streamp: W"},
        {"(close w)", "error: bad argument type: streamp: #<FILE 2>"},
        {R"((close "f"))", "error: bad argument type: streamp: \"f\""},
        {"(close)", "error: too few arguments"},
        {"(write-line 5)", "error: bad argument type: stringp: 5"},
        {R"((write-line "x" nil 1))", "error: too many arguments"},
        {"(read-line)", "nil"},
        {"(read-line 5)", "nil"},
        {"(read-line w)", "nil"},
        {"(read-line r 1)", "error: too many arguments"},
    };
    for (const lisp_test::Case& c : cases) EXPECT_EQ(eval(c.program), c.expected) << c.program;
    // A file of another drawing's environment is not open in this one.
    lisp::Env other = lisp_test::test_env();
    // The File value holds just the number 1. In env that number is in.txt, still unread, so "one"
    // here would mean that the lookup had gone to the wrong environment.
    lisp::Ctx ctx{&session, &other};
    lisp::Machine m = lisp::Machine::call(lisp::lookup(other, lisp::Sym::make("READ-LINE")),
                                          {Value(lisp::File{1})});
    EXPECT_EQ(lisp_test::outcome_text(m.run(ctx, 1000)), "nil");
    EXPECT_EQ(read("out.txt"), "");
    EXPECT_EQ(env.output, "");
}

TEST_F(LispFiles, NumbersOnlyGrowAndUnclosedFilesNeverReachTheDisk) {
    write("keep.txt", "old");
    // File 1 is opened with "w" and left open, file 2 is opened and closed within the list, and
    // file 3 appends to the same keep.txt as file 1.
    EXPECT_EQ(eval(R"((list (open (strcat dir "/keep.txt") "w")
                            (close (open (strcat dir "/b.txt") "w"))
                            (setq f (open (strcat dir "/keep.txt") "a")))
                      )"),
              "(#<FILE 1> nil #<FILE 3>)");
    EXPECT_EQ(eval(R"((write-line "new" f))"), R"("new")");
    // Three files were opened, so the next number is 4, while files 1 and 3 are the two still
    // held. Closing file 2 did not free its number.
    EXPECT_EQ(env.next_file, 4u);
    EXPECT_EQ(env.files.size(), 2u);
    // Neither the "w" of file 1 nor the pending text of file 3 has touched the disk. Truncation
    // waits for CLOSE as well, and file 1 never gets one, so the old text survives below.
    EXPECT_EQ(read("keep.txt"), "old");
    // Files stay open across runs of the same drawing.
    EXPECT_EQ(eval("(close f)"), "nil");
    EXPECT_EQ(read("keep.txt"), "oldnew\n");
}

TEST_F(LispFiles, CloseReportsTextThatCouldNotBeStored) {
    fs::create_directories(dir / "gone");
    // The folder has to exist at this point, because OPEN gives nil when the parent is missing.
    // Removing it afterwards moves the failure to CLOSE.
    ASSERT_EQ(eval(R"((setq f (open (strcat dir "/gone/x.txt") "w")) (write-line "kept" f))"),
              R"("kept")");
    fs::remove_all(dir / "gone");
    std::optional<lisp::LispError> error = failure("(close f)");
    // Has to be an ASSERT: the lines below dereference the optional.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message,
              "file not written: " + path("gone/x.txt") + ": No such file or directory");
    EXPECT_FALSE(error->uncatchable);
    // The text stays with the open file, so closing again once the folder is
    // back stores it.
    fs::create_directories(dir / "gone");
    // The entry leaves env.files when a close succeeds, not when it is tried, so F still names an
    // open file here.
    EXPECT_EQ(eval("(close f)"), "nil");
    EXPECT_EQ(read("gone/x.txt"), "kept\n");
    EXPECT_TRUE(env.files.empty());
}

TEST_F(LispFiles, AFailedWriteKeepsWhatWasNotWritten) {
    // This Linux device can be opened, but writes to it fail for lack of space. That reaches the
    // failure after the open, which a missing folder does not.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ASSERT_EQ(eval(R"((setq f (open "/dev/full" "w")) (princ "abc" f))"), R"("abc")");
    std::optional<lisp::LispError> error = failure("(close f)");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "file not written: /dev/full: No space left on device");
    ASSERT_EQ(env.files.size(), 1u);
    EXPECT_EQ(env.files.begin()->second.pending, "abc");
    // The file was opened with "w", yet the kept entry is now in append mode, so that another
    // CLOSE goes on after what was stored and doesn't truncate it.
    EXPECT_TRUE(env.files.begin()->second.append);
}

TEST_F(LispFiles, ClosingAFifoWithoutReaderDoesNotWait) {
    // An ordinary open for writing would block until some process reads the pipe, and the test
    // would hang. The message expected below is the one POSIX systems give when a non-blocking
    // open finds no reader.
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(eval(R"((setq f (open (strcat dir "/pipe") "w")) (princ "x" f))"), R"("x")");
    std::optional<lisp::LispError> error = failure("(close f)");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "file not written: " + path("pipe") + ": No such device or address");
    // Reading one is refused at OPEN: only regular files are read.
    EXPECT_EQ(eval(R"((open (strcat dir "/pipe") "r"))"), "nil");
}

TEST_F(LispFiles, FindfileNamesRegularFilesOnly) {
    write("plan.lsp", "(princ)");
    // Links are followed to decide whether a regular file is there, but the answer names the link:
    // link.lsp comes back as link.lsp, not plan.lsp. The dangling link leads nowhere and gives
    // nil, as does a folder.
    fs::create_symlink(dir / "plan.lsp", dir / "link.lsp");
    fs::create_symlink(dir / "missing", dir / "dangling.lsp");
    struct FindCase {
        std::string program;
        std::string expected;
    };
    const FindCase cases[] = {
        {R"((findfile (strcat dir "/plan.lsp")))", "\"" + path("plan.lsp") + "\""},
        {R"((findfile (strcat dir "/link.lsp")))", "\"" + path("link.lsp") + "\""},
        {R"((findfile (strcat dir "/dangling.lsp")))", "nil"},
        {R"((findfile (strcat dir "/missing.lsp")))", "nil"},
        {"(findfile dir)", "nil"},
        {R"((findfile ""))", "nil"},
        {"(findfile 'x)", "error: bad argument type: stringp: X"},
        {"(findfile)", "error: too few arguments"},
    };
    for (const FindCase& c : cases) EXPECT_EQ(eval(c.program), c.expected) << c.program;
}

TEST_F(LispFiles, ReadTextFile) {
    // The length is given because the literal holds a NUL, where the string would otherwise end.
    // C3 starts a two-byte character but "(" can't continue it, so that one byte becomes the
    // three-byte replacement character: 5 - 1 + 3 = 7. The NUL itself is kept.
    write("bad.txt", std::string("a\xC3(\0b", 5));
    EXPECT_EQ(lisp::read_text_file(path("bad.txt")), std::string("a\xEF\xBF\xBD(\0b", 7));
    EXPECT_EQ(lisp::read_text_file(path("missing.txt")), std::nullopt);
    EXPECT_EQ(lisp::read_text_file(dir.string()), std::nullopt);
    // A NUL in the name would name another file.
    write("cut", "x");
    EXPECT_EQ(lisp::read_text_file(path("cut") + std::string(1, '\0') + "tail"), std::nullopt);
    write("big.txt", "");
    // Growing the file this way fills it with zero bytes, which are valid text of one byte each,
    // so the size read equals the size on disk. The limit itself is still accepted, and one byte
    // more is refused.
    fs::resize_file(path("big.txt"), lisp::kTextFileLimit);
    EXPECT_EQ(lisp::read_text_file(path("big.txt"))->size(), lisp::kTextFileLimit);
    fs::resize_file(path("big.txt"), lisp::kTextFileLimit + 1);
    EXPECT_EQ(lisp::read_text_file(path("big.txt")), std::nullopt);
}

TEST_F(LispFiles, TextBudgetCoversReadAndWrittenText) {
    write("in.txt", std::string(100, 'x'));
    // The path is bound in advance so that the program under the tight limit doesn't have to build
    // it with STRCAT.
    env.set(lisp::Sym::make("IN"), Value::str(path("in.txt")));
    ASSERT_EQ(eval(R"((setq w (open (strcat dir "/out.txt") "w")))"), "#<FILE 1>");
    // The second number is the limit and the first the amount already used. The 100 bytes of
    // in.txt don't fit in 99 but do fit in 100. The refused OPEN takes no number, so the next one
    // is file 2.
    lisp::set_string_bytes({0, 99});
    std::optional<lisp::LispError> error = failure(R"((open in "r"))");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "out of memory: the routine made too much text");
    EXPECT_TRUE(error->uncatchable);
    lisp::set_string_bytes({0, 100});
    EXPECT_EQ(eval(R"((open in "r"))"), "#<FILE 2>");

    lisp::set_string_bytes({0, 3});
    error = failure(R"((princ "abcd" w))");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "out of memory: the routine made too much text");
    // The text is refused whole: no "abc" is left behind from the three bytes that would have
    // fitted.
    EXPECT_EQ(env.files.at(1).pending, "");
    // Use adds up across programs until the budget is set again. PROMPT takes all four bytes here,
    // so one more byte is too much for the ALERT that follows.
    lisp::set_string_bytes({0, 4});
    ASSERT_FALSE(failure(R"((prompt "abcd"))"));
    EXPECT_EQ(env.output, "abcd");
    error = failure(R"((alert "e"))");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message, "out of memory: the routine made too much text");
    // The refused ALERT did not move the pending output to the session, as a successful one would.
    EXPECT_EQ(env.output, "abcd");
}

TEST_F(LispFiles, PromptAndWriteLineGoToTheCommandLine) {
    EXPECT_EQ(eval(R"((list (prompt "Name: ") (write-line "x") (write-line "y" nil)))"),
              R"((nil "x" "y"))");
    // PROMPT adds no newline, so "x" follows on the same line. A nil file argument to WRITE-LINE
    // means the command line.
    EXPECT_EQ(env.output, "Name: x\ny\n");
    EXPECT_EQ(eval("(prompt 1)"), "error: bad argument type: stringp: 1");
    EXPECT_EQ(eval(R"((prompt "a" "b"))"), "error: too many arguments");
}

TEST_F(LispFiles, AlertShowsPendingOutputThenEachLine) {
    struct AlertCase {
        const char* program;
        std::vector<std::string> shown;
    };
    // Pending output comes first, as a line of its own even without a newline. Lines split at "\n"
    // or "\r\n", a final line end adds no empty line, and a lone "\r" stays in the text.
    const AlertCase cases[] = {
        {R"((princ "pending") (alert "one\ntwo"))", {"pending", "one", "two"}},
        {R"((alert "a\r\n\nb\n"))", {"a", "", "b"}},
        {R"((alert ""))", {}},
        {R"((alert "x\r"))", {"x\r"}},
    };
    for (const AlertCase& c : cases) {
        session.history.clear();
        EXPECT_EQ(eval(c.program), "nil") << c.program;
        EXPECT_EQ(session.history, c.shown) << c.program;
        EXPECT_EQ(env.output, "") << c.program;
        if (!c.shown.empty()) {
            // The count doesn't add up over the cases: the last one expects 1 although earlier
            // ones showed three lines each. The empty alert shows nothing and is left out.
            EXPECT_EQ(env.echoed, c.shown.size()) << c.program;
        }
    }
    EXPECT_EQ(eval("(alert 'a)"), "error: bad argument type: stringp: A");
    EXPECT_EQ(eval("(alert)"), "error: too few arguments");

    // Without a session the lines wait in the output for the command line.
    lisp::Env alone = lisp_test::test_env();
    EXPECT_EQ(lisp_test::eval_text(alone, R"((princ "p") (alert "one\ntwo"))"), "nil");
    EXPECT_EQ(alone.output, "p\none\ntwo\n");
}

// Calls the helper directly: it takes the output by reference, returns it as the first line and
// leaves the string empty, so the same text can't be shown twice.
TEST(LispAlertLines, PendingOutputIsTakenOut) {
    std::string output = "half";
    EXPECT_EQ(lisp::alert_lines(output, "m1\n\nm2"),
              (std::vector<std::string>{"half", "m1", "", "m2"}));
    EXPECT_EQ(output, "");
}

} // namespace
