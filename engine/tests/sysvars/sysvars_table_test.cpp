// The setting-backed system variables kept in the drawing's header.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/header.hpp"

namespace zendral_engine {
namespace {

using json = nlohmann::json;
using zendral_model::HVal;
namespace table = sysvars::table;

using zendral_geom::kPi;

// Checks the table of setting-backed variables: which JSON values a row accepts, the form it
// stores in the drawing's header, and what it reads back. The fixture opens an imperial drawing
// and registers a small pattern library. Tests then set a value through the table, look at the
// current document's header for the stored form, or write the header directly and read through the
// table. The table expects names already trimmed and upper-cased, and reports a name it doesn't
// hold instead of refusing it. TRANSPARENCYDISPLAY is the exception that lives in the session's
// settings and needs no drawing.
const zendral_model::Header& drawing_header(const Session& s) {
    return s.docs[s.current].drawing->header;
}

// A session with one imperial drawing and a pattern library that knows ANSI31
// and SOLID.
class TableTest : public ::testing::Test {
  protected:
    // The lookup has to be in place before a test sets HPNAME, since a pattern name is checked
    // against it when it is set.
    void SetUp() override {
        s.new_drawing(false);
        set_pattern_lookup(
            [](std::string_view name) { return name == "ANSI31" || name == "SOLID"; });
    }
    // The lookup belongs to no session and would outlive this one. Tests that start by expecting
    // no pattern library depend on this reset.
    void TearDown() override { set_pattern_lookup(nullptr); }

    Session s = Session::empty();
};

// A value the rule accepts, and what the header then holds.
struct Stored {
    const char* name;
    json value;
    HVal expected;
};

TEST_F(TableTest, AcceptedValuesAreStoredInTheHeaderInTheRowsForm) {
    // 255 characters is the longest name INSNAME takes; the refusal test below tries 256.
    const std::string long_name(255, 'n');
    // Text is trimmed and then read by the row's rule. "1'6" is 12 + 6 = 18 inches, " +7 " is the
    // integer 7, and a real without a fraction such as 5.0 suits an integer row. "ansi31" is
    // stored in capitals, while the case of "Door" is kept. "." is the way to ask for no name, and
    // 360 degrees wraps to 0.
    const Stored cases[] = {
        {"CHAMFERA", 0, HVal::Real{0.0}},
        {"CHAMFERA", "1'6", HVal::Real{18.0}}, // feet and inches
        {"CHAMFERB", " 2.5 ", HVal::Real{2.5}},
        {"HPSCALE", 0.25, HVal::Real{0.25}},
        {"OFFSETDIST", -3, HVal::Real{-3.0}},
        {"POLYSIDES", 5.0, HVal::Int{5}},
        {"POLYSIDES", " +7 ", HVal::Int{7}},
        {"POLYSIDES", 1024, HVal::Int{1024}},
        {"SPLINESEGS", -32768, HVal::Int{-32768}},
        {"CHAMMODE", true, HVal::Int{1}},
        {"LWDEFAULT", 211, HVal::Int{211}},
        {"HPNAME", " ansi31 ", HVal::Str{"ANSI31"}},
        {"INSNAME", ".", HVal::Str{""}},
        {"INSNAME", "  Door  ", HVal::Str{"Door"}},
        {"INSNAME", long_name, HVal::Str{long_name}},
        {"HPANG", 0, HVal::Real{0.0}},
        {"HPANG", 360, HVal::Real{0.0}},
    };
    for (const Stored& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value.dump());
        const auto answer = table::set(s, c.name, c.value);
        ASSERT_TRUE(answer) << answer.error().text();
        EXPECT_EQ(*answer, table::SetAnswer::Done);
        const HVal* stored = drawing_header(s).get(c.name);
        // The header gives null for a name it doesn't hold, so this must stop the case before the
        // pointer is used.
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(*stored, c.expected);
    }
}

TEST_F(TableTest, AnglesAreDegreesOrDrawingUnitsReducedToOneTurn) {
    // Plain numbers are degrees: 450 − 360 = 90, and −90 + 360 = 270, which is 1.5π. Text may
    // carry its own unit: 100 grads is a quarter turn, and 45d30' is 45.5 degrees.
    const struct {
        json value;
        double radians;
    } cases[] = {
        {450, kPi / 2.0},
        {-90, 1.5 * kPi},
        {720.0, 0.0},
        {"100g", kPi / 2.0}, // grads
        {"1.5r", 1.5},       // radians
        {"45d30'", 45.5 * kPi / 180.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        ASSERT_TRUE(table::set(s, "CHAMFERD", c.value));
        // The fallback of −1 lies outside the stored range of 0 to one turn, so a variable that
        // was never written can't pass for a result. The tolerance covers rounding in the
        // conversion to radians.
        EXPECT_NEAR(drawing_header(s).f64("CHAMFERD", -1.0), c.radians, 1e-12);
    }
}

TEST_F(TableTest, RefusedValuesNameTheirExpectationAndLeaveTheDrawingAlone) {
    // One character more than the longest name accepted.
    const std::string too_long(256, 'n');
    // The text in brackets comes from the row's rule, so the same wording covers each way of
    // breaking it. Limits differ between similar rows: CHAMFERA allows 0, while HPSCALE and
    // DONUTOD need more. A boolean is no number for a real or angle row, though an integer row
    // such as CHAMMODE takes true as 1. CPLOTSTYLE is turned away as read-only, with a message of
    // its own.
    const struct {
        const char* name;
        json value;
        const char* error;
    } cases[] = {
        {"CHAMFERA", -1, "invalid value for CHAMFERA (a number of at least 0)"},
        {"CHAMFERA", true, "invalid value for CHAMFERA (a number of at least 0)"},
        {"CHAMFERA", "abc", "invalid value for CHAMFERA (a number of at least 0)"},
        {"HPSCALE", 0, "invalid value for HPSCALE (a number above 0)"},
        {"DONUTOD", -0.5, "invalid value for DONUTOD (a number above 0)"},
        {"OFFSETDIST", json::array({1}), "invalid value for OFFSETDIST (a number)"},
        {"CMLSCALE", nullptr, "invalid value for CMLSCALE (a number)"},
        {"HPANG", "north", "invalid value for HPANG (an angle)"},
        {"HPANG", false, "invalid value for HPANG (an angle)"},
        {"POLYSIDES", 2.0, "invalid value for POLYSIDES (3 to 1024)"},
        {"POLYSIDES", 5.5, "invalid value for POLYSIDES (3 to 1024)"},
        {"POLYSIDES", "5.5", "invalid value for POLYSIDES (3 to 1024)"},
        {"POLYSIDES", 1e15, "invalid value for POLYSIDES (3 to 1024)"},
        {"SPLINESEGS", -32769, "invalid value for SPLINESEGS (-32768 to 32767)"},
        {"CHAMMODE", 2, "invalid value for CHAMMODE (0, 1)"},
        {"DIMASSOC", -1, "invalid value for DIMASSOC (0, 1, 2)"},
        {"LWDEFAULT", 12,
         "invalid value for LWDEFAULT (0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, "
         "80, 90, 100, 106, 120, 140, 158, 200, 211)"},
        {"HPNAME", "NOSUCH", "invalid value for HPNAME (a hatch pattern name)"},
        {"HPNAME", 31, "invalid value for HPNAME (a hatch pattern name)"},
        {"INSNAME", "", "invalid value for INSNAME (a name, or . for none)"},
        {"INSNAME", "   ", "invalid value for INSNAME (a name, or . for none)"},
        {"INSNAME", too_long, "invalid value for INSNAME (a name, or . for none)"},
        {"INSNAME", 5, "invalid value for INSNAME (a name, or . for none)"},
        {"CPLOTSTYLE", "ByLayer", "CPLOTSTYLE is read-only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value.dump());
        // Holding this second reference makes a write take a copy, which would change the
        // document's pointer. Comparing pointers afterwards therefore shows whether a write was
        // started, not just whether the contents still match.
        const auto before = s.docs[0].drawing;
        const auto answer = table::set(s, c.name, c.value);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().text(),
                  std::string("invalid parameters for `setvar`: ") + c.error);
        // Not even a private copy was taken: the document is unchanged by identity.
        EXPECT_EQ(s.docs[0].drawing, before);
    }
}

TEST_F(TableTest, PatternNamesAreRefusedWhileNoPatternLibraryIsRegistered) {
    // Undoes the fixture's registration. ANSI31 is accepted with it, so the refusal below comes
    // from the missing library alone.
    set_pattern_lookup(nullptr);
    const auto answer = table::set(s, "HPNAME", "ANSI31");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().text(),
              "invalid parameters for `setvar`: invalid value for HPNAME (a hatch pattern name)");
}

TEST_F(TableTest, NamesOutsideTheTableAreLeftToTheCaller) {
    // OSMODE is a real variable, but one handled elsewhere. The last two names show that the match
    // is exact: the table neither folds case nor trims.
    for (const char* name : {"FOO", "OSMODE", "chamfera", " CHAMFERA"}) {
        const auto answer = table::set(s, name, 1);
        // NotInTable is a successful answer, not an error, so a caller can try its next source
        // without mistaking an unknown name for a bad value.
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, table::SetAnswer::NotInTable) << name;
        EXPECT_FALSE(table::get(s, name)) << name;
    }
}

TEST_F(TableTest, MissingVariablesReadTheirDefaults) {
    const struct {
        const char* name;
        json expected;
    } cases[] = {
        {"ARRAYASSOCIATIVITY", 1},
        {"CENTEREXE", 0.12}, {"CHAMFERA", 0.0},       {"CHAMFERD", 0.0},
        {"CHAMMODE", 0},     {"CMLSCALE", 1.0},       {"CPLOTSTYLE", "ByLayer"},
        {"DIMASSOC", 2},     {"DONUTID", 0.5},        {"DONUTOD", 1.0},
        {"HPDLGMODE", 1},    {"HPNAME", "ANSI31"},    {"INSNAME", ""},
        {"LWDEFAULT", 25},   {"OFFSETDIST", -1.0},    {"POLYSIDES", 4},
        {"PROJMODE", 1},     {"REVCLOUDARCLEN", 0.5}, {"SPLINESEGS", 8},
        {"TEXTFILL", 1},     {"WIPEOUTFRAME", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto v = table::get(s, c.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, c.expected);
        // JSON equality treats 1 and 1.0 as the same number, so the comparison above can't tell an
        // integer row from a real one. The type has to be checked apart.
        EXPECT_EQ(v->type(), c.expected.type()); // 1.0 stays a real, 4 an integer
    }
}

// Three rows have two defaults, and the drawing's MEASUREMENT is looked at when the value is read.
// Changing it on an open drawing changes what these names give while the header doesn't hold them.
TEST_F(TableTest, MetricDefaultsFollowMeasurementOne) {
    const struct {
        const char* name;
        double imperial;
        double metric;
    } pairs[] = {{"CENTEREXE", 0.12, 3.5}, {"CMLSCALE", 1.0, 20.0}, {"REVCLOUDARCLEN", 0.5, 15.0}};

    Session metric = Session::empty();
    metric.new_drawing(true);
    ASSERT_EQ(*drawing_header(metric).get("MEASUREMENT"), HVal(HVal::Int{1}));
    for (const auto& p : pairs) EXPECT_EQ(*table::get(metric, p.name), json(p.metric)) << p.name;

    // MEASUREMENT 0, missing, or 1 that is not an integer: imperial.
    const std::optional<HVal> measurements[] = {std::nullopt, HVal(HVal::Int{0}),
                                                HVal(HVal::Real{1.0})};
    // The last round stores 1.0 as a real. It equals 1 but is not an integer, so the drawing still
    // counts as imperial.
    for (const auto& measurement : measurements) {
        auto& h = s.doc_mut().value()->header;
        if (measurement)
            h.set("MEASUREMENT", *measurement);
        else
            h.remove("MEASUREMENT");
        for (const auto& p : pairs) EXPECT_EQ(*table::get(s, p.name), json(p.imperial)) << p.name;
    }
}

TEST_F(TableTest, HeaderValuesOfAnyKindAreReadInTheRowsForm) {
    // Writing the header directly bypasses the rules of the table, which lets the rows meet kinds
    // of value that setting them would never store.
    auto& h = s.doc_mut().value()->header;
    h.set("CHAMFERA", HVal::Str{" 2.5 "});
    h.set("CHAMFERB", HVal::Str{"abc"});
    h.set("CHAMFERC", HVal::Point{{1.0, 2.0, 0.0}});
    h.set("CIRCLERAD", HVal::Int{3});
    h.set("POLYSIDES", HVal::Real{6.0});
    h.set("HPANG", HVal::Real{kPi / 2.0});
    h.set("HPNAME", HVal::Int{5}); // not text: the default
    // Infinity has no JSON number form, so the row's default of −1 is read instead.
    h.set("OFFSETDIST", HVal::Real{std::numeric_limits<double>::infinity()});

    // Text that reads as a number is used, and text that doesn't gives the default, as does a
    // point. Numbers are brought to the row's kind: the integer 3 reads as 3.0, and the real 6.0
    // as 6.
    const struct {
        const char* name;
        json expected;
    } cases[] = {
        {"CHAMFERA", 2.5}, {"CHAMFERB", 0.0},    {"CHAMFERC", 0.0},    {"CIRCLERAD", 3.0},
        {"POLYSIDES", 6},  {"HPNAME", "ANSI31"}, {"OFFSETDIST", -1.0},
    };
    for (const auto& c : cases) EXPECT_EQ(*table::get(s, c.name), c.expected) << c.name;
    // The header keeps angles in radians and the table reads them in degrees, so π/2 comes back as
    // 90.
    EXPECT_NEAR(table::get(s, "HPANG")->get<double>(), 90.0, 1e-12);
}

TEST_F(TableTest, SetThenGetRoundTrips) {
    ASSERT_TRUE(table::set(s, "HPANG", 450));
    // 450 is reduced to 90 when stored, so the round trip gives the equivalent angle and not the
    // number typed.
    EXPECT_NEAR(table::get(s, "HPANG")->get<double>(), 90.0, 1e-9);
    // The empty text read back can't itself be set: INSNAME refuses "" and wants "." for none.
    ASSERT_TRUE(table::set(s, "INSNAME", "."));
    EXPECT_EQ(*table::get(s, "INSNAME"), "");
    ASSERT_TRUE(table::set(s, "POLYSIDES", "12"));
    EXPECT_EQ(*table::get(s, "POLYSIDES"), 12);
}

TEST(TableNoDocument, OnlyTransparencyDisplayWorksWithoutADrawing) {
    Session s = Session::empty();
    // The flag is kept in the session's settings, so both reading and setting it work before a
    // drawing is opened.
    EXPECT_EQ(*table::get(s, "TRANSPARENCYDISPLAY"), 1);
    EXPECT_FALSE(table::get(s, "CHAMFERA"));

    // The value 1 is fine for CHAMFERA, so the missing document is the only ground for refusal.
    // With −1 the rule speaks first, which fixes the order of the two checks.
    const auto refused = table::set(s, "CHAMFERA", 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "no active document");
    // A value that fails its rule is refused for that first.
    EXPECT_EQ(
        table::set(s, "CHAMFERA", -1).error().text(),
        "invalid parameters for `setvar`: invalid value for CHAMFERA (a number of at least 0)");

    ASSERT_TRUE(table::set(s, "TRANSPARENCYDISPLAY", false));
    EXPECT_FALSE(s.settings.transparencyDisplay);
    EXPECT_EQ(*table::get(s, "TRANSPARENCYDISPLAY"), 0);
}

TEST(TableTransparency, AcceptsZeroOrOneInAnyIntegerForm) {
    Session s = Session::empty();
    const struct {
        json value;
        bool stored;
    } accepted[] = {{true, true}, {0, false}, {"1", true}, {1.0, true}, {" 0 ", false}};
    for (const auto& c : accepted) {
        // Starts from the opposite value, so a set that did nothing would be noticed.
        s.settings.transparencyDisplay = !c.stored;
        ASSERT_TRUE(table::set(s, "TRANSPARENCYDISPLAY", c.value)) << c.value.dump();
        EXPECT_EQ(s.settings.transparencyDisplay, c.stored) << c.value.dump();
    }
    for (const json& v : {json(2), json(-1), json(0.5), json("on"), json(nullptr)}) {
        // Starts from true so that a refusal which still wrote 0 would show.
        s.settings.transparencyDisplay = true;
        const auto answer = table::set(s, "TRANSPARENCYDISPLAY", v);
        ASSERT_FALSE(answer) << v.dump();
        EXPECT_EQ(
            answer.error().text(),
            "invalid parameters for `setvar`: invalid value for TRANSPARENCYDISPLAY (0 or 1)");
        EXPECT_TRUE(s.settings.transparencyDisplay);
    }
}

TEST(TableIntValue, ReadsIntegersFromEveryJsonKind) {
    // Reals count only when whole and below 1e15: 999999999999999.0 passes and 1e15 does not. Text
    // must be an optional sign and digits after trimming, so "5.0" fails although the real 5.0
    // passes. Values past the signed 64-bit range give nothing instead of wrapping, as with
    // 9223372036854775808, which is one more than the largest.
    const struct {
        json value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {5, 5},
        {-5, -5},
        {json(std::numeric_limits<std::uint64_t>::max()), std::nullopt},
        {json(static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())),
         std::numeric_limits<std::int64_t>::max()},
        {5.0, 5},
        {-0.0, 0},
        {5.5, std::nullopt},
        {999999999999999.0, 999999999999999},
        {1e15, std::nullopt},
        {true, 1},
        {false, 0},
        {" +12 ", 12},
        {"-3", -3},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"", std::nullopt},
        {"5.0", std::nullopt},
        {"1 2", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {nullptr, std::nullopt},
        {json::array({1}), std::nullopt},
        {json::object(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(table::int_value(c.value), c.expected) << c.value.dump();
}

TEST(TableReadOnly, OnlyCplotstyle) {
    EXPECT_TRUE(table::read_only("CPLOTSTYLE"));
    EXPECT_FALSE(table::read_only("cplotstyle")); // names arrive upper-cased
    EXPECT_FALSE(table::read_only("CHAMFERA"));
    // CTAB is read-only too, but the wider lookup says so; this function answers for the table's
    // own rows.
    EXPECT_FALSE(table::read_only("CTAB"));
}

TEST_F(TableTest, ListAddsTableAndDimensionVariablesWithoutReplacingEntries) {
    ASSERT_TRUE(table::set(s, "POLYSIDES", 6));
    json into = json::object();
    // Stands in for an entry an earlier source has already listed. The drawing holds 6, yet the
    // text must survive, because the table only fills gaps.
    into["POLYSIDES"] = "kept";
    table::list(s, into);

    EXPECT_EQ(into["POLYSIDES"], "kept");
    EXPECT_EQ(into["TRANSPARENCYDISPLAY"], 1);
    EXPECT_EQ(into["HPNAME"], "ANSI31");
    EXPECT_EQ(into["CPLOTSTYLE"], "ByLayer");
    // Dimension variables come from the header when it holds them, else from
    // the current dimension style.
    EXPECT_EQ(into["DIMSCALE"], 1.0);
    EXPECT_EQ(into["DIMASZ"], 0.18);
    EXPECT_EQ(into["DIMJOGANG"], 45.0);
    // 1 + 33 rows + 67 dimension variables.
    EXPECT_EQ(into.size(), 101u);
}

TEST(TableListNoDocument, OnlyTheSettingsFlag) {
    Session s = Session::empty();
    json into = json::object();
    table::list(s, into);
    // Rows and dimension variables are left out altogether without a document; they don't appear
    // with defaults or nulls.
    EXPECT_EQ(into, json({{"TRANSPARENCYDISPLAY", 1}}));
}

} // namespace
} // namespace zendral_engine
