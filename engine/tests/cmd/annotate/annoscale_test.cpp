// The annotation-scale commands: the scale list (SCALELISTEDIT, typed and
// with JSON, and CANNOSCALE), the scales of objects (OBJECTSCALE, the
// current-scale shortcuts, ANNORESET, ANNOUPDATE), ANNOALLVISIBLE, their rows
// in the command table, their undo steps, and failures that leave the
// drawing as it was.
#include "cmd/annotate/annoscale.hpp"

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_model/drawing.hpp"

// A namespace of its own: the unity build puts this file beside others with
// helpers of the same names.
namespace annoscale_tests {

namespace an = zendral_engine::cmd::annoscale;
using json = nlohmann::json;
using zendral_engine::CommandSpec;
using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_model::AnnoScale;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_model::Space;
using Names = std::vector<std::string>;

AnnoScale scale(const std::string& name, double paper, double drawing) {
    return AnnoScale::make(name, paper, drawing);
}

// Builds a text entity whose annotative behaviour hangs on its style name. ANNOUPDATE takes the
// scales off a text of the default "Standard" style, while a text of a style marked annotative
// gets the current scale.
EntityKind text(std::string style = "Standard") {
    zendral_model::Text t;
    t.height = 1.0;
    t.value = "note";
    t.style = std::move(style);
    return EntityKind{t};
}

// A session with one metric drawing (the 17 metric scales, current 1:1) and
// pick-first off unless a test turns it on.
struct Anno : ::testing::Test {
    Harness h;
    // Refers to the session inside h, so h has to be declared first: members are initialised in
    // the order in which they stand.
    Session& s = h.session();

    // With pick-first on, a typed command takes a selection that is already there and skips its
    // selection prompt. The typed tests here answer that prompt themselves, so they need it off.
    Anno() { s.settings.pickfirst = false; }

    // Gives direct write access to the current drawing, outside any command. Such edits record no
    // undo step, so a test can prepare a drawing with it and still expect undo_steps() to count
    // only the commands it ran.
    Drawing& edit() { return make_mut(s.docs[s.current].drawing); }
    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
    // Comparing two of these pointers compares identity, not content. A test that keeps one also
    // keeps that drawing alive, so a new drawing cannot turn up at the same address and pass for
    // the old one.
    std::shared_ptr<const Drawing> pointer() const { return s.docs[s.current].drawing; }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }

    // Puts an entity straight into the drawing with the scales it is handed. The kind is not
    // checked against the scales, which lets tests give scales to a line or a multiline and see
    // that the commands pass over them.
    Handle add(EntityKind kind, std::vector<AnnoScale> scales = {},
               const Space& space = Space::model(), const std::string& layer = "0") {
        Common c;
        c.layer = layer;
        c.annoScales = std::move(scales);
        auto added = edit().add(space, std::move(c), std::move(kind));
        EXPECT_TRUE(added.ok());
        return *added;
    }
    // The handle must belong to an entity of the current drawing, because the lookup result is
    // dereferenced without a check. Inside this function the parameter h hides the harness of the
    // same name.
    Names scales_of(Handle h) const {
        Names out;
        for (const AnnoScale& a : (*drawing().entity(h))->common.annoScales) out.push_back(a.name);
        return out;
    }
    Names list() const {
        Names out;
        for (const AnnoScale& a : drawing().anno_scales) out.push_back(a.name);
        return out;
    }
    // Runs a command through the session, the path that records undo steps. A failure is reported
    // with the arguments and gives a null JSON value, so the checks that follow in the test still
    // run.
    json run(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_TRUE(r.ok()) << name << " " << args.dump() << ": "
                            << (r.ok() ? "" : r.error().text());
        return r.ok() ? r->get() : json();
    }
    // The counterpart of run() for commands that must fail. If the command succeeds, the failure
    // is recorded and the result is an empty string, which then also fails the comparison with the
    // expected message.
    std::string error(std::string_view name, const json& args) {
        auto r = s.execute(name, args);
        EXPECT_FALSE(r.ok()) << name << " " << args.dump();
        return r.ok() ? std::string() : r.error().text();
    }
    // ASSERT_TRUE leaves only this function, not the test that called it. After a line that fails,
    // the remaining lines are not typed, but the checks of the calling test still run.
    void type(const Names& lines) {
        for (const std::string& l : lines) ASSERT_TRUE(h.type(l).ok()) << l;
    }
};

// Gives the prefix carried by errors of the scale list. It names `scalelistedit` even when a test
// calls a list function directly or the message is echoed by the typed command.
std::string scale_error(const std::string& message) {
    return "invalid parameters for `scalelistedit`: " + message;
}
// The shortcuts for the current scale report under this same prefix, so a failing
// `aiobjectscaleadd` is expected to name `objectscale`.
std::string objectscale_error(const std::string& message) {
    return "invalid parameters for `objectscale`: " + message;
}

// Reads the names from the model's own default list, so expectations built on it follow that list.
// Fixed counts such as 17 are written out in the tests that need them.
Names metric_names() {
    Names out;
    for (const AnnoScale& a : zendral_model::anno::metric_scales()) out.push_back(a.name);
    return out;
}
Names imperial_names() {
    Names out;
    for (const AnnoScale& a : zendral_model::anno::imperial_scales()) out.push_back(a.name);
    return out;
}
// Takes the first list by value and appends to that copy, so the caller's list stays as it was.
// The result keeps the order, which matters because the scale list is compared entry by entry.
Names plus(Names a, const Names& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- The command table ---

TEST(AnnoScaleRows, StandTogetherAsGiven) {
    struct Row {
        const char* name;
        const char* title;
        std::vector<std::string_view> menu;
        std::vector<std::string_view> aliases;
        const char* params;
        // Expected value for two things at once: the row's interactive flag and whether it has a
        // starter. A command that prompts needs both; the three visibility commands have neither.
        bool machine;
    };
    // The order of these rows is part of the test. They are compared with consecutive entries of
    // the command table, starting at `scalelistedit`, so a command inserted between them or moved
    // makes the comparison fail from there on.
    const Row rows[] = {
        {"scalelistedit",
         "Scale List...",
         {"Format", "Scale List..."},
         {"-scalelistedit"},
         "{add?: {name, ratio: \"paper:drawing\" (e.g. \"1:50\") | paperUnits + drawingUnits}, "
         "delete?: name | [names], reset?: true | \"metric\" | \"imperial\"} → scales, current "
         "(no parameters: list only)",
         true},
        {"objectscale",
         "Add/Delete Scales...",
         {"Modify", "Annotative Object Scale", "Add/Delete Scales..."},
         {"-objectscale"},
         "{handles?, add?: name | [names], delete?: name | [names]} (scales of the drawing's "
         "list; an object keeps at least one) → changed, objects",
         true},
        {"aiobjectscaleadd",
         "Add Current Scale",
         {"Modify", "Annotative Object Scale", "Add Current Scale"},
         {},
         "{handles?} (adds the current annotation scale to the annotative objects)",
         true},
        {"aiobjectscaleremove",
         "Delete Current Scale",
         {"Modify", "Annotative Object Scale", "Delete Current Scale"},
         {},
         "{handles?} (removes the current annotation scale from the annotative objects; an "
         "object keeps at least one)",
         true},
        {"annoreset",
         "Synchronize Multiple-scale Positions",
         {"Modify", "Annotative Object Scale", "Synchronize Multiple-scale Positions"},
         {},
         "{handles?} (every scale of an annotative object shares one position)",
         true},
        {"annoupdate",
         "Annotative Update",
         {},
         {},
         "{handles?} (makes text, dimensions, multileaders and block references annotative or "
         "not as their style or block is)",
         true},
        {"annovisible.current",
         "Current Scale Only",
         {"View", "Show Annotative Objects", "Current Scale Only"},
         {},
         "{} (ANNOALLVISIBLE 0: annotative objects show only at scales they support)",
         false},
        {"annovisible.all",
         "All Scales",
         {"View", "Show Annotative Objects", "All Scales"},
         {},
         "{} (ANNOALLVISIBLE 1: every annotative object shows)",
         false},
        {"annovisible.toggle",
         "Annotation Visibility",
         {},
         {},
         "{} (toggles ANNOALLVISIBLE)",
         false},
    };
    const auto specs = zendral_engine::command_specs();
    const CommandSpec* first = zendral_engine::find_command("scalelistedit");
    ASSERT_NE(first, nullptr);
    // Turns the pointer into an index by subtraction, which is valid only because find_command
    // returns a pointer into the same array that command_specs() spans.
    const std::size_t at = static_cast<std::size_t>(first - specs.data());
    // Guards the indexing below: if the table ended before the last expected row, specs[at + i]
    // would read past its end.
    ASSERT_LE(at + std::size(rows), specs.size());
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const CommandSpec& spec = specs[at + i];
        EXPECT_EQ(spec.name, r.name);
        EXPECT_EQ(spec.title, r.title) << r.name;
        EXPECT_EQ(spec.menu, r.menu) << r.name;
        EXPECT_EQ(spec.aliases, r.aliases) << r.name;
        EXPECT_EQ(spec.params, r.params) << r.name;
        EXPECT_EQ(spec.interactive, r.machine) << r.name;
        EXPECT_EQ(spec.starter != nullptr, r.machine) << r.name;
        EXPECT_FALSE(spec.shortcut.has_value()) << r.name;
        EXPECT_TRUE(spec.undoable) << r.name;
        EXPECT_FALSE(spec.transparent) << r.name;
        EXPECT_EQ(spec.enabled, &zendral_engine::has_doc) << r.name;
        ASSERT_NE(spec.run, nullptr) << r.name;
        // Without a drawing every runner refuses.
        Session none = Session::empty();
        // The arguments carry a handle, so the refusal has to come from the missing drawing and
        // not from an empty selection.
        auto ran = spec.run(none, json{{"handles", {"1"}}});
        ASSERT_FALSE(ran.ok()) << r.name;
        EXPECT_EQ(ran.error().text(), "no active document") << r.name;
    }
}

// --- Ratios ---

TEST(AnnoScaleRatio, ReadsBothSeparatorsAndDistances) {
    // Text is split at the first ":", or at "=" if there is no ":". So "1=2:3" gives "1=2" and
    // "3", and "1:2:3" gives "1" and "2:3", and in both one side is no number. Feet and inches are
    // read as inches: 1/4" = 1'-0" becomes 0.25 and 12. Both sides must be positive and finite,
    // which rules out 1e999 because it overflows a double.
    const std::pair<const char*, std::optional<std::pair<double, double>>> cases[] = {
        {"1:50", std::pair{1.0, 50.0}},
        {"2:1", std::pair{2.0, 1.0}},
        {"1=100", std::pair{1.0, 100.0}},
        {" 1 : 2.5 ", std::pair{1.0, 2.5}},
        {"1/4\" = 1'-0\"", std::pair{0.25, 12.0}},
        // The first ":" wins over an earlier "=".
        {"1=2:3", std::nullopt},
        {"1:0", std::nullopt},
        {"0:1", std::nullopt},
        {"1:-2", std::nullopt},
        {"1:x", std::nullopt},
        {"150", std::nullopt},
        {"1:2:3", std::nullopt},
        {":", std::nullopt},
        {"", std::nullopt},
        {"1:1e999", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(an::parse_ratio(text), expected) << text;
}

// --- SCALELISTEDIT with JSON ---

TEST_F(Anno, ListingChangesNothing) {
    const auto before = pointer();
    // JSON null, an empty object, an empty array and a bare number all count as having no
    // parameters, so each of them lists the scales and is not refused.
    for (const json& args : {json(nullptr), json::object(), json::array(), json(5)}) {
        const json out = run("scalelistedit", args);
        ASSERT_EQ(out["scales"].size(), 17u) << args;
        EXPECT_EQ(out["scales"][11],
                  (json{{"name", "1:100"}, {"paperUnits", 1.0}, {"drawingUnits", 100.0}}));
        EXPECT_EQ(out["current"], "1:1");
    }
    // The same drawing object after four calls shows that listing did not even replace the drawing
    // by an equal copy.
    EXPECT_EQ(pointer(), before);
    EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(Anno, AddsAScale) {
    struct Case {
        json add;
        // The scale expected at the end of the list, with its name trimmed and its units exactly
        // as read: "  A  " with 1:3 is stored as "A", 1 and 3.
        AnnoScale stored;
    };
    const Case cases[] = {
        {{{"name", "  A  "}, {"ratio", "1:3"}}, scale("A", 1, 3)},
        {{{"name", "B"}, {"paperUnits", 2}, {"drawingUnits", 0.5}}, scale("B", 2, 0.5)},
        // A text ratio wins over the numbers.
        {{{"name", "C"}, {"ratio", "1=7"}, {"paperUnits", "x"}}, scale("C", 1, 7)},
        {{{"name", "quarter"}, {"ratio", "1/4\" = 1'-0\""}}, scale("quarter", 0.25, 12)},
        {{{"name", std::string(255, 'n')}, {"ratio", "1:1"}}, scale(std::string(255, 'n'), 1, 1)},
    };
    std::size_t size = 17;
    for (const Case& c : cases) {
        const json out = run("scalelistedit", {{"add", c.add}});
        // The expected size grows by one per case, from 17 to 18 for the first, so a case that
        // added nothing or added twice is caught at once.
        ASSERT_EQ(drawing().anno_scales.size(), ++size) << c.add;
        EXPECT_EQ(drawing().anno_scales.back(), c.stored) << c.add;
        EXPECT_EQ(out["scales"].back(), an::scale_json(c.stored));
    }
    // Characters, not bytes: 255 letters of two bytes each.
    std::string accented;
    for (int i = 0; i < 255; ++i) accented += "\xc3\xa9";
    run("scalelistedit", {{"add", {{"name", accented}, {"ratio", "1:9"}}}});
    EXPECT_EQ(drawing().anno_scales.back().name, accented);
    // Every call that changes the list is an undo step of its own: the five cases and the accented
    // name make six.
    EXPECT_EQ(undo_steps(), std::size(cases) + 1);
}

TEST_F(Anno, RefusedArgumentsChangeNothing) {
    const auto before = pointer();
    std::string accented;
    // 256 letters, one more than a name may have. The test before this one accepts 255 of the same
    // two-byte letters, so together they fix the limit in characters.
    for (int i = 0; i < 256; ++i) accented += "\xc3\xa9";
    // The messages also fix what is quoted. A ratio appears as typed, blanks included, while names
    // are trimmed first: " 1:50 " collides with `1:50`. A ratio that is not text is passed over in
    // favour of the unit numbers, so ratio 5 with only drawingUnits complains about `paperUnits`.
    // A list of 1001 names is refused like a value of the wrong type.
    const std::pair<json, std::string> cases[] = {
        {{{"reset", 1}}, "`reset` is true, \"metric\" or \"imperial\""},
        {{{"reset", "iso"}}, "`reset` is true, \"metric\" or \"imperial\""},
        {{{"reset", " metric"}}, "`reset` is true, \"metric\" or \"imperial\""},
        {{{"delete", {"1:2", 3}}}, "scale names must be strings"},
        {{{"delete", 3}}, "expected a scale name or an array of scale names"},
        {{{"delete", {{"name", "1:2"}}}}, "expected a scale name or an array of scale names"},
        {{{"delete", json(std::vector<std::string>(1001, "1:2"))}},
         "expected a scale name or an array of scale names"},
        {{{"add", "1:3"}}, "`add.name` is required"},
        {{{"add", {{"ratio", "1:3"}}}}, "`add.name` is required"},
        {{{"add", {{"name", 5}, {"ratio", "1:3"}}}}, "`add.name` is required"},
        {{{"add", {{"name", "N"}, {"ratio", " 1:0 "}}}}, "` 1:0 ` is not a ratio such as 1:50"},
        {{{"add", {{"name", "N"}, {"ratio", 5}, {"drawingUnits", 1}}}},
         "`paperUnits` (number) is required"},
        {{{"add", {{"name", "N"}, {"paperUnits", 1}}}}, "`drawingUnits` (number) is required"},
        {{{"add", {{"name", "N"}, {"paperUnits", 1}, {"drawingUnits", "2"}}}},
         "`drawingUnits` (number) is required"},
        {{{"add", {{"name", "   "}, {"ratio", "1:3"}}}}, "a scale name has 1 to 255 characters"},
        {{{"add", {{"name", std::string(256, 'n')}, {"ratio", "1:3"}}}},
         "a scale name has 1 to 255 characters"},
        {{{"add", {{"name", accented}, {"ratio", "1:3"}}}}, "a scale name has 1 to 255 characters"},
        {{{"add", {{"name", "N"}, {"paperUnits", 0}, {"drawingUnits", 1}}}},
         "paper and drawing units must be positive"},
        {{{"add", {{"name", "N"}, {"paperUnits", 1}, {"drawingUnits", -1}}}},
         "paper and drawing units must be positive"},
        // The quotient underflows to zero.
        {{{"add", {{"name", "N"}, {"paperUnits", 1e308}, {"drawingUnits", 1e-308}}}},
         "paper and drawing units must be positive"},
        {{{"add", {{"name", " 1:50 "}, {"ratio", "1:3"}}}}, "a scale named `1:50` already exists"},
        {{{"delete", "9:9"}}, "`9:9` is not in the scale list"},
        // Names are trimmed as they are read.
        {{{"delete", " 9:9 "}}, "`9:9` is not in the scale list"},
        {{{"delete", "1:1"}}, "`1:1` is the current annotation scale"},
        // Everything before a failure is undone with it: the reset, earlier
        // deletions, and deletions before a failed addition.
        {{{"delete", {"1:2", "9:9"}}}, "`9:9` is not in the scale list"},
        {{{"reset", "imperial"}, {"delete", {"1:2", "1:1"}}},
         "`1:1` is the current annotation scale"},
        {{{"delete", "1:2"}, {"add", {{"name", "1:4"}, {"ratio", "1:4"}}}},
         "a scale named `1:4` already exists"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error("scalelistedit", args), scale_error(message)) << args;
        // The runner itself leaves the drawing alone, not only the session's rollback.
        auto direct = an::run_scalelistedit(s, args);
        ASSERT_FALSE(direct.ok()) << args;
        // Asks for more than equal content: the session must still hold the very same drawing
        // object. A runner that changed the drawing and then put the old values back would not
        // pass.
        EXPECT_EQ(pointer(), before) << args;
    }
    EXPECT_EQ(list(), metric_names());
    EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(Anno, ResetKeepsTheScalesInUse) {
    // Prepares three reasons for keeping a scale: "3:7" is current, "detail" is held by a text in
    // model space, and "Paper only" is held by a text on a layout and is not in the list at all.
    edit().anno_scales.push_back(scale("3:7", 3, 7));
    edit().anno_scales.push_back(scale("Detail", 1, 3));
    edit().header.set_str("CANNOSCALE", "3:7");
    const Handle t = add(text(), {scale("detail", 1, 3.5), scale("1:50", 1, 50)});
    add(text(), {scale("Paper only", 2, 3)}, Space::paper("Layout1"));
    // Neither a block's contents nor a kind that is not annotative count.
    add(EntityKind{zendral_model::Line{}}, {scale("Line scale", 1, 2)});

    // Without MEASUREMENT, a reset of true picks the imperial defaults; with the value 1, set
    // further down, it picks the metric ones. The words "metric" and "imperial" override the
    // variable.
    edit().header.remove("MEASUREMENT");
    json out = run("scalelistedit", {{"reset", true}});
    // Kept scales follow the defaults in the order current, model space, layouts. "1:50" is also
    // in use but is already a default, so it is not listed twice. "Detail" from the old list gives
    // way to "detail", since names are compared without regard to case.
    EXPECT_EQ(list(), plus(imperial_names(), {"3:7", "detail", "Paper only"}));
    // The object's copy of a scale is the one kept.
    EXPECT_EQ(drawing().anno_scales[drawing().anno_scales.size() - 2], scale("detail", 1, 3.5));
    EXPECT_EQ(out["current"], "3:7");

    edit().header.set("MEASUREMENT", HVal::Int{1});
    run("scalelistedit", {{"reset", true}});
    EXPECT_EQ(list(), plus(metric_names(), {"3:7", "detail", "Paper only"}));
    // The word is read in any case, but blanks around it are not trimmed: " metric" is among the
    // refused arguments above.
    run("scalelistedit", {{"reset", "IMPERIAL"}});
    EXPECT_EQ(list(), plus(imperial_names(), {"3:7", "detail", "Paper only"}));
    run("scalelistedit", {{"reset", "METRIC"}});
    EXPECT_EQ(list(), plus(metric_names(), {"3:7", "detail", "Paper only"}));
    // A reset rewrites the drawing's list only. The scales stored on the objects stay, in their
    // order.
    EXPECT_EQ(scales_of(t), (Names{"detail", "1:50"}));

    // One call resets, deletes from the new list and adds.
    run("scalelistedit",
        {{"reset", false}, {"delete", {"1:2", "4:1"}}, {"add", {{"name", "Z"}, {"ratio", "1:8"}}}});
    Names expected = metric_names();
    std::erase(expected, "1:2");
    std::erase(expected, "4:1");
    // The addition comes last, after the kept scales, and the two deleted defaults are gone
    // because nothing uses them.
    EXPECT_EQ(list(), plus(expected, {"3:7", "detail", "Paper only", "Z"}));
}

TEST_F(Anno, DeletesUnlessInUse) {
    edit().header.set_str("CANNOSCALE", "1:100");
    // The only user of 1:20 is on a layout, so the refusal below shows that the search for users
    // covers paper space as well as model space.
    add(text(), {scale("1:20", 1, 20)}, Space::paper("Layout2"));
    // A scale held only inside a block definition may go.
    auto block = std::make_shared<zendral_model::Block>();
    block->name = "B";
    Common c;
    c.annoScales = {scale("1:30", 1, 30)};
    // The entity goes into the block directly and not through the drawing, so it gets its handle
    // here by hand.
    block->entities.push(zendral_model::Entity{Handle{0x900}, c, text()});
    edit().blocks["B"] = block;

    EXPECT_EQ(error("scalelistedit", {{"delete", "1:100"}}),
              scale_error("`1:100` is the current annotation scale"));
    EXPECT_EQ(error("scalelistedit", {{"delete", "1:20"}}),
              scale_error("`1:20` is used by annotative objects"));
    // Two names in one call, the first with blanks around it. Both deletions belong to one undo
    // step, so the single undo below brings both back.
    run("scalelistedit", {{"delete", {" 1:50 ", "1:30"}}});
    Names expected = metric_names();
    std::erase(expected, "1:50");
    std::erase(expected, "1:30");
    EXPECT_EQ(list(), expected);
    EXPECT_EQ(undo_steps(), 1u);
    ASSERT_TRUE(s.undo().ok());
    // The undo returns to the drawing as it stood just before the command, not to the untouched
    // drawing: the edits made through edit() were there already.
    EXPECT_EQ(list(), metric_names());
}

TEST_F(Anno, TheListHoldsAThousandScales) {
    // Fills the list up to 999 entries. It starts with 17, so s17 to s998 are added; the command
    // then adds the thousandth, which is the last one accepted.
    for (int i = list().size(); i < 999; ++i)
        edit().anno_scales.push_back(scale("s" + std::to_string(i), 1, 2));
    run("scalelistedit", {{"add", {{"name", "last"}, {"ratio", "1:2"}}}});
    ASSERT_EQ(drawing().anno_scales.size(), 1000u);
    const auto before = pointer();
    EXPECT_EQ(error("scalelistedit", {{"add", {{"name", "more"}, {"ratio", "1:2"}}}}),
              scale_error("the scale list is full"));
    // A name already listed is reported first.
    EXPECT_EQ(error("scalelistedit", {{"add", {{"name", "LAST"}, {"ratio", "1:2"}}}}),
              scale_error("a scale named `LAST` already exists"));
    EXPECT_EQ(pointer(), before);
}

TEST_F(Anno, ScalesInUseStopAtAThousand) {
    // 1200 distinct names over two objects, one repeated in another case.
    std::vector<AnnoScale> first, second;
    for (int i = 0; i < 600; ++i) first.push_back(scale("u" + std::to_string(i), 1, 2));
    second.push_back(scale("U0", 1, 3));
    for (int i = 600; i < 1200; ++i) second.push_back(scale("u" + std::to_string(i), 1, 2));
    add(text(), first);
    add(text(), second, Space::paper("Layout1"));
    // The current scale comes first, at index 0, so u0 to u599 stand at 1 to 600. "U0" repeats
    // "u0" and takes no place, which puts u600 at 601. The cut at 1000 entries leaves u998 at
    // index 999 as the last.
    const std::vector<AnnoScale> used = an::in_use(drawing());
    ASSERT_EQ(used.size(), 1000u);
    EXPECT_EQ(used[0], scale("1:1", 1, 1));
    EXPECT_EQ(used[1].name, "u0");
    EXPECT_EQ(used[601].name, "u600");
    EXPECT_EQ(used[999].name, "u998");
}

TEST_F(Anno, ListingLines) {
    // Units are written with at most six decimals, without trailing zeros and without an exponent.
    // So one third becomes 0.333333, 1e-7 becomes 0, 2.0000004 becomes 2, and 1e20 is written out
    // in full.
    edit().anno_scales = std::vector<AnnoScale>{
        scale("1:50", 1, 50), scale("quarter", 0.25, 12), scale("third", 1, 1.0 / 3.0),
        scale("tiny", 1e-7, 2.0000004), scale("big", 1e20, 1)};
    // Reading the echoed lines also takes them away, so this call drops what was echoed before and
    // the next one returns only the listing.
    h.echoed();
    an::echo_list(s);
    EXPECT_EQ(h.echoed(),
              (Names{"  1:50  (1 paper = 50 drawing)", "  quarter  (0.25 paper = 12 drawing)",
                     "  third  (1 paper = 0.333333 drawing)", "  tiny  (0 paper = 2 drawing)",
                     "  big  (100000000000000000000 paper = 1 drawing)"}));
    Session none = Session::empty();
    an::echo_list(none);
    EXPECT_TRUE(none.history.empty());
}

// --- CANNOSCALE ---

TEST_F(Anno, SettingTheCurrentScale) {
    namespace sv = zendral_engine::sysvars;
    // The header keeps the trimmed name and not the typed text. Only the name is stored; the units
    // come from the scale list when current_anno_scale() looks the name up.
    ASSERT_TRUE(sv::set(s, "CANNOSCALE", " 1:20 ").ok());
    EXPECT_EQ(*drawing().header.get("CANNOSCALE"), HVal(HVal::Str{"1:20"}));
    ASSERT_TRUE(sv::set(s, "cannoscale", "1:4").ok());
    EXPECT_EQ(drawing().current_anno_scale(), scale("1:4", 1, 4));

    const auto before = pointer();
    auto missing = sv::set(s, "CANNOSCALE", " 9:9");
    ASSERT_FALSE(missing.ok());
    // A refused value is quoted as given, with its leading blank, and under `setvar`, not under
    // the name of a scale command.
    EXPECT_EQ(missing.error().text(),
              "invalid parameters for `setvar`: ` 9:9` is not in the scale list");
    EXPECT_EQ(pointer(), before);

    Session none = Session::empty();
    // The setter is called directly because it has to refuse a session without a drawing by
    // itself.
    auto no_doc = an::set_current(none, "1:1");
    ASSERT_FALSE(no_doc.ok());
    EXPECT_EQ(no_doc.error().text(), "no active document");
}

TEST_F(Anno, AutoScaleAddsTheNewScaleWhereTheLayerAllows) {
    // With this setting on, choosing a current scale also adds that scale to annotative objects.
    // The objects below differ in one point each, so a wrong result shows which condition failed.
    s.settings.annoautoscale = true;
    // The tuple holds the name, then on, frozen and locked. The first three layers each have one
    // state that holds objects back; "Open" has none.
    for (auto [name, on, frozen, locked] :
         {std::tuple{"Locked", true, false, true}, std::tuple{"Off", false, false, false},
          std::tuple{"Frozen", true, true, false}, std::tuple{"Open", true, false, false}}) {
        zendral_model::Layer layer = zendral_model::Layer::make(name);
        layer.on = on;
        layer.frozen = frozen;
        layer.locked = locked;
        edit().layers.push_back(layer);
    }
    const Handle locked = add(text(), {scale("1:1", 1, 1)}, Space::model(), "Locked");
    const Handle off = add(text(), {scale("1:1", 1, 1)}, Space::model(), "Off");
    const Handle frozen = add(text(), {scale("1:1", 1, 1)}, Space::model(), "Frozen");
    // The layer is written "open" here and "Open" in the table. Layer names match without regard
    // to case, so the text is on an open layer and gets the scale.
    const Handle open = add(text(), {scale("1:1", 1, 1)}, Space::model(), "open");
    const Handle plain = add(text(), {}, Space::model(), "Open");
    const Handle paper = add(text(), {scale("1:1", 1, 1)}, Space::paper("Layout1"), "Open");
    // This object already has a scale named 1:20 with other units, 2 and 40. Scales are matched by
    // name, so nothing is added and its own units stay.
    const Handle has = add(text(), {scale("1:20", 2, 40)}, Space::model(), "Open");
    // Layers missing from the table do not hold objects back.
    const Handle missing = add(text(), {scale("1:1", 1, 1)}, Space::model(), "Gone");
    // Erases the last layer record after the text on "Gone" has been added. The check on the next
    // line is needed: if the layer were still in the table, the text would only repeat the case of
    // an ordinary open layer.
    edit().layers.records_mut().erase(edit().layers.records_mut().end() - 1);
    ASSERT_EQ(drawing().layer("Gone"), nullptr);

    run("setvar", {{"name", "CANNOSCALE"}, {"value", "1:20"}});
    EXPECT_EQ(scales_of(locked), Names{"1:1"});
    EXPECT_EQ(scales_of(off), Names{"1:1"});
    EXPECT_EQ(scales_of(frozen), Names{"1:1"});
    EXPECT_EQ(scales_of(open), (Names{"1:1", "1:20"}));
    EXPECT_EQ(scales_of(missing), (Names{"1:1", "1:20"}));
    // A text without scales is not annotative, and automatic scaling does not make it so. The text
    // on the layout is annotative but is left alone because only model space is treated.
    EXPECT_EQ(scales_of(plain), Names{});
    EXPECT_EQ(scales_of(paper), Names{"1:1"});
    // The object's own copy stays; no second entry.
    EXPECT_EQ((*drawing().entity(has))->common.annoScales,
              std::vector<AnnoScale>{scale("1:20", 2, 40)});
    EXPECT_EQ((*drawing().entity(open))->common.annoScales.back(), scale("1:20", 1, 20));
}

TEST_F(Anno, AddScaleLeavesAnObjectAtAThousandAsItIs) {
    std::vector<AnnoScale> many;
    for (int i = 0; i < 1000; ++i) many.push_back(scale("m" + std::to_string(i), 1, 2));
    const Handle full = add(text(), many);
    const Handle line = add(EntityKind{zendral_model::Line{}});
    // A copy of the drawing, so the helper can be called directly without touching the session or
    // its undo steps.
    Drawing work = drawing();
    // The helper reports through this flag. Both calls below succeed but do nothing, one because
    // the object is full and the other because a line is not annotative, so the flag has to stay
    // false.
    bool changed = false;
    ASSERT_TRUE(an::add_scale(work, full, scale("1:50", 1, 50), changed).ok());
    ASSERT_TRUE(an::add_scale(work, line, scale("1:50", 1, 50), changed).ok());
    EXPECT_FALSE(changed);
    EXPECT_EQ((*work.entity(full))->common.annoScales.size(), 1000u);
    EXPECT_TRUE((*work.entity(line))->common.annoScales.empty());
    // An unknown handle is an error, unlike the two cases above that are passed over in silence.
    // The message is the model's own for a missing entity.
    auto gone = an::add_scale(work, Handle{0xFFFFF}, scale("1:50", 1, 50), changed);
    ASSERT_FALSE(gone.ok());
    EXPECT_EQ(
        gone.error().text(),
        zendral_model::DocError{zendral_model::DocError::NoSuchEntity{Handle{0xFFFFF}}}.message());
}

TEST_F(Anno, ListOperationsNameWhatTheyWereGiven) {
    Drawing work = drawing();
    // The list functions find names in spite of blanks around them but quote them differently. A
    // name that is not found is quoted as given, blanks included; one that is found is quoted as
    // it is stored, so " 1:1 " appears as `1:1`.
    auto missing = an::delete_from_list(work, " 9:9 ");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), scale_error("` 9:9 ` is not in the scale list"));
    auto current = an::delete_from_list(work, " 1:1 ");
    ASSERT_FALSE(current.ok());
    EXPECT_EQ(current.error().text(), scale_error("`1:1` is the current annotation scale"));
    // The command name is passed in because several commands share this lookup. It appears only in
    // the error message.
    auto found = an::find_scale(work, "objectscale", " 1:50 ");
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, scale("1:50", 1, 50));
    auto not_found = an::find_scale(work, "objectscale", " x ");
    ASSERT_FALSE(not_found.ok());
    EXPECT_EQ(not_found.error().text(), objectscale_error("` x ` is not in the scale list"));
    EXPECT_EQ(work.anno_scales, drawing().anno_scales);

    // An empty list takes any first scale.
    work.anno_scales.clear();
    // The scale is handed over with blanks in its name, so trimming also happens here and not only
    // where the JSON arguments are read.
    ASSERT_TRUE(an::add_to_list(work, scale(" only ", 1, 2)).ok());
    EXPECT_EQ(work.anno_scales, std::vector<AnnoScale>{scale("only", 1, 2)});
}

TEST(AnnoScaleNames, ReadsOneNameOrAList) {
    // Exactly 1000 names are accepted; one more is refused in the test of refused arguments above.
    const json thousand = json(std::vector<std::string>(1000, " a "));
    ASSERT_TRUE(an::names("c", &thousand).ok());
    EXPECT_EQ(an::names("c", &thousand)->size(), 1000u);
    const json one = " 1:2 ";
    EXPECT_EQ(*an::names("c", &one), Names{"1:2"});
    // A missing parameter, given as a null pointer, and a JSON null both mean no names. Neither is
    // an error, which is what makes `add` and `delete` optional.
    const json null;
    EXPECT_EQ(*an::names("c", &null), Names{});
    EXPECT_EQ(*an::names("c", nullptr), Names{});
    const json empty = json::array();
    EXPECT_EQ(*an::names("c", &empty), Names{});
    const json wrong = {"a", true};
    EXPECT_EQ(an::names("c", &wrong).error().text(),
              "invalid parameters for `c`: scale names must be strings");
}

TEST(AnnoScaleJson, NonFiniteUnitsAreNull) {
    // The JSON library keeps an infinite number as a number and turns it into null only when it
    // writes text. Comparing with nullptr therefore demands that scale_json itself puts a null
    // there.
    EXPECT_EQ(an::scale_json(scale("x", std::numeric_limits<double>::infinity(), 2)),
              (json{{"name", "x"}, {"paperUnits", nullptr}, {"drawingUnits", 2.0}}));
}

// --- The typed SCALELISTEDIT ---

TEST_F(Anno, TypedAddAndItsPrompts) {
    type({"scalelistedit"});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter option or [?/Add/Delete/Reset/Exit] <Exit>:");
    type({"a"});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter name for new scale:");
    type({" Q "});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter scale ratio (paper units:drawing units) <1:1>:");
    // Neither text is a usable ratio: "x" has no separator, and 1:0 has a zero side. Each one
    // echoes a hint and leaves the command at the same prompt with the name Q remembered.
    type({"x", "1:0"});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter scale ratio (paper units:drawing units) <1:1>:");
    // Enter takes the default in angle brackets, so Q is stored as 1:1.
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter option or [?/Add/Delete/Reset/Exit] <Exit>:");
    EXPECT_EQ(drawing().anno_scales.back(), scale("Q", 1, 1));
    // A listed name goes straight back to the options.
    type({"add", "1:50"});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter option or [?/Add/Delete/Reset/Exit] <Exit>:");
    type({"A", "Third", "1/4\" = 1'-0\""});
    EXPECT_EQ(drawing().anno_scales.back(), scale("Third", 0.25, 12));
    // Enter at the name prompt adds nothing.
    type({"a"});
    // The first Enter answers the name prompt and goes back to the options; the second takes the
    // default there, Exit, and ends the command.
    ASSERT_TRUE(h.enter().ok());
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    // Successful additions echo nothing. The four lines are the command itself, one hint for each
    // bad ratio, and the note about the listed name.
    EXPECT_EQ(h.echoed(),
              (Names{"Command: SCALELISTEDIT", "Enter a ratio such as 1:50.",
                     "Enter a ratio such as 1:50.", "A scale named \"1:50\" already exists."}));
    EXPECT_EQ(list(), plus(metric_names(), {"Q", "Third"}));
    // The whole run is one step.
    EXPECT_EQ(undo_steps(), 1u);
    // Undo returns the title of the step it took back, which is the title from the command table,
    // not the typed name.
    EXPECT_EQ(s.undo().value(), std::optional<std::string>("Scale List..."));
    EXPECT_EQ(list(), metric_names());
}

TEST_F(Anno, TypedOptionsDeleteAndReset) {
    // Replaces the list by three scales so the listing is short. "3:7" is neither a default nor in
    // use, so a reset must drop it.
    edit().anno_scales =
        std::vector<AnnoScale>{scale("1:1", 1, 1), scale("1:2", 1, 2), scale("3:7", 3, 7)};
    // The alias with the leading hyphen is echoed under the main name. An unknown option and "?"
    // both leave the command at the option prompt.
    type({"-scalelistedit", "zz", "?"});
    EXPECT_EQ(h.echoed(), (Names{"Command: SCALELISTEDIT", "Invalid option keyword.",
                                 "  1:1  (1 paper = 1 drawing)", "  1:2  (1 paper = 2 drawing)",
                                 "  3:7  (3 paper = 7 drawing)"}));

    type({"d"});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter name of scale to delete or [?]:");
    type({"1:1"});
    // A refused deletion is echoed and does not end the command: it goes back to the options,
    // where the next line types "delete" again.
    EXPECT_EQ(h.echoed(), Names{scale_error("`1:1` is the current annotation scale")});
    type({"delete", "nine"});
    EXPECT_EQ(h.echoed(), Names{scale_error("`nine` is not in the scale list")});
    type({"D", " 1:2 "});
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter option or [?/Add/Delete/Reset/Exit] <Exit>:");
    EXPECT_EQ(drawing().anno_scales.find("1:2"), nullptr);
    // Enter at the delete prompt deletes nothing.
    type({"d"});
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "SCALELISTEDIT Enter option or [?/Add/Delete/Reset/Exit] <Exit>:");

    // Every answer but yes leaves the list.
    const Names kept = list();
    // The empty string stands for pressing Enter, which takes the default No. "maybe" shows that
    // an unknown answer counts as No and is not asked again.
    for (const std::string answer : {"No", "n", "maybe", ""}) {
        type({"r"});
        EXPECT_EQ(h.prompt(), "SCALELISTEDIT Reset the scale list to the defaults? [Yes/No] <No>:");
        if (answer.empty()) {
            ASSERT_TRUE(h.enter().ok());
        } else {
            type({answer});
        }
        EXPECT_EQ(list(), kept) << answer;
    }
    // MEASUREMENT is 1 in a metric drawing; 3:7 is neither current nor used.
    type({"reset", "Y"});
    EXPECT_EQ(list(), metric_names());
    type({"?"});
    // One line per scale, so 17 lines stand for the metric defaults.
    EXPECT_EQ(h.echoed().size(), 17u);
    // The variable is removed while the command is running. The next reset picks the imperial
    // defaults, so MEASUREMENT is read at each reset and not once at the start.
    edit().header.remove("MEASUREMENT");
    type({"r", "yes"});
    EXPECT_EQ(list(), imperial_names());
    type({"exit"});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(h.echoed(), Names{});
    // A deletion and two resets were made in one run of the command, and they still make one step.
    EXPECT_EQ(undo_steps(), 1u);
}

TEST_F(Anno, TypedRunThatChangesNothingLeavesNoStep) {
    const auto before = pointer();
    // Each option is used in a way that changes nothing: adding a listed name, deleting the
    // current scale, and answering No to the reset. Since the drawing stays the same object, the
    // run leaves no undo step.
    type({"scalelistedit", "a", "1:1", "d", "1:1", "r", "n", "e"});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(pointer(), before);
    EXPECT_EQ(undo_steps(), 0u);
    // Escape ends the command; changes made so far stay.
    type({"scalelistedit", "d", "1:2"});
    h.escape();
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(drawing().anno_scales.find("1:2"), nullptr);
    // Escape does not roll back. The deletion made before it is kept as a step, just as it would
    // be after Exit.
    EXPECT_EQ(undo_steps(), 1u);
}

TEST_F(Anno, MachineStepsAndInputsOutOfPlace) {
    // The machine is driven directly, without the prompt line in between, so it gets inputs that
    // typing would not hand it at these steps.
    an::ScaleListM m;
    using zendral_engine::Input;
    using zendral_engine::Step;
    // Inputs that are not text leave the step as it was.
    EXPECT_EQ(m.input(s, Input{Input::Point{{1, 2}}}).value(), Step::Continue);
    EXPECT_EQ(m.at, an::ScaleListM::At::Option);
    // Other abbreviations are no options when they arrive as text.
    EXPECT_EQ(m.input(s, Input{Input::Text{"ad"}}).value(), Step::Continue);
    EXPECT_EQ(m.at, an::ScaleListM::At::Option);
    // The same option chosen as a keyword is accepted and moves on to the name prompt, while the
    // text "ad" above was not.
    EXPECT_EQ(m.input(s, Input{Input::Keyword{"Add"}}).value(), Step::Continue);
    EXPECT_EQ(m.at, an::ScaleListM::At::NewName);
    EXPECT_EQ(m.input(s, Input{Input::Cancel{}}).value(), Step::Cancelled);

    // Without a drawing the steps that need one fail.
    Session none = Session::empty();
    an::ScaleListM n;
    // Setting the step by hand jumps straight to the prompt under test, without the inputs that
    // normally lead there.
    n.at = an::ScaleListM::At::NewName;
    auto refused = n.input(none, Input{Input::Text{"Q"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(), "no active document");
    n.at = an::ScaleListM::At::Delete;
    EXPECT_FALSE(n.input(none, Input{Input::Text{"1:2"}}).ok());
    n.at = an::ScaleListM::At::Reset;
    EXPECT_FALSE(n.input(none, Input{Input::Text{"y"}}).ok());
    n.at = an::ScaleListM::At::Reset;
    // Answering No needs no drawing, so it goes back to the options even in an empty session. Only
    // a Yes has to reach the list.
    EXPECT_EQ(n.input(none, Input{Input::Text{"n"}}).value(), Step::Continue);
}

// --- OBJECTSCALE ---

// Two annotative texts (1:1), a line, a multiline on 1:1 that is no
// annotative kind, and an annotative hatch.
struct AnnoObjects : Anno {
    // The multiline carries a scale but is of a kind that is not annotative. It tells apart code
    // that asks for the kind from code that only looks whether an object has scales.
    Handle a, b, line, mline, hatch;
    AnnoObjects() {
        a = add(text(), {scale("1:1", 1, 1)});
        b = add(text(), {scale("1:1", 1, 1)});
        line = add(EntityKind{zendral_model::Line{}});
        mline = add(EntityKind{zendral_model::MLine{}}, {scale("1:1", 1, 1)});
        hatch = add(EntityKind{zendral_model::Hatch{}}, {scale("1:1", 1, 1)});
    }
    // Writes handles as hex strings, the form in which the commands read them from JSON.
    json handles(std::initializer_list<Handle> hs) const {
        json out = json::array();
        for (Handle x : hs) out.push_back(x.hex());
        return out;
    }
};

TEST_F(AnnoObjects, AddsAndCounts) {
    const json args = {{"handles", handles({a, b, line})}, {"add", "1:50"}};
    json out = run("objectscale", args);
    // Three handles go in. The line is counted in the message as not annotative but is missing
    // from `objects`, so that list has two entries although the message says "2 of 3".
    EXPECT_EQ(out, (json{{"changed", 2},
                         {"annotative", 2},
                         {"objects",
                          {{{"handle", a.hex()}, {"scales", {"1:1", "1:50"}}},
                           {{"handle", b.hex()}, {"scales", {"1:1", "1:50"}}}}},
                         {"message", "2 of 3 object(s) changed, 1 not annotative"}}));
    // The list's own entry is added.
    EXPECT_EQ((*drawing().entity(a))->common.annoScales.back(), scale("1:50", 1, 50));
    EXPECT_EQ(undo_steps(), 1u);

    const auto before = pointer();
    out = run("objectscale", args);
    EXPECT_EQ(out["message"], "0 of 3 object(s) changed, 1 not annotative");
    EXPECT_EQ(out["changed"], 0);
    // Adding a scale that is already there succeeds but changes nothing, so the drawing stays the
    // same object and no second undo step appears.
    EXPECT_EQ(pointer(), before);
    EXPECT_EQ(undo_steps(), 1u);

    // A kind that is not annotative is never touched, whatever its list holds.
    out = run("objectscale", {{"handles", handles({mline, hatch})}, {"add", {"1:2", " 1:4 "}}});
    EXPECT_EQ(out["message"], "1 of 2 object(s) changed, 1 not annotative");
    EXPECT_EQ(scales_of(mline), Names{"1:1"});
    EXPECT_EQ(scales_of(hatch), (Names{"1:1", "1:2", "1:4"}));

    // Neither add nor delete.
    out = run("objectscale", {{"handle", a.hex()}});
    EXPECT_EQ(out["message"], "0 of 1 object(s) changed");
}

TEST_F(AnnoObjects, DeletesButKeepsTheLastScale) {
    json out = run("objectscale", {{"handles", handles({a})}, {"delete", "1:1"}});
    EXPECT_EQ(out["message"],
              "0 of 1 object(s) changed, 1 scale(s) kept as an object's only scale");
    EXPECT_EQ(scales_of(a), Names{"1:1"});

    run("objectscale", {{"handles", handles({a})}, {"add", "1:50"}});
    // Names are removed in order. 1:1 goes, then 1:50 is the last scale left and is kept and
    // counted. "9:9" is in neither the object nor the list, yet it is no error: unlike names to
    // add, names to delete are not looked up in the drawing's list.
    out = run("objectscale", {{"handles", handles({a, line})}, {"delete", {"1:1", "1:50", "9:9"}}});
    EXPECT_EQ(
        out["message"],
        "1 of 2 object(s) changed, 1 not annotative, 1 scale(s) kept as an object's only scale");
    EXPECT_EQ(scales_of(a), Names{"1:50"});

    // Every scale of a list that holds one name twice still leaves one.
    const Handle twice = add(text(), {scale("X", 1, 2), scale("x", 1, 3)});
    Drawing work = drawing();
    // Starts with a value that neither call below may return, so a call that forgot to set the
    // outcome would be noticed.
    an::Removal outcome = an::Removal::Removed;
    // "X" matches both "X" and "x", so removing it would leave the object without a scale. The
    // helper then removes neither, which is why both entries are still there at the end.
    ASSERT_TRUE(an::remove_scale(work, twice, "X", outcome).ok());
    EXPECT_EQ(outcome, an::Removal::OnlyScale);
    ASSERT_TRUE(an::remove_scale(work, line, "X", outcome).ok());
    EXPECT_EQ(outcome, an::Removal::NotApplicable);
    EXPECT_EQ((*work.entity(twice))->common.annoScales.size(), 2u);
    EXPECT_FALSE(an::remove_scale(work, Handle{0xFFFFF}, "X", outcome).ok());
}

TEST_F(AnnoObjects, RefusalsComeBeforeAnyChange) {
    const auto before = pointer();
    // Clears the selection because a call without handles falls back to it; the case with only
    // `add` must find nothing there.
    s.set_selection({});
    // In the first case 1:50 exists and 1:1 could be named for deletion, but 9:9 is unknown. The
    // names to add are therefore all looked up before an object is touched. A `handles` value that
    // is no array gives an error without the usual command prefix.
    const std::pair<json, std::string> cases[] = {
        {{{"handles", handles({a})}, {"add", {"1:50", "9:9"}}, {"delete", "1:1"}},
         objectscale_error("`9:9` is not in the scale list")},
        {{{"handles", handles({a})}, {"add", 5}},
         objectscale_error("expected a scale name or an array of scale names")},
        {{{"handles", handles({a})}, {"delete", {1}}},
         objectscale_error("scale names must be strings")},
        {{{"handles", json::array()}, {"add", "1:50"}}, objectscale_error("nothing selected")},
        {{{"add", "1:50"}}, objectscale_error("nothing selected")},
        {{{"handles", "A"}}, "`handles` must be an array of object handles, got \"A\""},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(error("objectscale", args), message) << args;
        EXPECT_FALSE(an::run_objectscale(s, args).ok());
        EXPECT_EQ(pointer(), before) << args;
    }
    EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(AnnoObjects, TakesTheSelectionWithoutHandles) {
    // The selection is used although the fixture has pick-first off: that setting governs the
    // typed commands, not a call with JSON.
    s.set_selection({b, line});
    json out = run("objectscale", {{"add", "1:2"}});
    EXPECT_EQ(out["message"], "1 of 2 object(s) changed, 1 not annotative");
    EXPECT_EQ(scales_of(b), (Names{"1:1", "1:2"}));
    // The runner leaves the selection as it was.
    EXPECT_EQ(s.selection(), (std::vector<Handle>{b, line}));
}

TEST_F(AnnoObjects, CurrentScaleShortcuts) {
    edit().header.set_str("CANNOSCALE", "1:20");
    json out = run("aiobjectscaleadd", {{"handles", handles({a, line})}});
    EXPECT_EQ(out["message"], "1 of 2 object(s) changed, 1 not annotative");
    EXPECT_EQ(scales_of(a), (Names{"1:1", "1:20"}));
    // Only the text a was given 1:20 before. The text b does not have it, so it counts as
    // unchanged and is not mentioned as keeping its only scale.
    out = run("aiobjectscaleremove", {{"handles", handles({a, b})}});
    EXPECT_EQ(out["message"], "1 of 2 object(s) changed");
    EXPECT_EQ(scales_of(a), Names{"1:1"});

    // The current scale is the only one of an object: it stays.
    edit().header.set_str("CANNOSCALE", "1:1");
    out = run("aiobjectscaleremove", {{"handle", a.hex()}});
    EXPECT_EQ(out["message"],
              "0 of 1 object(s) changed, 1 scale(s) kept as an object's only scale");

    // Handles that do not read leave nothing selected.
    EXPECT_EQ(error("aiobjectscaleadd", {{"handles", 7}}), objectscale_error("nothing selected"));
    // A current 1:1 that the list does not hold.
    edit().anno_scales.records_mut().erase(edit().anno_scales.records_mut().begin());
    const auto before = pointer();
    EXPECT_EQ(error("aiobjectscaleadd", {{"handles", handles({a})}}),
              objectscale_error("`1:1` is not in the scale list"));
    EXPECT_EQ(pointer(), before);
}

TEST_F(AnnoObjects, ObjectsListStopsAtAThousand) {
    std::vector<Handle> many;
    for (int i = 0; i < 1500; ++i) many.push_back(add(text(), {scale("1:1", 1, 1)}));
    json list = json::array();
    for (Handle x : many) list.push_back(x.hex());
    json out = run("objectscale", {{"handles", list}, {"add", "1:5"}});
    // The counts cover all 1500 objects; only the `objects` list is cut at 1000, in the order of
    // the handles given.
    EXPECT_EQ(out["changed"], 1500);
    EXPECT_EQ(out["annotative"], 1500);
    ASSERT_EQ(out["objects"].size(), 1000u);
    EXPECT_EQ(out["objects"][999]["handle"], many[999].hex());
    // The first handle names no annotative object and is left out, so the text a moves up to index
    // 0.
    EXPECT_EQ(an::objects_json(drawing(), std::vector<Handle>{Handle{47}, a})[0]["handle"],
              a.hex());
}

TEST(AnnoScaleObjectsJson, HandlesAreUpperCaseHex) {
    Drawing d = Drawing::new_metric();
    // The next handle is set to 47, which is 2F in hex. It contains a letter, so the case of the
    // digits can be checked.
    d.next_handle = 47;
    Common c;
    c.annoScales = {scale("1:1", 1, 1)};
    const Handle h = *d.add(Space::model(), c, text());
    ASSERT_EQ(h, Handle{47});
    EXPECT_EQ(an::objects_json(d, std::vector<Handle>{Handle{46}, h}),
              (json{{{"handle", "2F"}, {"scales", {"1:1"}}}}));
}

// --- ANNORESET and ANNOUPDATE ---

TEST_F(AnnoObjects, ResetCountsAndChangesNothing) {
    const auto before = pointer();
    json out = run("annoreset", {{"handles", handles({a, b, line, mline, hatch})}});
    // The three are the texts a and b and the hatch. The line and the multiline are skipped
    // without an error, and a call with only those two still succeeds with a count of zero.
    EXPECT_EQ(out, (json{{"objects", 3}, {"message", "3 annotative object(s) synchronized"}}));
    out = run("annoreset", {{"handles", handles({line, mline})}});
    EXPECT_EQ(out, (json{{"objects", 0}, {"message", "0 annotative object(s) synchronized"}}));
    EXPECT_EQ(error("annoreset", {{"handles", json::array()}}),
              "invalid parameters for `annoreset`: nothing selected");
    EXPECT_EQ(pointer(), before);
    EXPECT_EQ(undo_steps(), 0u);
}

TEST_F(AnnoObjects, UpdateFollowsStylesAndBlocks) {
    zendral_model::TextStyle anno_style;
    anno_style.name = "Anno";
    anno_style.annotative = true;
    edit().text_styles.push_back(anno_style);
    auto block = std::make_shared<zendral_model::Block>();
    block->name = "Plain";
    edit().blocks["Plain"] = block;
    edit().header.set_str("CANNOSCALE", "1:50");
    // Hatches have a variable of their own for being annotative. It is 0 here and the hatch still
    // keeps its scale below, so the update does not treat hatches at all.
    edit().header.set("HPANNOTATIVE", HVal::Int{0});

    // The style is written "anno" and stored as "Anno", so the lookup must not depend on case. The
    // text has no scale yet and gets the current one, 1:50.
    const Handle wants = add(text("anno"), {});
    const Handle already = add(text("Anno"), {scale("1:2", 1, 2)});
    zendral_model::Insert ins;
    ins.block = "Plain";
    const Handle reference = add(EntityKind{ins}, {scale("1:1", 1, 1)});
    // a and b are annotative texts of a style that is not.
    json out =
        run("annoupdate", {{"handles", handles({wants, already, reference, hatch, line, a})}});
    // Three objects change: one text gains the current scale, while the block reference and the
    // text a lose theirs because the block and the "Standard" style are not annotative. The text
    // that already has 1:2 stays as it is and is not given 1:50 as well.
    EXPECT_EQ(out, (json{{"updated", 3}, {"message", "3 object(s) updated"}}));
    EXPECT_EQ((*drawing().entity(wants))->common.annoScales,
              std::vector<AnnoScale>{scale("1:50", 1, 50)});
    EXPECT_EQ(scales_of(already), Names{"1:2"});
    EXPECT_EQ(scales_of(reference), Names{});
    EXPECT_EQ(scales_of(a), Names{});
    EXPECT_EQ(scales_of(hatch), Names{"1:1"});
    EXPECT_EQ(undo_steps(), 1u);

    const auto before = pointer();
    // Running it again on objects that already follow their styles changes nothing. The handle
    // that belongs to no entity is passed over and is not an error.
    out = run("annoupdate", {{"handles", handles({wants, already, reference, Handle{0xFFFFF}})}});
    EXPECT_EQ(out, (json{{"updated", 0}, {"message", "0 object(s) updated"}}));
    EXPECT_EQ(pointer(), before);
    EXPECT_EQ(error("annoupdate", {{"handles", json::array()}}),
              "invalid parameters for `annoupdate`: nothing selected");
    // The targets' own error for a handle that does not read.
    EXPECT_EQ(error("annoupdate", {{"handle", -1}}),
              "`handle`: -1 is not an object handle (a hex string such as \"1A2\")");
    EXPECT_EQ(undo_steps(), 1u);
}

// --- ANNOALLVISIBLE ---

TEST_F(Anno, VisibilitySetsAndToggles) {
    // A missing variable counts as 1, so the first toggle gives 0.
    edit().header.remove("ANNOALLVISIBLE");
    const auto value = [&] { return drawing().header.get("ANNOALLVISIBLE"); };
    EXPECT_EQ(run("annovisible.toggle", nullptr), (json{{"annoallvisible", 0}}));
    EXPECT_EQ(*value(), HVal(HVal::Int{0}));
    EXPECT_EQ(run("annovisible.toggle", json::array()), (json{{"annoallvisible", 1}}));
    EXPECT_EQ(run("annovisible.all", {{"x", 1}}), (json{{"annoallvisible", 1}}));
    EXPECT_EQ(run("annovisible.all", {}), (json{{"annoallvisible", 1}}));
    EXPECT_EQ(*value(), HVal(HVal::Int{1}));
    // Only the two toggles changed the value. Setting 1 when it is already 1 succeeds but leaves
    // no step.
    EXPECT_EQ(undo_steps(), 2u);
    EXPECT_EQ(run("annovisible.current", {}), (json{{"annoallvisible", 0}}));
    EXPECT_EQ(*value(), HVal(HVal::Int{0}));
    // A text that reads as 0 counts as 0.
    edit().header.set_str("ANNOALLVISIBLE", " 0 ");
    EXPECT_EQ(run("annovisible.toggle", {}), (json{{"annoallvisible", 1}}));
    // A text that is not a number counts as on, so the toggle gives 0.
    edit().header.set_str("ANNOALLVISIBLE", "off");
    EXPECT_EQ(run("annovisible.toggle", {}), (json{{"annoallvisible", 0}}));
    EXPECT_EQ(s.undo().value(), std::optional<std::string>("Annotation Visibility"));
}

// --- The typed OBJECTSCALE and the select-then-run commands ---

TEST_F(AnnoObjects, TypedObjectScale) {
    // Makes the current scale one that no object has, so accepting the default at the add prompt
    // causes a visible change.
    edit().header.set_str("CANNOSCALE", "1:2");
    type({"objectscale"});
    EXPECT_EQ(h.prompt(), "OBJECTSCALE Select annotative objects:");
    ASSERT_TRUE(
        s.input(zendral_engine::Input{zendral_engine::Input::Selection{{a, line, hatch}}}).ok());
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "OBJECTSCALE Enter an option or [Add/Delete/?]:");
    // The "?" lists the scales in use by the selection, "e" is no option of this command, and "a"
    // opens the add prompt.
    type({"?", "e", "a"});
    EXPECT_EQ(h.prompt(), "OBJECTSCALE Enter named scale to add or [?] <1:2>:");
    ASSERT_TRUE(h.enter().ok());
    // The unknown 9:9 is echoed as an error and the command goes on. When 1:1 is deleted, the
    // objects also have 1:2 and 1:50, so it can go.
    type({"add", " 1:50 ", "a", "9:9", "d", "1:1", "?"});
    EXPECT_EQ(h.prompt(), "OBJECTSCALE Enter an option or [Add/Delete/?]:");
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(
        h.echoed(),
        (Names{"Command: OBJECTSCALE", "3 found, 3 total", "Scales of the selected objects: 1:1",
               "Invalid option keyword.", "2 of 2 object(s) changed", "2 of 2 object(s) changed",
               objectscale_error("`9:9` is not in the scale list"), "2 of 2 object(s) changed",
               "Scales of the selected objects: 1:2, 1:50"}));
    // The counts above say "2 of 2" although three objects were picked: the line is dropped once
    // the selection is finished and does not appear in any later message.
    EXPECT_EQ(scales_of(a), (Names{"1:2", "1:50"}));
    EXPECT_EQ(scales_of(hatch), (Names{"1:2", "1:50"}));
    EXPECT_EQ(undo_steps(), 1u);
    EXPECT_EQ(s.undo().value(), std::optional<std::string>("Add/Delete Scales..."));
    EXPECT_EQ(scales_of(a), Names{"1:1"});
}

TEST_F(AnnoObjects, TypedObjectScaleEnds) {
    // Nothing annotative in the selection.
    type({"objectscale"});
    ASSERT_TRUE(
        s.input(zendral_engine::Input{zendral_engine::Input::Selection{{line, mline}}}).ok());
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(h.echoed(), (Names{"Command: OBJECTSCALE", "2 found, 2 total",
                                 "No annotative objects selected."}));
    // Enter with nothing selected.
    type({"objectscale"});
    // Enter at the selection prompt with nothing picked ends the command quietly.
    ASSERT_TRUE(h.enter().ok());
    EXPECT_EQ(h.prompt(), "Command:");
    // Pick-first: taken at once, remembered, the selection left as it was.
    s.settings.pickfirst = true;
    s.set_selection({b});
    type({"objectscale"});
    EXPECT_EQ(h.prompt(), "OBJECTSCALE Enter an option or [Add/Delete/?]:");
    EXPECT_EQ(s.selection(), std::vector<Handle>{b});
    type({"d"});
    EXPECT_EQ(h.prompt(), "OBJECTSCALE Enter named scale to delete or [?] <1:1>:");
    // Takes the default 1:1, which is the only scale of b. It is kept, so the run changes nothing
    // and the check for undo steps expects zero.
    ASSERT_TRUE(h.enter().ok());
    h.escape();
    EXPECT_EQ(scales_of(b), Names{"1:1"});
    EXPECT_EQ(undo_steps(), 0u);
    EXPECT_EQ(s.selection(), std::vector<Handle>{b});
}

TEST_F(AnnoObjects, SupportedScalesListStopsAtAThousand) {
    std::vector<AnnoScale> first, second;
    for (int i = 0; i < 700; ++i) first.push_back(scale("v" + std::to_string(i), 1, 2));
    // The second object has V0, V2 and so on up to V1398. The 350 names below 700 repeat names of
    // the first object in another case.
    for (int i = 0; i < 700; ++i) second.push_back(scale("V" + std::to_string(i * 2), 1, 2));
    // The machine is filled by hand because only its listing is under test, not the selection that
    // normally sets its objects.
    an::ObjectScaleM m;
    m.objects = {add(text(), first), add(text(), second)};
    h.echoed();
    m.echo_supported(s);
    const Names echoed = h.echoed();
    ASSERT_EQ(echoed.size(), 1u);
    std::string expected = "Scales of the selected objects: ";
    for (int i = 0; i < 700; ++i) expected += (i ? ", v" : "v") + std::to_string(i);
    // The second object's names below 700 are repeats; 300 new ones follow.
    for (int i = 700; i < 1300; i += 2) expected += ", V" + std::to_string(i);
    EXPECT_EQ(echoed[0], expected);
}

TEST_F(AnnoObjects, TypedSelectThenRun) {
    struct Case {
        const char* command;
        const char* echo;
    };
    edit().header.set_str("CANNOSCALE", "1:4");
    // The order matters, since each command works on what the one before left. The text b gains
    // 1:4, is synchronized, loses 1:4 again and then loses 1:1 because its style is not
    // annotative.
    const Case cases[] = {
        {"aiobjectscaleadd", "1 of 2 object(s) changed, 1 not annotative"},
        {"annoreset", "1 annotative object(s) synchronized"},
        {"aiobjectscaleremove", "1 of 2 object(s) changed, 1 not annotative"},
        {"annoupdate", "1 object(s) updated"},
    };
    for (const Case& c : cases) {
        type({c.command});
        ASSERT_TRUE(
            s.input(zendral_engine::Input{zendral_engine::Input::Selection{{b, line}}}).ok());
        ASSERT_TRUE(h.enter().ok());
        EXPECT_EQ(h.prompt(), "Command:") << c.command;
        const Names echoed = h.echoed();
        ASSERT_FALSE(echoed.empty());
        // Only the last line is compared, because the command name and the count of found objects
        // are echoed before it.
        EXPECT_EQ(echoed.back(), c.echo) << c.command;
        // These commands clear the selection when they are done, unlike the call with JSON, which
        // leaves it alone.
        EXPECT_TRUE(s.selection().empty()) << c.command;
    }
    // Add, remove and update each made one step; the reset none.
    EXPECT_EQ(undo_steps(), 3u);
    EXPECT_EQ(scales_of(b), Names{});
}

} // namespace annoscale_tests
