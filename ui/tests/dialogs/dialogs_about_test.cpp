// The About box and its credits: the orders, numbers and texts of the
// credits, and the box's faces, reduce-motion switch and link, drawn by the
// dialog host in a toolkit context without a window with stand-ins for the
// branded header and the licences view the executable hands in.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "../dialog_rig.hpp"
#include "dialogs/credits.hpp"
#include "dialogs/dialogs.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/dialogs/about.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::credits {
namespace about_test {

// Sets just the fields the orderings need and leaves the rest at their defaults. An empty first
// date stands for an unknown one.
Contributor person(std::string_view user, std::uint64_t commits, std::string_view first = "") {
    Contributor c;
    c.username = user;
    c.commits = commits;
    c.first_commit = first;
    return c;
}

// Reduces a sorted list to its user names, so a test can compare the whole order at once and a
// failure prints both orders.
std::vector<std::string> users(const std::vector<const Contributor*>& list) {
    std::vector<std::string> out;
    for (const Contributor* c : list) out.emplace_back(c->username);
    return out;
}

// "none" has the most commits and no date. It must still come last, although an empty string
// compares lower than any date and would lead an ascending order if compared as text.
TEST(Credits, TheDefaultOrderIsByFirstCommitWithUnknownLast) {
    const Contributor list[] = {person("late", 1, "2024-03-01T00:00:00Z"), person("none", 9),
                                person("early", 1, "2023-01-01T00:00:00Z")};
    // The show, sort and direction values come from a default View, so changing those defaults
    // breaks this test.
    const View v;
    EXPECT_EQ(users(sorted(list, v.show, v.sort, v.ascending)),
              (std::vector<std::string>{"early", "late", "none"}));
}

// Sort key 2 is the commit count. Descending, 9 puts "cy" first and the three entries with 5
// commits follow as "Al", "al", "bo". Ascending moves "cy" to the end, but the tied three keep the
// same order: the direction applies to the count and not to the tie-break.
TEST(Credits, CountsSortMostFirstAndTiesFallBackToNamesThenUserNames) {
    Contributor a = person("bo", 5);
    Contributor b = person("Al", 5);
    Contributor c = person("cy", 9);
    Contributor d = person("al", 5);
    const Contributor list[] = {a, b, c, d};
    ASSERT_FALSE(ascending_on_choice(2));
    // "Al" and "al" are the same name ignoring case; their user names order
    // them byte by byte.
    EXPECT_EQ(users(sorted(list, 0, 2, false)), (std::vector<std::string>{"cy", "Al", "al", "bo"}));
    EXPECT_EQ(users(sorted(list, 0, 2, true)), (std::vector<std::string>{"Al", "al", "bo", "cy"}));
    // ascending_on_choice gives the direction that goes with a sort key: descending for the commit
    // count, ascending for keys 0 and 9.
    EXPECT_TRUE(ascending_on_choice(0));
    EXPECT_TRUE(ascending_on_choice(9));
}

// Having a real name does not change modes 0 and 1, which still show the user name with its "@".
// Mode 2 shows the real name, without the sign.
TEST(Credits, ShownNamesFallBackToTheUserName) {
    Contributor c = person("zed", 1);
    c.real_name = "Ada";
    EXPECT_EQ(shown_name(c, 0), "@zed");
    EXPECT_EQ(shown_name(c, 1), "@zed");
    EXPECT_EQ(shown_name(c, 2), "Ada");
    // Sorting by the shown name drops the "@" and ignores case.
    Contributor y = person("Young", 1);
    const Contributor list[] = {c, y};
    EXPECT_EQ(users(sorted(list, 1, 0, true)), (std::vector<std::string>{"Young", "zed"}));
}

// Key 5 orders by lines added minus lines deleted. Neither extreme fits a signed 64-bit integer:
// wrapped, the largest count minus 0 would read as -1 and 0 minus the largest count as 1, which
// would turn the expected order upside down.
TEST(Credits, LineDeltasCompareWithoutOverflow) {
    Contributor big = person("big", 0);
    big.lines_added = std::numeric_limits<std::uint64_t>::max();
    Contributor neg = person("neg", 0);
    neg.lines_deleted = std::numeric_limits<std::uint64_t>::max();
    Contributor zero = person("zero", 0);
    const Contributor list[] = {zero, big, neg};
    EXPECT_EQ(users(sorted(list, 0, 5, false)), (std::vector<std::string>{"big", "zero", "neg"}));
    // Zero takes a plus sign. 1 - 1235 is -1234, written with a comma group and the true minus
    // sign U+2212, not the ASCII hyphen.
    EXPECT_EQ(signed_difference(0, 0), "+0");
    EXPECT_EQ(signed_difference(1, 1235), "\u22121,234");
    // The magnitude of the smallest value is one more than the largest positive one, so it cannot
    // be found by negating within the same signed type.
    EXPECT_EQ(signed_text(std::numeric_limits<std::int64_t>::min()), "\u22129,223,372,036,854,775,808");
}

TEST(Credits, NumbersDatesAndShares) {
    EXPECT_EQ(group(0), "0");
    EXPECT_EQ(group(999), "999");
    EXPECT_EQ(group(1000), "1,000");
    EXPECT_EQ(group(1234567), "1,234,567");
    // An empty date becomes an em dash, a full timestamp is cut to its day, and a bare day passes
    // through unchanged.
    EXPECT_EQ(date_of(""), "\u2014");
    EXPECT_EQ(date_of("2024-05-01T12:00:00Z"), "2024-05-01");
    EXPECT_EQ(date_of("2024-05-01"), "2024-05-01");
    // The share is the first number over the larger of the other two, as a whole percentage: 1/3
    // gives 33%, 2/3 gives 67%, and share(3, 3, 6) divides by 6.
    EXPECT_EQ(share(1, 3, 0), "33%");
    EXPECT_EQ(share(2, 3, 0), "67%");
    EXPECT_EQ(share(1, 8, 0), "12%");  // 12.5 rounds to even
    EXPECT_EQ(share(3, 3, 6), "50%");  // the larger total counts
}

// The delta is 1200 - 300 = +900. The binary asset counts are never set, and the summary still
// prints them as zeros with their signs.
TEST(Credits, TheSummaryLine) {
    Contributor c = person("ann", 10, "2024-05-01T12:00:00Z");
    c.last_commit = "2024-06-01T00:00:00Z";
    c.merged_prs = 3;
    c.lines_added = 1200;
    c.lines_deleted = 300;
    EXPECT_EQ(c.summary(),
              "@ann: 3 PRs, 10 commits, +1,200 / \u2212300 lines (\u0394 +900), +0 / \u22120 "
              "binary assets, 2024-05-01 \u2013 2024-06-01");
}

// The stub header reports whatever action the test has put in next, as if the user had clicked
// there, and the other stubs record what the box calls. The tests therefore steer the box without
// knowing how the real header is laid out.
struct AboutBox : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    std::vector<std::string> opened;
    about::AboutAction next = about::AboutAction::None;
    int licence_views = 0;
    bool header_ltr = false;

    AboutBox() {
        app.services.about_header = [this](const about::AboutInfo& info, bool ltr, double, bool) {
            header_ltr = ltr;
            EXPECT_EQ(info.name, "Vantor CAD");
            // The action is handed out once and reset. If it stayed set, each later frame that
            // draws the header would repeat it, and a link would open again and again.
            const auto action = next;
            next = about::AboutAction::None;
            return action;
        };
        // Counts draws, not openings, so the tests ask for more than zero and not for an exact
        // number.
        app.services.about_licences = [this](bool) { ++licence_views; };
        dialogs::set_url_opener([this](std::string_view url) { opened.emplace_back(url); });
    }
    // The opener is set through a free function and is not part of app, so it would outlive this
    // fixture. Its lambda holds a pointer to the fixture, which must not be called after
    // destruction.
    ~AboutBox() override { dialogs::set_url_opener({}); }
    void open() {
        app.ui_state.dialog = "about";
        rig.frames(app, 2);
    }
};

TEST_F(AboutBox, TheLicencesButtonShowsTheCreditsFaceUntilBackAndTheFaceIsKept) {
    open();
    EXPECT_TRUE(rig.widget("Reduce motion"));
    EXPECT_TRUE(header_ltr);
    // The stub returns the action during the next frame, and the second frame gives the box a
    // chance to draw the face it switched to.
    next = about::AboutAction::ShowLicences;
    rig.frames(app, 2);
    EXPECT_GT(licence_views, 0);
    EXPECT_TRUE(rig.widget("Back"));
    EXPECT_TRUE(rig.widget("No contributor data was built into this copy.", "text"));
    // Closing and opening again keeps the face.
    ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
    // A frame has to pass with the dialog closed. Without it the host would never see the closing,
    // and the test would not show that the face survives one.
    rig.frame(app);
    open();
    EXPECT_TRUE(rig.widget("Back"));
    rig.click(app, "Back");
    EXPECT_TRUE(rig.widget("Reduce motion"));
}

// The credits face in the languages whose words are long: the filter row
// wraps inside the window, the model table's headings wrap inside their
// columns, and every heading is in the interface language.
TEST_F(AboutBox, TheCreditsFaceFitsInLongLanguages) {
    for (const char* language : {"de", "fr"}) {
        i18n::set_current(language);
        open();
        next = about::AboutAction::ShowLicences;
        rig.frames(app, 3);
        // Clipped widgets are gathered by role and label and not merely counted, so a failure
        // names the texts that do not fit.
        std::vector<std::string> cut;
        for (const control::Widget& w : control::widgets())
            if (w.window == "About Vantor CAD" && w.visible && w.clipped)
                cut.push_back(std::string(w.role) + " " + w.label);
        EXPECT_EQ(cut, std::vector<std::string>{}) << language;
        for (const char* heading : {"Company", "Model name", "% of all commits", "Lines +/\u2212",
                                    "Grab bag", "Reverse the order"}) {
            const std::string shown(i18n::t(heading));
            // A heading that comes back equal to its English key counts as untranslated, so each
            // key in this list needs a wording of its own in both languages.
            EXPECT_NE(shown, heading) << language;
            EXPECT_TRUE(rig.widget(shown)) << language << " " << heading;
        }
        // The models' column is not the model space's tab ("Objet" in French).
        for (const control::Widget& w : control::widgets())
            if (w.window == "About Vantor CAD") {
                EXPECT_NE(w.label, i18n::t("Model")) << language;
            }
        // The face is kept between openings, so the test goes back to the first one. The next
        // language then starts where the header can deliver ShowLicences again.
        rig.click(app, i18n::t("Back"));
        ASSERT_TRUE(app.run("ui.dialog.close", nullptr));
        rig.frame(app);
        // The language is set globally, not per app. Left in German or French, it would break
        // later tests that look widgets up by their English labels.
        i18n::set_current("en");
    }
}

TEST_F(AboutBox, TheLinkOpensTheFullAddress) {
    open();
    next = about::AboutAction::OpenLink;
    rig.frame(app);
    // Comparing the whole list also checks that the link was opened exactly once.
    EXPECT_EQ(opened, (std::vector<std::string>{std::string(about::kUrl)}));
}

// The box is a two-way view of a three-way preference. Starting from On it is unchecked; checking
// it stores Off, and unchecking stores System, so the earlier On is not restored.
TEST_F(AboutBox, ReduceMotionSetsOffAndUncheckingFollowsTheSystem) {
    app.ui_state.animations = AnimationPref::On;
    open();
    EXPECT_EQ(rig.widget("Reduce motion")->selected, false);
    rig.click(app, "Reduce motion");
    EXPECT_EQ(app.ui_state.animations, AnimationPref::Off);
    rig.click(app, "Reduce motion");
    EXPECT_EQ(app.ui_state.animations, AnimationPref::System);
}

// The second argument is the system's setting and counts only under System, where 0 asks for
// reduced motion and 1 and 2 do not. Off reduces motion even with 1, and On keeps it even with 0.
TEST(ReduceMotion, FollowsThePreferenceAndTheSystem) {
    EXPECT_TRUE(about::reduce_motion(AnimationPref::Off, 1));
    EXPECT_FALSE(about::reduce_motion(AnimationPref::On, 0));
    EXPECT_TRUE(about::reduce_motion(AnimationPref::System, 0));
    EXPECT_FALSE(about::reduce_motion(AnimationPref::System, 1));
    EXPECT_FALSE(about::reduce_motion(AnimationPref::System, 2));
}

} // namespace about_test
} // namespace zendral_ui::credits
