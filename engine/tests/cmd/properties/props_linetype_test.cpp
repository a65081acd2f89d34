// LINETYPE and -LINETYPE: loading built-in linetypes, loading from linetype
// files and texts (choosing, reserved names, reloads, missing text styles),
// the current linetype, failures that leave the drawing as it was, the rows
// of the command table and the typed dialogue.
#include "cmd/properties/props_linetype.hpp"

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
#include "zendral_model/drawing.hpp"
#include "zendral_model/library.hpp"

namespace props_linetype_tests {

namespace props = zendral_engine::cmd::props;
using json = nlohmann::json;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_model::Drawing;
using zendral_model::HVal;
using zendral_model::Linetype;
using Names = std::vector<std::string>;

// A linetype file: a complex linetype with a text in a style most drawings
// lack, two simple ones, and one under a reserved name.
constexpr const char* kLinFile = "*DASH2,Dash two __ __\n"
                                 "A,.4,-.2\n"
                                 "*DASHDOTS,Dash dots\n"
                                 "A,.5,-.1,0,-.1\n"
                                 "*GAS,Gas ---- GAS ----\n"
                                 "A,.5,-.2,[\"GAS\",Fancy,S=.1],-.2,[\"G\",Other],-.1\n"
                                 "*CONTINUOUS,Solid\n"
                                 "A,1\n"
                                 "*CENTER,My center\n"
                                 "A,2,-1\n";

// The prompts of -LINETYPE as the command line shows them.
constexpr const char* kOptionPrompt = "-LINETYPE Enter an option or [?/Load/Set]:";

// Puts a linetype text into a temporary file for as long as the object lives. Keep the object in
// scope until the last command that reads the file has run, because the destructor deletes it.
struct LinFileOnDisk {
    std::filesystem::path path;
    explicit LinFileOnDisk(const std::string& text) {
        // The counter separates files made within one process and the process id separates test
        // processes running side by side, so neither overwrites the other's file.
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("zendral-linfile-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++) +
                ".lin");
        // The unnamed stream closes at the end of this statement, so the text is fully written
        // before a command opens the file. Binary mode keeps each "\n" as it is.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~LinFileOnDisk() {
        // The overload taking an error code does not throw; an exception leaving a destructor
        // would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::string name() const { return path.string(); }
};

// Gives each test its own harness. Typed input through `h` and direct calls through `s` act on the
// same session, so a test can prepare with one and check with the other. `h` must stay declared
// before `s`, which is bound to the harness's session during construction.
struct Linetypes : ::testing::Test {
    Harness h;
    Session& s = h.session();

    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
    // Changes the drawing without going through a command, for starting states such as a missing
    // CELTYPE.
    Drawing& setup() { return zendral_model::make_mut(s.docs[s.current].drawing); }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }

    Names table() const {
        Names out;
        for (const Linetype& lt : drawing().linetypes) out.push_back(lt.name);
        return out;
    }
    std::string celtype() const { return drawing().header.str("CELTYPE", "<none>"); }

    json run(const json& args) {
        auto r = s.execute("linetype", args);
        // A failure is recorded but does not stop the test; the caller then goes on with a null
        // reply.
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    // The error of a run that must fail, after checking that the drawing and
    // the undo stack are what they were.
    std::string refused(const json& args) {
        const auto before = s.docs[s.current].drawing;
        const std::size_t steps = undo_steps();
        auto r = s.execute("linetype", args);
        EXPECT_FALSE(r.ok()) << args.dump();
        EXPECT_EQ(s.docs[s.current].drawing, before) << args.dump();
        EXPECT_EQ(undo_steps(), steps);
        return r.ok() ? std::string() : r.error().text();
    }

    // Typed lines, "" for Enter.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            // Stops at the first line the harness rejects, but returns only from this helper, not
            // from the test. Errors that the dialogue echoes itself still count as ok here, as
            // with the unknown name in TypedLoadFromTheLibrary.
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
};

// ---- Built-in linetypes

TEST_F(Linetypes, LoadsFromTheLibraryByName) {
    const Names start = table();
    json got = run({{"load", "center"}});
    Names expected = start;
    // The lower-case request adds the library's own spelling, at the end of the table.
    expected.push_back("CENTER");
    EXPECT_EQ(table(), expected);
    // Sized for the metric drawing.
    const Linetype* center = drawing().linetype("CENTER");
    ASSERT_NE(center, nullptr);
    // 1.25 inches times 25.4 is a first dash of 31.75 mm.
    EXPECT_DOUBLE_EQ(center->elements[0].length, 1.25 * 25.4);
    EXPECT_EQ(got["loaded"].back(),
              (json{{"name", "CENTER"}, {"description", center->description}}));
    json library = json::array();
    for (const Linetype& lt : zendral_model::library::standard_linetypes())
        library.push_back(lt.name);
    EXPECT_EQ(got["library"], library);
    // Only `loaded` and `library` come back here; `added`, `reloaded` and the like belong to loads
    // from a file or text.
    EXPECT_EQ(got.size(), 2u);
    EXPECT_EQ(undo_steps(), 1u);

    // Present already: nothing appended, no error, no undo step.
    run({{"load", "CENTER"}});
    EXPECT_EQ(table(), expected);
    EXPECT_EQ(undo_steps(), 1u);
    EXPECT_EQ(s.docs[s.current].undo.back().label, "Linetype...");
}

TEST_F(Linetypes, StarLoadsEveryMissingOne) {
    run({{"load", "hidden"}});
    run({{"load", "*"}});
    const std::size_t library = zendral_model::library::standard_linetypes().size();
    // A fresh drawing has three linetypes, none of which the library supplies. HIDDEN is the
    // fourth and the star adds the rest, so the total is 3 + library only if HIDDEN is not added
    // twice.
    EXPECT_EQ(table().size(), 3 + library);
    EXPECT_EQ(table()[3], "HIDDEN");
    run({{"load", "*"}}); // never fails
    EXPECT_EQ(table().size(), 3 + library);
}

TEST_F(Linetypes, UnknownLibraryNamesFail) {
    EXPECT_EQ(refused({{"load", "NOPE"}}),
              "invalid parameters for `linetype`: linetype `NOPE` not found in the library");
    // No wildcards without a file: the library is searched by exact name.
    EXPECT_EQ(refused({{"load", "DASH*"}}),
              "invalid parameters for `linetype`: linetype `DASH*` not found in the library");
    // The `load` argument is not trimmed for a library search, unlike names typed at the -LINETYPE
    // prompt.
    EXPECT_EQ(refused({{"load", " center"}}),
              "invalid parameters for `linetype`: linetype ` center` not found in the library");
    // A name the drawing has but the library lacks is no error.
    run({{"load", "continuous"}});
}

TEST_F(Linetypes, SetsTheCurrentLinetype) {
    run({{"current", "bylayer"}});
    // CELTYPE keeps the spelling of the request, not that of the table, although the lookup
    // ignores case.
    EXPECT_EQ(celtype(), "bylayer");
    run({{"load", "HIDDEN"}});
    run({{"current", "hidden"}});
    EXPECT_EQ(celtype(), "hidden");
    EXPECT_EQ(refused({{"current", "DASHED"}}),
              "invalid parameters for `linetype`: linetype `DASHED` is not loaded");
    EXPECT_EQ(celtype(), "hidden");
    // Other types are ignored.
    run({{"current", 5}, {"load", true}});
    EXPECT_EQ(celtype(), "hidden");

    // One call loads and makes current.
    run({{"load", "dashed"}, {"current", "DASHED"}});
    EXPECT_EQ(celtype(), "DASHED");
    EXPECT_NE(drawing().linetype("DASHED"), nullptr);
}

TEST_F(Linetypes, AFailedCurrentKeepsTheLoadOut) {
    EXPECT_EQ(refused({{"load", "HIDDEN"}, {"current", "PHANTOM"}}),
              "invalid parameters for `linetype`: linetype `PHANTOM` is not loaded");
    // HIDDEN alone would have loaded. The two arguments succeed or fail together, so the bad
    // `current` discards it.
    EXPECT_EQ(drawing().linetype("HIDDEN"), nullptr);

    // Called directly, outside a command, the runner still changes nothing.
    const auto before = s.docs[s.current].drawing;
    EXPECT_FALSE(props::run_linetype(s, {{"text", kLinFile}, {"current", "NOPE"}}).ok());
    EXPECT_EQ(s.docs[s.current].drawing, before);
}

TEST_F(Linetypes, NullArgumentsOnlyList) {
    const auto before = s.docs[s.current].drawing;
    const json got = run(json(nullptr));
    EXPECT_EQ(got["loaded"].size(), 3u);
    // Rows follow table order: ByBlock and ByLayer come first, then Continuous.
    EXPECT_EQ(got["loaded"][2], (json{{"name", "Continuous"}, {"description", "Solid line"}}));
    EXPECT_EQ(s.docs[s.current].drawing, before);
    EXPECT_EQ(undo_steps(), 0u);
}

// ---- Linetype files

TEST_F(Linetypes, LoadsEveryLinetypeOfATextButReservedNames) {
    const json got = run({{"text", kLinFile}});
    // Names come in file order, with CONTINUOUS left out. CENTER counts as added because a text
    // load takes the file's definition and the drawing has none yet.
    EXPECT_EQ(got["added"], json::array({"DASH2", "DASHDOTS", "GAS", "CENTER"}));
    EXPECT_EQ(got["reloaded"], json::array());
    EXPECT_EQ(got["alreadyLoaded"], json::array());
    EXPECT_EQ(got["warnings"],
              json::array({"CONTINUOUS is a reserved name; not loaded",
                           "GAS: text style Fancy is not in this drawing; its text uses the "
                           "default style"}));
    // The three starting linetypes plus the four added.
    EXPECT_EQ(got["loaded"].size(), 7u);
    // The file describes CONTINUOUS as "Solid"; the old description shows that the drawing's own
    // entry was not replaced.
    EXPECT_EQ(drawing().linetype("Continuous")->description, "Solid line");
    const Linetype* gas = drawing().linetype("GAS");
    ASSERT_NE(gas, nullptr);
    // Only the numbers .5, -.2, -.2 and -.1 make elements. A bracketed text belongs to the number
    // before it, so "GAS" sits on element 1, the first -.2.
    EXPECT_EQ(gas->elements.size(), 4u);
    EXPECT_EQ(gas->elements[1].text, "GAS");
    EXPECT_EQ(undo_steps(), 1u);
}

TEST_F(Linetypes, LoadChoosesByWildcards) {
    // The list is split at commas, trimmed and matched without regard to case, and blank entries
    // are dropped; a blank taken as `*` would have added GAS too. The empty warnings show that
    // reserved names and missing styles are reported only for linetypes the patterns choose.
    json got = run({{"text", kLinFile}, {"load", "DASH*, ,center"}});
    EXPECT_EQ(got["added"], json::array({"DASH2", "DASHDOTS", "CENTER"}));
    EXPECT_EQ(got["warnings"], json::array());

    // `?` stands for the A in GAS. No name in the text matches `#`, which does no harm as long as
    // another pattern finds something.
    got = run({{"text", kLinFile}, {"load", "G?S,#"}});
    EXPECT_EQ(got["added"], json::array({"GAS"}));

    EXPECT_EQ(refused({{"text", kLinFile}, {"load", "NOTHING*"}}),
              "invalid parameters for `linetype`: no linetype matching `NOTHING*` in the given "
              "text");
    // Only a reserved name matches: nothing chosen.
    EXPECT_EQ(refused({{"text", kLinFile}, {"load", "continuous"}}),
              "invalid parameters for `linetype`: no linetype matching `continuous` in the given "
              "text");
}

TEST_F(Linetypes, ExistingLinetypesAreKeptOrReloaded) {
    run({{"load", "CENTER"}});
    // Changes only the case, so lookups still find the entry while its spelling differs from the
    // file's CENTER. The reports below can then show whose spelling is used.
    setup().linetypes.find_mut("CENTER")->name = "Center";
    // A copy, not a pointer, because the next runs may replace the drawing that a pointer would
    // lead into.
    const Linetype library_center = *drawing().linetype("center");

    json got = run({{"text", kLinFile}, {"load", "CENTER"}});
    EXPECT_EQ(got["alreadyLoaded"], json::array({"Center"}));
    EXPECT_EQ(got["added"], json::array());
    // Without `reload` the whole entry stays as it was, although the file defines CENTER
    // differently.
    EXPECT_EQ(*drawing().linetype("center"), library_center);

    got = run({{"text", kLinFile}, {"load", "CENTER"}, {"reload", true}});
    EXPECT_EQ(got["reloaded"], json::array({"Center"}));
    // Looked up again after the run for the same reason. A reload takes description and elements
    // from the file but keeps the drawing's spelling of the name.
    const Linetype* reloaded = drawing().linetype("center");
    EXPECT_EQ(reloaded->name, "Center");
    EXPECT_EQ(reloaded->description, "My center");
    EXPECT_EQ(reloaded->elements, Linetype::simple("", "", {2, -1}).elements);
}

TEST_F(Linetypes, NamesFollowTheLayerNameRule) {
    // A bad name drops only its own linetype; reading goes on and Plain is still added.
    const json got = run({{"text", "*Semi;colon\nA,1\n*Star*\nA,1\n*Plain\nA,1\n"}});
    EXPECT_EQ(got["added"], json::array({"Plain"}));
    EXPECT_EQ(got["warnings"], json::array({"Semi;colon is not a valid linetype name; not loaded",
                                            "Star* is not a valid linetype name; not loaded"}));
}

TEST_F(Linetypes, OneStyleWarningPerLinetype) {
    // Both Fancy and Other are missing, but only the first is named.
    json got = run({{"text", "*T\nA,1,[\"a\",Fancy],-1,[\"b\",Other]\n"}});
    EXPECT_EQ(got["warnings"],
              json::array({"T: text style Fancy is not in this drawing; its text uses the "
                           "default style"}));
    // `standard` is found in the drawing whatever its case, so the warning moves on to Other, the
    // first style that is missing.
    got = run({{"text", "*U\nA,1,[\"a\",standard],-1,[\"b\",Other]\n"}});
    EXPECT_EQ(got["warnings"],
              json::array({"U: text style Other is not in this drawing; its text uses the "
                           "default style"}));
}

TEST_F(Linetypes, FileArgumentsAreChecked) {
    // A `text` of the wrong type counts as not given, while a `file` of the wrong type, tested
    // below, gets its own message.
    EXPECT_EQ(refused({{"text", 5}}),
              "invalid parameters for `linetype`: `file` or `text` is required");
    // Only the start of the message is compared, because the reason that follows the path can
    // differ between systems.
    EXPECT_EQ(refused({{"file", "/nonexistent/x.lin"}})
                  .find("invalid parameters for `linetype`: /nonexistent/x.lin"),
              0u);
    EXPECT_EQ(refused({{"file", 5}}),
              "invalid parameters for `linetype`: `file` must be a file path");
    // A text with nothing usable in it chooses nothing.
    EXPECT_EQ(refused({{"text", "*A\nB,1\n"}}),
              "invalid parameters for `linetype`: no linetype matching `*` in the given text");
    // A failed `current` after a file load takes the load back.
    EXPECT_EQ(refused({{"text", kLinFile}, {"current", "NOPE"}}),
              "invalid parameters for `linetype`: linetype `NOPE` is not loaded");
    EXPECT_EQ(table().size(), 3u);
}

TEST_F(Linetypes, LoadsFromAFileAndMakesCurrent) {
    const LinFileOnDisk file(kLinFile);
    const json got = run({{"file", file.name()}, {"load", "dash2"}, {"current", "Dash2"}});
    EXPECT_EQ(got["added"], json::array({"DASH2"}));
    EXPECT_EQ(celtype(), "Dash2");
    // Loading and making current in one call make a single undo step.
    EXPECT_EQ(undo_steps(), 1u);

    // With a file the message ends in its path; with `text` it says "in the given text".
    EXPECT_EQ(refused({{"file", file.name()}, {"load", "X"}}),
              "invalid parameters for `linetype`: no linetype matching `X` in " + file.name());
}

TEST_F(Linetypes, HostileTextIsReadWithCappedWarnings) {
    std::string text = "*GOOD\nA,1,-1\n" + std::string(1 << 20, ',') + "\n";
    for (int i = 0; i < 3000; ++i) text += "*BAD" + std::to_string(i) + "\nA,[\"x\"\n";
    const json got = run({{"text", text}});
    EXPECT_EQ(got["added"], json::array({"GOOD"}));
    // There are 3001 problems: the long line and 3000 bad entries. The first 100 are listed and
    // one closing note makes 101. The size must be asserted before the entries are indexed.
    ASSERT_EQ(got["warnings"].size(), 101u);
    EXPECT_EQ(got["warnings"][0], "line 3: line too long; skipped");
    EXPECT_EQ(got["warnings"][1], "line 5: linetype BAD0: an unclosed [ or \"; skipped");
    EXPECT_EQ(got["warnings"][100], "more problems not listed");
}

TEST_F(Linetypes, ReadAndPutDirectly) {
    // One report is passed to `read` and to each `put`, and collects what they find.
    props::linfile::Loaded report;
    const std::vector<Linetype> chosen = props::linfile::read(kLinFile, "*", report);
    ASSERT_EQ(chosen.size(), 4u);
    // No warning about Fancy yet: `read` gets no drawing, so it cannot tell which text styles are
    // missing.
    EXPECT_EQ(zendral_engine::cmd::library_warnings::texts(report.warnings),
              Names{"CONTINUOUS is a reserved name; not loaded"});

    Drawing d = Drawing::bare();
    props::linfile::put(d, chosen[0], false, report);
    // The flag is the reload switch. With false the existing DASH2 is kept and listed as already
    // loaded; with true, in the next call, its definition is replaced. Both calls pass "dash2",
    // yet the report and the table keep the spelling DASH2.
    props::linfile::put(d, Linetype::simple("dash2", "other", {1}), false, report);
    props::linfile::put(d, Linetype::simple("dash2", "other", {1}), true, report);
    EXPECT_EQ(report.added, Names{"DASH2"});
    EXPECT_EQ(report.already_loaded, Names{"DASH2"});
    EXPECT_EQ(report.reloaded, Names{"DASH2"});
    EXPECT_EQ(d.linetype("DASH2")->description, "other");
    EXPECT_EQ(d.linetype("DASH2")->name, "DASH2");
}

// ---- The rows

TEST_F(Linetypes, RowsAreWired) {
    for (const char* name : {"linetype", "-linetype"}) {
        const zendral_engine::CommandSpec* row = zendral_engine::find_command(name);
        ASSERT_NE(row, nullptr) << name;
        // Both names share one runner, so JSON arguments behave alike; only the row with the dash
        // has a starter for the typed dialogue.
        EXPECT_EQ(row->run, &props::run_linetype);
        EXPECT_TRUE(row->undoable);
    }
    EXPECT_EQ(zendral_engine::find_command("linetype")->starter, nullptr);
    EXPECT_EQ(zendral_engine::find_command("-linetype")->starter, &props::start_dash_linetype);

    // Without a drawing the rows are refused before they run.
    Session none;
    auto r = none.execute("-linetype", {{"load", "CENTER"}});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(), "command `-linetype` is not available right now: no drawing open");
}

// ---- -LINETYPE

TEST_F(Linetypes, TypedLoadFromTheLibrary) {
    type({"-linetype"});
    EXPECT_EQ(h.prompt(), kOptionPrompt);
    type({"L"});
    EXPECT_EQ(h.prompt(), "-LINETYPE Enter linetype(s) to load:");
    // Names are trimmed and handled one by one. NOPE fails without stopping the rest, and the
    // second `hidden` finds the entry that the first has just loaded.
    type({"HIDDEN, CENTER ,NOPE,hidden"});
    EXPECT_EQ(h.prompt(), "-LINETYPE Enter name of linetype file <built-in library>:");
    // Reading the echo also empties it, so the next call returns only the lines of the load.
    h.echoed();
    // Enter accepts the offered built-in library.
    type({""});
    EXPECT_EQ(h.echoed(),
              (Names{"Linetype(s) HIDDEN loaded.", "Linetype(s) CENTER loaded.",
                     "invalid parameters for `linetype`: linetype `NOPE` not found in the library",
                     "Linetype hidden is already loaded."}));
    EXPECT_EQ(h.prompt(), kOptionPrompt);
    type({""});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_NE(drawing().linetype("HIDDEN"), nullptr);
    EXPECT_NE(drawing().linetype("CENTER"), nullptr);
    // Two linetypes were loaded, but the whole dialogue is one undo step.
    EXPECT_EQ(undo_steps(), 1u);
}

TEST_F(Linetypes, TypedStartShowsTheCurrentLinetype) {
    // Without the variable the dialogue falls back to ByLayer, both in the opening line and in the
    // prompt's default.
    setup().header.remove("CELTYPE");
    h.echoed();
    type({"-linetype"});
    const Names echoed = h.echoed();
    // Must stop the test on failure, because `back()` on an empty list is undefined.
    ASSERT_FALSE(echoed.empty());
    EXPECT_EQ(echoed.back(), "Current linetype: \"ByLayer\"");
    type({"s"});
    EXPECT_EQ(h.prompt(), "-LINETYPE Specify linetype name or [?] <ByLayer>:");
    // Enter keeps the current linetype and returns to the option prompt without an echo, so "x" is
    // read as an option and yields the only line.
    type({"", "x"});
    EXPECT_EQ(h.echoed(), Names{"Invalid option keyword."});
    EXPECT_EQ(h.prompt(), kOptionPrompt);
}

TEST_F(Linetypes, TypedLoadFromAFileAsksAboutReloads) {
    // Loads both with a single element of 9, which differs from the file's definitions, so a kept
    // linetype can be told from a reloaded one.
    run({{"text", "*DASH2\nA,9\n*CENTER\nA,9\n"}});
    const LinFileOnDisk file(kLinFile);
    type({"-linetype", "Load", "*"});
    h.echoed();
    type({file.name()});
    // Warnings and new linetypes are dealt with first; those already loaded are then asked about
    // one at a time, in file order.
    EXPECT_EQ(h.echoed(),
              (Names{"CONTINUOUS is a reserved name; not loaded",
                     "GAS: text style Fancy is not in this drawing; its text uses the default "
                     "style",
                     "Linetype DASHDOTS loaded.", "Linetype GAS loaded."}));
    EXPECT_EQ(h.prompt(), "-LINETYPE Linetype DASH2 is already loaded. Reload it? [Yes/No] <Yes>:");
    type({"n"});
    EXPECT_EQ(h.prompt(),
              "-LINETYPE Linetype CENTER is already loaded. Reload it? [Yes/No] <Yes>:");
    // Enter takes the default Yes, so CENTER is reloaded. The echo holds nothing about DASH2,
    // which was declined with "n" and keeps its element of 9.
    type({""});
    EXPECT_EQ(h.echoed(), Names{"Linetype CENTER reloaded."});
    EXPECT_EQ(h.prompt(), kOptionPrompt);
    type({""});

    EXPECT_EQ(drawing().linetype("DASH2")->elements, Linetype::simple("", "", {9}).elements);
    EXPECT_EQ(drawing().linetype("CENTER")->description, "My center");
    EXPECT_NE(drawing().linetype("GAS"), nullptr);
}

TEST_F(Linetypes, TypedFileProblemsAreEchoed) {
    type({"-linetype", "l", "NOTHING"});
    h.echoed();
    // An unreadable file brings back the file prompt and keeps the pattern NOTHING, so the next
    // path is searched for the same name.
    type({"/nonexistent/x.lin"});
    const Names unreadable = h.echoed();
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0].find("invalid parameters for `linetype`: /nonexistent/x.lin: "), 0u);
    EXPECT_EQ(h.prompt(), "-LINETYPE Enter name of linetype file <built-in library>:");

    const LinFileOnDisk file(kLinFile);
    type({file.name()});
    // A readable file without a match ends the load and leads to the option prompt instead.
    EXPECT_EQ(h.echoed(), Names{"No linetype matching NOTHING in " + file.name() + "."});
    EXPECT_EQ(h.prompt(), kOptionPrompt);
    EXPECT_EQ(table().size(), 3u);
}

TEST_F(Linetypes, TypedSetAndList) {
    run({{"text", "*DASHED,Dashed __ __\nA,1,-1\n*AVeryLongLinetypeNameIndeed,long\nA,1\n"}});
    setup().header.set_str("CELTYPE", "ByBlock");
    type({"-linetype", "S"});
    EXPECT_EQ(h.prompt(), "-LINETYPE Specify linetype name or [?] <ByBlock>:");
    h.echoed();
    type({"?"});
    // Names are padded to 20 characters and followed by a space, so ByBlock and its padding take
    // 21. The last name has 27 characters and is neither cut nor padded; only the space separates
    // it from its description.
    EXPECT_EQ(h.echoed(),
              (Names{"Loaded linetypes:", "ByBlock              ", "ByLayer              ",
                     "Continuous           Solid line", "DASHED               Dashed __ __",
                     "AVeryLongLinetypeNameIndeed long"}));
    EXPECT_EQ(h.prompt(), "-LINETYPE Specify linetype name or [?] <ByBlock>:");
    // The list asked for with "?" came back to the same prompt, and Enter leaves there with
    // ByBlock unchanged.
    type({""});
    EXPECT_EQ(h.prompt(), kOptionPrompt);
    EXPECT_EQ(celtype(), "ByBlock");

    // A name that is not loaded is reported and ends the Set step; the dialogue returns to the
    // options and does not ask for the name again.
    type({"s", "nope"});
    EXPECT_EQ(h.echoed(),
              Names{"invalid parameters for `linetype`: linetype `nope` is not loaded"});
    EXPECT_EQ(h.prompt(), kOptionPrompt);
    // The last Enter, at the option prompt, ends the command. CELTYPE holds "dashed" as typed,
    // although the table has DASHED.
    type({"s", "dashed", ""});
    EXPECT_EQ(celtype(), "dashed");
    EXPECT_EQ(h.prompt(), "Command:");
}

TEST_F(Linetypes, TypedCancelEnds) {
    type({"-linetype", "l", "HIDDEN"});
    // Escape comes at the file prompt, where the name has been taken but nothing loaded yet, so
    // HIDDEN must not appear in the drawing.
    h.escape();
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(drawing().linetype("HIDDEN"), nullptr);
}

} // namespace props_linetype_tests
