// The commands proposed while typing, read from the real command table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zendral_engine/session/aliases.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"

namespace zendral_ui::cmdline {
namespace {

std::vector<std::string> labels(std::string_view text) {
    std::vector<std::string> out;
    for (const Suggestion& s : suggestions(text)) out.push_back(s.label);
    return out;
}

TEST(CmdLineSuggest, OrderAndLabels) {
    struct Case {
        const char* typed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // The exact name first, then longer names, then what an alias reaches.
        {"line", {"LINE", "LINETYPE", "LINEWEIGHT (LWEIGHT)"}},
        // An alias typed exactly names its command first; names beginning
        // with the text follow, shortest first.
        {"pl", {"PL (PLINE)", "PLOT", "PLOTSTYLE", "PLOTWINDOW", "PLOTTERMANAGER"}},
        {"li", {"LI (LIST)", "LINE", "LISP", "LIMITS", "LINETYPE", "LINEWEIGHT (LWEIGHT)"}},
        // The command an exact alias found is not listed again.
        {"lw", {"LW (LWEIGHT)", "LWDISPLAY"}},
        {"lineweight", {"LINEWEIGHT (LWEIGHT)"}},
        {"zo", {"ZOOM"}},
        {"z", {"Z (ZOOM)"}},
        // Equally long names in byte order.
        {"gri", {"GRID", "GRIP"}},
        // Case plays no part.
        {"LiNe", {"LINE", "LINETYPE", "LINEWEIGHT (LWEIGHT)"}},
        // More than eight: the first eight.
        {"d", {"D (DIMSTYLE)", "DIM", "DIST", "DONUT", "DIMARC", "DIVIDE", "DDPTYPE", "DIMEDIT"}},
        // Nothing for an empty text, a name followed by more words, a
        // sub-command, or a word nothing begins with.
        {"", {}},
        {"zoom e", {}},
        {"circle.ttt", {}},
        {"qqqq", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labels(c.typed), c.expected) << "typed '" << c.typed << "'";
}

TEST(CmdLineSuggest, NamesAreCapitalsAndTitlesAsStored) {
    const std::vector<Suggestion> found = suggestions("pl");
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0], (Suggestion{"PLINE", "PL (PLINE)", "Polyline"}));
    EXPECT_EQ(found[1].name, "PLOT");
    const std::vector<Suggestion> circle = suggestions("circle");
    ASSERT_EQ(circle.size(), 1u);
    EXPECT_EQ(circle[0].name, "CIRCLE");
}

TEST(CmdLineSuggest, TheUserAliasTableCountsOnlyForTheExactWord) {
    namespace store = zendral_engine::pgp::store;
    const store::AliasMap saved = store::snapshot();
    store::replace({{"plx", "line"}});
    EXPECT_EQ(labels("plx"), std::vector<std::string>{"PLX (LINE)"});
    // "pl" lists no command through "plx".
    EXPECT_EQ(labels("pl").size(), 5u);
    store::replace(saved);
}

} // namespace
} // namespace zendral_ui::cmdline
