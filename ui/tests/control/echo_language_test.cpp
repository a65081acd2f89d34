// The messages a command echoes reach the history in the interface's
// language, with their values in place, while the control channel answers in
// English.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "../control_rig.hpp"
#include "i18n/echo_text.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_ui/i18n/i18n.hpp"
#include "zendral_ui/i18n/i18n_catalog.hpp"

namespace echo_language_test {
namespace {

using nlohmann::json;
using zendral_engine::UserText;
using zendral_ui::testing::Rig;
namespace i18n = zendral_ui::i18n;

// The interface in one language for one test, English again after it.
struct Current {
    explicit Current(std::string_view code) { i18n::set_current(code); }
    ~Current() { i18n::set_current("en"); }
};

// The last `n` entries of a JSON array of texts.
json last(const json& lines, std::size_t n) {
    json out = json::array();
    for (std::size_t i = lines.size() > n ? lines.size() - n : 0; i < lines.size(); ++i)
        out.push_back(lines[i]);
    return out;
}

// A German catalog of its own for the mechanism, so that this test does not
// hang on the shipped catalogs' wording: the app's own translator stands
// behind it, in the current language, for every other template.
zendral_engine::Translator test_german() {
    static const std::map<std::string_view, std::string_view> catalog = {
        {"Unknown command \"{name}\".", "Unbekannter Befehl \"{name}\"."},
        {"Point or option keyword required.", "Punkt oder Option erforderlich."},
    };
    return [](const UserText& said) {
        const auto it = catalog.find(said.english);
        if (it == catalog.end()) return i18n::echo_text(said);
        UserText translated = said;
        translated.english = it->second;
        return translated.text();
    };
}

// An unknown command and a point that is no point, typed with the interface
// in German: the history shows the German lines with the typed word in
// place; the request's error and output and the history the control
// channel reports stay English.
TEST(EchoLanguage, TypedFailuresAreShownInTheLanguageAndAnsweredInEnglish) {
    Rig rig;
    const Current german("de");
    rig.app.session.translate = test_german();

    const json unknown = rig.result("cmdline.input", {{"text", "lien"}});
    EXPECT_EQ(unknown["error"], "unknown command `lien`");
    EXPECT_EQ(unknown["output"], json::array({"Unknown command \"lien\"."}));
    EXPECT_EQ(last(unknown["history"], 1), json::array({"Unknown command \"lien\"."}));
    EXPECT_EQ(last(unknown["historyShown"], 1), json::array({"Unbekannter Befehl \"lien\"."}));
    EXPECT_EQ(rig.app.session.history.back(), "Unbekannter Befehl \"lien\".");

    rig.result("cmdline.input", {{"text", "line"}});
    const json point = rig.result("cmdline.input", {{"text", "abc"}});
    EXPECT_FALSE(point.contains("error"));
    EXPECT_EQ(point["output"], json::array({"Point or option keyword required."}));
    EXPECT_EQ(last(point["historyShown"], 2),
              json::array({"Befehl: LINE", "Punkt oder Option erforderlich."}));

    // Back in English, the lines echoed in German stay as they were shown.
    i18n::set_current("en");
    const json state = rig.result("cmdline.state");
    EXPECT_EQ(last(state["historyShown"], 1), json::array({"Punkt oder Option erforderlich."}));
    EXPECT_EQ(last(state["history"], 1), json::array({"Point or option keyword required."}));
}

// The application installs the catalogs' translator: in English the history
// is as it always was.
TEST(EchoLanguage, InEnglishTheHistoryIsTheEnglishText) {
    Rig rig;
    ASSERT_TRUE(rig.app.session.translate);
    const json unknown = rig.result("cmdline.input", {{"text", "lien"}});
    EXPECT_EQ(last(unknown["historyShown"], 1), json::array({"Unknown command \"lien\"."}));
    EXPECT_EQ(last(unknown["history"], 1), json::array({"Unknown command \"lien\"."}));
}

// With the shipped German catalog: the history line is the catalog's
// translation with the value in place, and the answer stays English.
TEST(EchoLanguage, TheGermanCatalogTranslatesTheCommonMessages) {
    const i18n::Map* de = i18n::catalog("de");
    ASSERT_NE(de, nullptr);
    const std::string_view unknown_template = "Unknown command \"{name}\".";
    const std::string_view point_template = "Point or option keyword required.";
    for (std::string_view t : {unknown_template, point_template})
        ASSERT_TRUE(de->contains(i18n::Key{"", t})) << "the German catalog lacks " << t;

    Rig rig;
    const Current german("de");
    const json unknown = rig.result("cmdline.input", {{"text", "lien"}});
    const std::string shown = i18n::format(unknown_template, {{"name", "lien"}});
    EXPECT_NE(shown.find("lien"), std::string::npos) << shown;
    EXPECT_EQ(last(unknown["historyShown"], 1), json::array({shown}));
    EXPECT_EQ(unknown["output"], json::array({"Unknown command \"lien\"."}));
    EXPECT_EQ(unknown["error"], "unknown command `lien`");

    rig.result("cmdline.input", {{"text", "line"}});
    const json point = rig.result("cmdline.input", {{"text", "abc"}});
    EXPECT_EQ(last(point["historyShown"], 1), json::array({std::string(i18n::t(point_template))}));
    EXPECT_EQ(point["output"], json::array({"Point or option keyword required."}));
}

// A linetype file with bad lines loaded at -LINETYPE, with the shipped German
// catalog: each of the reader's warnings is the catalog's sentence for its
// kind with the line number and names in place, while the control channel
// reads the reader's English lines as it always did.
TEST(EchoLanguage, AFilesWarningsAreShownFromTheGermanCatalogAndAnsweredInEnglish) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("zendral-echo-language-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "mine.lin").string();
    std::ofstream(path, std::ios::binary) << "*T\nA,1,[\"t\",S,S=0]\n*Alone\n*Good\nA,1,-1\n";

    Rig rig;
    const Current german("de");
    for (const char* typed : {"-linetype", "l", "*"}) rig.result("cmdline.input", {{"text", typed}});
    const json loaded = rig.result("cmdline.input", {{"text", path}});
    std::filesystem::remove_all(dir);

    EXPECT_EQ(loaded["output"],
              json::array({"line 2: linetype T: text element: bad scale `0`; skipped",
                           "line 3: linetype Alone has no pattern line; skipped",
                           "Linetype Good loaded."}));
    const json shown = json::array({
        i18n::format("line {line}: linetype {name}: text element: bad scale `{value}`; skipped",
                     {{"line", "2"}, {"name", "T"}, {"value", "0"}}),
        i18n::format("line {line}: linetype {name} has no pattern line; skipped",
                     {{"line", "3"}, {"name", "Alone"}}),
        i18n::format("Linetype {name} loaded.", {{"name", "Good"}}),
    });
    EXPECT_EQ(last(loaded["historyShown"], 3), shown);
    // The catalog's German, not the English template.
    EXPECT_EQ(shown[1], "Zeile 3: Linientyp Alone hat keine Musterzeile; \xC3\xBC"
                        "bersprungen");
}

} // namespace
} // namespace echo_language_test
