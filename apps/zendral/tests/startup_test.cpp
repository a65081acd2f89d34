/*
 * Checks how the program turns its command line and environment into the options it starts with,
 * and how it reports input it cannot use. The smaller steps are tested alone first: port and
 * number parsing, the argument walk, the settings folder, the log file, the support folder and the
 * languages; start_up is then run as a whole. Warnings are compared word for word through a
 * captured log, and take() empties it, so each check sees just the records since the previous one.
 * Environment variables are set through scoped EnvVar objects, where a null value means unset, so
 * an object has to stay alive while the code under test runs.
 */
#include "zendral_app/startup.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "test_support.hpp"
#include "vt_splash/splash.hpp"
#include "zendral_app/product.hpp"
#include "zendral_base/log.hpp"
#include "zendral_dwg/converter.hpp"

namespace {

namespace fs = std::filesystem;
using zendral::control_port_from;
using zendral::walk_args;
using zendral_test::captured;
using zendral_test::EnvVar;
using zendral_test::TempDir;
using Records = std::vector<std::string>;

TEST(ControlPort, ParsesTrimmedDecimalPortsAndWarnsAboutTheRest) {
    auto& log = captured();
    // Surrounding white space, one plus sign and leading zeros are accepted, and both ends of the
    // 16-bit range, 0 and 65535, are valid ports.
    const std::pair<const char*, std::optional<std::uint16_t>> good[] = {
        {"8123", 8123}, {" 8123 ", 8123}, {"\t+8123\n", 8123},
        {"0", 0},       {"65535", 65535}, {"007", 7},
    };
    for (const auto& [text, port] : good)
        EXPECT_EQ(control_port_from("ZENDRAL_CONTROL_PORT", text), port) << text;
    EXPECT_TRUE(log.take().empty());

    // The second member is the value as the warning shows it: quoted, escaped and not trimmed.
    // 65536 is one past the range, and the twenty-digit number does not fit even 64 bits, so it
    // must be refused and not wrapped. An empty text is an error here, unlike a missing one.
    const std::pair<const char*, const char*> bad[] = {
        {"65536", R"("65536")"},
        {"-1", R"("-1")"},
        {"+", R"("+")"},
        {"", R"("")"},
        {" 80 80 ", R"(" 80 80 ")"},
        {"++1", R"("++1")"},
        {"99999999999999999999", R"("99999999999999999999")"},
        {"a\"b\n", R"("a\"b\n")"},
    };
    for (const auto& [text, shown] : bad) {
        EXPECT_EQ(control_port_from("ZENDRAL_CONTROL_PORT", text), std::nullopt) << text;
        // Comparing the whole list also proves that there was exactly one warning for the value.
        EXPECT_EQ(log.take(), Records{std::string("WARN zendral: ZENDRAL_CONTROL_PORT: ") + shown +
                                      " is not a port number; the control channel is off"});
    }
    // No value at all is silent.
    EXPECT_EQ(control_port_from("ZENDRAL_CONTROL_PORT", std::nullopt), std::nullopt);
    EXPECT_TRUE(log.take().empty());
}

TEST(ArgumentWalk, VersionFlagAnywhereStopsTheWalk) {
    auto& log = captured();
    for (const char* flag : {"-V", "--version"}) {
        std::vector<std::string> args{"a.dxf", "--sample", flag, "--control"};
        auto walk = walk_args(args, std::nullopt);
        EXPECT_TRUE(walk.print_version) << flag;
    }
    // Nothing after the flag was looked at: the bare "--control" gave no warning.
    EXPECT_TRUE(log.take().empty());
    // Options are case-sensitive, so neither spelling asks for the version. The walk ends at the
    // first unknown one, which is why "-v" is not the one reported.
    std::vector<std::string> no_flag{"a.dxf", "--Version", "-v"};
    auto walk = walk_args(no_flag, std::nullopt);
    EXPECT_FALSE(walk.print_version);
    EXPECT_EQ(walk.unknown_option, std::optional<std::string>("--Version"));
}

TEST(ArgumentWalk, HelpAndUnknownOptionsStopTheWalk) {
    auto& log = captured();
    // What the walk should report for one command line; the drawings are those met before it
    // stopped.
    struct Case {
        std::vector<std::string> args;
        bool help;
        std::optional<std::string> unknown;
        std::vector<std::string> drawings;
    };
    // Whichever stop comes first wins: "-h" before "--x" gives help, while "--x" before "-h" gives
    // the unknown option. A lone "-", "--sample=1" and "-help" are all unknown, as there is
    // neither an "=" form nor a long option with one dash. A drawing whose name begins with a dash
    // can be given as "./-plan.dxf".
    const Case cases[] = {
        {{"--help"}, true, std::nullopt, {}},
        {{"a.dxf", "-h", "--x", "--control"}, true, std::nullopt, {"a.dxf"}},
        {{"a.dxf", "--x", "-h"}, false, "--x", {"a.dxf"}},
        {{"-"}, false, "-", {}},
        {{"--sample=1"}, false, "--sample=1", {}},
        {{"-help"}, false, "-help", {}},
        {{"./-plan.dxf", "b c.dxf"}, false, std::nullopt, {"./-plan.dxf", "b c.dxf"}},
    };
    for (const Case& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        const auto walk = walk_args(c.args, std::nullopt);
        EXPECT_EQ(walk.print_help, c.help) << what;
        EXPECT_EQ(walk.unknown_option, c.unknown) << what;
        EXPECT_EQ(walk.drawings, c.drawings) << what;
        EXPECT_FALSE(walk.print_version) << what;
    }
    // Nothing after the stop was looked at: the bare "--control" gave no warning.
    EXPECT_TRUE(log.take().empty());
    EXPECT_EQ(zendral::unknown_option_message("--x"),
              "zendral: unknown option '--x'; see zendral --help\n");
}

TEST(Usage, NamesEveryOptionAndVariableTheProgramReads) {
    const std::string usage = zendral::usage_text();
    EXPECT_TRUE(usage.starts_with("Usage: zendral [options] [drawing ...]\n"));
    // Where a variable's name is a constant in the code that owns it, the constant is used here,
    // so that renaming it without changing the usage text fails this test.
    const std::string words[] = {
        "--sample",
        "--control PORT",
        "-V, --version",
        "-h, --help",
        "ZENDRAL_CONFIG_DIR",
        "XDG_CONFIG_HOME",
        "ZENDRAL_CONTROL_PORT",
        "ZENDRAL_CONTROL_TOKEN",
        zendral_base::log::kFilterVariable,
        "ZENDRAL_VSYNC",
        "ZENDRAL_LOCALE",
        "ZENDRAL_FONT_DIR",
        "ZENDRAL_FONTALT",
        "ZENDRAL_FONTFALLBACK",
        "ZENDRAL_DWG_CONVERTER",
        zendral_dwg::converter::kTimeLimitVariable,
        "XDG_DATA_HOME",
        "ZENDRAL_CARET_BLINK_SECONDS",
        "ZENDRAL_SYSTEM_CURSOR",
        "ZENDRAL_FINISH_FRAMES",
        vt_splash::kNoSplashVariable,
        "DISPLAY",
        "xvfb-run -a",
    };
    for (const std::string& w : words) EXPECT_NE(usage.find(w), std::string::npos) << w;
    // It fits a terminal of 80 columns.
    std::size_t start = 0;
    // Goes from one newline to the next; end - start is the length of a line without its newline.
    // The limit of 79 leaves the last column free.
    for (std::size_t end = usage.find('\n'); end != std::string::npos;
         start = end + 1, end = usage.find('\n', start))
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
}

TEST(ArgumentWalk, CollectsOptionsAndDrawings) {
    auto& log = captured();
    // The value after "--control" is consumed with it and must not turn up among the drawings. A
    // repeated "--sample" does no harm, and drawings keep their order even when options stand
    // between them.
    std::vector<std::string> args{"b.dxf", "--sample", "./-x",   "--control",
                                  "8123",  "--sample", "a b.dwg"};
    // 9000 stands for the port from the environment; the 8123 on the command line has to replace
    // it.
    auto walk = walk_args(args, 9000);
    EXPECT_FALSE(walk.print_version);
    EXPECT_TRUE(walk.sample);
    EXPECT_EQ(walk.control_port, 8123);
    EXPECT_EQ(walk.drawings, (std::vector<std::string>{"b.dxf", "./-x", "a b.dwg"}));
    EXPECT_TRUE(log.take().empty());
}

TEST(ArgumentWalk, ControlPortFromTheCommandLineOverridesTheEnvironment) {
    auto& log = captured();
    // env is the port already read from the environment, port the one that should result.
    struct Case {
        std::vector<std::string> args;
        std::optional<std::uint16_t> env;
        std::optional<std::uint16_t> port;
        Records warnings;
    };
    // A bad value and a missing value differ. "--control abc" turns the channel off even though
    // the environment offers 9000, while a bare "--control" at the end falls back to 9000, or to
    // no channel if there is none. The option takes whatever follows as its value, so "--control
    // --sample" complains about "--sample".
    const Case cases[] = {
        {{"--control", "8123"}, 9000, 8123, {}},
        {{"--control", "abc"},
         9000,
         std::nullopt,
         {"WARN zendral: --control: \"abc\" is not a port number; the control channel is off"}},
        {{"a.dxf", "--control"},
         9000,
         9000,
         {"WARN zendral: --control: no port given; using ZENDRAL_CONTROL_PORT (9000)"}},
        {{"--control"},
         std::nullopt,
         std::nullopt,
         {"WARN zendral: --control: no port given; the control channel is off"}},
        {{"--control", "--sample"},
         std::nullopt,
         std::nullopt,
         {"WARN zendral: --control: \"--sample\" is not a port number; the control channel is "
          "off"}},
    };
    for (const Case& c : cases) {
        auto walk = walk_args(c.args, c.env);
        EXPECT_EQ(walk.control_port, c.port) << c.args.back();
        // This holds for the last case too, where "--sample" was used up as the port value.
        EXPECT_FALSE(walk.sample);
        EXPECT_EQ(log.take(), c.warnings) << c.args.back();
    }
}

TEST(ControlPort, IsReadFromTheEnvironment) {
    auto& log = captured();
    {
        EnvVar port("ZENDRAL_CONTROL_PORT", " 8123 ");
        EXPECT_EQ(zendral::control_port_from_env(), 8123);
    }
    {
        EnvVar port("ZENDRAL_CONTROL_PORT", nullptr);
        EXPECT_EQ(zendral::control_port_from_env(), std::nullopt);
    }
    {
        // 0xFF can never occur in UTF-8. The value is refused, and the warning shows the
        // replacement character, bytes EF BF BD, in its place so that the log stays valid text.
        EnvVar port("ZENDRAL_CONTROL_PORT", "8\xFF");
        EXPECT_EQ(zendral::control_port_from_env(), std::nullopt);
    }
    // One record for all three blocks: the trimmed port and the unset variable were silent.
    EXPECT_EQ(log.take(), Records{"WARN zendral: ZENDRAL_CONTROL_PORT: \"8\xEF\xBF\xBD\" is not a "
                                  "port number; the control channel is off"});
}

TEST(CaretBlinkSeconds, TakesWholeSecondsFromOneTo600AndWarnsAboutTheRest) {
    auto& log = captured();
    // Leading zeros do not mean octal: "010" is 10 seconds, not 8.
    const std::pair<const char*, std::uint32_t> good[] = {
        {"1", 1}, {"2", 2}, {"600", 600}, {"010", 10}};
    for (const auto& [text, seconds] : good)
        EXPECT_EQ(zendral::caret_blink_seconds_from(text), seconds) << text;
    EXPECT_TRUE(log.take().empty());

    // Stricter than the port: spaces and a plus sign are refused as well. 4294967297 is 2^32 + 1
    // and would become a valid 1 if it were cut to 32 bits.
    const char* const bad[] = {"0",  "601", "4294967297", "ten", "",   "2s",
                               "2 ", " 2",  "+2",         "-1",  "1.5"};
    for (const char* text : bad) {
        EXPECT_EQ(zendral::caret_blink_seconds_from(text), std::nullopt) << text;
        EXPECT_EQ(log.take(),
                  Records{"WARN zendral: ZENDRAL_CARET_BLINK_SECONDS must be a whole number "
                          "from 1 to 600"})
            << text;
    }
    // An unset variable is not a mistake and gives no warning, whereas the empty text above does.
    EXPECT_EQ(zendral::caret_blink_seconds_from(std::nullopt), std::nullopt);
    EXPECT_TRUE(log.take().empty());

    {
        EnvVar v("ZENDRAL_CARET_BLINK_SECONDS", "3");
        EXPECT_EQ(zendral::caret_blink_seconds_from_env(), 3u);
    }
    {
        EnvVar v("ZENDRAL_CARET_BLINK_SECONDS", nullptr);
        EXPECT_EQ(zendral::caret_blink_seconds_from_env(), std::nullopt);
    }
    EXPECT_TRUE(log.take().empty());
}

TEST(ConfigDir, FollowsTheVariablesInOrder) {
    // A null pointer leaves the variable unset, which is kept apart from an empty value.
    struct Case {
        const char* config;
        const char* xdg;
        const char* home;
        std::optional<fs::path> dir;
    };
    // The program's own variable wins and is used without adding "VtCAD"; the other two get it
    // appended. An empty value counts as unset, and a relative XDG_CONFIG_HOME is passed over in
    // favour of HOME. With all three unusable there is no folder at all.
    const Case cases[] = {
        {"/cfg", "/xdg", "/home/u", fs::path("/cfg")},
        {" /cfg ", nullptr, nullptr, fs::path(" /cfg ")}, // taken as it is
        {"", "/xdg", "/home/u", fs::path("/xdg/VtCAD")},
        {nullptr, "/xdg", "/home/u", fs::path("/xdg/VtCAD")},
        {nullptr, "", "/home/u", fs::path("/home/u/.config/VtCAD")},
        {nullptr, "relative", "/home/u", fs::path("/home/u/.config/VtCAD")},
        {"", nullptr, "/home/u", fs::path("/home/u/.config/VtCAD")},
        {"", nullptr, "", std::nullopt},
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        // All three are set in every round, so nothing from the tester's environment or from an
        // earlier case can slip in.
        EnvVar a("ZENDRAL_CONFIG_DIR", c.config), b("XDG_CONFIG_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(zendral::config_dir(), c.dir)
            << (c.config ? c.config : "-") << " " << (c.xdg ? c.xdg : "-") << " "
            << (c.home ? c.home : "-");
    }
}

TEST(VerticalSync, IsReadFromTheEnvironment) {
    using zendral_ui::gpu::PresentMode;
    // The value is trimmed and its case ignored, so "  OFF  " turns synchronisation off, as "0"
    // does. Unset, unknown or malformed text keeps it on.
    const std::pair<const char*, PresentMode> cases[] = {
        {nullptr, PresentMode::AutoVsync},  {"  OFF  ", PresentMode::AutoNoVsync},
        {"maybe", PresentMode::AutoVsync},  {"0", PresentMode::AutoNoVsync},
        {"of\xFF", PresentMode::AutoVsync},
    };
    for (const auto& [value, mode] : cases) {
        EnvVar v("ZENDRAL_VSYNC", value);
        EXPECT_EQ(zendral::surface_config_from_env().present_mode, mode) << (value ? value : "-");
    }
}

TEST(StartLine, NamesTheRealSystemAndProcessor) {
    // The expected text is built from what the kernel reports at run time, so the test is not tied
    // to one kind of processor.
    struct utsname u {};
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(zendral::cpu_name(), u.machine);
    EXPECT_EQ(zendral::os_name(), "linux");
    EXPECT_EQ(zendral::start_line("/c/logs/zendral.log"),
              zendral::product_line() + " (linux " + u.machine + "), log file /c/logs/zendral.log");
    EXPECT_TRUE(zendral::product_line().starts_with("Vantor CAD "));
}

TEST(AttachLogFile, ReportsWhereTheLogGoes) {
    auto& log = captured();
    TempDir tmp;
    zendral::logging::AppLogger logger(zendral_base::log::Filter::parse("warn"), 1 << 20, false);
    zendral::attach_log_file(logger, tmp.path());
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / "logs" / "zendral.log"));
    // The line about the log file arrives in the captured log, not through the logger that was
    // passed in, whose own filter is "warn".
    EXPECT_EQ(log.take(),
              Records{"INFO zendral: " + zendral::start_line(tmp.path() / "logs" / "zendral.log")});

    // A plain file in the place of the folder makes creating "logs" inside it fail with ENOTDIR.
    // Unlike a permission error, this also happens when the tests run as root.
    std::ofstream(tmp.path() / "file") << "x";
    zendral::logging::AppLogger blocked(zendral_base::log::Filter::parse("warn"), 1 << 20, false);
    zendral::attach_log_file(blocked, tmp.path() / "file");
    EXPECT_EQ(log.take(), Records{"WARN zendral: no log file: " +
                                  (tmp.path() / "file" / "logs").string() + ": Not a directory"});

    zendral::logging::AppLogger none(zendral_base::log::Filter::parse("warn"), 1 << 20, false);
    // Without a settings folder there is no place for a log; the warning names the variable that
    // would provide one.
    zendral::attach_log_file(none, std::nullopt);
    EXPECT_EQ(log.take(),
              Records{"WARN zendral: no log file: no settings directory (set ZENDRAL_CONFIG_DIR)"});
}

TEST(SupportFolder, IsCreatedPrivateOrReported) {
    auto& log = captured();
    TempDir tmp;
    const fs::path config = tmp.path() / "new" / "config";
    // Two levels, "new" and "config", are missing above the support folder, so they have to be
    // created on the way.
    EXPECT_EQ(zendral::prepare_support_folder(config), config / "support");
    struct stat st {};
    ASSERT_EQ(::stat((config / "support").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(log.take().empty());

    std::ofstream(tmp.path() / "file") << "x";
    // The path is returned even though the folder could not be made; the warning is the only sign
    // of the failure.
    EXPECT_EQ(zendral::prepare_support_folder(tmp.path() / "file"),
              tmp.path() / "file" / "support");
    EXPECT_EQ(log.take(),
              Records{"WARN zendral: no LISP support folder " +
                      (tmp.path() / "file" / "support").string() + ": Not a directory"});
}

TEST(InterfaceLanguages, ComeFromTheLocaleVariableOrTheUsersLanguages) {
    // The four variables that take part, null meaning unset, and the language list they should
    // give.
    struct Case {
        const char* locale;
        const char* language;
        const char* lc_all;
        const char* lang;
        std::vector<std::string> expected;
    };
    // A set ZENDRAL_LOCALE is the whole answer, even when empty. Otherwise LANGUAGE is split at
    // its colons, empty and repeated entries are dropped and the locale is added:
    // "fr_FR:en::fr_FR" with LANG "es_ES.UTF-8" gives fr_FR, en, es_ES.UTF-8. LC_ALL goes before
    // LANG, and the C locale names no language.
    const Case cases[] = {
        {"de", "fr:en", nullptr, "es_ES.UTF-8", {"de"}},
        {"", "fr", nullptr, nullptr, {""}}, // set: its value, unchanged
        {nullptr, "fr_FR:en::fr_FR", nullptr, "es_ES.UTF-8", {"fr_FR", "en", "es_ES.UTF-8"}},
        {nullptr, nullptr, "pt_BR.UTF-8", "es_ES.UTF-8", {"pt_BR.UTF-8"}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {nullptr, nullptr, nullptr, nullptr, {}},
    };
    // By POSIX rules LC_MESSAGES ranks between LC_ALL and LANG, so a value left over from the
    // tester's shell would hide the LANG given in the cases.
    EnvVar messages("LC_MESSAGES", nullptr);
    for (const Case& c : cases) {
        EnvVar a("ZENDRAL_LOCALE", c.locale), b("LANGUAGE", c.language), d("LC_ALL", c.lc_all),
            e("LANG", c.lang);
        EXPECT_EQ(zendral::interface_languages(), c.expected) << (c.locale ? c.locale : "-");
    }
}

TEST(StartUp, GathersTheOptionsForTheWindow) {
    auto& log = captured();
    TempDir tmp;
    EnvVar config("ZENDRAL_CONFIG_DIR", tmp.path().c_str());
    EnvVar port("ZENDRAL_CONTROL_PORT", "9000");
    EnvVar vsync("ZENDRAL_VSYNC", "off");
    std::vector<std::string> args{"a.dxf", "--sample"};
    auto launch = zendral::start_up(args);
    EXPECT_FALSE(launch.print_version);
    EXPECT_EQ(launch.options.drawings, std::vector<std::string>{"a.dxf"});
    EXPECT_TRUE(launch.options.sample);
    // There is no "--control" among the arguments, so the port from the environment passes through
    // unchanged.
    EXPECT_EQ(launch.options.control_port, 9000);
    EXPECT_EQ(launch.options.present_mode, zendral_ui::gpu::PresentMode::AutoNoVsync);
    EXPECT_EQ(launch.config, tmp.path());
    EXPECT_FALSE(launch.options.finish_frames);
    // The test's own logger came first, so no log file was attached.
    EXPECT_FALSE(fs::exists(tmp.path() / "logs"));
    EXPECT_TRUE(log.take().empty());

    // Measuring asks every frame to wait for the GL.
    const struct {
        const char* value;
        bool finish;
    } switches[] = {{"1", true}, {" yes ", true}, {"0", false}, {"off", false},
                    {"false", false}, {"", false}, {"\xFF", false}};
    // Only the value varies here. Blanks around "yes" are ignored, and an empty or malformed value
    // leaves the switch off.
    for (const auto& c : switches) {
        EnvVar finish("ZENDRAL_FINISH_FRAMES", c.value);
        EXPECT_EQ(zendral::start_up(args).options.finish_frames, c.finish) << "[" << c.value << "]";
    }

    std::vector<std::string> version{"a.dxf", "--version"};
    EXPECT_TRUE(zendral::start_up(version).print_version);
    std::vector<std::string> help{"a.dxf", "--help"};
    EXPECT_TRUE(zendral::start_up(help).print_help);
    std::vector<std::string> unknown{"--x", "a.dxf"};
    const auto refused = zendral::start_up(unknown);
    EXPECT_EQ(refused.unknown_option, std::optional<std::string>("--x"));
    // The unknown option comes first, so the walk ended before it reached "a.dxf".
    EXPECT_TRUE(refused.options.drawings.empty());
}

} // namespace
