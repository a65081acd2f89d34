// The inquiry family's rows of the command table and its shared helpers.
#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../error_text.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::CommandSpec;
using zendral_engine::Input;
using zendral_engine::Session;
using zendral_geom::Vec2;
namespace iq = zendral_engine::cmd::inquiry;

// The rows from "dist" to "massprop", as the table holds them.
std::vector<const CommandSpec*> family_rows() {
    const auto table = zendral_engine::command_specs();
    const auto first = std::find_if(table.begin(), table.end(),
                                    [](const CommandSpec& s) { return s.name == "dist"; });
    std::vector<const CommandSpec*> rows;
    // Both ends are included, because a row is stored before its name is checked. Without "dist"
    // the result is empty; without "massprop" it runs to the end of the table.
    for (auto it = first; it != table.end(); ++it) {
        // The pointers are used after `table` has gone out of scope, so they rely on the rows
        // themselves living on beyond this call.
        rows.push_back(&*it);
        if (it->name == "massprop") break;
    }
    return rows;
}

TEST(InquiryTable, SixteenRowsInOrderWithTheirFlags) {
    struct Row {
        const char* name;
        const char* title;
        bool menu;
        bool interactive;
        bool undoable;
        bool transparent;
    };
    const Row expected[] = {
        {"dist", "Distance", true, true, false, true},
        {"id", "ID Point", true, true, false, true},
        {"list", "List", true, true, false, false},
        {"area", "Area", true, true, false, false},
        {"time", "Time", true, false, false, false},
        {"status", "Status", true, false, false, false},
        {"drawing.inspect", "Inspect Drawing", false, false, false, false},
        {"entities", "Query Entities", false, false, false, false},
        {"texts", "Query Texts", false, false, false, false},
        {"countlist", "Count List", false, false, false, false},
        {"counttable", "Count Table", false, true, true, false},
        {"count", "Count", true, true, false, false},
        {"union", "Union", true, true, true, false},
        {"subtract", "Subtract", true, true, true, false},
        {"intersect", "Intersect", true, true, true, false},
        {"massprop", "Region/Mass Properties", true, true, false, false},
    };
    const auto rows = family_rows();
    // The loop uses one index for both lists, so their lengths must agree before it starts.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CommandSpec& s = *rows[i];
        const Row& e = expected[i];
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.title, e.title) << e.name;
        // Just the presence of a menu path is compared here; the paths of rows 0 and 12, "dist"
        // and "union", are spelled out after the loop.
        EXPECT_EQ(!s.menu.empty(), e.menu) << e.name;
        EXPECT_EQ(s.interactive, e.interactive) << e.name;
        EXPECT_EQ(s.undoable, e.undoable) << e.name;
        EXPECT_EQ(s.transparent, e.transparent) << e.name;
        EXPECT_FALSE(s.shortcut.has_value()) << e.name;
        // This compares function addresses: a row with its own check that behaves the same would
        // still fail.
        EXPECT_EQ(s.enabled, &zendral_engine::has_doc) << e.name;
    }
    EXPECT_EQ(rows[0]->menu, (std::vector<std::string_view>{"Tools", "Inquiry", "Distance"}));
    EXPECT_EQ(rows[12]->menu, (std::vector<std::string_view>{"Modify", "Solid Editing", "Union"}));
}

TEST(InquiryTable, BuiltInAliasesFindTheirCommands) {
    const std::pair<const char*, const char*> cases[] = {
        {"di", "dist"},   {"li", "list"},     {"ls", "list"},      {"aa", "area"},
        {"uni", "union"}, {"su", "subtract"}, {"in", "intersect"}, {"DI", "dist"},
    };
    for (const auto& [alias, name] : cases) EXPECT_EQ(zendral_engine::resolve_alias(alias), name);
}

TEST(InquiryTable, WithoutADrawingEveryRowIsRefused) {
    Session s = Session::empty();
    for (const CommandSpec* row : family_rows()) {
        EXPECT_EQ(zendral_engine::tests::reason_text(row->enabled(s)),
                  std::optional<std::string>("no drawing open"))
            << row->name;
        // The error speaks of the drawing and not of the empty arguments, so availability is
        // settled first.
        auto r = s.execute(row->name, nlohmann::json::object());
        ASSERT_FALSE(r.ok()) << row->name;
        EXPECT_EQ(r.error().text(), "command `" + std::string(row->name) +
                                        "` is not available right now: no drawing open");
    }
}

TEST(InquiryTable, EveryRowRunsOnceADrawingIsOpen) {
    Session s = Session::empty();
    s.new_drawing(false);
    // Without arguments a row may refuse them, but none is left unbuilt.
    for (const CommandSpec* row : family_rows()) {
        // The rows share one session, so a later row runs on whatever the earlier ones left
        // behind. A refusal is accepted unless its text says "not available yet".
        auto r = s.execute(row->name, nlohmann::json::object());
        if (!r.ok()) {
            EXPECT_EQ(r.error().text().find("not available yet"), std::string::npos)
                << row->name << ": " << r.error().text();
        }
    }
    for (const char* name : {"drawing.inspect", "entities", "texts", "countlist"})
        EXPECT_TRUE(s.execute(name, nlohmann::json::object()).ok()) << name;
}

// --- fmt_d ---

TEST(InquiryFormat, DistancesFollowTheDrawingsLinearUnits) {
    using zendral_model::HVal;
    struct Case {
        const char* what;
        std::optional<HVal> lunits;
        std::optional<HVal> luprec;
        double value;
        std::string text;
    };
    // A precision given as the text "2" is read as a number, while a point falls back to four
    // places. In architectural units 18.5 inches are 1 foot and 6 1/2 inches. A value that is not
    // finite becomes a plain 0, without decimals.
    const Case cases[] = {
        {"defaults", std::nullopt, std::nullopt, 3.14159, "3.1416"},
        {"decimal, 4", HVal::Int{2}, HVal::Int{4}, 3.14159, "3.1416"},
        {"precision as text", HVal::Int{2}, HVal::Str{"2"}, 3.14159, "3.14"},
        {"precision as a point", HVal::Int{2}, HVal::Point{{1, 2, 3}}, 3.14159, "3.1416"},
        {"architectural", HVal::Int{4}, HVal::Int{2}, 18.5, "1'-6 1/2\""},
        {"not finite", std::nullopt, std::nullopt, std::nan(""), "0"},
    };
    for (const Case& c : cases) {
        Session s = Session::empty();
        s.new_drawing(false);
        zendral_model::Drawing* d = *s.doc_mut();
        // Both variables are removed first, so an empty optional in a case means a header without
        // the variable, not one with the value a new drawing brings.
        d->header.remove("LUNITS");
        d->header.remove("LUPREC");
        if (c.lunits) d->header.set("LUNITS", *c.lunits);
        if (c.luprec) d->header.set("LUPREC", *c.luprec);
        EXPECT_EQ(iq::fmt_d(s, c.value), c.text) << c.what;
    }
    EXPECT_EQ(iq::fmt_d(Session::empty(), 3.14159), "3.1416");
}

// --- length_input ---

TEST(InquiryLength, TypedLengthsContinueAlongTheLastDirection) {
    struct Case {
        std::vector<Vec2> points;
        const char* typed;
        std::optional<Vec2> next;
    };
    // After (0,0) and (3,4) the direction is (0.6, 0.8), so 10 leads to (3+6, 4+8) = (9,12) and -5
    // goes back to (0,0). With one point, or two that coincide, there is no direction and the
    // length runs along +X. 1' counts as 12 units, so y goes from 2 to 14. 1e308 added to 1e308
    // overflows, which gives no point rather than an infinite one.
    const Case cases[] = {
        {{{0, 0}, {3, 4}}, "10", Vec2{9, 12}},
        {{{5, 5}}, "2", Vec2{7, 5}},
        {{{1, 1}, {1, 1}}, "2", Vec2{3, 1}},
        {{{0, 0}, {3, 4}}, "-5", Vec2{0, 0}},
        {{}, "4", std::nullopt},
        {{{0, 0}, {0, 2}}, "1'", Vec2{0, 14}},
        {{{1e308, 0}}, "1e308", std::nullopt},
    };
    for (const Case& c : cases) {
        auto r = iq::length_input(c.points, Input{Input::Text{c.typed}});
        // The result has two layers: an error for text that is no distance, and an empty optional
        // for a good distance that leads to no point, as when there is no point to start from.
        ASSERT_TRUE(r.ok()) << c.typed;
        ASSERT_EQ(r->has_value(), c.next.has_value()) << c.typed;
        if (c.next) {
            EXPECT_NEAR((*r)->x, c.next->x, 1e-12) << c.typed;
            EXPECT_NEAR((*r)->y, c.next->y, 1e-12) << c.typed;
        }
    }
}

TEST(InquiryLength, TextThatIsNoDistanceIsRefused) {
    const std::vector<Vec2> points = {{0, 0}};
    // "1e999" is too large for a double and "nan" is no finite number, so both are refused like
    // plain words. The empty text is refused as well, whereas the Enter input in the next test is
    // not an error.
    for (const char* typed : {"abc", "", "1e999", "nan"}) {
        auto r = iq::length_input(points, Input{Input::Text{typed}});
        ASSERT_FALSE(r.ok()) << typed;
        EXPECT_EQ(r.error().text(), "Requires a distance.");
    }
    // Before any point, a bad text is still refused.
    EXPECT_FALSE(iq::length_input({}, Input{Input::Text{"abc"}}).ok());
}

TEST(InquiryLength, OtherInputGivesNoPoint) {
    const std::vector<Vec2> points = {{0, 0}, {1, 0}};
    const Input inputs[] = {Input{Input::Point{{5, 5}}}, Input{Input::Keyword{"Undo"}},
                            Input{Input::Enter{}}, Input{Input::Selection{}},
                            Input{Input::Cancel{}}};
    // Input other than text succeeds with no value, even a point, so the caller has to handle
    // these kinds itself.
    for (const Input& in : inputs) {
        auto r = iq::length_input(points, in);
        ASSERT_TRUE(r.ok());
        EXPECT_FALSE(r->has_value());
    }
}

} // namespace
