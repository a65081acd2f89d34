// A command typed with its JSON arguments ("break {...}") shows the sentence
// its result carries, as a user reads it, where it carries one; a result
// without one still shows its compact JSON text.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../cmd/xref/xref_fixture.hpp"

namespace {

using namespace zendral_engine::xref_test;

// Whether any line echoed is a JSON object or array rather than a sentence.
bool any_json(const std::vector<std::string>& lines) {
    for (const std::string& l : lines)
        if (l.starts_with('{') || l.starts_with('[')) return true;
    return false;
}

TEST(TypedArgumentsSaid, BreakAndAttachSayWhatTheyDidInWords) {
    XrefSheet t;
    t.write("wall.dxf", part());
    const Handle first = t.line({0.0, 0.0}, {10.0, 0.0});
    const Handle second = t.line({0.0, 5.0}, {10.0, 5.0});
    (void)t.h.echoed();

    struct Case {
        std::string line;
        std::string said_starts; // the sentence shown, up to the handles
    };
    const Case cases[] = {
        {"break {\"handle\": \"" + first.hex() + "\", \"p1\": [2, 0], \"p2\": [4, 0]}",
         "Broken into 2 objects: "},
        {"BR {\"handle\": \"" + second.hex() + "\", \"p1\": [3, 5]}", "Broken into 2 objects: "},
        {"xattach {\"path\": \"wall.dxf\", \"at\": [50, 50]}", "\"wall\" attached as "},
        {"xattach {\"path\": \"wall.dxf\", \"name\": \"over\", \"overlay\": true}",
         "\"over\" overlaid as "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto typed = t.s.cmdline(c.line);
        ASSERT_TRUE(typed) << typed.error().text();
        const std::vector<std::string> echoed = t.h.echoed();
        EXPECT_FALSE(any_json(echoed)) << ::testing::PrintToString(echoed);
        ASSERT_FALSE(echoed.empty());
        EXPECT_TRUE(echoed.back().starts_with(c.said_starts)) << echoed.back();
        EXPECT_TRUE(echoed.back().ends_with(".")) << echoed.back();
    }

    // The pieces named are the ones in the drawing; the result keeps its
    // members for callers that read it.
    const nlohmann::json r = file_test::ok(
        t.s, "breakatpoint", nlohmann::json{{"handle", t.line({0.0, 9.0}, {10.0, 9.0}).hex()},
                                            {"at", {5, 9}}});
    ASSERT_EQ(r.at("handles").size(), 2u);
    const std::string a = r["handles"][0].get<std::string>();
    const std::string b = r["handles"][1].get<std::string>();
    EXPECT_EQ(r.at("message"), "Broken into 2 objects: " + a + ", " + b + ".");
    for (const std::string& h : {a, b})
        EXPECT_NE(t.get(*Handle::parse_hex(h)), nullptr) << h;
}

} // namespace
