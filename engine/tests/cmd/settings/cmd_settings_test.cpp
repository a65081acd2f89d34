/*
 * Runs the command-table rows for drafting toggles, object snaps, drafting settings and system
 * variables, then checks the JSON answer, the session's settings and often the drawing's revision.
 * Most tests loop over a table of cases and build a fresh session for each, so no case sees what
 * another left behind. Starting values are written straight into the settings, and the row's
 * runner is called directly through run or run_error. The later tests drive the interactive SETVAR
 * machine: started creates it, feed hands it one input at a time, and its prompts and the
 * session's history show where it stands.
 */
#include "cmd/settings/settings.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace {

using nlohmann::json;
using zendral_engine::Accept;
using zendral_engine::EngineError;
using zendral_engine::find_command;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_engine::Settings;
using zendral_engine::Step;
namespace st = zendral_engine::cmd::settings;
namespace sysvars = zendral_engine::sysvars;

// A session with one new metric drawing open.
Session with_drawing() {
    Session s = Session::empty();
    s.new_drawing(true);
    return s;
}

// Indexes the open drawings without a check, so it needs a session with a current drawing. The
// tests that begin with Session::empty() leave it out for that reason.
std::uint64_t revision(const Session& s) {
    return s.docs[s.current].revision;
}

// Runs a row of the command table by name, as the session would.
json run(Session& s, std::string_view name, const json& args) {
    const zendral_engine::CommandSpec* spec = find_command(name);
    EXPECT_NE(spec, nullptr) << name;
    auto result = spec->run(s, args);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. After a
    // failed run the caller goes on with a null JSON value.
    EXPECT_TRUE(result.ok()) << name << " " << args.dump() << ": "
                             << (result.ok() ? "" : result.error().text());
    return result.ok() ? result->get() : json();
}

// The error text of a run that must fail.
std::string run_error(Session& s, std::string_view name, const json& args) {
    // Calls the row's runner directly, so settings and revision seen afterwards are what the
    // runner itself left. An unexpected success is recorded as a failure and gives an empty
    // string.
    auto result = find_command(name)->run(s, args);
    EXPECT_FALSE(result.ok()) << name << " " << args.dump();
    return result.ok() ? std::string() : result.error().text();
}

// --- Toggles ---

struct ToggleRow {
    const char* command;
    // A pointer to member, so that one test body can set, read and compare a different setting for
    // each row.
    bool Settings::*field;
    // The words shown in the message, which may differ from the command: `otrack` answers "<Object
    // Snap Tracking on>".
    const char* label;
};
const ToggleRow kToggles[] = {
    {"ortho", &Settings::orthomode, "Ortho"},
    {"grid", &Settings::gridmode, "Grid"},
    {"snap", &Settings::snapmode, "Snap"},
    {"polar", &Settings::polarmode, "Polar"},
    {"otrack", &Settings::otrack, "Object Snap Tracking"},
    {"dynmode", &Settings::dynmode, "Dynamic Input"},
    {"lwdisplay", &Settings::lwdisplay, "Lineweight"},
    {"transparencydisplay", &Settings::transparencyDisplay, "Transparency"},
    {"qpmode", &Settings::qpmode, "Quick Properties"},
    {"selectioncycling", &Settings::selectionCycling, "Selection Cycling"},
};

// Runs every row with every case. Only an object whose `on` is a real boolean sets the field; all
// the other argument shapes here flip it. The text "off" turns a field off only because it started
// on.
TEST(SettingsToggle, EachRowFlipsOrSetsItsOwnField) {
    // Arguments, whether the field starts on, whether it ends on.
    struct Case {
        json args;
        bool before;
        bool after;
    };
    // Setting and flipping differ only for some starting values, so both are tried. With `on` true
    // and the field already on, a set ends on where a flip would end off.
    const std::vector<Case> cases = {
        {{{"on", true}}, false, true},
        {{{"on", true}}, true, true}, // already on: stays on, no error
        {{{"on", false}}, true, false},
        {{{"on", false}}, false, false},
        {json::object(), false, true},
        {json::object(), true, false},
        {{{"on", 1}}, true, false}, // not a boolean: flips
        {{{"on", "on"}}, false, true},
        {{{"on", nullptr}}, false, true},
        {nullptr, true, false},
        {json::array({true}), false, true},
        {"off", true, false},
    };
    for (const ToggleRow& row : kToggles) {
        for (const Case& c : cases) {
            Session s = with_drawing();
            // Member access binds tighter than `.*`, so this reads as (s.settings).*(row.field)
            // and needs no parentheses.
            s.settings.*row.field = c.before;
            // A copy of all settings with just this field at its expected value. Comparing the
            // whole struct after the run also catches a row that touches a neighbouring field.
            const Settings others = [&] {
                Settings o = s.settings;
                o.*row.field = c.after;
                return o;
            }();
            const std::uint64_t rev = revision(s);
            const json out = run(s, row.command, c.args);
            const std::string message = std::string("<") + row.label + (c.after ? " on>" : " off>");
            EXPECT_EQ(out, json({{"on", c.after}, {"message", message}}))
                << row.command << " " << c.args.dump();
            // Only the row's own field changed.
            EXPECT_EQ(s.settings, others) << row.command << " " << c.args.dump();
            // The revision rises by one for each run, even when the field already had the wanted
            // value.
            EXPECT_EQ(revision(s), rev + 1) << row.command;
        }
    }
}

// The toggles live in the session's settings and not in a drawing, so both forms, the flip and the
// explicit set, must work with nothing open.
TEST(SettingsToggle, WorksWithoutADrawing) {
    Session s = Session::empty();
    s.settings.orthomode = false;
    EXPECT_EQ(run(s, "ortho", json::object()), json({{"on", true}, {"message", "<Ortho on>"}}));
    EXPECT_TRUE(s.settings.orthomode);
    EXPECT_EQ(run(s, "selectioncycling", {{"on", false}}),
              json({{"on", false}, {"message", "<Selection Cycling off>"}}));
}

TEST(SettingsToggle, VariablesReadWhatTheCommandsSet) {
    Session s = with_drawing();
    run(s, "ortho", {{"on", true}});
    run(s, "transparencydisplay", {{"on", false}});
    run(s, "osnap", {{"modes", json::array({"end", "per"})}});
    EXPECT_EQ(sysvars::get(s, "ORTHOMODE"), json(1));
    EXPECT_EQ(sysvars::get(s, "TRANSPARENCYDISPLAY"), json(0));
    // Endpoint is bit 1 and Perpendicular bit 128, so the two abbreviations add up to 129. The
    // switches above read back as the numbers 1 and 0, not as booleans.
    EXPECT_EQ(sysvars::get(s, "OSMODE"), json(129));
}

// Calls the function behind the rows directly, with a field that has no row in kToggles. The
// setting and label come from the caller, and the message is built from that label.
TEST(SettingsToggle, SharedRunnerTakesAnyField) {
    Session s = with_drawing();
    s.settings.annoautoscale = false;
    auto out = st::toggle(s, json::object(), &Settings::annoautoscale, "Auto Scale");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out->get(), json({{"on", true}, {"message", "<Auto Scale on>"}}));
    EXPECT_TRUE(s.settings.annoautoscale);
}

// --- OSNAP ---

const std::vector<std::string> kAllSnapNames = {"Endpoint",
                                                "Midpoint",
                                                "Center",
                                                "Geometric Center",
                                                "Node",
                                                "Quadrant",
                                                "Intersection",
                                                "Extension",
                                                "Insertion",
                                                "Perpendicular",
                                                "Tangent",
                                                "Nearest",
                                                "Apparent Intersection",
                                                "Parallel"};

// The cases fix an order of precedence: `modes` beats `osmode`, `osmode` beats `on`, and with none
// of them the off bit flips. A key that is present but unusable still counts: `osmode` as the text
// "5" leaves the word alone and does not fall through to a flip.
TEST(SettingsOsnap, ArgumentsGiveModeWord) {
    struct Case {
        const char* what;
        // The word is a sum of mode bits plus the off bit 0x4000. 4133 is 4096 + 32 + 4 + 1:
        // Extension, Intersection, Center and Endpoint.
        std::uint32_t before;
        json args;
        // The expected word after the run. 65535 is cut to its low 15 bits, 32767, which still
        // includes 0x4000; so that case lists every mode and yet answers that osnap is off.
        std::uint32_t osmode;
        // The names in the command's own listing order, which is not the order of the bits:
        // Geometric Center (1024) comes before Intersection (32). They are listed even while the
        // off bit is set.
        std::vector<std::string> modes;
    };
    // A usable `modes` list builds the word from zero, so old modes and the off bit both go. Names
    // are matched by abbreviation or full name in any case, and entries that match nothing are
    // skipped without an error: "END", "Midpoint" and "ce" give 1 + 2 = 3.
    const std::vector<Case> cases = {
        {"abbreviations in any case; two letters add nothing",
         4133,
         {{"modes", {"END", "Midpoint", "ce"}}},
         3,
         {"Endpoint", "Midpoint"}},
        {"gcen is geometric center",
         0,
         {{"modes", json::array({"gcen"})}},
         1024,
         {"Geometric Center"}},
        {"geometric center spelt out is no abbreviation",
         1,
         {{"modes", json::array({"geometric center"})}},
         0,
         {}},
        {"non-texts and unknown words add nothing",
         0,
         {{"modes", {1, nullptr, "xyz", json::array({"end"}), "PARallel"}}},
         8192,
         {"Parallel"}},
        {"empty list clears the word and the off bit",
         4133 | 0x4000,
         {{"modes", json::array()}},
         0,
         {}},
        {"modes replace osmode",
         0,
         {{"osmode", 5}, {"modes", json::array({"end"})}},
         1,
         {"Endpoint"}},
        {"modes clear the off bit",
         0x4000 | 1,
         {{"modes", json::array({"nea"})}},
         512,
         {"Nearest"}},
        {"osmode masked to 15 bits", 0, {{"osmode", 65535}}, 32767, kAllSnapNames},
        {"osmode may carry the off bit", 0, {{"osmode", 0x4000 | 4}}, 0x4004, {"Center"}},
        {"osmode wins over on", 4133, {{"on", false}, {"osmode", 5}}, 5, {"Endpoint", "Center"}},
        {"osmode as text: nothing at all",
         4133,
         {{"osmode", "5"}},
         4133,
         {"Endpoint", "Center", "Intersection", "Extension"}},
        {"negative osmode ignored, no toggle",
         4133,
         {{"osmode", -1}},
         4133,
         {"Endpoint", "Center", "Intersection", "Extension"}},
        {"fractional osmode ignored", 1, {{"osmode", 2.5}}, 1, {"Endpoint"}},
        {"modes not a list ignored, no toggle", 1, {{"modes", "end"}}, 1, {"Endpoint"}},
        {"null modes ignored, no toggle", 1, {{"modes", nullptr}}, 1, {"Endpoint"}},
        {"on false sets the off bit",
         4133,
         {{"on", false}},
         4133 | 0x4000,
         {"Endpoint", "Center", "Intersection", "Extension"}},
        {"on true clears it",
         4133 | 0x4000,
         {{"on", true}},
         4133,
         {"Endpoint", "Center", "Intersection", "Extension"}},
        {"on true when on", 3, {{"on", true}}, 3, {"Endpoint", "Midpoint"}},
        {"empty object flips", 3, json::object(), 3 | 0x4000, {"Endpoint", "Midpoint"}},
        {"null flips", 3 | 0x4000, nullptr, 3, {"Endpoint", "Midpoint"}},
        {"on not a boolean flips", 3, {{"on", 1}}, 3 | 0x4000, {"Endpoint", "Midpoint"}},
        {"a list flips", 3, json::array({1}), 3 | 0x4000, {"Endpoint", "Midpoint"}},
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        s.settings.osmode = c.before;
        const std::uint64_t rev = revision(s);
        const json out = run(s, "osnap", c.args);
        // Osnap counts as on when the off bit is clear, whatever the modes are. An empty list
        // therefore gives the word 0 and still answers "<Osnap on>".
        const bool on = (c.osmode & 0x4000) == 0;
        const json expected = {{"on", on},
                               {"osmode", c.osmode},
                               {"modes", c.modes},
                               {"message", on ? "<Osnap on>" : "<Osnap off>"}};
        EXPECT_EQ(out, expected) << c.what;
        EXPECT_EQ(s.settings.osmode, c.osmode) << c.what;
        // Ignored arguments also count as a run: the word stays the same but the revision rises by
        // one.
        EXPECT_EQ(revision(s), rev + 1) << c.what;
    }
}

// Turning osnap off only adds 0x4000 to the word, 4133 becoming 20517, so the second run can bring
// back the same modes.
TEST(SettingsOsnap, TwoPlainRunsKeepTheModeBits) {
    Session s = Session::empty(); // no drawing: the setting still changes
    s.settings.osmode = 4133;
    EXPECT_EQ(run(s, "osnap", json::object())["on"], false);
    EXPECT_EQ(s.settings.osmode, 4133u | 0x4000u);
    EXPECT_EQ(run(s, "osnap", json::object())["on"], true);
    EXPECT_EQ(s.settings.osmode, 4133u);
}

// --- DSETTINGS ---

TEST(SettingsDsettings, PolarAngleAndGridMajor) {
    // `polarang` arrives in degrees and is stored in radians, so 45 becomes 0.785. Zero, negative
    // and text angles are ignored. `gridmajor` takes whole numbers and holds them to 1 to 100: 0
    // becomes 1 and 250 becomes 100, while -3, 4.5 and "8" are ignored.
    struct Case {
        json args;
        double polarang; // radians after the run
        std::uint32_t gridmajor;
    };
    const double right = 1.5707963267948966; // the default, 90 degrees
    const std::vector<Case> cases = {
        {{{"polarang", 45}}, 0.7853981633974483, 5},
        {{{"polarang", 22.5}}, 22.5 * 0.017453292519943295, 5},
        {{{"polarang", 0}}, right, 5},
        {{{"polarang", -10}}, right, 5},
        {{{"polarang", "45"}}, right, 5},
        {{{"gridmajor", 0}}, right, 1},
        {{{"gridmajor", 7}}, right, 7},
        {{{"gridmajor", 99}}, right, 99},
        {{{"gridmajor", 100}}, right, 100},
        {{{"gridmajor", 250}}, right, 100},
        {{{"gridmajor", 4.5}}, right, 5},
        {{{"gridmajor", -3}}, right, 5},
        {{{"gridmajor", "8"}}, right, 5},
        {{{"polarang", 30}, {"gridmajor", 10}}, 30 * 0.017453292519943295, 10},
        {json::array({45}), right, 5},
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        // Both settings get a known start, so an expected value of 90 degrees or 5 means that the
        // argument was ignored.
        s.settings.polarang = right;
        s.settings.gridmajor = 5;
        const std::uint64_t rev = revision(s);
        const json out = run(s, "dsettings", c.args);
        // Compares doubles exactly. A conversion that rounds differently from degrees times
        // 0.017453292519943295 would fail here.
        EXPECT_EQ(s.settings.polarang, c.polarang) << c.args.dump();
        EXPECT_EQ(s.settings.gridmajor, c.gridmajor) << c.args.dump();
        // The answer must equal the drafting settings as they stand after the run, not the
        // arguments sent in.
        EXPECT_EQ(out, zendral_engine::to_json_value(s.drafting_settings())) << c.args.dump();
        EXPECT_EQ(out["polarang"], c.polarang) << c.args.dump();
        EXPECT_EQ(revision(s), rev + 1) << c.args.dump();
    }
    Session s = with_drawing();
    run(s, "dsettings", {{"polarang", 45}});
    EXPECT_EQ(s.settings.polarang, 0.7853981633974483);
}

// A spacing may be a list of two numbers, an object with x and y, or text such as "4,5". Snap
// spacings must both be above zero, while grid spacings may be zero but not negative. A spacing
// that is refused here keeps its old value and the command still succeeds.
TEST(SettingsDsettings, SpacingsGoThroughTheirVariables) {
    struct Case {
        json args;
        json snapunit; // SNAPUNIT read back afterwards; null: as before
        json gridunit;
    };
    const std::vector<Case> cases = {
        {{{"snapunit", {2, 3}}}, {2.0, 3.0}, nullptr},
        {{{"snapunit", {{"x", 1.5}, {"y", 4}}}}, {1.5, 4.0}, nullptr},
        {{{"snapunit", "4,5"}}, {4.0, 5.0}, nullptr},
        {{{"snapunit", {0, 1}}}, nullptr, nullptr},
        {{{"snapunit", {1, -1}}}, nullptr, nullptr},
        {{{"snapunit", "abc"}}, nullptr, nullptr},
        {{{"snapunit", 3}}, nullptr, nullptr}, // one number is no point here
        {{{"gridunit", {0, 0}}}, nullptr, {0.0, 0.0}},
        {{{"gridunit", {2.5, 0}}}, nullptr, {2.5, 0.0}},
        {{{"gridunit", {-1, 2}}}, nullptr, nullptr},
        {{{"snapunit", {1, 2}}, {"gridunit", {3, 4}}}, {1.0, 2.0}, {3.0, 4.0}},
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        // Read before the run, so that a case with a null expectation can check that the variable
        // kept this value.
        const json snap_before = *sysvars::get(s, "SNAPUNIT");
        const json grid_before = *sysvars::get(s, "GRIDUNIT");
        const json out = run(s, "dsettings", c.args);
        const json snap = c.snapunit.is_null() ? snap_before : c.snapunit;
        const json grid = c.gridunit.is_null() ? grid_before : c.gridunit;
        EXPECT_EQ(*sysvars::get(s, "SNAPUNIT"), snap) << c.args.dump();
        EXPECT_EQ(*sysvars::get(s, "GRIDUNIT"), grid) << c.args.dump();
        // The answer carries the drawing's spacings.
        EXPECT_EQ(out["snapunit"], json({{"x", snap[0]}, {"y", snap[1]}})) << c.args.dump();
        // The same pair has two forms: the variable reads back as a list, the command's answer as
        // an object with x and y.
        EXPECT_EQ(out["gridunit"], json({{"x", grid[0]}, {"y", grid[1]}})) << c.args.dump();
    }
}

// A variable that cannot be set at all, unlike a bad spacing, makes the whole command fail. The
// polar angle sent in the same call must then not be stored.
TEST(SettingsDsettings, AFailedSpacingStopsTheRun) {
    Session s = Session::empty(); // SNAPUNIT cannot be set without a drawing
    const double polarang = s.settings.polarang;
    // Takes the expected error from the variable layer itself, so the check is that DSETTINGS
    // passes that text on unchanged, whatever its wording.
    auto expected = sysvars::set(s, "SNAPUNIT", json::array({1.0, 1.0}));
    ASSERT_FALSE(expected.ok());
    EXPECT_EQ(run_error(s, "dsettings", {{"snapunit", {1, 1}}, {"polarang", 30}}),
              expected.error().text());
    EXPECT_EQ(s.settings.polarang, polarang);
    // Without spacings it runs and answers the session's own settings.
    const json out = run(s, "dsettings", {{"gridmajor", 3}});
    EXPECT_EQ(out, zendral_engine::to_json_value(s.drafting_settings()));
    EXPECT_EQ(s.settings.gridmajor, 3u);
}

// --- GETVAR, SETVAR, SYSVARS ---

TEST(SettingsVariables, ArgumentErrors) {
    struct Case {
        const char* command;
        json args;
        // The complete message. A name that is missing, is not text, or comes in arguments that
        // are no object counts as not given. An unknown name is quoted exactly as it was sent,
        // with its blanks and its case.
        const char* text;
    };
    const std::vector<Case> cases = {
        {"getvar", json::object(), "invalid parameters for `getvar`: `name` is required"},
        {"getvar", {{"name", 5}}, "invalid parameters for `getvar`: `name` is required"},
        {"getvar", "osmode", "invalid parameters for `getvar`: `name` is required"},
        {"getvar", nullptr, "invalid parameters for `getvar`: `name` is required"},
        {"getvar",
         {{"name", "nosuchvar"}},
         "invalid parameters for `getvar`: unknown variable `nosuchvar`"},
        {"getvar",
         {{"name", " NoSuch "}},
         "invalid parameters for `getvar`: unknown variable ` NoSuch `"},
        {"setvar", {{"value", 1}}, "invalid parameters for `setvar`: `name` is required"},
        {"setvar",
         {{"name", true}, {"value", 1}},
         "invalid parameters for `setvar`: `name` is required"},
        {"setvar", {{"name", "orthomode"}}, "invalid parameters for `setvar`: `value` is required"},
        {"setvar", json::array({"orthomode", 1}),
         "invalid parameters for `setvar`: `name` is required"},
        // Refusals of the variable layer pass through unchanged.
        {"setvar",
         {{"name", "ctab"}, {"value", "Layout1"}},
         "invalid parameters for `setvar`: CTAB is read-only"},
        {"setvar",
         {{"name", "osmode"}, {"value", true}},
         "invalid parameters for `setvar`: invalid value for OSMODE"},
        // A null value is given, and refused by the variable.
        {"setvar",
         {{"name", "orthomode"}, {"value", nullptr}},
         "invalid parameters for `setvar`: invalid value for ORTHOMODE"},
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        const Settings before = s.settings;
        const std::uint64_t rev = revision(s);
        EXPECT_EQ(run_error(s, c.command, c.args), c.text) << c.args.dump();
        EXPECT_EQ(s.settings, before) << c.args.dump();
        // A refused run leaves the revision alone, unlike the ignored arguments of OSNAP and
        // DSETTINGS, which still raise it.
        EXPECT_EQ(revision(s), rev) << c.args.dump();
    }
}

TEST(SettingsVariables, GetvarNamesTheVariableInCapitals) {
    Session s = with_drawing();
    s.settings.osmode = 37;
    EXPECT_EQ(run(s, "getvar", {{"name", "osmode"}}), json({{"name", "OSMODE"}, {"value", 37}}));
    // Found through the trimmed name, reported as given apart from the case.
    EXPECT_EQ(run(s, "getvar", {{"name", " OsMode "}}),
              json({{"name", " OSMODE "}, {"value", 37}}));
}

TEST(SettingsVariables, SetvarAnswersWhatGetvarNowGives) {
    // The value read back can differ from the value sent: "0" comes back as the number 0, and
    // 32768 + 5 as 5 because only 15 bits are kept. `polarang` reads back in degrees although the
    // settings hold radians. A name that does not exist yet is created here, where GETVAR would
    // refuse it.
    struct Case {
        json name;
        json value;
        json read_back;
    };
    const std::vector<Case> cases = {
        {"orthomode", 1, 1},      {"OrthoMode", "0", 0},
        {"osmode", 32768 + 5, 5}, {"snapunit", {10.5, 2}, {10.5, 2.0}},
        {"polarang", 45, 45.0},   {"newvar", 7, 7}, // a new header variable
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        const std::uint64_t rev = revision(s);
        const json out = run(s, "setvar", {{"name", c.name}, {"value", c.value}});
        const json get = run(s, "getvar", {{"name", c.name}});
        // SETVAR must answer with the value as stored, so its whole answer is compared with a
        // GETVAR that follows it.
        EXPECT_EQ(out, get) << c.name;
        EXPECT_EQ(out["value"], c.read_back) << c.name;
        EXPECT_EQ(revision(s), rev + 1) << c.name;
    }
    Session s = with_drawing();
    run(s, "setvar", {{"name", "orthomode"}, {"value", 1}});
    EXPECT_TRUE(s.settings.orthomode);
}

TEST(SettingsVariables, SysvarsIsTheListing) {
    Session s = with_drawing();
    s.settings.osmode = 3;
    const json out = run(s, "sysvars", json::object());
    EXPECT_EQ(out, sysvars::list(s));
    EXPECT_EQ(out["OSMODE"], 3);
    // CTAB has a value that SETVAR can show, but it is left out of the listing.
    EXPECT_FALSE(out.contains("CTAB"));
    // Never fails, with or without a drawing or arguments.
    Session none = Session::empty();
    EXPECT_EQ(run(none, "sysvars", nullptr), sysvars::list(none));
}

// --- Value text ---

TEST(SettingsShowValue, TextOfEachKind) {
    // Text loses its quotes and lists are joined with commas at every depth, so [[1,2],"x"]
    // becomes 1,2,x. Objects stay as JSON, and a floating-point number keeps its fraction: 3.0
    // does not turn into 3.
    const std::vector<std::pair<json, std::string>> cases = {
        {"abc", "abc"},
        {"", ""},
        {"say \"hi\"", "say \"hi\""},
        {json::array({10.5, 2.0, 0.0}), "10.5,2.0,0.0"},
        {json::array({"a b", "c"}), "a b,c"},
        {json::array({json::array({1, 2}), "x"}), "1,2,x"},
        {json::array(), ""},
        {true, "true"},
        {false, "false"},
        {nullptr, "null"},
        {4133, "4133"},
        {-2, "-2"},
        {2.5, "2.5"},
        {3.0, "3.0"},
        {{{"x", 1.0}, {"y", 2.0}, {"z", 0.0}}, R"({"x":1.0,"y":2.0,"z":0.0})"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(st::show_value(value), text) << value.dump();
}

// --- The SETVAR machine ---

std::unique_ptr<zendral_engine::Interactive> started(const Session& s) {
    const zendral_engine::CommandSpec* spec = find_command("setvar");
    EXPECT_NE(spec->starter, nullptr);
    auto m = spec->starter(s);
    EXPECT_TRUE(m.ok());
    // The starter's result owns the machine, and the move hands that ownership to the test.
    return std::move(*m);
}

// Hands the machine one input. If the input itself fails, this returns Cancelled, a step that no
// test here expects, so the caller's comparison fails too.
Step feed(zendral_engine::Interactive& m, Session& s, Input in) {
    auto step = m.input(s, std::move(in));
    EXPECT_TRUE(step.ok());
    return step.ok() ? *step : Step::Cancelled;
}

Input text(std::string t) {
    return Input{Input::Text{std::move(t)}};
}

TEST(SettingsSetvarMachine, Prompts) {
    Session s = with_drawing();
    auto m = started(s);
    EXPECT_EQ(m->name(), "SETVAR");
    // The flags not named keep their defaults. Both prompts are compared with the whole struct, so
    // a further kind of input accepted by either would show up.
    const Accept typed{.number = true, .text = true, .enter = true};

    zendral_engine::Prompt ask = m->prompt(s);
    EXPECT_EQ(ask.message, "Enter variable name");
    EXPECT_EQ(ask.keywords, std::vector<std::string>{"?"});
    EXPECT_EQ(ask.default_, std::nullopt);
    EXPECT_EQ(ask.accept, typed);

    s.settings.orthomode = false;
    // Blanks and the tab around the name are dropped and the name is put in capitals before the
    // next prompt shows it.
    EXPECT_EQ(feed(*m, s, text("  orthomode\t")), Step::Continue);
    zendral_engine::Prompt value = m->prompt(s);
    EXPECT_EQ(value.message, "Enter new value for ORTHOMODE");
    EXPECT_TRUE(value.keywords.empty());
    EXPECT_EQ(value.default_, "0");
    EXPECT_EQ(value.accept, typed);
    EXPECT_EQ(value.display(), "Enter new value for ORTHOMODE <0>:");

    // A point variable shows its coordinates as they are typed.
    ASSERT_TRUE(sysvars::set(s, "SNAPUNIT", json::array({10.5, 2})).ok());
    // Filling in the variable by hand puts the machine at its second prompt without a name being
    // fed first.
    st::SetvarM snap;
    snap.variable = "SNAPUNIT";
    EXPECT_EQ(snap.prompt(s).default_, "10.5000,2.0000");
}

// A point is shown as the user types it, in the drawing's linear units; a
// height only when there is one, and anything that is no point as before.
TEST(SettingsShowValue, PointsInTheDrawingsUnits) {
    Session s = with_drawing();
    const json limits = {{"x", 420.0}, {"y", 297.0}, {"z", 0.0}};
    struct Case {
        std::int64_t lunits, luprec;
        json value;
        std::string shown;
    };
    // A point is an object with numeric x and y, or a list of two numbers. A height of 0 is left
    // out and a height of 3 is shown. An object with a coordinate that is not a number, or without
    // y, stays JSON with its keys sorted, hence w before x; a list of four is just joined with
    // commas.
    const std::vector<Case> cases = {
        {2, 4, limits, "420.0000,297.0000"},
        {2, 0, limits, "420,297"},
        {2, 2, {{"x", -1.5}, {"y", 2.25}, {"z", 3.0}}, "-1.50,2.25,3.00"},
        {2, 4, json::array({10.5, 2}), "10.5000,2.0000"},
        {4, 0, {{"x", 12.0}, {"y", 9.0}}, "1'-0\",0'-9\""},
        {2, 4, {{"x", 1.0}, {"y", "a"}}, R"({"x":1.0,"y":"a"})"},
        {2, 4, {{"x", 1.0}, {"w", 2.0}}, R"({"w":2.0,"x":1.0})"},
        {2, 4, json::array({1.0, 2.0, 3.0, 4.0}), "1.0,2.0,3.0,4.0"},
        {2, 4, 2.5, "2.5"},
        {2, 4, "text", "text"},
    };
    for (const Case& c : cases) {
        // LUNITS chooses the notation and LUPREC the precision. With 2 and 4 the value 420 reads
        // 420.0000; with 4 and 0 the value 12 reads 1'-0".
        ASSERT_TRUE(sysvars::set(s, "LUNITS", c.lunits).ok());
        ASSERT_TRUE(sysvars::set(s, "LUPREC", c.luprec).ok());
        EXPECT_EQ(st::show_value(s, c.value), c.shown) << c.value.dump();
    }
}

// LIMMAX typed at the command line asks for its new value with the limit as
// it is typed, not as its JSON.
TEST(SettingsSetvarMachine, PointDefaultAtTheCommandLine) {
    Session s = with_drawing();
    ASSERT_TRUE(sysvars::set(s, "LIMMAX", json::array({420, 297})).ok());
    // Typing a variable's name as a command skips the name prompt. The session holds the running
    // machine, so the prompt is read from the session.
    ASSERT_TRUE(s.cmdline("limmax").ok());
    const std::optional<zendral_engine::Prompt> prompt = s.current_prompt();
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(prompt->display(), "Enter new value for LIMMAX <420.0000,297.0000>:");
}

TEST(SettingsSetvarMachine, TypedNameThenValueSetsIt) {
    Session s = with_drawing();
    s.settings.orthomode = false;
    auto m = started(s);
    const std::uint64_t rev = revision(s);
    EXPECT_EQ(feed(*m, s, text("orthomode")), Step::Continue);
    // Giving the name changes nothing yet; the revision rises only once the value has been stored.
    EXPECT_EQ(revision(s), rev);
    EXPECT_EQ(feed(*m, s, text("1")), Step::Done);
    EXPECT_TRUE(s.settings.orthomode);
    EXPECT_EQ(revision(s), rev + 1);
    // A value that is accepted leaves no line in the history.
    EXPECT_TRUE(s.history.empty());
}

// Unknown and read-only names both end the command with one history line and no value prompt. The
// unknown name is trimmed and capitalised but keeps its inner blank. This is stricter than the
// JSON form of SETVAR, which creates a variable it does not know.
TEST(SettingsSetvarMachine, NamesThatEndTheCommand) {
    struct Case {
        const char* typed;
        const char* line;
    };
    const Case cases[] = {
        {"nosuchvar", "Unknown variable NOSUCHVAR. Type SETVAR ? to list variables."},
        {" NoSuch Var ", "Unknown variable NOSUCH VAR. Type SETVAR ? to list variables."},
        {"ctab", "CTAB = Model (read only)"},
        {"DwgName", "DWGNAME = Drawing1 (read only)"},
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        const Settings before = s.settings;
        auto m = started(s);
        EXPECT_EQ(feed(*m, s, text(c.typed)), Step::Done) << c.typed;
        EXPECT_EQ(s.history, std::vector<std::string>{c.line}) << c.typed;
        EXPECT_EQ(s.settings, before);
    }
}

// A refused value adds one line to the history and leaves the machine at the same prompt, so the
// user can try again. Enter there keeps the old value, adds no second line and leaves the revision
// alone.
TEST(SettingsSetvarMachine, RefusedValueAsksAgainAndEnterEndsQuietly) {
    Session s = with_drawing();
    s.settings.osmode = 4133;
    auto m = started(s);
    ASSERT_EQ(feed(*m, s, text("osmode")), Step::Continue);
    const std::uint64_t rev = revision(s);
    EXPECT_EQ(feed(*m, s, text("abc")), Step::Continue);
    EXPECT_EQ(s.history, std::vector<std::string>{"SETVAR: invalid value for OSMODE"});
    EXPECT_EQ(m->prompt(s).message, "Enter new value for OSMODE");
    EXPECT_EQ(feed(*m, s, Input{Input::Enter{}}), Step::Done);
    EXPECT_EQ(s.settings.osmode, 4133u);
    EXPECT_EQ(revision(s), rev);
    EXPECT_EQ(s.history.size(), 1u);
}

// Points, selections and unknown keywords are swallowed at both prompts: the machine answers
// Continue, stays where it is and writes nothing to the history.
TEST(SettingsSetvarMachine, OtherInputsChangeNothing) {
    Session s = with_drawing();
    const Settings before = s.settings;
    const std::vector<Input> others = {
        Input{Input::Point{{1.0, 2.0}}},
        Input{Input::Selection{{zendral_model::Handle{0x1A}}}},
        Input{Input::Keyword{"Other"}},
    };
    auto m = started(s);
    // feed takes its input by value, so each pass hands over a copy and the same list can be used
    // again at the value prompt.
    for (const Input& in : others) EXPECT_EQ(feed(*m, s, in), Step::Continue);
    EXPECT_EQ(m->prompt(s).message, "Enter variable name");
    ASSERT_EQ(feed(*m, s, text("gridmode")), Step::Continue);
    for (const Input& in : others) EXPECT_EQ(feed(*m, s, in), Step::Continue);
    // "?" once the name is known is no listing.
    EXPECT_EQ(feed(*m, s, Input{Input::Keyword{"?"}}), Step::Continue);
    EXPECT_EQ(m->prompt(s).message, "Enter new value for GRIDMODE");
    EXPECT_TRUE(s.history.empty());
    EXPECT_EQ(s.settings, before);

    // Enter at the name prompt ends at once.
    auto fresh = started(s);
    EXPECT_EQ(feed(*fresh, s, Input{Input::Enter{}}), Step::Done);
    EXPECT_TRUE(s.history.empty());
}

TEST(SettingsSetvarMachine, QuestionMarkListsEveryVariable) {
    Session s = with_drawing();
    s.settings.osmode = 4133;
    ASSERT_TRUE(sysvars::set(s, "SNAPUNIT", json::array({10.5, 2})).ok());
    auto m = started(s);
    EXPECT_EQ(feed(*m, s, Input{Input::Keyword{"?"}}), Step::Done);

    const json all = sysvars::list(s);
    // One history line per variable. This is fatal on a mismatch, since the checks below read
    // those lines.
    ASSERT_EQ(s.history.size(), all.size());
    // A lower bound that keeps the sorting loop from passing on an empty or nearly empty listing.
    ASSERT_GT(s.history.size(), 50u);
    // Sorted by name; each name padded to 12 columns and one blank.
    for (std::size_t i = 1; i < s.history.size(); ++i) EXPECT_LT(s.history[i - 1], s.history[i]);
    // Finds the line that starts with the name followed by a blank; the blank keeps a short name
    // from matching a longer one that begins with it. Without a match it returns an empty string,
    // which fails the comparisons below.
    auto line_of = [&](std::string_view name) {
        for (const std::string& line : s.history)
            if (line.rfind(std::string(name) + ' ', 0) == 0) return line;
        return std::string();
    };
    EXPECT_EQ(line_of("OSMODE"), "OSMODE       4133");
    EXPECT_EQ(line_of("SNAPUNIT"), "SNAPUNIT     10.5000,2.0000");
    // Checks only the column: 7 letters and 6 blanks make 13 characters, and the value after them
    // is left open.
    EXPECT_EQ(line_of("PICKBOX").substr(0, 13), "PICKBOX      ");
    // A name of 12 or more is not cut: one blank follows it.
    EXPECT_EQ(line_of("PLOTTRANSPARENCYOVERRIDE"), "PLOTTRANSPARENCYOVERRIDE 1");
    // The value begins after 13 characters, 12 for the padded name and one blank, so the line is
    // exactly that much longer than the value's text.
    EXPECT_EQ(line_of("GRIDMAJOR").size(), 13 + st::show_value(s, all["GRIDMAJOR"]).size());
}

} // namespace
