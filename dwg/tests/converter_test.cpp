// The DWG converter run as a program of its own: what it is given (private
// temporary files, an argument vector), what becomes of its ends (exit
// status, standard error, time-out, signals, a missing Node.js, script or
// package), that no temporary file outlives a read, and the notes on kinds
// of entity it did not convert. Fake converters are small scripts written
// here; the tests of the real one skip, saying why, where it is not installed.
#include "zendral_dwg/converter.hpp"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "../../base/tests/process_waits.hpp"
#include "env_var.hpp"
#include "source_converter.hpp"
#include "test_data_dir.hpp"
#include "zendral_base/process.hpp"
#include "zendral_dwg/native.hpp"

namespace zendral_dwg::converter {
namespace {

namespace fs = std::filesystem;
using native::dwg_to_dxf_noted;
using native::unconverted_kinds;
using native::unconverted_note;

using zendral_dwg::test::EnvVar;

// A folder of the test's own that TMPDIR points at while the test runs, so
// that whatever a read leaves behind shows.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "zendral-dwg-test-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "tmp");
        tmpdir_.emplace("TMPDIR", (root_ / "tmp").c_str());
    }
    ~Scratch() {
        tmpdir_.reset();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // A script of the given text beside nothing else.
    std::string script(const std::string& name, const std::string& text) const {
        const fs::path p = root_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    // Whatever reads left in the temporary folder.
    std::size_t leftovers() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(root_ / "tmp"),
                                                      fs::directory_iterator()));
    }
    fs::path root() const { return root_; }

  private:
    fs::path root_;
    std::optional<EnvVar> tmpdir_;
};

bool have_node() {
    const auto r = zendral_base::process::run({"node", "--version"}, std::chrono::seconds(30));
    return r && r->how == zendral_base::process::Ended::exited && r->status == 0;
}

#define SKIP_WITHOUT_NODE()                                                                      \
    do {                                                                                         \
        if (!have_node()) GTEST_SKIP() << "Node.js (the program `node`) is not installed";      \
    } while (false)

// This tree's converter script, which may be newer than the installed copy.
fs::path tree_script() {
    return zendral_test::data_dir().parent_path().parent_path() / "converter" / "dwg2dxf.mjs";
}

// Runs this tree's script against the installed package for the rest of the
// test; skips, saying why, where the package is not installed.
#define SKIP_WITHOUT_CONVERTER()                                                                 \
    zendral_dwg::test::SourceConverter tree_converter(tree_script());                            \
    do {                                                                                         \
        if (!tree_converter.ok()) GTEST_SKIP() << tree_converter.why();                          \
    } while (false)

const std::string kCorpus = "/work/shared/corpus";

std::string corpus_file(const std::string& name) {
    const char* dir = std::getenv("ZENDRAL_CORPUS");
    std::ifstream in(std::string(dir ? dir : kCorpus) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string read_error(const Options& options, std::string_view bytes = "AC1027 bytes") {
    ConverterFacility f(options);
    auto r = f.read_dwg(bytes);
    return r ? std::string("(read)") : r.error();
}

// --- Fake converters ----------------------------------------------------------

TEST(DwgConverter, AConverterThatNeverAnswersIsStoppedAtTheTimeLimit) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    Options o;
    o.script = s.script("never.mjs", "setInterval(() => {}, 1000);\n");
    o.time_limit = std::chrono::seconds(1);
    EXPECT_EQ(read_error(o),
              "the DWG converter didn't finish within 1 s and was stopped; the file is probably "
              "damaged");
    EXPECT_EQ(s.leftovers(), 0u);
}

// Without a limit of its own a read takes the process's: the variable's
// whole seconds, or two minutes.
TEST(DwgConverter, TheTimeLimitComesFromTheVariableWhenItHoldsWholeSeconds) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    Options o;
    o.script = s.script("never.mjs", "setInterval(() => {}, 1000);\n");
    {
        EnvVar limit(kTimeLimitVariable, "1");
        EXPECT_EQ(read_error(o),
                  "the DWG converter didn't finish within 1 s and was stopped; the file is "
                  "probably damaged");
    }
    EXPECT_EQ(s.leftovers(), 0u);

    const struct {
        const char* value;
        std::chrono::milliseconds limit;
    } cases[] = {
        {nullptr, std::chrono::seconds(120)}, {"900", std::chrono::seconds(900)},
        {"1", std::chrono::seconds(1)},       {"1000000", std::chrono::seconds(1000000)},
        {"", std::chrono::seconds(120)},      {"0", std::chrono::seconds(120)},
        {"-5", std::chrono::seconds(120)},    {"2.5", std::chrono::seconds(120)},
        {"60s", std::chrono::seconds(120)},   {" 60", std::chrono::seconds(120)},
        {"1000001", std::chrono::seconds(120)},
        {"99999999999999999999999", std::chrono::seconds(120)},
    };
    for (const auto& c : cases) {
        EnvVar limit(kTimeLimitVariable, c.value);
        EXPECT_EQ(configured_time_limit(), c.limit) << (c.value ? c.value : "(unset)");
    }
}

TEST(DwgConverter, TheConverterIsGivenPrivateFilesAndPlainArguments) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    Options o;
    // Reports what it was given as its error.
    o.script = s.script("probe.mjs", R"(import fs from 'node:fs';
import path from 'node:path';
const [input, output, limit] = process.argv.slice(2);
const mode = (p) => (fs.statSync(p).mode & 0o777).toString(8);
process.stderr.write([process.execArgv.join(' '), fs.readFileSync(input, 'latin1'), mode(input),
    mode(output), mode(path.dirname(input)), path.dirname(input) === path.dirname(output),
    limit].join(' | ') + '\n');
process.exit(9);
)");
    o.max_dxf = 5000;
    EXPECT_EQ(read_error(o, "AC1027 $(x) ; *"),
              "the file could not be converted: the DWG converter failed (exit status 9): "
              "--liftoff-only | AC1027 $(x) ; * | 600 | 600 | 700 | true | 5000");
    EXPECT_EQ(s.leftovers(), 0u);
}

TEST(DwgConverter, ExitStatusSignalsAndStandardErrorMakeTheError) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        // Our script's sentence comes last.
        {"for (const l of ['one', 'two', '', 'three', 'four']) console.error(l);\n"
         "process.exit(7);\n",
         "the file could not be converted: the DWG converter failed (exit status 7): four"},
        {"process.exit(5);\n",
         "the file could not be converted: the DWG converter failed (exit status 5)"},
        {"console.error('going'); process.kill(process.pid, 'SIGKILL');\n",
         "the file could not be converted: the DWG converter was ended by signal 9 (Killed): "
         "going"},
        // A path in the sentence is not shown.
        {"console.error('cannot read /home/someone/plans/x.dwg: gone'); process.exit(2);\n",
         "the file could not be converted: the DWG converter failed (exit status 2): cannot "
         "read \u2026: gone"},
        // Success without text.
        {"", "the DWG converter wrote no DXF text"},
        // Only the comment line.
        {"import fs from 'node:fs';\n"
         "fs.writeFileSync(process.argv[3], '999\\r\\nconverter\\r\\n');\n",
         "the DWG converter wrote no DXF text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Options o;
        o.script = s.script("case.mjs", c.script);
        EXPECT_EQ(read_error(o), c.error);
        EXPECT_EQ(s.leftovers(), 0u);
    }
}

TEST(DwgConverter, AConverterThatFaultsGivesTheFaultsLineAndNoPathOfTheUsers) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    // Installed in the user's folder, as install-deps.sh puts it, and faulting
    // inside a function as the reader's WebAssembly does: Node reports the
    // source line, the fault, a stack of file URLs and its version.
    const fs::path home = s.root() / "home";
    fs::create_directories(home / ".local/share/VtCAD/dwg-converter");
    EnvVar fake_home("HOME", home.c_str());
    const fs::path script = home / ".local/share/VtCAD/dwg-converter/crash.mjs";
    std::ofstream(script) << "function dynCall() {\n"
                             "    throw new WebAssembly.RuntimeError('table index is out of "
                             "bounds');\n"
                             "}\n"
                             "dynCall();\n";
    Options o;
    o.script = script.string();
    const std::string e = read_error(o);
    EXPECT_EQ(e, "the file could not be converted: the DWG converter failed (exit status 1): "
                 "RuntimeError: table index is out of bounds");
    EXPECT_EQ(e.find(home.string()), std::string::npos) << e;
    EXPECT_EQ(s.leftovers(), 0u);
}

TEST(DwgConverter, TheCommentLineGoesAndTheTextReachesTheBridge) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    Options o;
    o.script = s.script("text.mjs", R"(import fs from 'node:fs';
fs.writeFileSync(process.argv[3], '999\r\nsome converter 1.0\r\n  0\r\nSECTION\r\n  2\r\nHEADER\r\n' +
    '  9\r\n$ACADVER\r\n  1\r\nAC1027\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n');
)");
    ConverterFacility f(o);
    const auto r = dwg_to_dxf_noted(f, "AC1027 bytes", 100, 1000);
    ASSERT_TRUE(r) << r.error();
    // The header completion found the section and added the seven variables.
    EXPECT_EQ(r->dxf.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n", 0), 0u)
        << r->dxf;
    EXPECT_NE(r->dxf.find("  9\r\n$ANGDIR\r\n 70\r\n0\r\n"), std::string::npos) << r->dxf;
    EXPECT_TRUE(r->notes.empty());
    // Past the bridge's limit: the size message.
    const auto big = dwg_to_dxf_noted(f, "AC1027 bytes", 100, 50);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().rfind("DWG: converting this 0.0 MB file produced more than", 0), 0u)
        << big.error();
    EXPECT_EQ(s.leftovers(), 0u);
}

TEST(DwgConverter, WhatIsMissingIsNamedWithWhatToInstall) {
    Scratch s;
    {
        Options o;
        o.script = (s.root() / "nowhere.mjs").string();
        const std::string e = read_error(o);
        EXPECT_EQ(e.rfind("the DWG converter " + o.script + " isn't there: run "
                          "scripts/install-deps.sh",
                          0),
                  0u)
            << e;
        EXPECT_NE(e.find("@mlightcad/libredwg-web 0.7.14"), std::string::npos) << e;
    }
    {
        Options o;
        o.script = s.script("any.mjs", "");
        o.node = (s.root() / "no-node").string();
        const std::string e = read_error(o);
        EXPECT_EQ(e.rfind("opening DWG files needs Node.js 20 or later (the program `" + o.node +
                              "`), which wasn't found: install Node.js 20 and run "
                              "scripts/install-deps.sh",
                          0),
                  0u)
            << e;
    }
    {
        // Nothing installed and nothing named: the bridge's whole sentence.
        EnvVar chosen("ZENDRAL_DWG_CONVERTER", nullptr);
        EnvVar data("XDG_DATA_HOME", s.root().c_str());
        const auto r = dwg_to_dxf_noted("AC1027 bytes", 100, 100);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().rfind("DWG: opening DWG files needs the DWG converter, which isn't "
                                  "installed: run scripts/install-deps.sh",
                                  0),
                  0u)
            << r.error();
    }
    EXPECT_EQ(s.leftovers(), 0u);
}

TEST(DwgConverter, OurScriptWithoutThePackageSaysSo) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    std::ifstream in(tree_script());
    const std::string text(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(text.empty());
    Options o;
    o.script = s.script("dwg2dxf.mjs", text);
    const std::string e = read_error(o);
    EXPECT_EQ(e.rfind("the DWG converter can't find the npm package @mlightcad/libredwg-web: the "
                      "npm package @mlightcad/libredwg-web is not installed beside " +
                          o.script + "; run scripts/install-deps.sh",
                      0),
              0u)
        << e;
}

TEST(DwgConverter, TheInstalledOneIsFoundInTheDataFolderOrWhereTheVariablePoints) {
    Scratch s;
    EnvVar chosen("ZENDRAL_DWG_CONVERTER", nullptr);
    EnvVar data("XDG_DATA_HOME", s.root().c_str());
    EXPECT_EQ(install_folder(), (s.root() / "VtCAD/dwg-converter").string());
    EXPECT_EQ(installed_script(), std::nullopt);
    fs::create_directories(s.root() / "VtCAD/dwg-converter");
    std::ofstream(s.root() / "VtCAD/dwg-converter/dwg2dxf.mjs") << "";
    EXPECT_EQ(installed_script(), (s.root() / "VtCAD/dwg-converter/dwg2dxf.mjs").string());
    EnvVar named("ZENDRAL_DWG_CONVERTER", "/elsewhere/convert.mjs");
    EXPECT_EQ(installed_script(), "/elsewhere/convert.mjs");
    {
        EnvVar relative("XDG_DATA_HOME", "relative");
        EnvVar home("HOME", "/home/someone");
        EXPECT_EQ(install_folder(), "/home/someone/.local/share/VtCAD/dwg-converter");
    }
}

TEST(DwgConverter, NothingOfAConversionOutlivesAProgramKilledDuringIt) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    // A converter that says where it runs and then never ends.
    const std::string said = (s.root() / "said").string();
    Options o;
    ASSERT_TRUE(zendral_base::test::make_fifo(said));
    o.script = s.script("stuck.mjs", "import fs from 'node:fs';\nimport path from 'node:path';\n"
                                     "fs.writeFileSync('" + said + "', process.pid + ' ' + "
                                     "path.dirname(process.argv[2]) + '\\n');\n"
                                     "while (true) {}\n");
    o.time_limit = std::chrono::minutes(10);
    // A program of ours, killed with SIGKILL during its conversion.
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        (void)ConverterFacility(o).read_dwg("AC1027 bytes");
        ::_exit(0);
    }
    pid_t converter = 0;
    std::string folder;
    if (const auto line = zendral_base::test::fifo_line(said, std::chrono::seconds(60))) {
        std::istringstream in(*line);
        if (!(in >> converter >> folder)) converter = 0;
    }
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    ASSERT_NE(converter, 0) << "waited for the converter to start";
    // The converter ends with the program.
    EXPECT_TRUE(zendral_base::test::ends_within(converter, std::chrono::seconds(10)))
        << "the converter " << converter << " runs on";
    // Its folder, with the copy of the drawing, stays until the next open.
    ASSERT_TRUE(fs::exists(fs::path(folder) / "in.dwg")) << folder;
    // A running process's folder and other names stay.
    fs::create_directories(s.root() / "tmp" / "zendral-dwg-1-1-abcdef");
    fs::create_directories(s.root() / "tmp" / "zendral-dwg-notes");
    Options ends;
    ends.script = s.script("ends.mjs", "process.exit(5);\n");
    (void)ConverterFacility(ends).read_dwg("AC1027 bytes");
    EXPECT_FALSE(fs::exists(folder)) << folder;
    EXPECT_TRUE(fs::exists(s.root() / "tmp" / "zendral-dwg-1-1-abcdef"));
    EXPECT_TRUE(fs::exists(s.root() / "tmp" / "zendral-dwg-notes"));
    EXPECT_EQ(remove_stale_work_folders(), 0u);
}

// --- The real converter --------------------------------------------------------

TEST(DwgConverter, TheRealConverterGivesCrLfTextOfTheFilesRelease) {
    SKIP_WITHOUT_CONVERTER();
    const std::string bytes = corpus_file("sample_AC1027.dwg");
    if (bytes.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    Scratch s;
    ConverterFacility f;
    const auto r = dwg_to_dxf_noted(f, bytes, 512u << 20, 1ull << 30);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->dxf.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1027\r\n",
                           0),
              0u);
    EXPECT_EQ(r->dxf.find("\n"), r->dxf.find("\r\n") + 1);
    EXPECT_EQ(r->dxf.substr(r->dxf.size() - 10), "  0\r\nEOF\r\n");
    // The one loss of the sample: its tables' cell content.
    EXPECT_EQ(r->notes, std::vector<std::string>{
                            "DWG: the DWG reader did not convert 2 objects of the file "
                            "(TABLECONTENT \u00d7 2); saving over the original file would lose "
                            "them"});
    // A text past a small limit: the bridge's size message. A small drawing
    // (0.1 MB, 0.3 MB of text) converts in half the time of the sample.
    const std::string small = corpus_file("svg/export_sample.dwg");
    ASSERT_FALSE(small.empty()) << "svg/export_sample.dwg is not in the corpus";
    const auto big = dwg_to_dxf_noted(f, small, 512u << 20, 100000);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(),
              "DWG: converting this 0.1 MB file produced more than 0.1 MB of drawing data (the "
              "limit); the file is probably damaged, or uses objects the DWG reader misreads");
    EXPECT_EQ(s.leftovers(), 0u);
}

TEST(DwgConverter, UnderAnAddressSpaceLimitTheConverterSaysItRanOutOfMemory) {
    SKIP_WITHOUT_CONVERTER();
    SKIP_WITHOUT_NODE();
    const std::string bytes = corpus_file("sample_AC1015.dwg");
    if (bytes.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    Scratch s;
    // Node started under a 4 GB address-space limit, as a program started
    // under `ulimit -v` starts it: the reader's memory can't be reserved.
    const std::string node = s.script("limited-node", "#!/bin/sh\nulimit -v 4194304\nexec node \"$@\"\n");
    ASSERT_EQ(::chmod(node.c_str(), 0700), 0);
    Options o;
    o.node = node;
    const std::string e = read_error(o, bytes);
    EXPECT_EQ(e.rfind("the DWG converter ran out of memory", 0), 0u) << e;
    EXPECT_EQ(s.leftovers(), 0u);
}

// A damaged file on which the reader grows to gigabytes before it fails:
// under the converter's limit it runs out of memory early, and says so.
TEST(DwgConverter, ADamagedFileThatGrowsTheReaderMeetsTheMemoryLimit) {
    SKIP_WITHOUT_CONVERTER();
    SKIP_WITHOUT_NODE();
    const std::string bytes = corpus_file("hostile/dwg_converter_memory.dwg");
    if (bytes.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    Scratch s;
    const std::string e = read_error(Options{}, bytes);
    const std::string limit = native::megabytes(memory_limit_for(bytes.size()));
    EXPECT_EQ(e.rfind("the DWG converter ran out of memory (its limit is " + limit +
                          "; the file is probably damaged): the DWG reader ran out of memory: ",
                      0),
              0u)
        << e;
    EXPECT_EQ(s.leftovers(), 0u);
}

TEST(DwgConverter, NodesOwnOutOfMemoryEndIsTheSame) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    Options o;
    o.script = s.script("heap.mjs",
                        "console.error('FATAL ERROR: Reached heap limit Allocation failed - "
                        "JavaScript heap out of memory');\n"
                        "process.kill(process.pid, 'SIGABRT');\n");
    EXPECT_EQ(read_error(o).rfind("the DWG converter ran out of memory", 0), 0u) << read_error(o);
    // Not every failure is one.
    o.script = s.script("other.mjs", "console.error('memory is fine'); process.exit(1);\n");
    EXPECT_EQ(read_error(o), "the file could not be converted: the DWG converter failed (exit "
                             "status 1): memory is fine");
}

// The limit named is the one the converter ran into: an address-space limit
// only where Node's reservations and the data do not fit under it, an
// inherited data limit lower than the conversion's own as this program's
// setting, and only the conversion's own limit as the file's doing.
TEST(DwgConverter, TheOutOfMemoryMessageNamesTheLimitThatWasReached) {
    constexpr std::uint64_t kOwn = 3ull << 29; // 1536 MB
    constexpr std::uint64_t kGiB = 1ull << 30;
    const std::string own = "the DWG converter ran out of memory (its limit is 1536 MB; the file "
                            "is probably damaged)";
    const std::string address_space =
        "the DWG converter ran out of memory under this program's address-space limit of 4096 "
        "MB (ulimit -v); DWG files need a higher limit, or none";
    const std::string data = "the DWG converter ran out of memory under this program's data "
                             "limit of 1000 MB (ulimit -d); DWG files need a higher limit, or none";
    struct Case {
        const char* what;
        MemoryLimits limits;
        std::string expected;
    };
    const Case cases[] = {
        {"no limit of the program's", {kOwn, std::nullopt, std::nullopt}, own},
        {"a higher data limit", {kOwn, 8 * kGiB, std::nullopt}, own},
        {"the same data limit", {kOwn, kOwn, std::nullopt}, own},
        {"ulimit -d 1000000", {kOwn, 1000ull << 20, std::nullopt}, data},
        {"ulimit -v 4194304", {kOwn, std::nullopt, 4 * kGiB}, address_space},
        {"a 64 TiB address space", {kOwn, std::nullopt, 64ull << 40}, own},
        {"an address space just past the reservation",
         {kOwn, std::nullopt, kOwn + kNodeAddressReserve},
         own},
        {"an address space just short of it",
         {kOwn, std::nullopt, kOwn + kNodeAddressReserve - 1},
         "the DWG converter ran out of memory under this program's address-space limit of " +
             native::megabytes(kOwn + kNodeAddressReserve - 1) +
             " (ulimit -v); DWG files need a higher limit, or none"},
        {"a data limit and a large address space", {kOwn, 1000ull << 20, 64ull << 40}, data},
        {"a data limit and a small address space", {kOwn, 1000ull << 20, 4 * kGiB},
         address_space},
        // No own limit to speak of: any address-space limit is the lower.
        {"an own limit without end", {~0ull, std::nullopt, 64ull << 40},
         "the DWG converter ran out of memory under this program's address-space limit of " +
             native::megabytes(64ull << 40) +
             " (ulimit -v); DWG files need a higher limit, or none"},
    };
    for (const Case& c : cases) EXPECT_EQ(out_of_memory(c.limits), c.expected) << c.what;
    EXPECT_EQ(out_of_memory({kOwn, 1000ull << 20, std::nullopt}, "the DWG reader ran out of memory: x"),
              data + ": the DWG reader ran out of memory: x");
    // The program's limits are read as they are.
    struct rlimit as {}, ds {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &as), 0);
    ASSERT_EQ(::getrlimit(RLIMIT_DATA, &ds), 0);
    const MemoryLimits here = memory_limits(kOwn);
    EXPECT_EQ(here.own, kOwn);
    EXPECT_EQ(here.address_space, as.rlim_cur == RLIM_INFINITY
                                      ? std::nullopt
                                      : std::optional<std::uint64_t>(as.rlim_cur));
    EXPECT_EQ(here.data, ds.rlim_cur == RLIM_INFINITY ? std::nullopt
                                                      : std::optional<std::uint64_t>(ds.rlim_cur));
}

// The converter runs with a memory limit of its own: an allocation past it
// fails in the converter, and the read fails with the converter's account
// and the limit's.
TEST(DwgConverter, AConverterThatAllocatesPastItsMemoryLimitRunsOutOfMemory) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    Options o;
    // 512 MB in one piece, left untouched, so that without a limit it is had.
    o.script = s.script("allocate.mjs", R"(try {
    const b = Buffer.allocUnsafe(512 * 2 ** 20);
    process.stderr.write(`allocated ${b.length}\n`);
} catch (e) {
    process.stderr.write(`the stand-in ran out of memory: ${e.name}: ${e.message}\n`);
    process.exit(6);
}
)");
    o.memory_limit = 256ull << 20;
    EXPECT_EQ(read_error(o),
              "the DWG converter ran out of memory (its limit is 256 MB; the file is probably "
              "damaged): the stand-in ran out of memory: RangeError: Array buffer allocation "
              "failed");
    EXPECT_EQ(s.leftovers(), 0u);

    // Without a limit of its own a read takes the one for the file's size,
    // as the converter sees it.
    o.memory_limit.reset();
    o.script = s.script("limits.mjs", R"(import fs from 'node:fs';
const line = fs.readFileSync('/proc/self/limits', 'utf8').split('\n')
    .find((l) => l.startsWith('Max data size'));
process.stderr.write(line.split(/ +/)[3] + '\n');
process.exit(9);
)");
    const std::string bytes(100'000, 'x');
    EXPECT_EQ(read_error(o, bytes),
              "the file could not be converted: the DWG converter failed (exit status 9): " +
                  std::to_string(memory_limit_for(bytes.size())));
}

TEST(DwgConverter, TheMemoryLimitGrowsWithTheFileWithinHalfTheMachine) {
    const std::uint64_t base = 3ull << 29;
    const std::uint64_t half = static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) / 2 *
                               static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t cap = std::max(base, half);
    for (const std::uint64_t bytes : {0ull, 44'000ull, 100ull << 20, 512ull << 20, ~0ull}) {
        const std::uint64_t wanted = bytes > (~0ull - base) / 16 ? ~0ull : base + 16 * bytes;
        EXPECT_EQ(memory_limit_for(bytes), std::min(wanted, cap)) << bytes;
    }
    EXPECT_GE(memory_limit_for(0), base);
}

// --- Kinds the converter did not convert ------------------------------------

std::string classes_and_entities(const std::string& classes, const std::string& entities) {
    return "  0\r\nSECTION\r\n  2\r\nCLASSES\r\n" + classes +
           "  0\r\nENDSEC\r\n  0\r\nSECTION\r\n  2\r\nENTITIES\r\n" + entities +
           "  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
}

std::string class_record(const std::string& name, int entity) {
    return "  0\r\nCLASS\r\n  1\r\n" + name + "\r\n  2\r\nAcDbX\r\n  3\r\nApp\r\n 90\r\n0\r\n281\r\n" +
           "     " + std::to_string(entity) + "\r\n";
}

TEST(DwgUnconvertedKinds, EntityClassesWithoutEntitiesAreNamed) {
    struct Case {
        const char* what;
        std::string dxf;
        std::vector<std::string> kinds;
        bool misread;
    };
    const Case cases[] = {
        {"every entity class has one",
         classes_and_entities(class_record("WIPEOUT", 1), "  0\r\nWIPEOUT\r\n  5\r\n1F\r\n"),
         {},
         false},
        {"object classes are routinely listed without objects",
         classes_and_entities(class_record("LAYER_INDEX", 0), ""),
         {},
         false},
        {"an entity class whose records are objects",
         classes_and_entities(class_record("BLOCKGRIPLOCATIONCOMPONENT", 1), "") +
             "  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n  0\r\nBLOCKGRIPLOCATIONCOMPONENT\r\n"
             "  0\r\nENDSEC\r\n",
         {},
         false},
        {"two kinds missing, in list order, each once",
         classes_and_entities(class_record("MULTILEADER", 1) + class_record("ACAD_TABLE", 1) +
                                  class_record("MULTILEADER", 1) + class_record("MESH", 1),
                              "  0\r\nMESH\r\n"),
         {"MULTILEADER", "ACAD_TABLE"},
         false},
        {"a misread name", classes_and_entities(class_record("M\x97\x01X", 0), ""), {}, true},
        {"no class list", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n", {}, false},
        {"line ends without CR",
         "  0\nSECTION\n  2\nCLASSES\n  0\nCLASS\n  1\nWIPEOUT\n281\n1\n  0\nENDSEC\n",
         {"WIPEOUT"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = unconverted_kinds(c.dxf);
        std::vector<native::LostKind> kinds;
        for (const std::string& k : c.kinds) kinds.push_back({k, 0});
        EXPECT_EQ(found.kinds, kinds);
        EXPECT_EQ(found.misread, c.misread);
    }
}

TEST(DwgUnconvertedKinds, KindsTheFileHoldsMoreOfThanTheTextAreLostWithTheirCounts) {
    // Classes of kinds the file holds none of, and grip classes flagged as
    // entities, say nothing once what the file holds is known; objects count
    // like entities.
    const std::string dxf =
        classes_and_entities(class_record("LWPOLYLINE", 1) + class_record("BLOCKLINEARGRIP", 1) +
                                 class_record("M\x97\x01X", 0),
                             "  0\r\nLINE\r\n  0\r\nPOLYLINE\r\n  0\r\nLINE\r\n") +
        "  0\r\nSECTION\r\n  2\r\nOBJECTS\r\n  0\r\nSCALE\r\n  0\r\nENDSEC\r\n";
    using native::HeldKind;
    using native::LostKind;
    struct Case {
        const char* what;
        std::vector<HeldKind> held;
        std::vector<LostKind> lost;
    };
    const Case cases[] = {
        {"all converted", {{"LINE", 2}, {"POLYLINE", 1}, {"SCALE", 1}}, {}},
        {"none held", {}, {}},
        {"fewer arrived than the file holds",
         {{"LINE", 5}, {"SCALE", 33}, {"POLYLINE", 1}},
         {{"SCALE", 32}, {"LINE", 3}}},
        {"kinds none of which arrived, most first, equal counts in byte order",
         {{"WIPEOUT", 1}, {"MULTILEADER", 15}, {"IMAGE", 1}, {"ACAD_TABLE", 2}, {"MESH", 2}},
         {{"MULTILEADER", 15}, {"ACAD_TABLE", 2}, {"MESH", 2}, {"IMAGE", 1}, {"WIPEOUT", 1}}},
        {"a name given twice adds up", {{"LINE", 2}, {"LINE", 1}}, {{"LINE", 1}}},
        {"how many unknown: lost only when none arrived",
         {{"LINE", 0}, {"WIPEOUT", 0}, {"WIPEOUT", 3}},
         {{"WIPEOUT", 0}}},
        {"a name no kind has", {{"", 1}, {"A\nB", 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = native::lost_kinds(dxf, c.held);
        EXPECT_EQ(found.kinds, c.lost);
        EXPECT_FALSE(found.misread);
        EXPECT_TRUE(found.held);
    }
    EXPECT_EQ(unconverted_note(native::lost_kinds(dxf, {{"LINE", 2}})), std::nullopt);
}

TEST(DwgUnconvertedKinds, AConverterThatSaysWhatTheFileHoldsIsBelieved) {
    SKIP_WITHOUT_NODE();
    Scratch s;
    // The text's class list names a kind that the text lacks; the file holds
    // another one that it lacks too.
    const std::string text = classes_and_entities(class_record("LWPOLYLINE", 1),
                                                  "  0\r\nLINE\r\n");
    std::string quoted;
    for (const char c : text) quoted += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    const std::string write_text =
        "import fs from 'node:fs';\nfs.writeFileSync(process.argv[3], '" + quoted + "');\n";
    struct Case {
        const char* what;
        std::string kinds;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"says what the file holds, and how many",
         "fs.writeFileSync(process.argv[5], 'object "
         "kinds\\nLINE\\t1\\nWIPEOUT\\t2\\nSCALE\\t1\\n');\n",
         {"DWG: the DWG reader did not convert 3 objects of the file (WIPEOUT \u00d7 2, SCALE "
          "\u00d7 1); saving over the original file would lose them"}},
        {"holds only what was converted",
         "fs.writeFileSync(process.argv[5], 'object kinds\\nLINE\\t1\\n');\n",
         {}},
        {"holds more than was converted",
         "fs.writeFileSync(process.argv[5], 'object kinds\\nLINE\\t2\\n');\n",
         {"DWG: the DWG reader did not convert 1 object of the file (LINE \u00d7 1); saving "
          "over the original file would lose it"}},
        {"an earlier converter says which kinds of entity alone",
         "fs.writeFileSync(process.argv[5], 'entity kinds\\nLINE\\nWIPEOUT\\n');\n",
         {"DWG: the DWG reader did not convert objects of the file (WIPEOUT); saving over the "
          "original file would lose them"}},
        {"a count that is no number is not believed",
         "fs.writeFileSync(process.argv[5], 'object kinds\\nLINE\\tmany\\n');\n",
         {"DWG: the file's class list names kinds of entity that the DWG reader did not convert "
          "(LWPOLYLINE); saving over the original file would lose any of them"}},
        {"says nothing: the class list is the measure",
         "",
         {"DWG: the file's class list names kinds of entity that the DWG reader did not convert "
          "(LWPOLYLINE); saving over the original file would lose any of them"}},
        {"an unreadable list is not believed",
         "fs.writeFileSync(process.argv[5], 'LINE\\n');\n",
         {"DWG: the file's class list names kinds of entity that the DWG reader did not convert "
          "(LWPOLYLINE); saving over the original file would lose any of them"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options o;
        o.script = s.script("kinds.mjs", write_text + c.kinds);
        ConverterFacility f(o);
        const auto r = dwg_to_dxf_noted(f, "AC1027 bytes", 100, 100000);
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->notes, c.notes);
        EXPECT_EQ(s.leftovers(), 0u);
    }
}

TEST(DwgUnconvertedKinds, TheNote) {
    EXPECT_EQ(unconverted_note({}), std::nullopt);
    EXPECT_EQ(unconverted_note({{}, false, true}), std::nullopt);
    EXPECT_EQ(
        unconverted_note({{{"MULTILEADER", 15}, {"ACAD_TABLE", 2}, {"IMAGE", 1}}, false, true}),
        "DWG: the DWG reader did not convert 18 objects of the file (MULTILEADER \u00d7 "
        "15, ACAD_TABLE \u00d7 2, IMAGE \u00d7 1); saving over the original file would "
        "lose them");
    EXPECT_EQ(unconverted_note({{{"MULTILEADER", 0}, {"ACAD_TABLE", 0}}, true}),
              "DWG: the file's class list names kinds of entity that the DWG reader did not "
              "convert (MULTILEADER, ACAD_TABLE); saving over the original file would lose any "
              "of them");
    EXPECT_EQ(unconverted_note({{}, true}),
              "DWG: the DWG reader misread the file's class list, so entities of the kinds it "
              "defines (such as multileaders, tables, images and wipeouts) may be missing; saving "
              "over the original file would lose them");
}

} // namespace
} // namespace zendral_dwg::converter
