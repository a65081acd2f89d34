/*
 * Checks that OPTIONS reads and writes a fixed list of profile variables, and that a refused
 * command changes nothing. The tests set up a Session, change it through its settings or through
 * run(), and read the result back by name with sysvars::get, so the command and the variable table
 * have to agree. Two ways of writing are set against each other: the command rejects the whole
 * object when one member is bad, while options::restore skips that member and carries on. No state
 * is shared between tests, so they can run in any order.
 */
#include "zendral_engine/cmd/settings/options.hpp"

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace options_test {

using nlohmann::json;
using zendral_engine::Session;
namespace options = zendral_engine::cmd::options;
namespace sysvars = zendral_engine::sysvars;

// SNAPUNIT and GRIDUNIT can only be set while a drawing is open, and the revision checks index
// docs by current, so those tests start here and not from an empty session.
Session with_drawing() {
    Session s = Session::empty();
    s.new_drawing(true);
    return s;
}

// An unknown name becomes JSON null instead of an empty optional being dereferenced. Two unknown
// names therefore compare equal, so a check against a literal is stronger than one between two
// reads.
json get(const Session& s, std::string_view name) {
    auto v = sysvars::get(s, name);
    return v ? *v : json();
}

// Runs OPTIONS through the session, as any caller would.
zendral_engine::EngineResult<zendral_engine::JsonValue> run(Session& s, const json& args) {
    return s.execute("options", args);
}

// An unexpected success is recorded as a failure and gives an empty string, so error() is never
// asked of a good result and the caller's comparison fails as well.
std::string error_of(Session& s, const json& args) {
    auto r = run(s, args);
    EXPECT_FALSE(r.ok()) << args.dump();
    return r.ok() ? std::string() : r.error().text();
}

TEST(Options, ProfileListsEveryVariableInUpperCase) {
    Session s = with_drawing();
    const json p = options::profile(s);
    // With the size equal and each listed name found below, the profile can hold no extra key,
    // provided the list has no duplicates.
    EXPECT_EQ(p.size(), options::PROFILE_VARS.size());
    for (std::string_view name : options::PROFILE_VARS) {
        ASSERT_TRUE(p.contains(std::string(name))) << name;
        EXPECT_EQ(p.at(std::string(name)), get(s, name)) << name;
    }
    // The loop compares two reads of the same state; this literal checks an actual value.
    EXPECT_EQ(p.at("POLARANG"), json(90.0));
    // Without a drawing the session's own spacings still answer.
    Session bare = Session::empty();
    const json q = options::profile(bare);
    EXPECT_TRUE(q.contains("SNAPUNIT"));
    EXPECT_TRUE(q.contains("GRIDUNIT"));
}

TEST(Options, IsProfileVarTrimsAndIgnoresCase) {
    EXPECT_TRUE(options::is_profile_var(" pickBox\t"));
    EXPECT_TRUE(options::is_profile_var("MAXARRAY"));
    EXPECT_FALSE(options::is_profile_var("ZOOMFACTOR"));
    // Only the ends are trimmed: a blank inside the name still makes it a different name.
    EXPECT_FALSE(options::is_profile_var("PICK BOX"));
    EXPECT_FALSE(options::is_profile_var(""));
}

TEST(Options, NullArgumentGivesProfileAndMessageAndChangesNothing) {
    Session s = with_drawing();
    // A copy, not a reference, so it keeps the old values whatever the command does to the
    // session.
    const auto before = s.settings;
    const auto revision = s.docs[s.current].revision;
    auto r = run(s, nullptr);
    ASSERT_TRUE(r.ok());
    const json& out = r->get();
    EXPECT_EQ(out.at("message"),
              R"(Options: change profile settings with SETVAR, or OPTIONS {"NAME": value})");
    EXPECT_EQ(out.at("OSMODE"), get(s, "OSMODE"));
    // The extra member is "message", which comes only with the null argument here; the reset test
    // checks that it is absent.
    EXPECT_EQ(out.size(), options::PROFILE_VARS.size() + 1);
    EXPECT_EQ(s.settings, before);
    EXPECT_EQ(s.docs[s.current].revision, revision);
}

TEST(Options, ResetPutsTheDefaultsBackAndKeepsTheRest) {
    Session s = with_drawing();
    s.settings.osmode = 1;
    s.settings.pickbox = 20;
    s.settings.aperture = 30;
    s.settings.gripsize = 9;
    s.settings.cursorsize = 50;
    s.settings.maxarray = 500;
    s.settings.polarang = 0.5;
    s.settings.gridmajor = 9;
    s.settings.polarmode = false;
    s.settings.otrack = false;
    s.settings.polaraddang = {0.25};
    // These last three are outside what reset restores: the table below expects 0, 2 and 0 again,
    // the values set here.
    s.settings.selectioneffect = 0;
    s.settings.grips = 2;
    s.settings.dynprompt = false;
    const auto revision = s.docs[s.current].revision;

    auto r = run(s, {{"reset", true}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    const json& out = r->get();
    EXPECT_FALSE(out.contains("message"));
    const std::pair<const char*, json> expected[] = {
        {"OSMODE", 4133},   {"PICKBOX", 3.0},     {"APERTURE", 10.0},   {"GRIPSIZE", 5.0},
        {"CURSORSIZE", 5.0}, {"MAXARRAY", 100000}, {"POLARANG", 90.0},  {"GRIDMAJOR", 5},
        {"AUTOSNAP", 61},   {"POLARADDANG", ""},  {"SELECTIONEFFECT", 0}, {"GRIPS", 2},
        {"DYNPROMPT", 0},
    };
    // Each value is checked in the reply and again in the session. JSON numbers compare by value,
    // so an integer 3 would equal 3.0.
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(out.at(name), value) << name;
        EXPECT_EQ(get(s, name), value) << name;
    }
    EXPECT_GT(s.docs[s.current].revision, revision);
}

TEST(Options, MembersAreMatchedIgnoringCase) {
    Session s = with_drawing();
    auto r = run(s, {{"reset", false}, {"pickbox", 7}});
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(get(s, "PICKBOX"), json(7.0));
    EXPECT_EQ(r->get().at("PICKBOX"), json(7.0));
    // A null reset counts as false.
    ASSERT_TRUE(run(s, {{"reset", nullptr}, {"APERTURE", 12}}).ok());
    // Had null been taken as true, PICKBOX would be back at its default of 3 here, not still 7.
    EXPECT_EQ(get(s, "PICKBOX"), json(7.0));
    EXPECT_EQ(get(s, "APERTURE"), json(12.0));
}

// Every refusal leaves the settings exactly as they were.
TEST(Options, RefusalsChangeNothing) {
    struct Case {
        json args;
        std::string error;
    };
    // Variable names ignore case but "reset" does not: "Reset" is looked up as a variable and
    // refused under the spelling the caller used.
    const Case cases[] = {
        {json::array({1}), "invalid parameters for `options`: expected an object"},
        {"PICKBOX", "invalid parameters for `options`: expected an object"},
        {{{"reset", 1}}, "invalid parameters for `options`: `reset` must be true or false"},
        {{{"reset", "yes"}, {"PICKBOX", 9}},
         "invalid parameters for `options`: `reset` must be true or false"},
        {{{"PICKBOX", 5}, {"ZOOMFACTOR", 50}},
         "invalid parameters for `options`: ZOOMFACTOR is not a profile setting"},
        {{{"Reset", true}}, "invalid parameters for `options`: Reset is not a profile setting"},
    };
    for (const Case& c : cases) {
        Session s = with_drawing();
        // 4 is neither the default 3 nor one of the values 5 and 9 in the cases, so a stray reset
        // and a stray write would both show.
        s.settings.pickbox = 4;
        const auto before = s.settings;
        EXPECT_EQ(error_of(s, c.args), c.error) << c.args.dump();
        EXPECT_EQ(s.settings, before) << c.args.dump();
    }
}

TEST(Options, BadValueNamesTheVariableTwiceAndUndoesTheReset) {
    Session s = with_drawing();
    s.settings.osmode = 7;
    s.settings.pickbox = 20;
    const auto before = s.settings;
    const std::string text = error_of(s, {{"reset", true}, {"osmode", "x"}});
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("invalid parameters for `options`: invalid value for OSMODE: "
                         "invalid parameters for `setvar`: ",
                         0),
              0u)
        << text;
    // If "setvar" is missing, the inner find gives npos, the outer one then finds nothing, and the
    // check fails as it should.
    EXPECT_NE(text.find("OSMODE", text.find("setvar")), std::string::npos) << text;
    EXPECT_EQ(s.settings, before);
}

// The spacings live in the drawing's header; a later refusal puts them back
// too, so a failed command leaves the drawing as it was.
TEST(Options, RefusalAlsoPutsTheDrawingSpacingsBack) {
    Session s = with_drawing();
    const json snap = get(s, "SNAPUNIT");
    const json grid = get(s, "GRIDUNIT");
    // JSON objects iterate in key order, so both spacings come before ZOOMFACTOR, whatever order
    // they are written in here.
    EXPECT_FALSE(run(s, {{"GRIDUNIT", {2.0, 2.0}}, {"SNAPUNIT", {3.0, 3.0}}, {"ZOOMFACTOR", 1}})
                     .ok());
    EXPECT_EQ(get(s, "SNAPUNIT"), snap);
    EXPECT_EQ(get(s, "GRIDUNIT"), grid);
    // The same spacings are accepted without ZOOMFACTOR, so the refusal above was not about their
    // values.
    ASSERT_TRUE(run(s, {{"GRIDUNIT", {2.0, 2.0}}, {"SNAPUNIT", {3.0, 3.0}}}).ok());
    EXPECT_EQ(get(s, "SNAPUNIT"), json({3.0, 3.0}));
}

TEST(Options, ApplyWantsAnObject) {
    Session s = with_drawing();
    // Called directly, apply words its refusal differently from the command, which answers a
    // non-object with "expected an object" alone.
    auto r = options::apply(s, json::array());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text(),
              "invalid parameters for `options`: expected an object of profile variables");
    ASSERT_TRUE(options::apply(s, {{"GRIPSIZE", 8}}).ok());
    EXPECT_EQ(get(s, "GRIPSIZE"), json(8.0));
}

TEST(Options, SpacingsNeedADrawing) {
    Session s = Session::empty();
    const auto before = s.settings;
    EXPECT_FALSE(run(s, {{"SNAPUNIT", {1.0, 1.0}}}).ok());
    EXPECT_EQ(s.settings, before);
}

TEST(Options, RestoreSetsWhatItCanAndSkipsTheRest) {
    Session s = with_drawing();
    const auto grips = get(s, "GRIPS");
    // Key order is GRIPS, PICKBOX, ZOOMFACTOR, osmode, since capitals sort before small letters.
    // The 9 for GRIPS and the non-profile ZOOMFACTOR are skipped, and osmode after them is still
    // set.
    options::restore(s, {{"PICKBOX", 5}, {"GRIPS", 9}, {"ZOOMFACTOR", 10}, {"osmode", 3}});
    EXPECT_EQ(get(s, "PICKBOX"), json(5.0));
    EXPECT_EQ(get(s, "OSMODE"), json(3));
    EXPECT_EQ(get(s, "GRIPS"), grips);
    EXPECT_EQ(get(s, "ZOOMFACTOR"), json(60));
    // Not an object: nothing at all.
    const auto before = s.settings;
    options::restore(s, json::array({1, 2}));
    options::restore(s, "PICKBOX");
    EXPECT_EQ(s.settings, before);
}

TEST(Options, RestoreReadsNoMoreThan256Members) {
    Session s = with_drawing();
    json stored = json::object();
    // 256 names sorting before "PICKBOX" push it past the limit.
    for (int i = 0; i < 256; ++i) stored["A" + std::to_string(1000 + i)] = i;
    stored["PICKBOX"] = 9;
    options::restore(s, stored);
    EXPECT_EQ(get(s, "PICKBOX"), json(3.0));
    // With 255 names left, PICKBOX is member 256 and is read. Names that get skipped still count
    // towards the limit.
    stored.erase("A1000");
    options::restore(s, stored);
    EXPECT_EQ(get(s, "PICKBOX"), json(9.0));
}

TEST(Options, ProfileRoundTripsThroughRestore) {
    Session a = with_drawing();
    ASSERT_TRUE(run(a, {{"OSMODE", 7}, {"POLARADDANG", "45;22.5"}, {"PICKSTYLE", 3},
                        {"SNAPUNIT", {2.0, 4.0}}, {"MAXARRAY", 5000}, {"WINDOWAREACOLOR", 5}})
                    .ok());
    const json stored = options::profile(a);
    // The second session needs its own drawing, or the stored SNAPUNIT and GRIDUNIT would have
    // nowhere to go.
    Session b = with_drawing();
    options::restore(b, stored);
    EXPECT_EQ(options::profile(b), stored);
}

} // namespace options_test
