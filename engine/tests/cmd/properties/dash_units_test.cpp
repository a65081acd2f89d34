// The typed -UNITS: the prompts and their defaults, answers by keyword and
// by code, one undo step for the whole dialogue, Enter keeping every value,
// bad answers asked again, and Escape leaving the drawing as it was.
#include "cmd/properties/dash_units.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../file_test_io.hpp"
#include "../../saved_twice.hpp"
#include "dxf_audit_run.hpp"
#include "reader_json.hpp"

#include "cmd/properties/props.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"

namespace dash_units_tests {

using zendral_engine::Session;
using zendral_engine::testing::Harness;
using zendral_geom::kPi;
using zendral_model::Drawing;
using zendral_model::HVal;
using Names = std::vector<std::string>;

constexpr const char* kLengthType =
    "-UNITS Enter the length unit type or "
    "[Scientific/Decimal/Engineering/Architectural/Fractional] <Decimal>:";

struct DashUnits : ::testing::Test {
    Harness h;
    Session& s = h.session();

    // A drawing with every unit setting given: decimal at 4 places, decimal
    // degrees at 1, angle 0 east, counter-clockwise, millimetres.
    DashUnits() {
        Drawing& d = zendral_model::make_mut(s.docs[s.current].drawing);
        d.header.set("LUNITS", HVal::Int{2});
        d.header.set("LUPREC", HVal::Int{4});
        d.header.set("AUNITS", HVal::Int{0});
        d.header.set("AUPREC", HVal::Int{1});
        d.header.set("ANGBASE", HVal::Real{0.0});
        d.header.set("ANGDIR", HVal::Int{0});
        d.header.set("INSUNITS", HVal::Int{4});
        h.echoed();
    }

    const Drawing& drawing() const { return *s.docs[s.current].drawing; }
    std::size_t undo_steps() const { return s.docs[s.current].undo.size(); }
    std::int64_t var(const char* name) const { return drawing().header.i64(name, -99); }

    // Typed lines, "" for Enter.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l.empty() ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
    }
};

TEST_F(DashUnits, RowIsWired) {
    const zendral_engine::CommandSpec* row = zendral_engine::find_command("-units");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->run, &zendral_engine::cmd::props::run_units);
    EXPECT_EQ(row->starter, &zendral_engine::cmd::props::start_dash_units);
    EXPECT_TRUE(row->undoable);
}

// Each prompt in turn, with the drawing's value as its default.
TEST_F(DashUnits, AsksEverySettingWithItsCurrentValue) {
    Drawing& d = zendral_model::make_mut(s.docs[s.current].drawing);
    d.header.set("LUNITS", HVal::Int{4});
    d.header.set("LUPREC", HVal::Int{3});
    d.header.set("AUNITS", HVal::Int{2});
    d.header.set("AUPREC", HVal::Int{2});
    d.header.set("ANGBASE", HVal::Real{kPi / 2.0});
    d.header.set("ANGDIR", HVal::Int{1});
    d.header.set("INSUNITS", HVal::Int{6});
    const Names expected = {
        "-UNITS Enter the length unit type or "
        "[Scientific/Decimal/Engineering/Architectural/Fractional] <Architectural>:",
        "-UNITS Enter the length precision (0 to 8) <3>:",
        "-UNITS Enter the angle unit type or [Decimal/DMS/Grads/Radians/Surveyor] <Grads>:",
        "-UNITS Enter the angle precision (0 to 8) <2>:",
        "-UNITS Enter the direction of angle 0 <100.00g>:",
        "-UNITS Measure angles clockwise? [Yes/No] <Yes>:",
        "-UNITS Enter the insertion units code (0 to 24) <6>:",
    };
    type({"-units"});
    for (const std::string& p : expected) {
        EXPECT_EQ(h.prompt(), p);
        type({""});
    }
    EXPECT_EQ(h.prompt(), "Command:");
}

// Keywords, their abbreviations and codes all answer; the settings change
// together, as one step that a single undo takes back.
TEST_F(DashUnits, AnswersSetEverySettingInOneUndoStep) {
    const auto before = s.docs[s.current].drawing;
    const std::size_t steps = undo_steps();
    type({"-units", "a", "5", "g", "3", "100", "y", "1"});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(var("LUNITS"), 4);
    EXPECT_EQ(var("LUPREC"), 5);
    EXPECT_EQ(var("AUNITS"), 2);
    EXPECT_EQ(var("AUPREC"), 3);
    EXPECT_NEAR(drawing().header.f64("ANGBASE", -1.0), kPi / 2.0, 1e-12); // 100 grads
    EXPECT_EQ(var("ANGDIR"), 1);
    EXPECT_EQ(var("INSUNITS"), 1);
    EXPECT_EQ(undo_steps(), steps + 1);

    ASSERT_TRUE(s.undo().ok());
    EXPECT_EQ(drawing().header, before->header);

    // Codes in place of keywords, and an angle in the type just chosen.
    type({"-units", "1", "", "3", "", "1.5r", "no", ""});
    EXPECT_EQ(var("LUNITS"), 1);
    EXPECT_EQ(var("AUNITS"), 3);
    EXPECT_NEAR(drawing().header.f64("ANGBASE", -1.0), 1.5, 1e-12);
    EXPECT_EQ(var("ANGDIR"), 0);
    EXPECT_EQ(var("INSUNITS"), 4);
}

// Enter throughout is no change at all, even where the drawing holds a code
// no list has or no angle settings.
TEST_F(DashUnits, EnterKeepsEveryValue) {
    Drawing& d = zendral_model::make_mut(s.docs[s.current].drawing);
    d.header.set("LUNITS", HVal::Int{6});
    d.header.remove("ANGBASE");
    d.header.remove("ANGDIR");
    const auto before = s.docs[s.current].drawing;
    const std::size_t steps = undo_steps();
    type({"-units"});
    EXPECT_EQ(h.prompt(), "-UNITS Enter the length unit type or "
                          "[Scientific/Decimal/Engineering/Architectural/Fractional] <6>:");
    type({"", "", "", "", "", "", ""});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(s.docs[s.current].drawing, before);
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(var("LUNITS"), 6);
    EXPECT_EQ(drawing().header.get("ANGBASE"), nullptr);
}

// A bad answer is refused with a message and the same prompt comes back; the
// next good answer goes on from there.
TEST_F(DashUnits, BadAnswersAskAgain) {
    struct Case {
        Names to_reach; // answers before the prompt under test
        std::string bad;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{}, "metric", "Invalid option keyword."},
        {{}, "0", "Invalid option keyword."},
        {{""}, "9", "Requires an integer between 0 and 8."},
        {{""}, "-1", "Requires an integer between 0 and 8."},
        {{""}, "2.5", "Requires an integer between 0 and 8."},
        {{"", ""}, "5", "Invalid option keyword."}, // angle types are 0..4
        {{"", "", ""}, "x", "Requires an integer between 0 and 8."},
        {{"", "", "", ""}, "east-ish", "Requires an angle."},
        {{"", "", "", "", ""}, "maybe", "Invalid option keyword."},
        {{"", "", "", "", "", ""}, "25", "Requires an integer between 0 and 24."},
        {{"", "", "", "", "", ""}, "mm", "Requires an integer between 0 and 24."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        type({"-units"});
        type(c.to_reach);
        const std::string asked = h.prompt();
        h.echoed();
        type({c.bad});
        const Names echoed = h.echoed();
        ASSERT_FALSE(echoed.empty());
        EXPECT_EQ(echoed.back(), c.message);
        EXPECT_EQ(h.prompt(), asked);
        h.escape();
    }
    // Still running after a refusal, and the answer after it counts.
    type({"-units", "", "", "", "", "", "", "25", "6"});
    EXPECT_EQ(h.prompt(), "Command:");
    EXPECT_EQ(var("INSUNITS"), 6);
}

// Escape at any prompt, after answers that would change every value, leaves
// the drawing and the undo stack as they were.
TEST_F(DashUnits, EscapeChangesNothing) {
    const auto before = s.docs[s.current].drawing;
    const std::size_t steps = undo_steps();
    const Names answers = {"s", "8", "r", "8", "90", "y", "24"};
    for (std::size_t at = 0; at < answers.size(); ++at) {
        SCOPED_TRACE(at);
        type({"-units"});
        type(Names(answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(at)));
        h.escape();
        EXPECT_EQ(h.prompt(), "Command:");
        EXPECT_EQ(s.docs[s.current].drawing, before);
        EXPECT_EQ(undo_steps(), steps);
    }
}

// The settings typed reach the file: saved through SAVEAS, the file opens
// with them in the program and in the independent reader, and a second save
// of it equals the first.
TEST_F(DashUnits, TypedSettingsAreSaved) {
    file_test::Routed io;
    file_test::TempDir dir;
    // A drawing opened from a file, as a user's is.
    const std::string start = dir.file("start.dxf");
    file_test::ok(s, "saveas", {{"path", start}});
    file_test::ok(s, "open", {{"path", start}});
    type({"-units", "e", "3", "dms", "2", "90", "y", "6"});
    ASSERT_EQ(h.prompt(), "Command:");
    const double base = kPi / 2.0;
    const std::vector<std::string> files = zendral_engine::test::saved_twice(
        s, dir, "units", [&](const Drawing& opened, const std::string& file) {
            SCOPED_TRACE(file);
            const zendral_model::Header& hd = opened.header;
            EXPECT_EQ(hd.i64("LUNITS", -1), 3);
            EXPECT_EQ(hd.i64("LUPREC", -1), 3);
            EXPECT_EQ(hd.i64("AUNITS", -1), 1);
            EXPECT_EQ(hd.i64("AUPREC", -1), 2);
            EXPECT_NEAR(hd.f64("ANGBASE", -1.0), base, 1e-9);
            EXPECT_EQ(hd.i64("ANGDIR", -1), 1);
            EXPECT_EQ(hd.i64("INSUNITS", -1), 6);
        });
    ASSERT_EQ(files.size(), 2u);
    if (!zendral_io::test::independent_reader_present()) return;
    zendral_io::test::ReaderChecks theirs{file_test::io_data("dxf_unit_settings.py")};
    for (const std::string& file : files) {
        theirs.add(file, file, [&](const nlohmann::json& found) {
            ASSERT_EQ(found.size(), 1u);
            const nlohmann::json& v = found[0];
            EXPECT_EQ(v["LUNITS"], 3);
            EXPECT_EQ(v["LUPREC"], 3);
            EXPECT_EQ(v["AUNITS"], 1);
            EXPECT_EQ(v["AUPREC"], 2);
            ASSERT_TRUE(v["ANGBASE"].is_number()) << v.dump();
            EXPECT_NEAR(v["ANGBASE"].get<double>(), base, 1e-9);
            EXPECT_EQ(v["ANGDIR"], 1);
            EXPECT_EQ(v["INSUNITS"], 6);
        });
    }
    theirs.run();
}

} // namespace dash_units_tests
