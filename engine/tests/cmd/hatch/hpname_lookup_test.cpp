// The process's hatch pattern lookup: which names a hatch can use, and so
// which names the HPNAME system variable accepts.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"

namespace hpname_lookup_tests {

namespace pf = zendral_engine::cmd::hatch::patfile;
using json = nlohmann::json;
using zendral_engine::Session;

constexpr const char* kStripesFile = "*Stripes, Thin stripes\n"
                                     "0, 0,0, 0,.25\n";

// The lookup and the loaded list are process-wide: each test installs the
// lookup over an empty list and leaves neither behind.
struct PatternLookupTest : ::testing::Test {
    PatternLookupTest() {
        pf::clear();
        pf::install_lookup();
        s.new_drawing(false);
    }
    ~PatternLookupTest() override {
        zendral_engine::set_pattern_lookup(nullptr);
        pf::clear();
    }

    json hpname() const { return zendral_engine::sysvars::get(s, "HPNAME").value_or(json()); }

    Session s = Session::empty();
};

TEST_F(PatternLookupTest, KnowsBuiltInAndLoadedNamesInAnyAsciiCase) {
    struct Case {
        const char* name;
        bool known;
    };
    const Case before_loading[] = {
        {"ANSI31", true},
        {"ansi31", true},
        {"Solid", true},
        {"net", true},
        {"STRIPES", false},
        {"NOSUCH", false},
        {"", false},
        // The lookup takes names as given; HPNAME trims before it asks.
        {" ANSI31", false},
    };
    for (const Case& c : before_loading) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pf::known(c.name), c.known);
        EXPECT_EQ(zendral_engine::known_pattern(c.name), c.known);
    }

    ASSERT_EQ(pf::load(kStripesFile).added, std::vector<std::string>{"STRIPES"});
    EXPECT_TRUE(zendral_engine::known_pattern("stripes"));
    EXPECT_TRUE(zendral_engine::known_pattern("STRIPES"));
    pf::clear();
    EXPECT_FALSE(zendral_engine::known_pattern("STRIPES"));
}

TEST_F(PatternLookupTest, SetvarStoresKnownNamesInUpperCase) {
    ASSERT_FALSE(pf::load(kStripesFile).added.empty());
    struct Case {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"ansi37", "ANSI37"},
        {" Solid ", "SOLID"},
        {"AnSi31", "ANSI31"},
        {"stripes", "STRIPES"}, // loaded from a pattern file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto r = s.execute("setvar", {{"name", "hpname"}, {"value", c.typed}});
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r->get(), (json{{"name", "HPNAME"}, {"value", c.stored}}));
        EXPECT_EQ(hpname(), c.stored);
    }
}

TEST_F(PatternLookupTest, SetvarRefusesUnknownNamesAndKeepsTheOldOne) {
    ASSERT_TRUE(s.execute("setvar", {{"name", "HPNAME"}, {"value", "net"}}).ok());
    for (const json& value : {json("NOSUCH"), json("ANSI31X"), json(""), json(31)}) {
        SCOPED_TRACE(value.dump());
        auto r = s.execute("setvar", {{"name", "HPNAME"}, {"value", value}});
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(
            r.error().text(),
            "invalid parameters for `setvar`: invalid value for HPNAME (a hatch pattern name)");
        EXPECT_EQ(hpname(), "NET");
    }
    // A loaded pattern that was cleared is no longer accepted.
    ASSERT_FALSE(pf::load(kStripesFile).added.empty());
    pf::clear();
    EXPECT_FALSE(s.execute("setvar", {{"name", "HPNAME"}, {"value", "stripes"}}).ok());
    EXPECT_EQ(hpname(), "NET");
}

} // namespace hpname_lookup_tests
