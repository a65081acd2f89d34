// System variables by name: resolution order, header variables, the
// catalogue of specially handled names, conversions and angle lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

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
using zendral_geom::Vec2;

using zendral_geom::kPi;
// Tests system variables as a user names them, one level above the table: names are trimmed and
// matched in any case, then routed to where the value lives. That may be the session's settings,
// process-wide settings, the document's state or the drawing's header. The first tests cover the
// JSON conversions and angle lists that the setters build on; the later ones go through get, set,
// list and the read-only check. Most tests make their own session, and a fixture saves and
// restores the process-wide values, which outlive it. A refused value must leave both settings and
// drawing as they were.
constexpr const char* kInvalid = "invalid parameters for `setvar`: invalid value for ";

// Needs an open drawing, because it indexes the documents with the current one.
const zendral_model::Header& header(const Session& s) {
    return s.docs[s.current].drawing->header;
}

Session with_drawing(bool metric = false) {
    Session s = Session::empty();
    s.new_drawing(metric);
    return s;
}

// Success becomes a text that no test expects, so a value wrongly accepted fails the comparison
// with a readable message instead of reading an error that isn't there.
std::string error_of(const EngineResult<void>& r) {
    return r ? "(no error)" : r.error().text();
}

// --- Conversions ---

TEST(SysvarsConversions, AsI) {
    // Stricter than the table's own integer reading, which takes 5.0 as 5. That is why OSMODE
    // refuses 3.0 while POLYSIDES accepts 5.0. Swapping one conversion for the other would change
    // which values a variable accepts.
    const struct {
        json value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {3, 3},
        {-3, -3},
        {3.0, std::nullopt}, // a real never, even without a fraction
        {true, 1},
        {false, 0},
        {"3", 3},
        {" +3 ", 3},
        {"-0", 0},
        {"3.0", std::nullopt},
        {"+", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {json(std::numeric_limits<std::uint64_t>::max()), std::nullopt},
        {nullptr, std::nullopt},
        {json::array({3}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sysvars::as_i(c.value), c.expected) << c.value.dump();
}

TEST(SysvarsConversions, AsBool) {
    // Follows the integer reading: what reads as an integer is true unless it is 0, so −7 and "2"
    // are true. Words such as "on" and reals, even 1.0, give nothing.
    const struct {
        json value;
        std::optional<bool> expected;
    } cases[] = {
        {true, true},
        {false, false},
        {0, false},
        {-7, true},
        {"2", true},
        {" 0 ", false},
        {"on", std::nullopt},
        {1.0, std::nullopt},
        {"1.0", std::nullopt},
        {nullptr, std::nullopt},
        {json(std::numeric_limits<std::uint64_t>::max()), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sysvars::as_bool(c.value), c.expected) << c.value.dump();
}

TEST(SysvarsConversions, AsF64) {
    // Text may be a length in feet and inches, so 1'6 is 18. Booleans are refused here although
    // the integer conversion takes them. Infinity is refused as well; JSON prints it as null, so
    // that is how the last row would show in a failure message.
    const struct {
        json value;
        std::optional<double> expected;
    } cases[] = {
        {2, 2.0},
        {2.5, 2.5},
        {" 1'6 ", 18.0},
        {"-4", -4.0},
        {"x", std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {json::array({1}), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(sysvars::as_f64(c.value), c.expected) << c.value.dump();
}

TEST(SysvarsConversions, AsPt) {
    // One number serves for both coordinates, so 10 is (10, 10) and "2'" is 24 inches each way. An
    // array needs at least two numbers and an object both x and y; a third coordinate is dropped.
    const struct {
        json value;
        std::optional<Vec2> expected;
    } cases[] = {
        {json::array({1, 2}), Vec2{1, 2}},
        {json::array({1, 2, 3}), Vec2{1, 2}},
        {json{{"x", 1.5}, {"y", -2}, {"z", 0}}, Vec2{1.5, -2}}, // the header's own form
        {"3,4", Vec2{3, 4}},
        {10, Vec2{10, 10}},
        {"10", Vec2{10, 10}},
        {"2'", Vec2{24, 24}},
        {json::array({1}), std::nullopt},
        {json{{"x", 1}}, std::nullopt},
        {true, std::nullopt},
        {"abc", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto p = sysvars::as_pt(c.value);
        // Stops before either side is read when only one of them holds a point.
        ASSERT_EQ(p.has_value(), c.expected.has_value()) << c.value.dump();
        if (p) {
            EXPECT_EQ(p->x, c.expected->x) << c.value.dump();
            EXPECT_EQ(p->y, c.expected->y) << c.value.dump();
        }
    }
}

TEST(SysvarsConversions, Small) {
    // The second argument is the largest value allowed, itself included, and 0 is the smallest.
    // Reals are refused even when whole, as in the integer conversion.
    EXPECT_EQ(sysvars::small(3, 3), 3);
    EXPECT_EQ(sysvars::small("0", 3), 0);
    EXPECT_EQ(sysvars::small(4, 3), std::nullopt);
    EXPECT_EQ(sysvars::small(-1, 3), std::nullopt);
    EXPECT_EQ(sysvars::small(255, 255), 255);
    EXPECT_EQ(sysvars::small(256, 255), std::nullopt);
    EXPECT_EQ(sysvars::small(1.0, 3), std::nullopt);
}

// --- Angle lists ---

TEST(SysvarsAngleList, Parse) {
    const double deg = kPi / 180.0;
    // Degrees go in and radians come out, in the order typed and with signs kept. Blank entries
    // between semicolons are skipped, so "15; 30;;45" gives three angles and " ; " an empty list,
    // which is not a failure. Ten angles are allowed and an eleventh refuses the whole list, as
    // does one bad entry. Entries are plain decimal numbers, so feet and inches are not read, and
    // inf and nan are refused.
    const struct {
        const char* text;
        std::optional<std::vector<double>> expected;
    } cases[] = {
        {"15; 30;;45", std::vector<double>{15 * deg, 30 * deg, 45 * deg}},
        {"0; 45;;90", std::vector<double>{0.0, 45 * deg, 90 * deg}},
        {"", std::vector<double>{}},
        {" ; ", std::vector<double>{}},
        {"1e1", std::vector<double>{10 * deg}},
        {"-30", std::vector<double>{-30 * deg}},
        {"1;2;3;4;5;6;7;8;9;10", std::vector<double>{1 * deg, 2 * deg, 3 * deg, 4 * deg, 5 * deg,
                                                     6 * deg, 7 * deg, 8 * deg, 9 * deg, 10 * deg}},
        {"1;2;3;4;5;6;7;8;9;10;11", std::nullopt},
        {"15;x", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1'6", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto angles = sysvars::parse_angle_list(c.text);
        ASSERT_EQ(angles.has_value(), c.expected.has_value()) << c.text;
        // Both sides agree by now, so having no angles means the refusal was expected.
        if (!angles) continue;
        // The sizes must match before the loop, which indexes both lists with one counter.
        ASSERT_EQ(angles->size(), c.expected->size()) << c.text;
        for (std::size_t i = 0; i < angles->size(); ++i)
            EXPECT_DOUBLE_EQ((*angles)[i], (*c.expected)[i]) << c.text;
    }
}

TEST(SysvarsAngleList, Format) {
    const double deg = kPi / 180.0;
    // π/4 is 45 degrees and π/8 is 22.5. At most six decimals are written, and trailing zeros are
    // dropped.
    EXPECT_EQ(sysvars::format_angle_list({kPi / 4, kPi / 8}), "45;22.5");
    EXPECT_EQ(sysvars::format_angle_list({33.3333333 * deg}), "33.333333");
    // Both angles round to zero at six decimals. The negative one must not come out as "-0".
    EXPECT_EQ(sysvars::format_angle_list({0.00000049 * deg, -0.0000004 * deg}), "0;0");
    EXPECT_EQ(sysvars::format_angle_list({0.0000005 * deg}), "0.000001"); // half away from zero
    EXPECT_EQ(sysvars::format_angle_list({}), "");
    // Going through radians and back leaves tiny errors in the last digits; rounding to six
    // decimals removes them, so the text survives the round trip.
    EXPECT_EQ(sysvars::format_angle_list(*sysvars::parse_angle_list("30;12.125")), "30;12.125");
}

// --- Names and the header ---

TEST(Sysvars, NamesAreTrimmedAndCaseInsensitive) {
    Session s = with_drawing();
    // Set cleans the name in the same way as get, so the two can't end up at different entries.
    ASSERT_TRUE(sysvars::set(s, "  polySides ", 6));
    EXPECT_EQ(*sysvars::get(s, "POLYSIDES"), 6);
    EXPECT_EQ(*sysvars::get(s, "\tPolySides\n"), 6);
    s.settings.osmode = 7;
    EXPECT_EQ(*sysvars::get(s, " osmode "), 7);
    EXPECT_FALSE(sysvars::get(s, "NO SUCH"));
}

TEST(Sysvars, DimensionVariablesComeFromTheStyleUntilTheHeaderHoldsThem) {
    Session s = with_drawing();
    // Nothing has been set yet, so this is the current dimension style's value.
    EXPECT_EQ(*sysvars::get(s, " dimasz "), 0.18);
    EXPECT_EQ(*sysvars::get(s, "DIMBLK"), "");
    ASSERT_TRUE(sysvars::set(s, "DIMASZ", 0.5));
    EXPECT_EQ(*sysvars::get(s, "dimasz"), 0.5);

    // A current style that does not exist gives nothing.
    s.doc_mut().value()->header.set_str("DIMSTYLE", "Gone");
    EXPECT_FALSE(sysvars::get(s, "DIMTXT"));
    // DIMASZ still answers because setting it put the value in the header, which is asked before
    // the style. DIMTXT had only the style to come from.
    EXPECT_EQ(*sysvars::get(s, "DIMASZ"), 0.5);
}

TEST(Sysvars, HeaderVariablesReadInTheirOwnForm) {
    Session s = with_drawing();
    auto& h = s.doc_mut().value()->header;
    h.set("PT", HVal::Point{{1, 2, 3}});
    // A NaN can't be written as a JSON number. The name is still found, so the answer is a JSON
    // null and not an empty optional.
    h.set("BAD", HVal::Real{std::numeric_limits<double>::quiet_NaN()});
    h.set("$LEAD", HVal::Int{4});
    EXPECT_EQ(*sysvars::get(s, "PT"), json({{"x", 1.0}, {"y", 2.0}, {"z", 3.0}}));
    EXPECT_EQ(*sysvars::get(s, "BAD"), json());
    // The dollar sign is part of the stored name. Lookup changes only the case and surrounding
    // blanks.
    EXPECT_EQ(*sysvars::get(s, "$lead"), 4);
}

// A header variable of a given kind (none: absent) set from a JSON value.
struct HeaderCase {
    std::optional<HVal> existing;
    json value;
    std::optional<HVal> stored; // none: refused
};

TEST(Sysvars, HeaderVariablesKeepTheirKind) {
    // One existing value of each kind. The kind already in the header decides how a new value is
    // read, so the same input can be stored differently or refused.
    const HVal i = HVal::Int{1};
    const HVal r = HVal::Real{1.5};
    const HVal t = HVal::Str{"text"};
    const HVal p = HVal::Point{{1, 1, 1}};
    // With no variable yet, text becomes an integer if it reads as one, else a real, else it is
    // kept with its blanks. An unsigned value too large for a signed integer becomes a real. An
    // existing integer takes "2.0" but not 2.5 or 1e15. An existing text takes numbers in written
    // form, so 2.0 becomes "2.0", but no booleans. Points are stored with z 0, even when the value
    // gives a z of 9.
    const HeaderCase cases[] = {
        // New variables take the value's own kind.
        {std::nullopt, 1, HVal::Int{1}},
        {std::nullopt, true, HVal::Int{1}},
        {std::nullopt, 2.5, HVal::Real{2.5}},
        {std::nullopt, json(std::numeric_limits<std::uint64_t>::max()),
         HVal::Real{18446744073709551615.0}},
        {std::nullopt, " 7 ", HVal::Int{7}},
        {std::nullopt, " 7.5 ", HVal::Real{7.5}},
        {std::nullopt, " abc ", HVal::Str{" abc "}},
        {std::nullopt, json::array({1, 2}), HVal::Point{{1, 2, 0}}},
        {std::nullopt, json{{"x", 3}, {"y", 4}}, HVal::Point{{3, 4, 0}}},
        {std::nullopt, nullptr, std::nullopt},
        {std::nullopt, json::array({"a"}), std::nullopt},
        // Integers.
        {i, 2.0, HVal::Int{2}},
        {i, "2.0", HVal::Int{2}},
        {i, 2.5, std::nullopt},
        {i, 1e15, std::nullopt},
        {i, "abc", std::nullopt},
        {i, json::array({1, 2}), std::nullopt},
        {i, false, HVal::Int{0}},
        // Reals.
        {r, 3, HVal::Real{3.0}},
        {r, "3.5", HVal::Real{3.5}},
        {r, true, HVal::Real{1.0}},
        {r, "abc", std::nullopt},
        {r, json::array({1, 2}), std::nullopt},
        // Texts.
        {t, 12, HVal::Str{"12"}},
        {t, 2.5, HVal::Str{"2.5"}},
        {t, 2.0, HVal::Str{"2.0"}},
        {t, " x ", HVal::Str{" x "}},
        {t, " 12 ", HVal::Str{" 12 "}},
        {t, true, std::nullopt},
        {t, json::array({1, 2}), std::nullopt},
        // Points.
        {p, "3,4", HVal::Point{{3, 4, 0}}},
        {p, 5, HVal::Point{{5, 5, 0}}},
        {p, json{{"x", 1}, {"y", 2}, {"z", 9}}, HVal::Point{{1, 2, 0}}},
        {p, "abc", std::nullopt},
        {p, true, std::nullopt},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Session s = with_drawing();
        if (c.existing) s.doc_mut().value()->header.set("FOO", *c.existing);
        // Taken after the existing value is planted, since that write may itself have replaced the
        // drawing. From here on, a changed pointer can only be the work of set.
        const auto before = s.docs[0].drawing;
        const auto answer = sysvars::set(s, "foo", c.value);
        if (c.stored) {
            ASSERT_TRUE(answer) << answer.error().text();
            // The name was given as "foo" and is stored in capitals.
            EXPECT_EQ(*header(s).get("FOO"), *c.stored);
        } else {
            EXPECT_EQ(error_of(answer), std::string(kInvalid) + "FOO");
            EXPECT_EQ(s.docs[0].drawing, before); // untouched, not even copied
        }
    }
}

TEST(Sysvars, UnknownNameWithoutADrawingHasNoDocument) {
    Session s = Session::empty();
    // The four names take different routes to the document: a plain header variable, a table row,
    // a header angle and a setting of the drawing's constraints. Each has to report the missing
    // drawing in the same words.
    EXPECT_EQ(error_of(sysvars::set(s, "FOO", 1)), "no active document");
    EXPECT_EQ(error_of(sysvars::set(s, "CHAMFERA", 1)), "no active document");
    EXPECT_EQ(error_of(sysvars::set(s, "ANGBASE", 1)), "no active document");
    EXPECT_EQ(error_of(sysvars::set(s, "CONSTRAINTINFER", 1)), "no active document");
    EXPECT_FALSE(sysvars::get(s, "FOO"));
    EXPECT_FALSE(sysvars::get(s, "DIMASZ"));
}

TEST(Sysvars, ReadOnlyNames) {
    for (const char* name :
         {"CMDNAMES", " ctab ", "DwgName", "DBMOD", "BLOCKEDITOR", "LASTPOINT", "VIEWCTR",
          "VIEWSIZE", "EXTMIN", "EXTMAX", "UNDOCTL", "UNDOMARKS", "cplotstyle"})
        EXPECT_TRUE(sysvars::is_read_only(name)) << name;
    // CANNOSCALEVALUE is not reported here, although setting it is refused as read-only further
    // down. A caller can't take a false answer as a promise that set will accept the name. CTAB2
    // shows that the whole name must match.
    for (const char* name : {"CANNOSCALEVALUE", "OSMODE", "FOO", "CHAMFERA", "CTAB2"})
        EXPECT_FALSE(sysvars::is_read_only(name)) << name;

    Session s = with_drawing();
    EXPECT_EQ(error_of(sysvars::set(s, "ctab", "Layout1")),
              "invalid parameters for `setvar`: CTAB is read-only");
    EXPECT_EQ(error_of(sysvars::set(s, "cannoscalevalue", 1)),
              "invalid parameters for `setvar`: CANNOSCALEVALUE is read-only");
    EXPECT_EQ(error_of(sysvars::set(s, "CPLOTSTYLE", "x")),
              "invalid parameters for `setvar`: CPLOTSTYLE is read-only");
    Session none = Session::empty();
    // The read-only check comes before the document is looked for, so the message is the same with
    // no drawing open.
    EXPECT_EQ(error_of(sysvars::set(none, "EXTMIN", json::array({0, 0}))),
              "invalid parameters for `setvar`: EXTMIN is read-only");
}

// --- The catalogue: settings ---

// Each case on a fresh session with a drawing: the value set and what `get`
// then gives, or the variable's invalid-value refusal.
struct CatalogueCase {
    const char* name;
    json value;
    std::optional<json> reads; // none: refused
};

// Numbers outside a variable's range are handled in two ways, and each variable has to keep its
// own. Some pull the value to the nearest limit, such as PICKBOX with 80 read back as 50, or
// MAXARRAY with 5 read back as 100. Others refuse it, such as ZOOMFACTOR with 2 or 101. Variables
// read through the integer conversion also refuse reals, so 50.0 fails for ZOOMFACTOR, while
// GRIDMAJOR cuts 7.9 down to 7.
TEST(SysvarsCatalogue, SettingsVariables) {
    // OSMODE keeps the low 15 bits: 32768 + 5 reads 5. AUTOSNAP stores only the 8 and 16 bits and
    // always reads the other 37 as set, so 8 gives 45, and 25 gives 37 + 24 = 61. ANNOAUTOSCALE
    // keeps just the sign and reads 4 or −4, with 0 counted as negative. QPMODE turns 7 into 1 and
    // −5 into 0. POLARADDANG reads back as text even when a number was set.
    const CatalogueCase cases[] = {
        {"OSMODE", 32768 + 5, 5},
        {"OSMODE", " +12 ", 12},
        {"OSMODE", json(std::numeric_limits<std::uint64_t>::max()), 32767},
        {"OSMODE", -1, std::nullopt},
        {"OSMODE", "-1", std::nullopt},
        {"OSMODE", true, std::nullopt},
        {"OSMODE", 3.5, std::nullopt},
        {"OSMODE", 3.0, std::nullopt},
        {"OSMODE", "99999999999999999999", std::nullopt},
        {"ORTHOMODE", true, 1},
        {"ORTHOMODE", "1", 1},
        {"ORTHOMODE", 2, 1},
        {"ORTHOMODE", "on", std::nullopt},
        {"GRIDMODE", 0, 0},
        {"DYNPIFORMAT", 1, 1},
        {"POLARMODE", 15, 15},
        {"POLARMODE", 16, std::nullopt},
        {"ZOOMFACTOR", 2, std::nullopt},
        {"ZOOMFACTOR", 101, std::nullopt},
        {"ZOOMFACTOR", 3, 3},
        {"ZOOMFACTOR", 50.0, std::nullopt}, // as_i takes no reals
        {"GRIDMAJOR", 0, 1},
        {"GRIDMAJOR", 7.9, 7},
        {"GRIDMAJOR", 1000, 100},
        {"GRIDMAJOR", "x", std::nullopt},
        {"MAXARRAY", 5, 100},
        {"MAXARRAY", 1e9, 10000000},
        {"MAXARRAY", 12345.6, 12345},
        {"DYNDIVIS", 2, 2},
        {"DYNDIVIS", 3, std::nullopt},
        {"GRIPOBJLIMIT", 32767, 32767},
        {"GRIPOBJLIMIT", 32768, std::nullopt},
        {"SELECTIONEFFECT", 2, std::nullopt},
        {"PREVIEWFILTER", 64, std::nullopt},
        {"PREVIEWFILTER", 63, 63},
        {"WINDOWAREACOLOR", 0, std::nullopt},
        {"WINDOWAREACOLOR", 255, 255},
        {"CROSSINGAREACOLOR", 256, std::nullopt},
        {"SELECTIONAREAOPACITY", 100, 100},
        {"SELECTIONAREAOPACITY", 101, std::nullopt},
        {"SNAPISOPAIR", 2, 2},
        {"SNAPISOPAIR", 3, std::nullopt},
        {"SNAPTYPE", 1, 1},
        {"SNAPTYPE", 2, std::nullopt},
        {"SNAPSTYL", "1", 1},
        {"QPMODE", 7, 1},
        {"QPMODE", -5, 0},
        {"ANNOAUTOSCALE", 3, 4},
        {"ANNOAUTOSCALE", -2, -4},
        {"ANNOAUTOSCALE", 0, -4},
        {"ANNOAUTOSCALE", 5, std::nullopt},
        {"AUTOSNAP", 8, 45},
        {"AUTOSNAP", 24 + 1, 61},
        {"AUTOSNAP", 0, 37},
        {"AUTOSNAP", 64, std::nullopt},
        {"PICKBOX", 80, 50.0},
        {"PICKBOX", -1, 0.0},
        {"PICKBOX", "7", 7.0},
        {"APERTURE", 0, 1.0},
        {"GRIPSIZE", 300, 255.0},
        {"CURSORSIZE", 0.5, 1.0},
        {"POLARDIST", 5, 5.0},
        {"POLARDIST", 1e12, std::nullopt},
        {"POLARDIST", -1, std::nullopt},
        {"POLARANG", 45, 45.0},
        {"POLARANG", 0, std::nullopt},
        {"POLARANG", -15, std::nullopt},
        {"POLARADDANG", 30, "30"},
        {"POLARADDANG", 22.5, "22.5"},
        {"POLARADDANG", "10; 20", "10;20"},
        {"POLARADDANG", "", ""},
        {"POLARADDANG", "1;2;3;4;5;6;7;8;9;10;11", std::nullopt},
        {"POLARADDANG", true, std::nullopt},
        {"POLARADDANG", "x", std::nullopt},
        {"OBJECTISOLATIONMODE", 0, 0},
        {"OBJECTISOLATIONMODE", 2, std::nullopt},
    };
    for (const CatalogueCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value.dump());
        // A new session for each case keeps one value from showing up in the next reading.
        Session s = with_drawing();
        // The whole set of settings is compared after a refusal, so a setter that changes one
        // field before finding the value bad would be caught.
        const Settings before = s.settings;
        const auto answer = sysvars::set(s, c.name, c.value);
        if (c.reads) {
            ASSERT_TRUE(answer) << answer.error().text();
            const auto got = sysvars::get(s, c.name);
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, *c.reads);
        } else {
            EXPECT_EQ(error_of(answer), std::string(kInvalid) + c.name);
            EXPECT_EQ(s.settings, before);
        }
    }
}

TEST(SysvarsCatalogue, SettingsVariablesNeedNoDrawing) {
    Session s = Session::empty();
    ASSERT_TRUE(sysvars::set(s, "AUTOSNAP", 16));
    // 16 turns otrack on and leaves polarmode off: one variable drives two separate settings. It
    // reads back as 37 + 16 = 53.
    EXPECT_FALSE(s.settings.polarmode);
    EXPECT_TRUE(s.settings.otrack);
    EXPECT_EQ(*sysvars::get(s, "AUTOSNAP"), 53);
    ASSERT_TRUE(sysvars::set(s, "POLARADDANG", "45;22.5"));
    ASSERT_EQ(s.settings.polaraddang.size(), 2u);
    // Angles are kept in radians, so 22.5 degrees is stored as π/8. The size is checked first
    // because this reads the second entry.
    EXPECT_DOUBLE_EQ(s.settings.polaraddang[1], kPi / 8);
    ASSERT_TRUE(sysvars::set(s, "SNAPISOPAIR", 1));
    // The number is turned into the enumerator, so reordering the enumeration must not change what
    // 1 means to the user.
    EXPECT_EQ(s.settings.isoplane, IsoPlane::Top);
    EXPECT_EQ(*sysvars::get(s, "POLARANG"), 90.0);
}

TEST(SysvarsCatalogue, ObjectIsolationModeOneIsNotAvailable) {
    Session s = Session::empty();
    // Mode 1 has a message of its own, unlike 2, which gets the ordinary invalid-value text. The
    // setting stays at 0.
    EXPECT_EQ(error_of(sysvars::set(s, "OBJECTISOLATIONMODE", 1)),
              "OBJECTISOLATIONMODE 1 (isolation saved with the drawing) is not available yet");
    EXPECT_EQ(*sysvars::get(s, "OBJECTISOLATIONMODE"), 0);
}

// --- The catalogue: process-wide settings ---

// Puts the process-wide settings back after each test.
class ProcessSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savetime_ = autosave::SAVETIME.load();
        folder_ = autosave::savefilepath();
        template_ = qnew_template();
        alt_ = fonts::ttf::font_alt();
        fallback_ = fonts::ttf::fallback_fonts();
    }
    // GoogleTest calls this even when a fatal assertion ends the test early, so a failing case
    // can't leave its values behind for later tests.
    void TearDown() override {
        // Written straight to the stored value and not through set, so restoring doesn't depend on
        // the rules under test.
        autosave::SAVETIME = savetime_;
        autosave::set_savefilepath(folder_);
        set_qnew_template(template_);
        fonts::ttf::set_font_alt(alt_);
        fonts::ttf::set_fallback_fonts(fallback_);
    }

    // Has no drawing, which shows that process-wide settings can be set and read without one.
    Session s = Session::empty();

  private:
    std::uint32_t savetime_ = 0;
    std::string folder_, template_, alt_, fallback_;
};

TEST_F(ProcessSettingsTest, Savetime) {
    // Values are rounded to whole numbers, with halves going up, so 2.5 is stored as 3. The range
    // of 0 to 600 is checked before rounding: 600.4 and −0.1 would round to allowed values and are
    // still refused.
    const struct {
        json value;
        std::optional<std::uint32_t> stored;
    } cases[] = {
        {2.5, 3},
        {2.4, 2},
        {600, 600},
        {0, 0},
        {"15", 15},
        {600.4, std::nullopt},
        {-0.1, std::nullopt},
        {true, std::nullopt},
        {"x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // No case stores 10, so a value left unwritten and a refusal that wrote something would
        // both be noticed.
        autosave::SAVETIME = 10;
        const auto answer = sysvars::set(s, "savetime", c.value);
        if (c.stored) {
            ASSERT_TRUE(answer) << answer.error().text();
            EXPECT_EQ(autosave::SAVETIME.load(), *c.stored);
            EXPECT_EQ(*sysvars::get(s, "SAVETIME"), *c.stored);
        } else {
            EXPECT_EQ(error_of(answer), std::string(kInvalid) + "SAVETIME");
            EXPECT_EQ(autosave::SAVETIME.load(), 10u);
        }
    }
}

TEST_F(ProcessSettingsTest, TextSettings) {
    // Surrounding blanks are dropped, and "." clears QNEWTEMPLATE and FONTALT. FONTFALLBACK splits
    // at semicolons and commas, skips blank names, and reads back joined by a comma and a space,
    // so the text returned can differ from the text set.
    const struct {
        const char* name;
        json value;
        const char* reads;
    } cases[] = {
        {"SAVEFILEPATH", " /tmp/saves ", "/tmp/saves"},
        {"QNEWTEMPLATE", " a.dwt ", "a.dwt"},
        {"QNEWTEMPLATE", " . ", ""},
        {"FONTALT", " Arial ", "Arial"},
        {"FONTALT", ".", ""},
        {"FONTFALLBACK", "Noto Sans ; ;Arial,", "Noto Sans, Arial"},
        {"FONTFALLBACK", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value.dump());
        ASSERT_TRUE(sysvars::set(s, c.name, c.value));
        EXPECT_EQ(*sysvars::get(s, c.name), c.reads);
    }
    for (const char* name : {"SAVEFILEPATH", "QNEWTEMPLATE", "FONTALT", "FONTFALLBACK"}) {
        // These are the values the loop above left behind. A number is refused for all four names,
        // and the earlier text must remain.
        const json before = *sysvars::get(s, name);
        EXPECT_EQ(error_of(sysvars::set(s, name, 5)), std::string(kInvalid) + name);
        EXPECT_EQ(*sysvars::get(s, name), before);
    }
}

TEST(ProcessSettings, FontNamesAreCleanedAndCapped) {
    // A name that is too long is cut to 255 characters, not refused.
    EXPECT_EQ(fonts::ttf::clean_name(std::string(300, 'a')), std::string(255, 'a'));
    // 255 characters, not bytes: a two-byte letter is kept whole.
    std::string accented;
    // Each letter takes two bytes in UTF-8, so 255 letters are 510 bytes. Cutting at 255 bytes
    // would split the 128th letter.
    for (int i = 0; i < 300; ++i) accented += "\xC3\xA9";
    EXPECT_EQ(fonts::ttf::clean_name(accented).size(), 510u);
    std::string many;
    for (int i = 0; i < 20; ++i) many += "F" + std::to_string(i) + ";";
    const auto names = fonts::ttf::split_list(many);
    // Twenty names go in and the first sixteen are kept, in order: F0 to F15.
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names.front(), "F0");
    EXPECT_EQ(names.back(), "F15");
}

TEST(ProcessSettings, PatternLookup) {
    // Holds only while no pattern library is registered, so a test that registers one has to take
    // it away again.
    EXPECT_FALSE(known_pattern("ANSI31"));
    set_pattern_lookup([](std::string_view name) { return name == "ANSI31"; });
    EXPECT_TRUE(known_pattern("ANSI31"));
    EXPECT_FALSE(known_pattern("ANSI32"));
    // Passing null removes the lookup, after which no name is known.
    set_pattern_lookup(nullptr);
    EXPECT_FALSE(known_pattern("ANSI31"));
}

// --- The catalogue: document and session state ---

TEST(SysvarsCatalogue, StateWithoutADrawing) {
    Session s = Session::empty();
    // The last point belongs to the session, so LASTPOINT can be read without a drawing. It is
    // given with z 0.
    s.last_point = Vec2{1.5, -2};
    // Without a document a name behaves in one of three ways. Some give a neutral value, such as
    // "" for CTAB or 0 for DBMOD. Others, such as VIEWCTR, give nothing at all. SNAPUNIT and
    // GRIDUNIT fall back to their default spacing of 0.5.
    const struct {
        const char* name;
        std::optional<json> reads;
    } cases[] = {
        {"CTAB", ""},
        {"DWGNAME", ""},
        {"DBMOD", 0},
        {"BLOCKEDITOR", 0},
        {"CMDNAMES", ""},
        {"LASTPOINT", json::array({1.5, -2.0, 0.0})},
        {"VIEWCTR", std::nullopt},
        {"VIEWSIZE", std::nullopt},
        {"EXTMIN", std::nullopt},
        {"EXTMAX", std::nullopt},
        {"UNDOCTL", std::nullopt},
        {"UNDOMARKS", std::nullopt},
        {"ANGBASE", std::nullopt},
        {"CONSTRAINTINFER", std::nullopt},
        {"CANNOSCALEVALUE", std::nullopt},
        {"CANNOSCALE", std::nullopt},
        {"SNAPUNIT", json::array({0.5, 0.5})},
        {"GRIDUNIT", json::array({0.5, 0.5})},
    };
    for (const auto& c : cases) EXPECT_EQ(sysvars::get(s, c.name), c.reads) << c.name;
}

TEST(SysvarsCatalogue, DocumentState) {
    Session s = with_drawing();
    // The layout is an optional name, and an empty one stands for model space.
    EXPECT_EQ(*sysvars::get(s, "CTAB"), "Model");
    EXPECT_EQ(*sysvars::get(s, "DWGNAME"), "Drawing1");
    EXPECT_EQ(*sysvars::get(s, "VIEWCTR"), json::array({6.0, 4.5, 0.0}));
    EXPECT_EQ(*sysvars::get(s, "VIEWSIZE"), 10.0);
    // All steps, automatic grouping, both combine options: 1 + 4 + 16 + 32.
    EXPECT_EQ(*sysvars::get(s, "UNDOCTL"), 53);
    EXPECT_EQ(*sysvars::get(s, "UNDOMARKS"), 0);

    s.docs[0].layout = "Layout1";
    EXPECT_EQ(*sysvars::get(s, "CTAB"), "Layout1");
    // Back to model space, so the undo checks below run on the document as it was first opened.
    s.docs[0].layout.reset();

    // Marks beyond the steps now held do not count.
    s.docs[0].undo.push_back({"Line", {}, s.docs[0].drawing});
    // Each mark is a number of undo steps. One step is held, so marks 0 and 1 count and mark 2
    // lies beyond it, which gives the 2 expected below.
    s.docs[0].undo_ctl.marks = {0, 1, 2};
    s.docs[0].undo_ctl.group = 0;
    EXPECT_EQ(*sysvars::get(s, "UNDOMARKS"), 2);
    // The open group adds 8 to the earlier 53. It counts as open because the group has a value,
    // even though that value is 0.
    EXPECT_EQ(*sysvars::get(s, "UNDOCTL"), 61);

    s.running = Running{"circle.ttr", nullptr, nullptr, {}, 0};
    // The name is upper-cased as it is read; the running command keeps its own spelling.
    EXPECT_EQ(*sysvars::get(s, "CMDNAMES"), "CIRCLE.TTR");
}

TEST(SysvarsCatalogue, Extents) {
    Session s = with_drawing();
    // Nothing drawn: empty extents are not finite.
    EXPECT_EQ(*sysvars::get(s, "EXTMIN"), json::array({nullptr, nullptr, 0.0}));
    auto* d = s.doc_mut().value();
    ASSERT_TRUE(d->add(zendral_model::Space::model(), zendral_model::Common{},
                       zendral_model::EntityKind{zendral_model::Line{{1, 2, 0}, {5, -3, 0}}}));
    // Minimum and maximum are taken for each axis on its own: x 1 comes from the line's start and
    // y −3 from its end, so the corner is a point of neither. The new line counts at once, with no
    // call to refresh the extents.
    EXPECT_EQ(*sysvars::get(s, "EXTMIN"), json::array({1.0, -3.0, 0.0}));
    EXPECT_EQ(*sysvars::get(s, "EXTMAX"), json::array({5.0, 2.0, 0.0}));
}

TEST(SysvarsCatalogue, DbmodFollowsTheDrawingPointer) {
    Session s = with_drawing();
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 0);
    ASSERT_TRUE(sysvars::set(s, "POLYSIDES", 6));
    // Setting the variable gave the document a new drawing pointer, which now differs from the
    // saved one. The contents are not compared.
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 1);
    s.docs[0].saved = s.docs[0].drawing; // saved
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 0);
    // A refused value leaves the document unmodified.
    ASSERT_FALSE(sysvars::set(s, "POLYSIDES", 2));
    ASSERT_FALSE(sysvars::set(s, "ANGBASE", "east-ish"));
    // The document was marked as saved just before, so a refused value that took even an unchanged
    // copy would read as 1 here.
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 0);
}

TEST(SysvarsCatalogue, DbmodInTheBlockEditor) {
    Session s = with_drawing();
    // A copy of the whole document state, which shares the drawing pointer. The block editor keeps
    // it to return to when the block is closed.
    DocState parent = s.docs[0];
    const auto editing = std::make_shared<const zendral_model::Drawing>(zendral_model::Drawing::bare());
    s.docs[0].drawing = editing;
    // Passes the block's name, the state to return to and the drawing as it was when editing
    // began. The last is the same pointer as the current drawing, so the editor starts out
    // unmodified.
    s.docs[0].block_edit.emplace("Door", parent, editing);
    EXPECT_EQ(*sysvars::get(s, "BLOCKEDITOR"), 1);
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 0);

    // A change inside the editor counts.
    ASSERT_TRUE(sysvars::set(s, "CHAMFERA", 1));
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 1);

    // So does an unsaved parent, whatever happened inside.
    s.docs[0].drawing = editing;
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 0);
    // The parent's drawing is shared with its saved pointer, so changing it takes a private copy
    // and the two pointers part. The drawing being edited is untouched, and the parent alone turns
    // DBMOD to 1.
    zendral_model::make_mut(s.docs[0].block_edit->saved->drawing).header.set("X", HVal::Int{1});
    EXPECT_EQ(*sysvars::get(s, "DBMOD"), 1);
}

// --- The catalogue: drawing variables with a conversion ---

TEST(SysvarsCatalogue, Angbase) {
    // Numbers are degrees reduced to one turn: −90 becomes 270 and 450 becomes 90. The bearing "N
    // 0d E" starts at north, a quarter turn from the zero direction, so it is 90 degrees.
    const struct {
        json value;
        double radians;
        double degrees;
    } cases[] = {
        {-90, 1.5 * kPi, 270.0}, {360, 0.0, 0.0},           {450.0, kPi / 2, 90.0},
        {"100g", kPi / 2, 90.0}, {"N 0d E", kPi / 2, 90.0}, {"45", kPi / 4, 45.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        Session s = with_drawing();
        ASSERT_TRUE(sysvars::set(s, "angbase", c.value));
        const HVal* stored = header(s).get("ANGBASE");
        ASSERT_NE(stored, nullptr);
        // Reading the variant as a real throws for other kinds, so the kind has to be settled
        // first.
        ASSERT_TRUE(std::holds_alternative<HVal::Real>(stored->value));
        EXPECT_NEAR(std::get<HVal::Real>(stored->value).value, c.radians, 1e-12);
        EXPECT_NEAR(sysvars::get(s, "ANGBASE")->get<double>(), c.degrees, 1e-9);
    }
    Session s = with_drawing();
    EXPECT_EQ(error_of(sysvars::set(s, "ANGBASE", "abc")), std::string(kInvalid) + "ANGBASE");
    EXPECT_EQ(error_of(sysvars::set(s, "ANGBASE", nullptr)), std::string(kInvalid) + "ANGBASE");
}

TEST(SysvarsCatalogue, AngbaseTextFollowsTheDrawingsAngularUnits) {
    Session s = with_drawing();
    s.doc_mut().value()->header.set("AUNITS", HVal::Int{3}); // radians
    ASSERT_TRUE(sysvars::set(s, "ANGBASE", "1"));
    // With the drawing's units set to radians, the bare text "1" is one radian and is stored
    // unchanged.
    EXPECT_DOUBLE_EQ(header(s).f64("ANGBASE", 0), 1.0);
    // A number is degrees whatever the units.
    ASSERT_TRUE(sysvars::set(s, "ANGBASE", 1));
    EXPECT_DOUBLE_EQ(header(s).f64("ANGBASE", 0), kPi / 180);
}

TEST(SysvarsCatalogue, SnapAndGridSpacing) {
    Session s = with_drawing();
    // A single number sets both spacings. The header holds a full point with z 0, while get gives
    // only the two spacings.
    ASSERT_TRUE(sysvars::set(s, "SNAPUNIT", 10));
    EXPECT_EQ(*header(s).get("SNAPUNIT"), HVal(HVal::Point{{10, 10, 0}}));
    EXPECT_EQ(*sysvars::get(s, "SNAPUNIT"), json::array({10.0, 10.0}));
    ASSERT_TRUE(sysvars::set(s, "SNAPUNIT", "2,3"));
    EXPECT_EQ(*sysvars::get(s, "SNAPUNIT"), json::array({2.0, 3.0}));

    // Both spacings must be above 0, so one bad coordinate refuses the pair.
    for (const json& v : {json(0), json::array({1, 0}), json::array({-1, 1}), json("x")}) {
        EXPECT_EQ(error_of(sysvars::set(s, "SNAPUNIT", v)), std::string(kInvalid) + "SNAPUNIT")
            << v.dump();
    }
    EXPECT_EQ(*sysvars::get(s, "SNAPUNIT"), json::array({2.0, 3.0}));

    // GRIDUNIT allows 0, unlike SNAPUNIT, and refuses only negative spacings.
    ASSERT_TRUE(sysvars::set(s, "GRIDUNIT", 0));
    EXPECT_EQ(*header(s).get("GRIDUNIT"), HVal(HVal::Point{{0, 0, 0}}));
    EXPECT_EQ(*sysvars::get(s, "GRIDUNIT"), json::array({0.0, 0.0}));
    EXPECT_EQ(error_of(sysvars::set(s, "GRIDUNIT", json::array({-1, 0}))),
              std::string(kInvalid) + "GRIDUNIT");

    Session none = Session::empty();
    EXPECT_EQ(error_of(sysvars::set(none, "SNAPUNIT", 1)), "no active document");
}

TEST(SysvarsCatalogue, ConstraintInfer) {
    Session s = with_drawing();
    EXPECT_EQ(*sysvars::get(s, "CONSTRAINTINFER"), 0);
    ASSERT_TRUE(sysvars::set(s, "CONSTRAINTINFER", "1"));
    // The flag sits in the drawing's constraint settings, not in the header, so looking for it
    // among the header variables would find nothing.
    EXPECT_TRUE(s.docs[0].drawing->parametric.settings.infer);
    EXPECT_EQ(*sysvars::get(s, "CONSTRAINTINFER"), 1);
    EXPECT_EQ(error_of(sysvars::set(s, "CONSTRAINTINFER", "yes")),
              std::string(kInvalid) + "CONSTRAINTINFER");
}

TEST(SysvarsCatalogue, AnnotationScale) {
    Session s = with_drawing(true);
    // With no scale chosen yet, the value is 1.
    EXPECT_EQ(*sysvars::get(s, "CANNOSCALEVALUE"), 1.0);
    s.doc_mut().value()->header.set_str("CANNOSCALE", "1:2");
    // The value is worked out from the scale's name on reading: 1:2 is 1 / 2 = 0.5. It is never
    // stored, which is why it can't be set.
    EXPECT_EQ(*sysvars::get(s, "CANNOSCALEVALUE"), 0.5);
    // CANNOSCALE itself reads through the header.
    EXPECT_EQ(*sysvars::get(s, "CANNOSCALE"), "1:2");

    // The scale goes by its name, so a bare number is refused as an invalid value before the scale
    // list comes into it.
    EXPECT_EQ(error_of(sysvars::set(s, "CANNOSCALE", 5)), std::string(kInvalid) + "CANNOSCALE");
    // Only a listed scale can be made current, under its stored name.
    const auto before = s.docs[0].drawing;
    EXPECT_EQ(error_of(sysvars::set(s, "CANNOSCALE", "1:3")),
              "invalid parameters for `setvar`: `1:3` is not in the scale list");
    EXPECT_EQ(s.docs[0].drawing, before);
    ASSERT_TRUE(sysvars::set(s, "CANNOSCALE", " 1:50 "));
    EXPECT_EQ(*sysvars::get(s, "CANNOSCALE"), "1:50");
    // The blanks around the name were dropped to find the listed scale, and 1 / 50 = 0.02.
    EXPECT_EQ(*sysvars::get(s, "CANNOSCALEVALUE"), 0.02);
}

// --- Listing ---

TEST(SysvarsList, ListedNamesHeaderAndTable) {
    Session s = with_drawing();
    auto& h = s.doc_mut().value()->header;
    h.set("OSMODE", HVal::Int{1});
    h.set("ZENDRAL_LAYERP", HVal::Str{"[]"});
    h.set("ANGBASE", HVal::Real{kPi});
    h.set("SNAPUNIT", HVal::Point{{2, 2, 0}});
    // Differs from the 1 placed in the header, so the listing and get can be told apart below.
    s.settings.osmode = 7;

    const json all = sysvars::list(s);
    // The header's value wins over the setting in the listing, not in `get`.
    EXPECT_EQ(all["OSMODE"], 1);
    EXPECT_EQ(*sysvars::get(s, "OSMODE"), 7);
    // This header variable is kept out of the listing, although it is stored like the others.
    EXPECT_FALSE(all.contains("ZENDRAL_LAYERP"));
    // Several read-only names are left out of the listing even though get answers them. That is no
    // general rule for read-only names: LASTPOINT and UNDOCTL are listed.
    EXPECT_FALSE(all.contains("CTAB"));
    EXPECT_FALSE(all.contains("DWGNAME"));
    EXPECT_FALSE(all.contains("VIEWCTR"));
    EXPECT_FALSE(all.contains("CANNOSCALEVALUE"));
    // Header variables that need a conversion are listed as `get` gives them.
    EXPECT_DOUBLE_EQ(all["ANGBASE"].get<double>(), 180.0);
    // Listed as a pair, although the header holds a point. LIMMAX below needs no conversion and
    // keeps its x, y and z.
    EXPECT_EQ(all["SNAPUNIT"], json::array({2.0, 2.0}));
    // Other header variables in their own form.
    EXPECT_EQ(all["LIMMAX"], json({{"x", 12.0}, {"y", 9.0}, {"z", 0.0}}));
    // Settings, process-wide values and table variables.
    EXPECT_EQ(all["PICKBOX"], 3.0);
    // Compared with the live value and not a fixed number, because the setting is shared by the
    // whole process.
    EXPECT_EQ(all["SAVETIME"], autosave::SAVETIME.load());
    EXPECT_EQ(all["LASTPOINT"], json::array({0.0, 0.0, 0.0}));
    EXPECT_EQ(all["UNDOCTL"], 53);
    EXPECT_EQ(all["POLYSIDES"], 4);
    EXPECT_EQ(all["TRANSPARENCYDISPLAY"], 1);
    EXPECT_EQ(all["DIMASZ"], 0.18);
}

TEST(SysvarsList, WithoutADrawing) {
    Session s = Session::empty();
    const json all = sysvars::list(s);
    EXPECT_EQ(all["OSMODE"], 4133);
    // The default spacing is listed even without a drawing, just as get gives it.
    EXPECT_EQ(all["SNAPUNIT"], json::array({0.5, 0.5}));
    EXPECT_EQ(all["TRANSPARENCYDISPLAY"], 1);
    // A name that has no value without a document is left out, not listed as null.
    EXPECT_FALSE(all.contains("UNDOCTL"));
    EXPECT_FALSE(all.contains("POLYSIDES"));
    EXPECT_FALSE(all.contains("DIMASZ"));
    // The 57 listed names less the two that need a drawing, and the settings flag.
    EXPECT_EQ(all.size(), 56u);
}

} // namespace
} // namespace zendral_engine
