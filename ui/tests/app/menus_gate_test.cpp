// The interface command gate: which ids it claims with which parameters, what
// each claimed command answers and which state it changes, and the file
// sequences through the open and save dialogs.
#include "zendral_ui/app/menus.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <functional>
#include <memory>

#include <nlohmann/json.hpp>

#include "docking/docking_command.hpp"

namespace zendral_ui::menus {
namespace {

using nlohmann::json;
using zendral_engine::Session;

// An application with one new, unsaved drawing.
CadApp make_app() {
    // The session starts empty, so the drawing added here is docs[0] and has no path. Cases that
    // need a saved drawing set docs[0].path themselves, and those that need several add them with
    // further new_drawing calls.
    CadApp app = CadApp::make(Session::empty());
    app.session.new_drawing(false);
    return app;
}

json params_of(const char* text) {
    // A null pointer and "{}" must stay different: a null value means the command was typed
    // without arguments, which the gate treats as an interactive call, while an empty object
    // counts as arguments for many ids. Malformed text makes json::parse throw, which fails the
    // test that used it.
    return text == nullptr ? json(nullptr) : json::parse(text);
}

// History lines added since `from` (all of them when the history was emptied).
std::vector<std::string> echoed_since(const CadApp& app, std::size_t from) {
    // A mark can end up past the end when the command under test clears the history. For
    // ui.cmdline.clear the mark counts "old line", the history then has size 0, and without this
    // reset the range would begin behind its own end.
    if (from > app.session.history.size()) from = 0;
    return {app.session.history.begin() + static_cast<std::ptrdiff_t>(from),
            app.session.history.end()};
}

// Makes a drawing count as having unsaved changes without editing it. The caller must pass an
// index that exists, as nothing is checked here.
void mark_modified(CadApp& app, std::size_t index) {
    auto& doc = app.session.docs[index];
    // The copy holds the same content, but the document now points at another object, and that is
    // enough for the close sequence to ask about it.
    doc.drawing = std::make_shared<const zendral_model::Drawing>(*doc.drawing);
}

// --- Which ids are claimed ---

TEST(Gate, ClaimsOnlyWhatItServes) {
    // A case passes or fails on the claim alone. A command that is claimed and then answers an
    // error still counts as claimed, so the outcome of the command has to be checked by the tests
    // further down.
    struct Case {
        const char* id;
        const char* params; // JSON text; nullptr for null
        bool claimed;
    };
    // The pairs matter more than single rows: an id with null parameters next to the same id with
    // arguments shows where the line is drawn. For "layers" any object hands the call to the
    // engine, while "ui.open" still opens its dialog for "{}" and gives way once a path or data is
    // present.
    const Case cases[] = {
        // Engine names stand for a dialog only when started without arguments.
        {"layers", nullptr, true},
        {"layers", R"({"name": "A"})", false},
        {"LAYERS", nullptr, false}, // ids compare exactly
        {"units", "{}", false},
        {"stylesmanager", nullptr, true},
        {"stylesmanager", "{}", false},
        {"hatch", nullptr, true},
        {"gd", nullptr, true},
        {"hatch", R"({"points": [[0, 0]]})", false},
        {"he", "{}", false},
        // Only interactive calls open file dialogs.
        {"open", nullptr, true},
        {"open", R"({"path": "/x.dxf"})", false},
        {"ui.open", "{}", true},
        {"ui.open", R"({"path": "/x.dxf"})", false},
        {"ui.open", R"({"data": ""})", false},
        {"saveas", R"({"path": "/x.dxf"})", false},
        {"close", "{}", false},
        {"closeall", R"({"x": 1})", false},
        {"export", nullptr, true},
        {"export", "{}", false},
        // Recent-file positions: an optional "+" and digits within 64 bits.
        {"ui.recent.-1", nullptr, false},
        {"ui.recent.a", nullptr, false},
        {"ui.recent.", nullptr, false},
        {"ui.recent.99999999999999999999", nullptr, false},
        {"ui.dialog.nosuch", nullptr, false},
        // Typed names of the properties command open its palette.
        {"properties", nullptr, true},
        {"pr", nullptr, true},
        {"properties", "{}", false},
        {"ch", R"({"x": 1})", false},
        {"PR", nullptr, false},
        // What needs a subsystem that is not there goes on to the engine.
        {"veredazuz", nullptr, true},
        {"qc", nullptr, true},
        {"veredazuz", R"({"expr": "1"})", false},
        {"recover", nullptr, false}, // no open-file service
        {"ui.no.such", "{}", false},
        {"line", nullptr, false},
    };
    // Each row gets its own application, because a claimed command really runs and may open a
    // dialog or begin closing drawings. No dialog services are installed here, which is why
    // "recover" is passed on although "open" is claimed.
    for (const Case& c : cases) {
        CadApp app = make_app();
        EXPECT_EQ(run_ui_command(app, c.id, params_of(c.params)).has_value(), c.claimed)
            << c.id << " " << (c.params ? c.params : "null");
    }
}

// --- Answers and state changes ---

struct StateCase {
    // One row describes a command, its set-up and what must hold afterwards. Rows are independent
    // of each other, since run_cases builds a fresh application for each.
    const char* id;
    const char* params;
    // Writing nullptr here gives a JSON null, the answer of commands that have nothing to report.
    // It is compared as a whole, so a row must list each key of an object answer.
    json result;                         // expected value; ignored when `error` is set
    // A null pointer means that success is expected. The text is borrowed, so a message built at
    // run time must be held in a string that outlives the run_cases call, as Preferences does with
    // its named strings.
    const char* error;                   // expected error text
    std::function<void(CadApp&)> before; // set-up, may be empty
    // May be empty too. It is also run after an expected error, which lets a row name the one
    // value that a refusal must leave alone.
    std::function<bool(const CadApp&)> after;
    // The exact lines added to the history, in order. An empty list is a check in itself: it
    // requires that the command said nothing.
    std::vector<std::string> echoed;
};

// Runs the rows in order and stops at the first fatal assertion, which leaves this function; the
// rows after it are then not tried. Each message carries the id and parameters, since all failures
// are reported from the same few lines.
void run_cases(const std::vector<StateCase>& cases) {
    for (const StateCase& c : cases) {
        CadApp app = make_app();
        if (c.before) c.before(app);
        // The snapshot and the history mark are both taken after the set-up. Taken earlier, a line
        // echoed by the set-up, such as "old line", or a dialog it opened would be blamed on the
        // command.
        const UiState state_before = app.ui_state;
        const std::size_t mark = app.session.history.size();
        const auto r = run_ui_command(app, c.id, params_of(c.params));
        const std::string what = std::string(c.id) + " " + (c.params ? c.params : "null");
        // Two layers are unwrapped one after the other: the outer optional says whether the gate
        // claimed the id, the inner result whether the command succeeded. Reading the inner one
        // before this check would dereference an empty optional.
        ASSERT_TRUE(r.has_value()) << what;
        if (c.error != nullptr) {
            ASSERT_FALSE(*r) << what;
            EXPECT_EQ(r->error(), c.error) << what;
            // Comparing the whole interface state catches a command that changes something first
            // and validates afterwards, whichever field it touched.
            EXPECT_EQ(app.ui_state, state_before) << what << ": a failure changes nothing";
        } else {
            ASSERT_TRUE(*r) << what << ": " << r->error();
            EXPECT_EQ((*r)->get(), c.result) << what;
        }
        if (c.after) {
            EXPECT_TRUE(c.after(app)) << what;
        }
        // Checked for failures as well: an expected error comes back as the result and must not
        // also be written to the history by the gate.
        EXPECT_EQ(echoed_since(app, mark), c.echoed) << what;
    }
}

TEST(Gate, Dialogs) {
    // Builds a check for the open dialog, with nullptr standing for none open. The null test comes
    // first because comparing the stored string with a null character pointer would be undefined
    // behaviour.
    auto dialog_is = [](const char* name) {
        return [name](const CadApp& a) {
            return name == nullptr ? !a.ui_state.dialog.has_value() : a.ui_state.dialog == name;
        };
    };
    // Puts a dialog up before the command runs, so that a row can show it being replaced, closed
    // or left alone.
    auto with_dialog = [](const char* name) {
        return [name](CadApp& a) { a.ui_state.dialog = name; };
    };
    // The short names and the long ones must end in the same dialog. The two parametersclose rows
    // belong together: with "layers" open it leaves that dialog up, and with "parameters" open it
    // closes it, so it is not a general close as ui.dialog.close is.
    run_cases({
        {"la", nullptr, nullptr, nullptr, {}, dialog_is("layers"), {}},
        {"qs", nullptr, nullptr, nullptr, {}, dialog_is("qselect"), {}},
        {"un", nullptr, nullptr, nullptr, {}, dialog_is("units"), {}},
        {"se", nullptr, nullptr, nullptr, {}, dialog_is("dsettings"), {}},
        {"par", nullptr, nullptr, nullptr, {}, dialog_is("parameters"), {}},
        {"csettings", nullptr, nullptr, nullptr, {}, dialog_is("csettings"), {}},
        {"constraintsettings", nullptr, nullptr, nullptr, {}, dialog_is("csettings"), {}},
        {"stylesmanager", nullptr, nullptr, nullptr, {}, dialog_is("stylesmanager"), {}},
        {"ui.dialog.about",
         R"({"x": 1})",
         nullptr,
         nullptr,
         with_dialog("layers"),
         dialog_is("about"),
         {}},
        {"ui.dialog.commands", nullptr, nullptr, nullptr, {}, dialog_is("commands"), {}},
        {"ui.dialog.close",
         nullptr,
         nullptr,
         nullptr,
         with_dialog("about"),
         dialog_is(nullptr),
         {}},
        {"parametersclose",
         nullptr,
         nullptr,
         nullptr,
         with_dialog("layers"),
         dialog_is("layers"),
         {}},
        {"parametersclose",
         nullptr,
         nullptr,
         nullptr,
         with_dialog("parameters"),
         dialog_is(nullptr),
         {}},
    });
}

// The rule for the toggle ids: an object whose "on" is a boolean sets the flag to that value, and
// anything else flips it. The same steps are run against each flag, so a toggle wired to the wrong
// member shows up.
TEST(Gate, TogglesFollowTheToggleRule) {
    struct Flag {
        const char* id;
        // A pointer to member lets one loop read the flag that belongs to each id. A new toggle
        // needs only a row in the table below.
        bool UiState::*member;
    };
    const Flag flags[] = {
        {"ui.toggle.toolbar", &UiState::showToolbar},
        {"ui.toggle.cmdline", &UiState::showCommandLine},
        {"ui.toggle.ucsicon", &UiState::showUcsIcon},
        {"ui.toggle.viewcube", &UiState::showViewcube},
        {"ui.toggle.statusbar", &UiState::showStatusBar},
        {"ui.toggle.filetabs", &UiState::showFileTabs},
        {"ui.toggle.palettes", &UiState::showPalettes},
        {"ui.toggle.toolsets", &UiState::showToolsets},
        {"ui.toggle.menubar", &UiState::inWindowMenu},
        {"ui.toggle.systemcursor", &UiState::systemCursor},
    };
    for (const Flag& f : flags) {
        CadApp app = make_app();
        // The defaults differ in meaning from flag to flag, so the expected values of the first
        // two steps are derived from whatever this flag starts as.
        const bool start = app.ui_state.*f.member;
        struct Step {
            const char* params;
            bool expected;
        };
        // The steps share one application and build on each other. For a flag that starts true the
        // values run false, true, true, false, false, true; for one that starts false they run
        // true, false, true, false, false, true. Changing the order changes what the flipping
        // steps must give.
        const Step steps[] = {
            {nullptr, !start},           // flips
            {R"({"on": "yes"})", start}, // not a boolean: flips
            {R"({"on": true})", true},   // sets
            {R"({"on": false})", false}, // sets
            {R"({"on": false})", false}, // sets again, no flip
            {"[false]", true},           // not an object: flips
        };
        // Leaving out the one step for the tool sets does not disturb those after it, because the
        // next step sets the flag to false whatever it was. That step would fail here, as its
        // answer is the workspace and not null; PanelCommandsChangeTheWorkspace covers it.
        for (const Step& s : steps) {
            // Opening the tool sets belongs to the panel workspace.
            if (f.member == &UiState::showToolsets && s.params != nullptr &&
                s.params == std::string_view(R"({"on": true})"))
                continue;
            const auto r = run_ui_command(app, f.id, params_of(s.params));
            ASSERT_TRUE(r && *r) << f.id;
            EXPECT_EQ((*r)->get(), json(nullptr)) << f.id;
            EXPECT_EQ(app.ui_state.*f.member, s.expected)
                << f.id << " " << (s.params ? s.params : "null");
        }
    }
}

// Commands whose effect lies in different places: the expanded history belongs to the command
// line, most of the rest to UiState, and quitting to the application. The line count is held
// within bounds: 40 becomes 12 and 5 is kept, while -1, 2.0, 2e0 and the string "4" all answer 3.
// textscr switches the history on even when told "on": false, so it is no toggle.
TEST(Gate, InterfaceState) {
    run_cases({
        {"ui.toggle.history",
         nullptr,
         json{{"on", true}},
         nullptr,
         {},
         [](const CadApp& a) { return a.cmdline.history_expanded; },
         {}},
        {"textscr",
         R"({"on": false})",
         json{{"on", true}},
         nullptr,
         [](CadApp& a) { a.cmdline.history_expanded = true; },
         [](const CadApp& a) { return a.cmdline.history_expanded; },
         {}},
        {"ui.cmdline.lines",
         R"({"lines": 40})",
         json{{"lines", 12}},
         nullptr,
         {},
         [](const CadApp& a) { return a.ui_state.historyLines == 12; },
         {}},
        {"ui.cmdline.lines",
         R"({"lines": 5})",
         json{{"lines", 5}},
         nullptr,
         {},
         [](const CadApp& a) { return a.ui_state.historyLines == 5; },
         {}},
        {"ui.cmdline.lines", R"({"lines": -1})", json{{"lines", 3}}, nullptr, {}, {}, {}},
        {"ui.cmdline.lines", R"({"lines": 2.0})", json{{"lines", 3}}, nullptr, {}, {}, {}},
        {"ui.cmdline.lines", R"({"lines": 2e0})", json{{"lines", 3}}, nullptr, {}, {}, {}},
        {"ui.cmdline.lines", R"({"lines": "4"})", json{{"lines", 3}}, nullptr, {}, {}, {}},
        {"ui.cmdline.clear",
         nullptr,
         nullptr,
         nullptr,
         [](CadApp& a) { a.session.echo("old line"); },
         [](const CadApp& a) { return a.session.history.empty(); },
         {}},
        {"ui.start",
         nullptr,
         nullptr,
         nullptr,
         {},
         [](const CadApp& a) { return a.ui_state.startTab; },
         {}},
        {"ui.hidepalettes",
         nullptr,
         nullptr,
         nullptr,
         {},
         [](const CadApp& a) { return !a.ui_state.showToolsets && !a.ui_state.showPalettes; },
         {}},
        {"ui.quit",
         nullptr,
         nullptr,
         nullptr,
         {},
         [](const CadApp& a) { return a.quit_requested; },
         {}},
        {"ui.noop", R"({"x": 1})", nullptr, nullptr, {}, {}, {}},
    });
}

// Gives both kinds of state values that differ from the defaults, those that must survive and
// those that must go, and then compares the complete state. A field left at its default would pass
// either way and prove nothing.
TEST(Gate, ResetPalettesKeepsThePreferencesAndRecentFiles) {
    CadApp app = make_app();
    UiState& s = app.ui_state;
    // Closing a panel moves the docking layout away from its default, so the comparison at the end
    // also shows that the layout is rebuilt.
    ASSERT_TRUE(run_ui_command(app, "ui.dock", json{{"operation", "close"}, {"panel", "layers"}}));
    s.showToolsets = false;
    s.theme = ThemePref::Light;
    s.interfaceLanguage = i18n::Preference::De;
    s.animations = AnimationPref::Off;
    // This application has no DWG writer, and ui.saveformat would refuse the value, so it is
    // stored directly. The reset must carry it over as it stands, without judging it again.
    s.saveFormat = SaveFormat::Dwg;
    s.saveVersion = "2004";
    s.inWindowMenu = true;
    s.recentFiles = {"/a.dxf"};
    s.showToolbar = false;
    s.startTab = true;
    s.dialog = "about";
    s.historyLines = 7;
    s.toolsetTab = "Annotation";
    ASSERT_TRUE(run_ui_command(app, "ui.resetpalettes", nullptr));

    // Starts from the defaults and adds back just what a reset keeps. The toolbar, start tab,
    // dialog, line count, tool set tab and layout are left out on purpose: a field not named below
    // is expected to return to its default.
    UiState expected = UiState::defaults();
    expected.theme = ThemePref::Light;
    expected.interfaceLanguage = i18n::Preference::De;
    expected.animations = AnimationPref::Off;
    expected.saveFormat = SaveFormat::Dwg;
    expected.saveVersion = "2004";
    expected.inWindowMenu = true;
    expected.recentFiles = {"/a.dxf"};
    EXPECT_EQ(app.ui_state, expected);
    // The line count was 7 before the reset. Naming the number pins the default itself, which the
    // comparison above would not notice changing.
    EXPECT_EQ(app.ui_state.historyLines, 3u);
}

TEST(Gate, Preferences) {
    // Longer than an error message will quote. The messages below show the first 40 characters
    // between quotation marks, so 100 letters must come back as 40.
    const std::string long_text(100, 'q');
    const std::string forty = "\"" + std::string(40, 'q') + "\"";
    static const std::string kAnimError =
        "unknown animations choice " + forty + " (system, on or off)";
    static const std::string kVersionError =
        "unknown version " + forty + " (2000, 2004, 2007, 2010, 2013 or 2018)";
    static const std::string kLangError =
        "language must be auto, en, uk, pt-BR, de, es, cs, ru, fr, zh, it, ko, sv or ar";
    // Built through json so that the long text is quoted properly. The rows keep a pointer into
    // this string, so it must stay alive until run_cases has returned.
    const std::string anim_params = json{{"animations", long_text}}.dump();
    const std::string version_params = json{{"version", long_text}}.dump();
    // Checks the stored preference, which can differ from the theme shown: "system" is stored as
    // such while the answer's "shown" is light or dark.
    auto theme_is = [](ThemePref t) {
        return [t](const CadApp& a) { return a.ui_state.theme == t; };
    };
    auto version_is = [](const char* v) {
        return [v](const CadApp& a) { return a.ui_state.saveVersion == v; };
    };
    // Stands for a last frame drawn in the light theme. With it the system preference reports
    // "light" as shown and without it "dark"; an explicit dark preference reports "dark" in spite
    // of it.
    auto applied_light = [](CadApp& a) { a.applied_theme = 1; };
    static const char* const kNoDwgWriter =
        "DWG cannot be the default save format: this build has no DWG writer";
    // A refused format must leave the earlier choice in place, which for a fresh application is
    // DXF.
    auto stays_dxf = [](const CadApp& a) { return a.ui_state.saveFormat == SaveFormat::Dxf; };
    // The commands differ in how strictly they read a value. A theme may have capitals and a
    // trailing blank, "DARK " being dark, whereas the animation choice "On" is refused. A version
    // may be a number, a release name or a code: 2004, "R2010" and AC1027 give 2004, 2010 and
    // 2013. Where a value is missing, these settings answer with the current one and echo nothing;
    // a change is echoed. An id that ends in a value, such as ui.theme.light, wins over the
    // parameters.
    run_cases({
        // Theme.
        {"ui.theme",
         R"({"theme": "DARK "})",
         json{{"shown", "dark"}, {"theme", "dark"}},
         nullptr,
         [](CadApp& a) { a.ui_state.theme = ThemePref::Light; },
         theme_is(ThemePref::Dark),
         {}},
        {"ui.theme", "{}", json{{"shown", "dark"}, {"theme", "dark"}}, nullptr, {}, {}, {}},
        {"ui.theme",
         R"({"theme": 3})",
         json{{"shown", "dark"}, {"theme", "dark"}},
         nullptr,
         {},
         {},
         {}},
        {"ui.theme",
         R"({"theme": " blue"})",
         nullptr,
         "unknown theme \" blue\" (system, light or dark)",
         {},
         {},
         {}},
        {"ui.theme.light",
         R"({"theme": "dark"})",
         json{{"shown", "light"}, {"theme", "light"}},
         nullptr,
         {},
         theme_is(ThemePref::Light),
         {}},
        // The system preference shows what the last frame applied.
        {"ui.theme.system",
         nullptr,
         json{{"shown", "dark"}, {"theme", "system"}},
         nullptr,
         {},
         theme_is(ThemePref::System),
         {}},
        {"ui.theme.system",
         nullptr,
         json{{"shown", "light"}, {"theme", "system"}},
         nullptr,
         applied_light,
         {},
         {}},
        {"ui.theme.dark",
         nullptr,
         json{{"shown", "dark"}, {"theme", "dark"}},
         nullptr,
         applied_light,
         {},
         {}},
        // Animations.
        {"ui.animations",
         R"({"animations": "off"})",
         json{{"animations", "off"}, {"show", false}},
         nullptr,
         {},
         [](const CadApp& a) { return a.ui_state.animations == AnimationPref::Off; },
         {"Animation effects are off"}},
        {"ui.animations", anim_params.c_str(), nullptr, kAnimError.c_str(), {}, {}, {}},
        {"ui.animations",
         R"({"animations": "On"})",
         nullptr,
         "unknown animations choice \"On\" (system, on or off)",
         {},
         {},
         {}},
        {"ui.animations",
         "{}",
         json{{"animations", "system"}, {"show", true}},
         nullptr,
         {},
         {},
         {}},
        {"ui.animations.on",
         nullptr,
         json{{"animations", "on"}, {"show", true}},
         nullptr,
         [](CadApp& a) { a.system_animations = 0; },
         {},
         {"Animation effects are on"}},
        {"ui.animations.system",
         nullptr,
         json{{"animations", "system"}, {"show", false}},
         nullptr,
         [](CadApp& a) { a.system_animations = 0; },
         {},
         {"Animation effects follow the system setting (off)"}},
        {"ui.animations.system",
         nullptr,
         json{{"animations", "system"}, {"show", true}},
         nullptr,
         {},
         {},
         {"Animation effects follow the system setting (on)"}},
        // Save format: DWG only where this build writes it.
        {"ui.saveformat",
         R"({"format": "dwg"})",
         json{{"saveFormat", "dwg"}},
         nullptr,
         [](CadApp& a) { a.services.dwg_writable = true; },
         [](const CadApp& a) { return a.ui_state.saveFormat == SaveFormat::Dwg; },
         {"New drawings will be saved as DWG"}},
        {"ui.saveformat", R"({"format": "dwg"})", nullptr, kNoDwgWriter, {}, stays_dxf, {}},
        {"ui.saveformat.dwg", nullptr, nullptr, kNoDwgWriter, {}, stays_dxf, {}},
        {"ui.saveformat",
         R"({"format": "pdf"})",
         nullptr,
         "unknown save format \"pdf\" (dxf or dwg)",
         {},
         {},
         {}},
        {"ui.saveformat", R"({"format": 1})", json{{"saveFormat", "dxf"}}, nullptr, {}, {}, {}},
        {"ui.saveformat.dxf",
         nullptr,
         json{{"saveFormat", "dxf"}},
         nullptr,
         [](CadApp& a) { a.ui_state.saveFormat = SaveFormat::Dwg; },
         {},
         {"New drawings will be saved as DXF"}},
        // Save version.
        {"ui.saveversion",
         R"({"version": 2004})",
         json{{"saveVersion", "2004"}},
         nullptr,
         {},
         version_is("2004"),
         {"New drawings will be saved as version 2004"}},
        {"ui.saveversion",
         R"({"version": "R2010"})",
         json{{"saveVersion", "2010"}},
         nullptr,
         {},
         version_is("2010"),
         {"New drawings will be saved as version 2010"}},
        {"ui.saveversion.AC1027",
         nullptr,
         json{{"saveVersion", "2013"}},
         nullptr,
         {},
         version_is("2013"),
         {"New drawings will be saved as version 2013"}},
        {"ui.saveversion", "{}", json{{"saveVersion", "2018"}}, nullptr, {}, {}, {}},
        {"ui.saveversion",
         R"({"version": null})",
         nullptr,
         "unknown version \"null\" (2000, 2004, 2007, 2010, 2013 or 2018)",
         {},
         {},
         {}},
        {"ui.saveversion", version_params.c_str(), nullptr, kVersionError.c_str(), {}, {}, {}},
        {"ui.saveversion.2019",
         nullptr,
         nullptr,
         "unknown version \"2019\" (2000, 2004, 2007, 2010, 2013 or 2018)",
         {},
         {},
         {}},
        // Language.
        {"ui.language",
         R"({"lang": "de"})",
         json{{"interfaceLanguage", "de"}, {"shown", "de"}},
         nullptr,
         {},
         [](const CadApp& a) {
             // German needs no fallback, so no status message may appear beside the stored choice.
             // The rows after this one show that language codes are compared exactly, "DE" being
             // refused, and that a call without a language is an error here and not a question for
             // the current one.
             return a.ui_state.interfaceLanguage == i18n::Preference::De && !a.status;
         },
         {}},
        {"ui.language", R"({"lang": "xx"})", nullptr, kLangError.c_str(), {}, {}, {}},
        {"ui.language", R"({"lang": "DE"})", nullptr, kLangError.c_str(), {}, {}, {}},
        {"ui.language", R"({"lang": 5})", nullptr, kLangError.c_str(), {}, {}, {}},
        {"ui.language", nullptr, nullptr, kLangError.c_str(), {}, {}, {}},
    });
}

TEST(Gate, LanguageThatCannotBeShownStaysEnglishAndSaysWhy) {
    // The font lookup is made once per process: this runs on its own with an
    // empty font folder (the test zendral_ui_without_script_fonts).
    if (const char* dir = std::getenv("ZENDRAL_FONT_DIR"); dir == nullptr || *dir == '\0')
        GTEST_SKIP() << "runs with an empty ZENDRAL_FONT_DIR";
    // The system list matters for "auto", where the language comes from the system and not from
    // the command: "ko_KR.UTF-8" must lead to the same Korean message as asking for "ko".
    struct Case {
        const char* lang;
        std::vector<std::string> system;
        const char* status_start;
    };
    const Case cases[] = {
        {"ko", {}, "No font covers the Korean interface, so it stays in English."},
        {"zh", {}, "No Chinese font is installed, so the interface stays in English."},
        {"auto", {"ko_KR.UTF-8"}, "No font covers the Korean interface"},
    };
    // The languages have to be set before the command runs, as the command works out at once what
    // can be shown and answers with it.
    for (const Case& c : cases) {
        CadApp app = make_app();
        app.system_languages = c.system;
        const auto r = run_ui_command(app, "ui.language", json{{"lang", c.lang}});
        // A missing font is not an error: the command succeeds and explains itself through the
        // status message.
        ASSERT_TRUE(r && *r) << c.lang;
        // The user's choice is stored unchanged and just the shown language falls back to English.
        // The extra parentheses keep the macro from splitting the braces at their commas.
        EXPECT_EQ((*r)->get(), (json{{"interfaceLanguage", c.lang}, {"shown", "en"}})) << c.lang;
        ASSERT_TRUE(app.status.has_value()) << c.lang;
        EXPECT_TRUE(app.status->text.starts_with(c.status_start)) << app.status->text;
    }
}

// The counterpart of the test above. That one skips unless ZENDRAL_FONT_DIR is set and this one
// skips when it is, so a single run of the program exercises one of the two.
TEST(Gate, LanguagesWithAnInstalledScriptFontAreShown) {
    if (const char* dir = std::getenv("ZENDRAL_FONT_DIR"); dir != nullptr && *dir != '\0')
        GTEST_SKIP() << "the system's fonts are not searched";
    // The build installs a CJK font that covers Hangul, and an Arabic font.
    for (const char* lang : {"zh", "ko", "ar", "ru", "uk"}) {
        CadApp app = make_app();
        const auto r = run_ui_command(app, "ui.language", json{{"lang", lang}});
        ASSERT_TRUE(r && *r) << lang;
        EXPECT_EQ((*r)->get(), (json{{"interfaceLanguage", lang}, {"shown", lang}})) << lang;
        // The text streamed after the check is evaluated only when the check fails, that is, when
        // there is a status to read; otherwise it would dereference an empty optional.
        EXPECT_FALSE(app.status.has_value()) << app.status->text;
        // The answer's "shown" and the language the application reports must agree, or the
        // interface would be drawn in another language than the one announced.
        EXPECT_EQ(app.language(), lang);
    }
}

// --- Files ---

// Records the dialogs' use and answers with prepared paths.
struct Dialogs {
    // Filled as soon as the save dialog is called, before the answer is looked at, so a cancelled
    // dialog is counted too. The tests use its size to tell whether a dialog came up at all.
    std::vector<std::string> suggested;
    int opened = 0;
    // Both answers are read when a dialog is called and not when the services are made, so a test
    // may change them between commands. An empty one means that the user cancels.
    std::optional<std::string> open_answer;
    std::optional<std::string> save_answer;
    std::vector<std::string> shown_errors; // what the save dialog showed

    // The save dialog confirms `save_answer` once; when that fails, the user
    // reads the error and cancels.
    Services services() {
        // The functions keep a pointer to this object, so it must stay where it is for as long as
        // the application may call them. The services are given by position: the open dialog
        // first, then the save dialog.
        return Services{
            [this](const std::filesystem::path&) {
                ++opened;
                return open_answer;
            },
            [this](std::string_view name, const std::filesystem::path&,
                   const SaveAttempt& save)
                -> std::optional<std::string> {
                suggested.emplace_back(name);
                if (!save_answer) return std::nullopt;
                // The dialog itself makes the attempt to save and sees the error before it closes.
                // Returning a path therefore means that the file was saved, and returning none
                // covers both a plain cancel and one after an error.
                if (auto error = save(*save_answer).refused) {
                    shown_errors.push_back(*error);
                    return std::nullopt;
                }
                return save_answer;
            }};
    }
};

// Lisp paths are used because their failure is immediate and echoes the path, which shows exactly
// which file was chosen without any file on disk.
TEST(GateFiles, OpenAndRecentFilesGoToOpenPath) {
    CadApp app = make_app();
    Dialogs d;
    d.open_answer = "/nonexistent/picked.lsp";
    app.services = d.services();
    app.ui_state.recentFiles = {"/nonexistent/a.lsp", "/nonexistent/b.lsp", "/nonexistent/c.lsp"};
    std::size_t mark = app.session.history.size();

    // A Lisp path shows what was opened right away: its read fails here.
    auto r = run_ui_command(app, "ui.open", json::object());
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->get(), json(nullptr));
    EXPECT_EQ(d.opened, 1);
    EXPECT_EQ(echoed_since(app, mark),
              std::vector<std::string>{"APPLOAD: can't read /nonexistent/picked.lsp"});

    mark = app.session.history.size();
    // Positions count from zero and may carry a plus sign, so "+1" is the second entry, b.lsp. It
    // also shows that the unreadable picked.lsp was not put in front of the list, as that would
    // have moved a.lsp to this position.
    ASSERT_TRUE(run_ui_command(app, "ui.recent.+1", nullptr));
    EXPECT_EQ(echoed_since(app, mark),
              std::vector<std::string>{"APPLOAD: can't read /nonexistent/b.lsp"});

    // A well-formed position outside the list is claimed and answered with an error, unlike a
    // malformed one, which is not claimed. With three entries the last valid position is 2, so 3
    // checks the boundary itself.
    r = run_ui_command(app, "ui.recent.5", nullptr);
    ASSERT_TRUE(r && !*r);
    EXPECT_EQ(r->error(), "no recent file 5");
    r = run_ui_command(app, "ui.recent.3", nullptr);
    ASSERT_TRUE(r && !*r);
    EXPECT_EQ(r->error(), "no recent file 3");

    // "clear" takes the place of a position here and must be recognised before the rest of the id
    // is read as a number.
    ASSERT_TRUE(run_ui_command(app, "ui.recent.clear", nullptr));
    EXPECT_TRUE(app.ui_state.recentFiles.empty());

    // Cancelled: nothing happens, quietly.
    d.open_answer.reset();
    mark = app.session.history.size();
    r = run_ui_command(app, "open", nullptr);
    ASSERT_TRUE(r && *r);
    // The count rises from 1 to 2: the dialog did appear for this call, and none of the
    // recent-file commands in between opened it.
    EXPECT_EQ(d.opened, 2);
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{});
}

TEST(GateFiles, DrawingFilesAreReadInTheBackground) {
    CadApp app = make_app();
    app.ui_state.recentFiles = {"/plans/site.dxf"};
    ASSERT_TRUE(run_ui_command(app, "ui.recent.0", nullptr));
    // No frame is run, so the job is still waiting, and the file need not exist. The size is
    // asserted before the first job is read.
    ASSERT_EQ(app.opening.jobs.size(), 1u);
    EXPECT_EQ(app.opening.jobs[0].path, "/plans/site.dxf");
}

TEST(GateFiles, NewFromTemplateRunsTheEngineWithTheChosenTemplate) {
    CadApp app = make_app();
    Dialogs d;
    app.services = d.services();
    // No answer is prepared yet, so the dialog is cancelled. The drawing count stays at 1, which
    // shows that a cancelled choice does not fall back to an ordinary new drawing.
    auto r = run_ui_command(app, "ui.newtemplate", nullptr);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ(app.session.docs.size(), 1u);

    d.open_answer = "/nonexistent/template.dwt";
    // Asks the engine directly for the same template to obtain the message to expect. The
    // comparison then holds whatever the wording is, and shows that the gate passes the engine's
    // error on.
    const auto direct = app.session.execute("new", json{{"template", "/nonexistent/template.dwt"}});
    ASSERT_FALSE(direct);
    // The path given by the caller is not used: the error matches that of the template chosen in
    // the dialog.
    r = run_ui_command(app, "ui.newtemplate", json{{"path", "ignored"}});
    ASSERT_TRUE(r && !*r);
    EXPECT_EQ(r->error(), direct.error().text());
}

// The preferred version is passed on when there is a drawing, it has no file yet, and the version
// is known. In the other cases it is left out and only the path is sent; an unknown version such
// as "1999" is dropped without an error.
TEST(GateFiles, SaveAsParams) {
    struct Case {
        const char* what;
        bool drawing;
        bool has_path;
        const char* version;
        json expected;
    };
    const Case cases[] = {
        {"new drawing, valid version", true, false, "2013",
         json{{"path", "/o.dxf"}, {"version", "2013"}}},
        {"new drawing, release name", true, false, "AC1021",
         json{{"path", "/o.dxf"}, {"version", "2007"}}},
        {"new drawing, unknown version", true, false, "1999", json{{"path", "/o.dxf"}}},
        {"saved drawing keeps its release", true, true, "2013", json{{"path", "/o.dxf"}}},
        {"no drawing", false, false, "2013", json{{"path", "/o.dxf"}}},
    };
    for (const Case& c : cases) {
        CadApp app = CadApp::make(Session::empty());
        if (c.drawing) app.session.new_drawing(false);
        // Rows with a path must also have a drawing, since docs is empty otherwise. Setting the
        // path is enough to count as saved; no file is read.
        if (c.has_path) app.session.docs[0].path = "/old.dxf";
        EXPECT_EQ(saveas_params(c.version, app, "/o.dxf"), c.expected) << c.what;
    }
}

TEST(GateFiles, SaveOfANeverSavedDrawingIsSaveAs) {
    CadApp app = make_app();
    Dialogs d;
    d.save_answer = "/nonexistent/out.dxf";
    app.services = d.services();
    // Stored directly, as the command would refuse DWG without a writer. It sets up the case where
    // the preference names a format that cannot be written.
    app.ui_state.saveFormat = SaveFormat::Dwg;
    app.ui_state.saveVersion = "2013";

    // The engine's answer reaches the dialog, which stays open showing it,
    // and the history (here: no folder to write in); cancelled then, the
    // command ends quietly.
    const auto direct =
        app.session.execute("saveas", json{{"path", "/nonexistent/out.dxf"}, {"version", "2013"}});
    // The failure is needed for more than its message: a successful save would presumably give the
    // drawing a file, and qsave below is meant for one that has none.
    ASSERT_FALSE(direct);
    auto r = run_ui_command(app, "qsave", nullptr);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->get(), json(nullptr));
    EXPECT_EQ(d.shown_errors, std::vector<std::string>{direct.error().user_text()});
    EXPECT_EQ(app.session.history.back(), direct.error().user_text());
    // One entry shows that the failed attempt did not bring up a second dialog.
    ASSERT_EQ(d.suggested.size(), 1u);
    // DWG is the chosen format, but this build writes none: DXF is proposed.
    EXPECT_EQ(d.suggested[0], suggested_name(SaveFormat::Dxf, app.session.docs[0].name));

    // A drawing with a file is saved by the engine.
    app.session.docs[0].path = "/plans/site.dxf";
    // With a path the same command is no longer claimed, and the result is empty and not a null
    // answer. That is how the caller knows to hand it to the engine.
    EXPECT_FALSE(run_ui_command(app, "qsave", nullptr).has_value());

    // Cancelled or without a save service: quietly nothing.
    d.save_answer.reset();
    // Unlike qsave, this opens the dialog even though the drawing now has a file, since the point
    // of it is to choose another name.
    r = run_ui_command(app, "saveas", nullptr);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->get(), json(nullptr));
    app.services.save_dialog = nullptr;
    r = run_ui_command(app, "ui.saveas", json::object());
    ASSERT_TRUE(r && *r);
    // The two dialogs are those of qsave and saveas. The last call had no save service, so it
    // added none, yet it was still claimed and answered quietly.
    EXPECT_EQ(d.suggested.size(), 2u);
}

// The proposed name follows the type of the drawing's own file as far as it can be written. No
// save answer is prepared, so each dialog is cancelled and the drawing is the same for the second
// attempt.
TEST(GateFiles, SaveAsOfAnOpenedDwgProposesDxfOfItsRelease) {
    CadApp app = make_app();
    Dialogs d;
    app.services = d.services();
    app.session.docs[0].name = "Site Plan.DWG";
    app.session.docs[0].path = "/plans/Site Plan.DWG";
    app.ui_state.saveVersion = "2013";
    auto r = run_ui_command(app, "saveas", nullptr);
    ASSERT_TRUE(r && *r);
    ASSERT_EQ(d.suggested, std::vector<std::string>{"Site Plan.dxf"});
    // The drawing has a file, so its own release is kept.
    const json kept{{"path", "/plans/Site Plan.dxf"}};
    // The preference is 2013, but no version is sent along, because that would convert a drawing
    // that already has a release.
    EXPECT_EQ(saveas_params("2013", app, "/plans/Site Plan.dxf"), kept);
    // A build that writes DWG proposes the file's own type.
    app.services.dwg_writable = true;
    r = run_ui_command(app, "saveas", nullptr);
    ASSERT_TRUE(r && *r);
    ASSERT_EQ(d.suggested.size(), 2u);
    // The name comes back untouched, capitals in the extension included, although the preferred
    // save format is still DXF.
    EXPECT_EQ(d.suggested[1], "Site Plan.DWG");
}

// An extension is replaced, a name without one gets .pdf added, and an empty name becomes
// "Drawing.pdf", so that the dialog does not propose a bare extension. The dialogs are cancelled,
// so nothing is exported.
TEST(GateFiles, ExportPdfSuggestsTheDrawingsNameAsPdf) {
    struct Case {
        const char* name;
        const char* suggested;
    };
    const Case cases[] = {
        {"plan.dxf", "plan.pdf"}, {"Bracket", "Bracket.pdf"}, {"", "Drawing.pdf"}};
    for (const Case& c : cases) {
        CadApp app = make_app();
        app.session.docs[0].name = c.name;
        Dialogs d;
        app.services = d.services();
        const auto r = run_ui_command(app, "exportpdf", nullptr);
        ASSERT_TRUE(r && *r) << c.name;
        EXPECT_EQ(d.suggested, std::vector<std::string>{c.suggested});
    }
    // Without a save service or with arguments the engine runs it.
    CadApp app = make_app();
    // Here a missing save service means that the command is not claimed, whereas saveas is claimed
    // and does nothing. The engine then receives exportpdf as if the gate were not there.
    EXPECT_FALSE(run_ui_command(app, "exportpdf", nullptr).has_value());
    Dialogs d;
    app.services = d.services();
    EXPECT_FALSE(run_ui_command(app, "exportpdf", json::object()).has_value());
}

TEST(GateFiles, CloseAsksOnlyAboutUnsavedDrawings) {
    CadApp app = make_app();
    app.session.new_drawing(false);
    app.session.new_drawing(false);
    mark_modified(app, 1);
    // The id is noted now because positions shift as drawings close: this one moves from position
    // 1 to 0, while its id stays the same.
    const std::uint64_t modified_id = app.session.docs[1].id;

    // The front drawing is clean: it closes at once.
    ASSERT_TRUE(run_ui_command(app, "close", nullptr));
    // Two of three are left and no sequence is pending, although a changed drawing is open:
    // closing one drawing looks at that drawing alone.
    EXPECT_EQ(app.session.docs.size(), 2u);
    EXPECT_FALSE(app.closing.has_value());

    // Close all: the clean one goes, the modified one waits for the prompt,
    // and the application does not quit.
    ASSERT_TRUE(run_ui_command(app, "closeall", nullptr));
    ASSERT_EQ(app.session.docs.size(), 1u);
    EXPECT_EQ(app.session.docs[0].id, modified_id);
    ASSERT_TRUE(app.closing.has_value());
    // The queue holds the drawing being asked about until it is answered. The clean drawing must
    // not be in it, having been closed without a question.
    EXPECT_EQ(app.closing->queue, std::deque<std::uint64_t>{modified_id});
    // Close all and quit share the same sequence, and this flag tells them apart. If it were set,
    // answering the prompt would go on to end the application.
    EXPECT_FALSE(app.closing->quit);
    EXPECT_FALSE(app.quit_requested);

    CadApp empty = CadApp::make(Session::empty());
    // Claimed even with nothing open, and reported in the history instead of as an error result.
    ASSERT_TRUE(run_ui_command(empty, "close", nullptr));
    EXPECT_EQ(empty.session.history.back(), "Close: no drawing to close");
}

// --- Palettes and panels ---

bool shows(const CadApp& app, docking::Panel panel) {
    // Looks at the layout and not at the showPalettes or showToolsets flags, which are stored
    // separately. Tests that care about both check the flag beside this.
    return app.ui_state.docking.layout.contains(panel);
}

// Closes a panel of the workspace the way the dock surface would.
std::function<void(CadApp&)> closed(const char* panel) {
    // Returns a set-up step for the table below. The docking command is called directly, so the
    // starting state does not depend on the gate under test. Only a pointer to the name is kept,
    // which is fine for the literals used here.
    return [panel](CadApp& a) {
        const auto r = docking::command(a, false, json{{"operation", "close"}, {"panel", panel}});
        ASSERT_TRUE(r) << r.error();
    };
}

TEST(GatePanels, PanelCommandsChangeTheWorkspace) {
    using docking::Panel;
    // Each row starts from a panel that is closed where the command should open it. With the
    // default layout the panel would already be there and the row would pass without the command
    // doing anything.
    struct Case {
        const char* id;
        const char* params;
        std::function<void(CadApp&)> before;
        std::function<bool(const CadApp&)> after;
    };
    const Case cases[] = {
        {"ui.dock",
         R"({"operation": "close", "panel": "layers"})",
         {},
         [](const CadApp& a) { return !shows(a, Panel::Layers) && a.ui_state.showPalettes; }},
        {"ui.dock.reset", R"({"operation": "nothing"})", closed("toolSets"),
         [](const CadApp& a) {
             // Both are needed: the layout returns to its default, and the tool sets are shown
             // again. The operation "nothing" in the parameters has no effect, as the id already
             // says what to do.
             return a.ui_state.docking == docking::Workspace::defaults() && a.ui_state.showToolsets;
         }},
        // The caller's parameters are not used.
        {"ui.panel.layers", R"({"operation": "close", "panel": "properties"})", closed("layers"),
         [](const CadApp& a) { return shows(a, Panel::Layers) && shows(a, Panel::Properties); }},
        {"ui.panel.properties", nullptr, closed("properties"),
         [](const CadApp& a) { return shows(a, Panel::Properties); }},
        {"pr", nullptr, closed("properties"),
         [](const CadApp& a) { return shows(a, Panel::Properties); }},
        {"ch", nullptr, closed("properties"),
         [](const CadApp& a) { return shows(a, Panel::Properties); }},
        {"props", nullptr, closed("properties"),
         [](const CadApp& a) { return shows(a, Panel::Properties); }},
        {"properties", nullptr, closed("properties"),
         [](const CadApp& a) { return shows(a, Panel::Properties); }},
        {"ui.toggle.toolsets", R"({"on": true})", closed("toolSets"),
         [](const CadApp& a) { return shows(a, Panel::ToolSets) && a.ui_state.showToolsets; }},
    };
    for (const Case& c : cases) {
        CadApp app = make_app();
        if (c.before) c.before(app);
        const auto r = run_ui_command(app, c.id, params_of(c.params));
        const std::string what = std::string(c.id) + " " + (c.params ? c.params : "null");
        ASSERT_TRUE(r.has_value()) << what;
        ASSERT_TRUE(*r) << what << ": " << r->error();
        // The expected answer is taken from the state after the command, so it must describe the
        // workspace as it has become and not as it was.
        EXPECT_EQ((*r)->get(), (json{{"docking", to_json(app.ui_state.docking)}})) << what;
        EXPECT_TRUE(c.after(app)) << what;
    }
}

TEST(GatePanels, FailuresAndTheOtherToggleCases) {
    // An error of the docking command comes back and changes nothing.
    CadApp app = make_app();
    // Set away from its usual value so that a failing command which brought the palettes back
    // would be caught by the comparison below.
    app.ui_state.showPalettes = false;
    const UiState before = app.ui_state;
    // The operation comes without a panel. The message names what is missing, and it arrives as
    // the gate's own error and not as an unclaimed id.
    const auto bad = run_ui_command(app, "ui.dock", json{{"operation", "hide"}});
    ASSERT_TRUE(bad.has_value());
    ASSERT_FALSE(*bad);
    EXPECT_EQ(bad->error(), "panel is required");
    EXPECT_EQ(app.ui_state, before);

    // Switching the tool sets off only sets the flag; the layout follows later.
    const auto off = run_ui_command(app, "ui.toggle.toolsets", json{{"on", false}});
    ASSERT_TRUE(off && *off);
    // Switching off answers null, while switching on with "on": true answers with the workspace,
    // as the table above expects.
    EXPECT_EQ((*off)->get(), json(nullptr));
    EXPECT_FALSE(app.ui_state.showToolsets);
    // The refused command before this left the layout alone, so it can still be compared with the
    // defaults. The flag and the layout disagree at this point, which is allowed.
    EXPECT_EQ(app.ui_state.docking, docking::Workspace::defaults());

    // The calculator palette opens in the workspace.
    const auto calc = run_ui_command(app, "ui.panel.veredazuz", nullptr);
    ASSERT_TRUE(calc && *calc);
    EXPECT_TRUE(app.ui_state.docking.layout.contains(docking::Panel::VeredAzuz));
}

// --- Through the application's command runners ---

TEST(GateRouting, RunnersOfferIdsToTheGateFirst) {
    CadApp app = make_app();
    // The gate compares ids exactly and does not claim "LAYERS", so the dialog appearing shows
    // that the command line turns the typed name into the command's id before it offers it.
    ASSERT_TRUE(app.run_cmdline("LAYERS"));
    EXPECT_EQ(app.ui_state.dialog, "layers");
    // Clears the first dialog so that the next check starts from none open.
    app.ui_state.dialog.reset();
    app.start("units");
    EXPECT_EQ(app.ui_state.dialog, "units");

    // An interface command's error is not echoed by start.
    const std::size_t mark = app.session.history.size();
    // The recent list is empty, so position 0 is an error. Since start returns nothing that is
    // checked here, the unchanged history is what shows that the error stayed silent.
    app.start("ui.recent.0");
    EXPECT_EQ(echoed_since(app, mark), std::vector<std::string>{});
    // Needed for the next command to succeed, as DWG is refused without a writer.
    app.services.dwg_writable = true;
    const auto r = app.run("ui.saveformat", json{{"format", "dwg"}});
    ASSERT_TRUE(r);
    // Only one layer is unwrapped here: run has already settled whether the gate claimed the id,
    // and hands back the gate's answer as its own.
    EXPECT_EQ(r->get(), (json{{"saveFormat", "dwg"}}));
}

} // namespace
} // namespace zendral_ui::menus
