// PLOTTERMANAGER: every action of the JSON runner with its exact result or
// message, every refusal leaving the plotter store as it was, and the typed
// dialogue through the session's command line (its prompts, the lines it
// echoes, refusals asked again, cancel).
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cmd/plot/plotter_manager.hpp"
#include "plotter_dir_fixture.hpp"
#include "zendral_engine/cmd/plot/plotters.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::plotter_test {
namespace {

namespace fs = std::filesystem;
namespace pl = cmd::plotters;
using nlohmann::json;
using zendral_model::plotter::DevicePaper;
using zendral_model::plotter::PlotOutput;
using zendral_model::plotter::PlotterConfig;
using Lines = std::vector<std::string>;

// Every refusal of the runner in these tests starts with this prefix. The typed dialogue shows the
// same messages without it, so the typed tests compare against the bare sentence.
constexpr const char* kBad = "invalid parameters for `plottermanager`: ";
// The stored spelling of the name. Lookups ignore case and take a hyphen for the space, so `iso-a4
// (210.00 x 297.00 mm)` finds this paper, while answers carry the spelling here.
constexpr const char* kA4 = "ISO A4 (210.00 x 297.00 MM)";

// A device of one paper, "Sheet", 100 by 200 mm.
PlotterConfig solo(const std::string& name) {
    PlotterConfig c;
    c.name = name;
    // The margins run left, bottom, right, top. Four different values make a swapped pair show up
    // in the exact text the `get` test compares.
    c.papers = {DevicePaper{"Sheet", 100.0, 200.0, {1.0, 2.0, 3.0, 4.0}}};
    c.defaultPaper = "Sheet";
    return c;
}

// The device of that name; an empty one (and a failure) when there is none.
PlotterConfig found(const std::string& name) {
    // The failure is non-fatal and the caller gets an empty device, so the comparison that follows
    // fails as well instead of reading an empty optional.
    std::optional<PlotterConfig> d = pl::find_device(name);
    if (!d) ADD_FAILURE() << "no device " << name;
    return d.value_or(PlotterConfig{});
}

// A summary gives the number of papers, not the papers themselves. Tests that care about a paper,
// the resolution or the orientation have to read the device.
json builtin_summary(const char* name, const char* output, const char* description) {
    return {{"builtin", true}, {"defaultPaper", kA4}, {"description", description},
            {"name", name},    {"output", output},    {"papers", 25}};
}

// The description is fixed as empty, because a copy or a loaded solo device has none. A test that
// sets a description writes its expected object out in full.
json user_summary(const std::string& name, const char* output, std::size_t papers,
                  const std::string& default_paper = kA4) {
    return {{"builtin", false},  {"defaultPaper", default_paper},
            {"description", ""}, {"name", name},
            {"output", output},  {"papers", papers}};
}

// The store's folder as it is: each file's name and text.
using Folder = std::map<std::string, std::string>;

// A session and a plotters folder of its own.
struct ManagerSheet {
    // Members are built in this order and destroyed in reverse, so the folder is there before the
    // session starts and outlives it. `s` refers into `h` and has to stay below it.
    PlotterDir dir;
    testing::Harness h;
    Session& s = h.session();

    // Reading the echoed lines also clears them. Dropping what start-up printed lets the first
    // `type` of a test return only its own lines.
    ManagerSheet() { h.echoed(); }

    // Goes straight to the runner with JSON arguments, without the prompts. Refusals come back as
    // an error value for the caller to check.
    EngineResult<JsonValue> run(const json& args) { return s.execute("plottermanager", args); }
    // For calls that must succeed. The error text is read only when the check fails, and the null
    // returned then makes the caller's comparison fail too.
    json ok(const json& args) {
        auto r = run(args);
        EXPECT_TRUE(r) << args.dump() << ": " << r.error().text();
        return r ? r->get() : json();
    }
    // Holds the whole text of each file, so comparing two of these catches a file that was added,
    // lost, renamed or rewritten. A file that can't be read stays in the map as "?".
    Folder folder() const {
        Folder out;
        for (const std::string& name : dir.names()) out[name] = dir.text(name).value_or("?");
        return out;
    }
    // Lines typed one after another; "" is Enter. What was echoed.
    Lines type(const std::vector<std::string>& lines) {
        // A refused answer in a dialogue still counts as success here: the refusal is an echoed
        // line, not an error.
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            EXPECT_TRUE(r) << l << ": " << r.error().text();
        }
        // Returns everything echoed since the last read, so lines typed in one call share one
        // result. Tests type the opening steps in a call of their own to keep the later result
        // exact.
        return h.echoed();
    }
};

// The device names the unknown-plotter message lists after the built-in ones.
std::string unknown(const std::string& name, const std::string& users = "") {
    // With no users the list ends "Vantor CAD SVG)"; with "Laser" it ends "Vantor CAD SVG,
    // Laser)". The users must be passed already joined and in listing order.
    return std::string(kBad) + "unknown plotter `" + name +
           "` (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG" + (users.empty() ? "" : ", ") +
           users + ")";
}

// The action is trimmed and its case ignored, and anything that is not text counts as no action.
// An empty text is different: the refusal test shows it is an unknown action.
TEST(PlotterManagerJson, ListsTheBuiltInDevicesThenTheUsersAndTakesAnyActionText) {
    ManagerSheet t;
    const json builtins = json::array({builtin_summary("Vantor CAD PDF", "pdf", "Vector PDF"),
                                       builtin_summary("Vantor CAD PNG", "png", "Raster PNG image"),
                                       builtin_summary("Vantor CAD SVG", "svg", "Vector SVG image")});
    // No action, a null argument, an action that is no text: list.
    for (const json& args : {json::object(), json(nullptr), json{{"action", 5}},
                             json{{"action", "list"}}, json{{"action", " LIST "}}})
        EXPECT_EQ(t.ok(args), (json{{"devices", builtins}})) << args.dump();
    // Listing must not write: the built-in devices are reported without a file being made for
    // them.
    EXPECT_TRUE(t.folder().empty());

    // The files are written in the reverse of the expected order, so the list can't pass by
    // following the order of creation.
    t.dir.put("b.plotter.json", solo("beta").to_file_text());
    t.dir.put("a.plotter.json", solo("Alpha").to_file_text());
    json all = builtins;
    all.push_back(user_summary("Alpha", "pdf", 1, "Sheet"));
    all.push_back(user_summary("beta", "pdf", 1, "Sheet"));
    EXPECT_EQ(t.ok({{"action", "list"}}), (json{{"devices", all}}));

    // Typed at the command line with no machine in the way, the runner takes
    // null: the same list.
    auto null_run = pl::run_plottermanager(t.s, nullptr);
    // Fatal, because the next line reads the value, which a failed result doesn't have.
    ASSERT_TRUE(null_run);
    EXPECT_EQ(null_run->get(), (json{{"devices", all}}));
}

TEST(PlotterManagerJson, GetReportsADeviceWithItsBuiltInFlag) {
    ManagerSheet t;
    // Odd case and spaces in both the action and the name's spelling must still reach the built-in
    // PDF device.
    json pdf = t.ok({{"action", " GET "}, {"name", "vantor cad pdf"}});
    EXPECT_EQ(pdf["builtin"], true);
    // `device_json` leaves the flag out and `get` adds it, so the expected value needs it set by
    // hand. `set` answers without the flag.
    json expected = pl::device_json(pl::builtins()[0]);
    expected["builtin"] = true;
    EXPECT_EQ(pdf, expected);
    // Each paper as the device holds it: a letter paper with its quarter-inch
    // margins.
    json letter;
    // If no paper has this name, `letter` stays null and the comparison below fails, printing what
    // it found.
    for (const json& p : pdf["papers"])
        if (p["name"] == "ANSI A (8.50 x 11.00 Inches)") letter = p;
    // Kept in a named variable because `ansi_a` points into it; the device has to live as long as
    // that pointer is used.
    const PlotterConfig builtin_pdf = pl::builtins()[0];
    const DevicePaper* ansi_a = builtin_pdf.paper("ANSI A (8.50 x 11.00 Inches)");
    ASSERT_NE(ansi_a, nullptr);
    // A quarter inch is 0.25 x 25.4 = 6.35 mm. Width and height come from the device itself, so
    // the check doesn't depend on how the inch sizes round when turned into mm.
    EXPECT_EQ(letter, (json{{"name", "ANSI A (8.50 x 11.00 Inches)"},
                            {"width", ansi_a->width},
                            {"height", ansi_a->height},
                            {"margins", {6.35, 6.35, 6.35, 6.35}}}))
        << letter.dump();
    EXPECT_EQ(pdf["papers"].size(), 25u);
    EXPECT_EQ(pdf["resolution"], 300);
    EXPECT_EQ(pdf["orientation"], "landscape");
    EXPECT_EQ(pdf["output"], "pdf");

    // The lookup below asks for `solo.plotter.json`: a device is also found by its file name, in
    // any case. Comparing the dumped text fixes the number types too, so sizes print as 200.0 and
    // the resolution as a plain 300.
    t.dir.put("Solo.plotter.json", solo("Solo").to_file_text());
    EXPECT_EQ(t.ok({{"action", "get"}, {"name", "solo.plotter.json"}}).dump(),
              R"({"builtin":false,"defaultPaper":"Sheet","description":"","name":"Solo",)"
              R"("orientation":"landscape","output":"pdf","papers":[{"height":200.0,)"
              R"("margins":[1.0,2.0,3.0,4.0],"name":"Sheet","width":100.0}],"resolution":300})");
}

// The output is the one passed, else that of the `from` device, else PDF: "Vector" passes none and
// becomes svg because its source is. The source's description is never carried over, not even a
// built-in's.
TEST(PlotterManagerJson, NewCopiesABuiltInOrAnotherDeviceUnderTheNewName) {
    ManagerSheet t;
    // The spaces around the name are dropped before it is stored, and the inner one is kept, in
    // the file name as well.
    EXPECT_EQ(t.ok({{"action", "new"}, {"name", "  My Plotter "}, {"output", "png"}}),
              user_summary("My Plotter", "png", 25));
    EXPECT_EQ(t.folder().size(), 1u);
    // Fatal, since the file's text is dereferenced further down.
    ASSERT_TRUE(t.dir.text("My Plotter.plotter.json"));
    PlotterConfig expected = pl::builtin("My Plotter", PlotOutput::png, "");
    // The device read back is compared with the sanitized configuration. An empty optional is
    // unequal to any device, so a missing one fails here too.
    EXPECT_EQ(pl::find_device("my plotter"), expected.sanitized());
    EXPECT_EQ(*t.dir.text("My Plotter.plotter.json"), expected.to_file_text());

    // Without an output: PDF. The edits apply to the copy.
    EXPECT_EQ(t.ok({{"action", "new"},
                    {"name", "Tall"},
                    {"orientation", "Portrait"},
                    {"resolution", 600},
                    {"description", "for posters"},
                    {"defaultPaper", "iso-a3 (297.00 x 420.00 mm)"}}),
              (json{{"builtin", false},
                    {"defaultPaper", "ISO A3 (297.00 x 420.00 MM)"},
                    {"description", "for posters"},
                    {"name", "Tall"},
                    {"output", "pdf"},
                    {"papers", 25}}));
    // The summary that `new` answers has neither resolution nor orientation, so these edits can
    // only be checked on the stored device.
    const std::optional<PlotterConfig> tall = pl::find_device("Tall");
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->resolution, 600u);
    EXPECT_EQ(tall->orientation, zendral_model::plotter::Orientation::portrait);

    // From a user device: its papers and settings, not its description.
    EXPECT_EQ(t.ok({{"action", "new"}, {"name", "Tall 2"}, {"from", "TALL"}}),
              (json{{"builtin", false},
                    {"defaultPaper", "ISO A3 (297.00 x 420.00 MM)"},
                    {"description", ""},
                    {"name", "Tall 2"},
                    {"output", "pdf"},
                    {"papers", 25}}));
    // The resolution was an edit made to "Tall", so 600 here shows that the copy takes the
    // source's current settings and not the defaults.
    EXPECT_EQ(found("Tall 2").resolution, 600u);
    // From a built-in device, with another output.
    EXPECT_EQ(t.ok({{"action", "new"}, {"name", "Vector"}, {"from", "vantor cad svg"}}),
              user_summary("Vector", "svg", 25));
}

TEST(PlotterManagerJson, SetChangesPapersAndSettingsOfAUserDevice) {
    ManagerSheet t;
    t.ok({{"action", "new"}, {"name", "My Plotter"}});
    // Reads the paper through a fresh `get`, so it sees what was stored and not what `set`
    // answered. It gives null when there is no such paper, which the check on the removed A4
    // relies on.
    const auto paper = [&t](const std::string& name) -> json {
        const json got = t.ok({{"action", "get"}, {"name", "My Plotter"}});
        for (const json& p : got["papers"])
            if (p["name"] == name) return p;
        return nullptr;
    };

    json set = t.ok({{"action", "set"},
                     {"name", "my plotter"},
                     {"paper", {{"name", " Poster "}, {"width", 600}, {"height", 900}}}});
    // 25 papers come with the copy and a new one goes to the end, at index 25. The count must be
    // right before that index is read, hence the fatal check.
    ASSERT_EQ(set["papers"].size(), 26u);
    EXPECT_EQ(set["papers"][25], (json{{"name", "Poster"},
                                       {"width", 600.0},
                                       {"height", 900.0},
                                       {"margins", {0.0, 0.0, 0.0, 0.0}}}));
    // `set` answers the whole device without the built-in flag, unlike `get` and the summaries. It
    // also gives the stored spelling of the name, not the one asked for.
    EXPECT_FALSE(set.contains("builtin"));
    EXPECT_EQ(set["name"], "My Plotter");

    // Replaced in place, margins and all.
    set = t.ok({{"action", "set"},
                {"name", "My Plotter"},
                {"paper",
                 {{"name", "poster"},
                  {"width", 600},
                  {"height", 900},
                  {"margins", {10, "x", 10, 10, 10}}}}});
    // Still 26: the name matches without regard to case, so the entry is replaced. Entries of the
    // margins that are not numbers are dropped before counting, so 10, "x", 10, 10, 10 leaves the
    // four needed; three numbers and a text are refused.
    ASSERT_EQ(set["papers"].size(), 26u);
    EXPECT_EQ(set["papers"][25], (json{{"name", "poster"},
                                       {"width", 600.0},
                                       {"height", 900.0},
                                       {"margins", {10.0, 10.0, 10.0, 10.0}}}));
    // Without a size the paper keeps its own and takes the new name.
    set = t.ok({{"action", "set"}, {"name", "My Plotter"}, {"paper", {{"name", "POSTER"}}}});
    // The name alone is enough only because the paper exists. For a new paper a missing size is
    // refused, as the refusal test shows.
    EXPECT_EQ(set["papers"][25], (json{{"name", "POSTER"},
                                       {"width", 600.0},
                                       {"height", 900.0},
                                       {"margins", {10.0, 10.0, 10.0, 10.0}}}));
    // A size given wider than tall is stored portrait-wise.
    t.ok({{"action", "set"},
          {"name", "My Plotter"},
          {"paper", {{"name", "Banner"}, {"width", 2000}, {"height", 500}}}});
    // Given as 2000 by 500, stored as 500 by 2000: the shorter side becomes the width.
    EXPECT_EQ(paper("Banner"), (json{{"name", "Banner"},
                                     {"width", 500.0},
                                     {"height", 2000.0},
                                     {"margins", {0.0, 0.0, 0.0, 0.0}}}));

    // All keys are applied in one call. It removes A4, the default paper until now, and names a
    // new default at the same time. The 1500 letters of the description are cut to 1000 without a
    // refusal, while a bad resolution or output would refuse the whole edit.
    set = t.ok({{"action", "set"},
                {"name", "My Plotter"},
                {"removePaper", "iso-a4 (210.00 x 297.00 mm)"},
                {"defaultPaper", "banner"},
                {"description", std::string(1500, 'd')},
                {"output", " SVG "},
                {"orientation", "portrait"},
                {"resolution", 2400}});
    // 25 papers plus Poster and Banner make 27, less the removed A4.
    EXPECT_EQ(set["papers"].size(), 26u);
    EXPECT_EQ(paper(kA4), nullptr);
    EXPECT_EQ(set["defaultPaper"], "Banner");
    EXPECT_EQ(set["description"], std::string(1000, 'd'));
    EXPECT_EQ(set["output"], "svg");
    EXPECT_EQ(set["orientation"], "portrait");
    // 2400 is the upper end of the allowed range and the 50 set next is the lower end; the refusal
    // test takes 49 and 2401.
    EXPECT_EQ(set["resolution"], 2400);
    EXPECT_EQ(t.ok({{"action", "set"}, {"name", "My Plotter"}, {"resolution", 50}})["resolution"],
              50);
    // What set answers is what is stored.
    json stored = t.ok({{"action", "get"}, {"name", "My Plotter"}});
    stored.erase("builtin");
    // A `set` without any edit changes nothing and answers the stored device, so it must equal
    // `get` once the flag is gone.
    EXPECT_EQ(stored, t.ok({{"action", "set"}, {"name", "My Plotter"}}));
}

TEST(PlotterManagerJson, DeleteLoadAndSave) {
    ManagerSheet t;
    t.ok({{"action", "new"}, {"name", "My Plotter"}});
    // The answer gives the stored name, not the text typed, so the caller sees which device went.
    EXPECT_EQ(t.ok({{"action", "delete"}, {"name", " my plotter "}}),
              (json{{"deleted", "My Plotter"}}));
    EXPECT_TRUE(t.folder().empty());

    // Load: the configuration under its own name, or the one given.
    const std::string text = solo("Solo").to_file_text();
    // Loading this text again below succeeds: `load` replaces a device of the same name, where
    // `new` refuses. A blank `name` counts as none.
    EXPECT_EQ(t.ok({{"action", "load"}, {"text", text}}), user_summary("Solo", "pdf", 1, "Sheet"));
    EXPECT_EQ(t.ok({{"action", "load"}, {"text", text}, {"name", "  "}}),
              user_summary("Solo", "pdf", 1, "Sheet"));
    EXPECT_EQ(t.ok({{"action", "load"}, {"text", text}, {"name", " Other "}}),
              user_summary("Other", "pdf", 1, "Sheet"));
    // The text carries a built-in device's name, which is refused on its own; passing another name
    // makes the same text acceptable.
    EXPECT_EQ(
        t.ok({{"action", "load"}, {"text", solo("Vantor CAD PDF").to_file_text()}, {"name", "Copy"}}),
        user_summary("Copy", "pdf", 1, "Sheet"));
    // Four loads leave three files, as Solo was loaded twice. A name passed to `load` goes into
    // the stored text as well as the file name.
    EXPECT_EQ(t.folder(), (Folder{{"Copy.plotter.json", solo("Copy").to_file_text()},
                                  {"Other.plotter.json", solo("Other").to_file_text()},
                                  {"Solo.plotter.json", text}}));

    // Save: the file text back, or written to a path.
    EXPECT_EQ(t.ok({{"action", "save"}, {"name", "solo"}}),
              (json{{"name", "solo"}, {"text", text}}));
    const fs::path path = t.dir.root.path / "out" / "solo.plotter.json";
    // The folder has to be made first: `save` doesn't create missing folders, which the refusal
    // test checks with a path of that kind.
    fs::create_directories(path.parent_path());
    EXPECT_EQ(t.ok({{"action", "save"}, {"name", "Solo"}, {"path", path.string()}}),
              (json{{"name", "Solo"}, {"path", path.string()}}));
    // Lists the whole folder, so a temporary file left beside the saved one would fail the test.
    std::set<std::string> written;
    for (const auto& e : fs::directory_iterator(path.parent_path()))
        written.insert(e.path().filename().string());
    EXPECT_EQ(written, (std::set<std::string>{"solo.plotter.json"}));
    // Binary mode gives the bytes as they are, with no line-end translation on Windows, so the
    // comparison with the text is exact.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // A built-in device can be saved although it has no file in the store; its text is made from
    // the configuration.
    EXPECT_EQ(t.ok({{"action", "save"}, {"name", "vantor cad png"}})["text"],
              pl::builtins()[1].to_file_text());
}

// Each refusal with its exact message; none of them changes the folder or
// writes anything else.
TEST(PlotterManagerJson, RefusalsSayWhyAndLeaveTheStoreAsItWas) {
    // The store is filled first, so that a refusal that wrote something would have files to spoil
    // and the name clashes have something to clash with.
    ManagerSheet t;
    t.ok({{"action", "new"}, {"name", "My Plotter"}});
    t.ok({{"action", "load"}, {"text", solo("Solo").to_file_text()}});
    // A file whose name differs from its device's only in case.
    t.dir.put("Other.plotter.json", solo("Different").to_file_text());
    // Ordered by device name, not file name: "Different" lives in `Other.plotter.json`. That file
    // is also why `new` with the name "other" is refused, though no device is called that.
    const std::string users = "Different, My Plotter, Solo";
    // On a 600 by 900 paper, 300 + 300 uses up the width and 450 + 450 the height, so nothing is
    // left to print on. The same message covers a wrong count, a negative margin and one of 1001.
    const std::string margins = std::string(kBad) +
                                "`paper.margins` must be [left, bottom, right, top] in mm, "
                                "leaving a printable area";
    // Only a whole number from 50 to 2400 passes. 300.0 is refused although its value is in range,
    // because it is a floating-point number in the JSON, and so is the text "300".
    const std::string resolution = std::string(kBad) + "`resolution` must be 50-2400 dpi";
    const std::string output = std::string(kBad) + "`output` must be pdf, png or svg";
    // Used for a name that is missing, blank or not text. A name made only of control characters
    // gets the other message, that it is empty.
    const std::string name = std::string(kBad) + "`name` (a plotter name) is required";
    const std::string paper_name = std::string(kBad) + "`paper.name` is required";
    const std::string both =
        std::string(kBad) + "`paper.width` and `paper.height` (mm) are both required";
    // Starts from a paper that would be accepted and overwrites single keys, so each case fails
    // for the one value it names.
    const auto poster = [](json extra) {
        json p = {{"name", "Poster"}, {"width", 600}, {"height", 900}};
        for (auto& [k, v] : extra.items()) p[k] = v;
        return json{{"action", "set"}, {"name", "My Plotter"}, {"paper", p}};
    };
    // Does the same for the device's own settings. A key in `extra` replaces a base key of the
    // same name.
    const auto set = [](json extra) {
        json a = {{"action", "set"}, {"name", "My Plotter"}};
        for (auto& [k, v] : extra.items()) a[k] = v;
        return a;
    };
    // The parent folder is never created, so the save fails when it opens the file, and the
    // message holds the path and the system's reason.
    const fs::path nowhere = t.dir.root.path / "missing" / "x.plotter.json";
    // Each case holds the arguments and the complete message, prefix included. All cases run
    // against the same store, so none may depend on an earlier one having changed it.
    struct Case {
        json args;
        std::string error;
    } const cases[] = {
        {{{"action", "copy"}},
         std::string(kBad) + "unknown action `copy` (list, get, new, set, delete, load, save)"},
        {{{"action", " COPY "}},
         std::string(kBad) + "unknown action `copy` (list, get, new, set, delete, load, save)"},
        {{{"action", ""}},
         std::string(kBad) + "unknown action `` (list, get, new, set, delete, load, save)"},
        {{{"action", "get"}}, name},
        {{{"action", "get"}, {"name", "  "}}, name},
        {{{"action", "get"}, {"name", 3}}, name},
        {{{"action", "get"}, {"name", "Laser"}}, unknown("Laser", users)},
        {{{"action", "new"}}, name},
        {{{"action", "new"}, {"name", "My Plotter"}},
         std::string(kBad) + "plotter `My Plotter` already exists"},
        {{{"action", "new"}, {"name", "vantor cad pdf"}},
         std::string(kBad) + "plotter `vantor cad pdf` already exists"},
        {{{"action", "new"}, {"name", "\x01\x02"}}, std::string(kBad) + "`name` is empty"},
        {{{"action", "new"}, {"name", "other"}},
         std::string(kBad) + "a plotter file `other.plotter.json` already exists"},
        {{{"action", "new"}, {"name", "X"}, {"from", "Nope"}}, unknown("Nope", users)},
        {{{"action", "new"}, {"name", "X"}, {"output", "bmp"}}, output},
        {{{"action", "new"}, {"name", "X"}, {"output", 5}}, output},
        {{{"action", "new"}, {"name", "X"}, {"resolution", 10}}, resolution},
        {{{"action", "new"}, {"name", "X"}, {"paper", {{"name", "P"}, {"width", 1}}}}, both},
        {{{"action", "set"}, {"name", "Vantor CAD SVG"}},
         std::string(kBad) +
             "`Vantor CAD SVG` is built in: make a copy with action new, from `Vantor CAD SVG`"},
        {{{"action", "set"}, {"name", " vantor cad svg "}},
         std::string(kBad) +
             "`vantor cad svg` is built in: make a copy with action new, from `vantor cad svg`"},
        {{{"action", "set"}, {"name", "Laser"}}, unknown("Laser", users)},
        {set({{"output", "jpg"}}), output},
        {set({{"resolution", 49}}), resolution},
        {set({{"resolution", 2401}}), resolution},
        {set({{"resolution", 300.0}}), resolution},
        {set({{"resolution", "300"}}), resolution},
        {set({{"resolution", -300}}), resolution},
        {set({{"orientation", "sideways"}}),
         std::string(kBad) + "`orientation` must be portrait or landscape"},
        {set({{"orientation", 1}}),
         std::string(kBad) + "`orientation` must be portrait or landscape"},
        {set({{"removePaper", "Napkin"}}),
         std::string(kBad) + "`My Plotter` has no paper `Napkin`"},
        {set({{"defaultPaper", "Napkin"}}),
         std::string(kBad) + "`My Plotter` has no paper `Napkin`"},
        {{{"action", "set"}, {"name", "solo"}, {"removePaper", "sheet"}},
         std::string(kBad) + "a plotter needs at least one paper"},
        {set({{"paper", "Poster"}}), paper_name},
        {set({{"paper", json::object()}}), paper_name},
        {set({{"paper", {{"name", "  "}}}}), paper_name},
        {set({{"paper", {{"name", "Poster"}}}}), both},
        {set({{"paper", {{"name", "Poster"}, {"width", 600}}}}), both},
        {set({{"paper", {{"name", "Poster"}, {"height", 600}}}}), both},
        {poster({{"width", 5081}}), std::string(kBad) + "`width` must be a size in mm, up to 5080"},
        {poster({{"height", 0}}), std::string(kBad) + "`height` must be a size in mm, up to 5080"},
        {poster({{"width", "600"}}),
         std::string(kBad) + "`width` must be a size in mm, up to 5080"},
        {poster({{"margins", {300, 0, 300, 0}}}), margins},
        {poster({{"margins", {0, 450, 0, 450}}}), margins},
        {poster({{"margins", {1, 2, 3}}}), margins},
        {poster({{"margins", {1, 2, 3, "4"}}}), margins},
        {poster({{"margins", {1, 2, 3, 4, 5}}}), margins},
        {poster({{"margins", {-1, 0, 0, 0}}}), margins},
        {poster({{"margins", {1001, 0, 0, 0}}}), margins},
        {poster({{"margins", "10"}}), margins},
        // The first bad key ends the edit before the later ones are read.
        {set({{"resolution", 1}, {"orientation", "x"}}), resolution},
        {{{"action", "delete"}}, name},
        {{{"action", "delete"}, {"name", "VANTOR CAD PNG"}},
         std::string(kBad) + "`VANTOR CAD PNG` is built in and can't be deleted"},
        {{{"action", "delete"}, {"name", "Laser"}}, unknown("Laser", users)},
        {{{"action", "load"}}, std::string(kBad) + "`text` (the file's contents) is required"},
        {{{"action", "load"}, {"text", 5}},
         std::string(kBad) + "`text` (the file's contents) is required"},
        {{{"action", "load"}, {"text", "{"}},
         std::string(kBad) + PlotterConfig::from_file_text("{").error()},
        {{{"action", "load"}, {"text", R"({"name": "X"})"}},
         std::string(kBad) + "not a Vantor CAD plotter configuration (no `zendralPlotter`)"},
        {{{"action", "load"}, {"text", solo("Vantor CAD PDF").to_file_text()}},
         std::string(kBad) + "`Vantor CAD PDF` is a built-in plotter's name: pass another `name`"},
        {{{"action", "load"}, {"text", solo("X").to_file_text()}, {"name", "vantor cad svg"}},
         std::string(kBad) + "`vantor cad svg` is a built-in plotter's name: pass another `name`"},
        {{{"action", "load"}, {"text", R"({"zendralPlotter": 1, "name": "Bare"})"}},
         std::string(kBad) + "the plotter configuration has no papers"},
        {{{"action", "save"}}, name},
        {{{"action", "save"}, {"name", "Laser"}}, unknown("Laser", users)},
        {{{"action", "save"}, {"name", "Solo"}, {"path", nowhere.string()}},
         std::string(kBad) + nowhere.string() + ": No such file or directory"},
    };
    // Taken once, after the setup and before the first case. Each case is compared with it, so the
    // first one that writes is named by its arguments.
    const Folder before = t.folder();
    const std::size_t history = t.s.history.size();
    for (const Case& c : cases) {
        auto r = t.run(c.args);
        // Fatal, as the next line reads the error. An accepted case would also have changed the
        // store under the cases after it.
        ASSERT_FALSE(r) << c.args.dump();
        EXPECT_EQ(r.error().text(), c.error) << c.args.dump();
        EXPECT_EQ(t.folder(), before) << c.args.dump();
    }
    // The failed save must not leave the missing folder behind.
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));
    EXPECT_EQ(t.s.history.size(), history);
    // Covers the two successful calls of the setup too: changes to the plotter store don't go on
    // the drawing's undo list.
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());

    // Without a settings folder, writing fails with the store's sentence.
    NoPlotterDir none;
    // `none` stays in effect to the end of the test, so this has to come after all the cases that
    // need the real folder.
    auto r = t.run({{"action", "new"}, {"name", "Nowhere"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(),
              std::string(kBad) + "there is no settings folder for plotter configurations");
}

TEST(PlotterManagerJson, ThePaperListIsHeldTo512) {
    ManagerSheet t;
    PlotterConfig full = solo("Full");
    full.papers.clear();
    // Fills the list exactly to the limit, which `load` still accepts.
    for (int i = 0; i < 512; ++i)
        full.papers.push_back(DevicePaper{"P" + std::to_string(i), 100.0, 200.0, {}});
    t.ok({{"action", "load"}, {"text", full.to_file_text()}});
    const Folder before = t.folder();
    // The 513th paper is refused. Below, "p7" matches the stored "P7", so that paper is replaced
    // and the count stays at 512 on a full list.
    auto r = t.run({{"action", "set"},
                    {"name", "Full"},
                    {"paper", {{"name", "One more"}, {"width", 10}, {"height", 10}}}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), std::string(kBad) + "the plotter has too many papers");
    EXPECT_EQ(t.folder(), before);
    // Replacing one of them is fine.
    EXPECT_EQ(t.ok({{"action", "set"},
                    {"name", "Full"},
                    {"paper", {{"name", "p7"}, {"width", 10}, {"height", 10}}}})["papers"]
                  .size(),
              512u);
}

// A leading hyphen is kept in the prompt, and the letters are shown in capitals however they were
// typed.
TEST(PlotterManagerTyped, BothRowsAskForAnOptionAndEnterLists) {
    // The command line names the row typed in front of the prompt.
    struct Row {
        const char* typed;
        const char* shown;
    } const rows[] = {{"plottermanager", "PLOTTERMANAGER"},
                      {"-plottermanager", "-PLOTTERMANAGER"},
                      {"PlotterManager", "PLOTTERMANAGER"}};
    for (const Row& row : rows) {
        const char* command = row.typed;
        // A new session and folder for each row, so no dialogue or file carries over from the row
        // before.
        ManagerSheet t;
        t.dir.put("Solo.plotter.json", solo("Solo").to_file_text());
        t.type({command});
        EXPECT_EQ(t.h.prompt(),
                  std::string(row.shown) + " Enter a plotter option or [?/New/Delete/Paper] <?>:")
            << command;
        // Enter takes the default shown in angle brackets, `?`, which lists the devices and ends
        // the command.
        EXPECT_EQ(t.type({""}), (Lines{"Vantor CAD PDF (PDF, built-in, 25 paper sizes)",
                                       "Vantor CAD PNG (PNG, built-in, 25 paper sizes)",
                                       "Vantor CAD SVG (SVG, built-in, 25 paper sizes)",
                                       "Solo (PDF, user, 1 paper sizes)"}))
            << command;
        EXPECT_EQ(t.h.prompt(), "Command:");
    }
    ManagerSheet t;
    t.type({"plottermanager"});
    EXPECT_EQ(t.type({"?"}), (Lines{"Vantor CAD PDF (PDF, built-in, 25 paper sizes)",
                                    "Vantor CAD PNG (PNG, built-in, 25 paper sizes)",
                                    "Vantor CAD SVG (SVG, built-in, 25 paper sizes)"}));
    EXPECT_EQ(t.h.prompt(), "Command:");
    t.type({"plottermanager"});
    // A bad keyword is reported and the same question stands, so the dialogue has to be cancelled
    // to get back to the command prompt.
    EXPECT_EQ(t.type({"xyz"}), Lines{"Invalid option keyword."});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter a plotter option or [?/New/Delete/Paper] <?>:");
    t.h.escape();
    EXPECT_EQ(t.h.echoed(), Lines{"*Cancel*"});
    EXPECT_EQ(t.h.prompt(), "Command:");
}

// The name is checked as soon as it is entered, before the output is asked for, and the device is
// created only after the output is accepted.
TEST(PlotterManagerTyped, NewAsksForANameAndAnOutput) {
    ManagerSheet t;
    t.type({"plottermanager", "n"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter a name for the new plotter:");
    EXPECT_EQ(t.type({""}), Lines{"Requires a name."});
    // The message repeats the name as typed. The lookup ignores case and covers the built-in
    // devices too.
    EXPECT_EQ(t.type({"vantor cad png"}), Lines{"Plotter \"vantor cad png\" already exists."});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter a name for the new plotter:");
    t.type({"  Laser  "});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the output or [Pdf/PNg/Svg] <Pdf>:");
    // The spaces typed around the name are gone here. Enter takes PDF, and the stored device
    // equals what the runner's `new` would create.
    EXPECT_EQ(t.type({""}), Lines{"Plotter \"Laser\" created."});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_EQ(pl::find_device("Laser"), pl::builtin("Laser", PlotOutput::pdf, "").sanitized());

    // A later dialogue finds the name taken.
    t.type({"plottermanager", "new"});
    // The refusal leaves the name question open, so the next line typed, "Raster", is another
    // answer to it and not a new command.
    EXPECT_EQ(t.type({"LASER"}), Lines{"Plotter \"LASER\" already exists."});
    t.type({"Raster"});
    // The capitals in the prompt mark the short form: P stands for Pdf, so PNG needs two letters.
    EXPECT_EQ(t.type({"pn"}), Lines{"Plotter \"Raster\" created."});
    EXPECT_EQ(found("Raster").output, PlotOutput::png);

    // An output the runner refuses: its message without the prefix, asked again.
    t.type({"plottermanager", "n", "Odd"});
    // The name "Odd" is kept through the refusal, and the next answer alone is enough to create
    // the device.
    EXPECT_EQ(t.type({"bmp"}), Lines{"`output` must be pdf, png or svg"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the output or [Pdf/PNg/Svg] <Pdf>:");
    EXPECT_EQ(t.type({"s"}), Lines{"Plotter \"Odd\" created."});
    EXPECT_EQ(found("Odd").output, PlotOutput::svg);
    EXPECT_TRUE(t.s.docs[t.s.current].undo.empty());
}

// The dialogue leaves the checks on the device to the runner and shows its message, so the wording
// matches the JSON refusals without their prefix.
TEST(PlotterManagerTyped, DeleteShowsTheRunnersRefusalAndCancelEnds) {
    ManagerSheet t;
    t.ok({{"action", "new"}, {"name", "Laser"}});
    t.type({"plottermanager", "d"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the plotter to delete:");
    EXPECT_EQ(t.type({""}), Lines{"Requires a name."});
    EXPECT_EQ(t.type({"Vantor CAD SVG"}), Lines{"`Vantor CAD SVG` is built in and can't be deleted"});
    EXPECT_EQ(t.type({"Nope"}),
              Lines{"unknown plotter `Nope` (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG, "
                    "Laser)"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the plotter to delete:");
    t.h.escape();
    EXPECT_EQ(t.h.echoed(), Lines{"*Cancel*"});
    EXPECT_EQ(t.h.prompt(), "Command:");
    // Neither the refused answers nor the cancel touched the device.
    EXPECT_TRUE(pl::find_device("Laser"));

    t.type({"plottermanager", "delete"});
    // Trimmed and matched without case; the message uses the stored name.
    EXPECT_EQ(t.type({" laser "}), Lines{"Plotter \"Laser\" deleted."});
    EXPECT_EQ(t.h.prompt(), "Command:");
    EXPECT_TRUE(t.folder().empty());
}

TEST(PlotterManagerTyped, PaperAddsASizeToAUserDevice) {
    ManagerSheet t;
    t.ok({{"action", "new"}, {"name", "Laser"}});
    t.type({"plottermanager", "p"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the plotter to add a paper size to:");
    EXPECT_EQ(t.type({""}), Lines{"Requires a name."});
    // This dialogue checks the device itself, before asking for the paper. The message is its own,
    // not the runner's, and spells the name as the device does, whichever way it was typed.
    EXPECT_EQ(t.type({"Vantor CAD PDF"}),
              Lines{"\"Vantor CAD PDF\" is built in; create a new plotter first."});
    EXPECT_EQ(t.type({"vantor cad pdf"}),
              Lines{"\"Vantor CAD PDF\" is built in; create a new plotter first."});
    EXPECT_EQ(t.type({"Nope"}), Lines{"Plotter \"Nope\" not found."});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the plotter to add a paper size to:");
    t.type({"LASER"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the paper name:");
    EXPECT_EQ(t.type({""}), Lines{"Requires a name."});
    t.type({" Poster "});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the paper width,height in mm:");
    // An empty answer gets the same sentence at every question of this dialogue, even where a size
    // is wanted.
    EXPECT_EQ(t.type({""}), Lines{"Requires a name."});
    // One number, three numbers, a wrong separator, a missing side and plain letters: the dialogue
    // refuses them all before it calls the runner.
    for (const char* refused : {"600", "600,900,5", "600;900", "600,", ",900", "a,b"})
        EXPECT_EQ(t.type({refused}), Lines{"Enter width,height in mm."}) << refused;
    // This one reads as two numbers, so it reaches the runner, which refuses 6000 as over the 5080
    // limit. The size is asked again with the device and paper name kept.
    EXPECT_EQ(t.type({"6000,900"}), Lines{"`width` must be a size in mm, up to 5080"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the paper width,height in mm:");
    // Spaces around either number are ignored.
    EXPECT_EQ(t.type({" 600 , 900 "}), Lines{"Paper \"Poster\" added to \"Laser\"."});
    EXPECT_EQ(t.h.prompt(), "Command:");
    const PlotterConfig laser = found("Laser");
    ASSERT_EQ(laser.papers.size(), 26u);
    EXPECT_EQ(laser.papers.back(), (DevicePaper{"Poster", 600.0, 900.0, {0.0, 0.0, 0.0, 0.0}}));

    // The same paper again is replaced; feet and inches read as distances.
    t.type({"plottermanager", "paper", "laser", "poster", "1',24"});
    // The text typed was 1',24. One foot reads as 12 and the plain 24 stays as it is, and the two
    // numbers are stored as 12 by 24.
    const PlotterConfig again = found("Laser");
    ASSERT_EQ(again.papers.size(), 26u);
    EXPECT_EQ(again.papers.back(), (DevicePaper{"poster", 12.0, 24.0, {0.0, 0.0, 0.0, 0.0}}));

    // The device gone in between: the runner's message, asked again.
    t.type({"plottermanager", "p", "Laser", "Tiny"});
    // Runs beside the open dialogue, which is waiting for the size and still holds the name
    // "Laser". Only the final call to the runner can notice that the device is gone.
    ASSERT_TRUE(t.run({{"action", "delete"}, {"name", "Laser"}}));
    t.h.echoed();
    EXPECT_EQ(t.type({"10,20"}),
              Lines{"unknown plotter `Laser` (devices: Vantor CAD PDF, Vantor CAD PNG, Vantor CAD SVG)"});
    EXPECT_EQ(t.h.prompt(), "PLOTTERMANAGER Enter the paper width,height in mm:");
    t.h.escape();
    // The refused size didn't bring the device back as a new file.
    EXPECT_TRUE(t.folder().empty());
}

// Calls the machine directly, so refusals arrive as error values, where the command line would
// echo them and ask again.
TEST(PlotterManagerTyped, MachineInputsOutsideTheCommandLine) {
    PlotterDir dir;
    testing::Harness h;
    pl::PlotterManagerM m;
    EXPECT_EQ(m.name(), "PLOTTERMANAGER");
    // A point at the option prompt is no keyword.
    auto point = m.input(h.session(), Input{Input::Point{{1, 2}}});
    // The refusal doesn't end the machine: the same object takes the cancel and then the keyword
    // below.
    ASSERT_FALSE(point);
    EXPECT_EQ(point.error().text(), "Invalid option keyword.");
    auto cancel = m.input(h.session(), Input{Input::Cancel{}});
    ASSERT_TRUE(cancel);
    EXPECT_EQ(*cancel, Step::Cancelled);
    // A keyword that is none of the three lists.
    h.echoed();
    auto listed = m.input(h.session(), Input{Input::Keyword{"?"}});
    ASSERT_TRUE(listed);
    EXPECT_EQ(*listed, Step::Done);
    // The folder is empty, so only the three built-in devices are listed. The echoed lines were
    // cleared before the call, or older ones would be counted too.
    EXPECT_EQ(h.echoed().size(), 3u);
    pl::PlotterManagerM sized;
    // Set by hand to skip the earlier questions. A selection holds no text, so this stage treats
    // it like an empty answer.
    sized.stage = pl::PlotterManagerM::Stage::PaperSize;
    auto selection = sized.input(h.session(), Input{Input::Selection{}});
    ASSERT_FALSE(selection);
    EXPECT_EQ(selection.error().text(), "Requires a name.");
}

} // namespace
} // namespace zendral_engine::plotter_test
