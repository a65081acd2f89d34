// The messages a command echoes reach the history in the interface's
// language, with their values in place, while the control channel answers in
// English; and every message template of the engine's sources has an entry
// in every catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../control_rig.hpp"
#include "test_data_dir.hpp"
#include "zendral_engine/session/user_text.hpp"
#include "zendral_ui/i18n/echo_text.hpp"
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
              json::array({"Command: LINE", "Punkt oder Option erforderlich."}));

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

// --- Every template in every catalog ---

// The text of the C++ string literal starting at `at` (a '"'), with the
// index after its closing quote; the escapes the sources use are read.
std::pair<std::string, std::size_t> literal_at(const std::string& text, std::size_t at) {
    std::string out;
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i++];
            continue;
        }
        const char c = text[i + 1];
        i += 2;
        if (c == 'x') {
            std::size_t end = i;
            while (end < text.size() && end < i + 2 && std::isxdigit(static_cast<unsigned char>(text[end])))
                ++end;
            out += static_cast<char>(std::stoi(text.substr(i, end - i), nullptr, 16));
            i = end;
        } else {
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        }
    }
    return {out, i + 1};
}

// Every template written as UserText("...") in the engine's sources (adjacent
// literals joined), with the file it was first found in.
std::map<std::string, std::string> engine_templates() {
    const std::filesystem::path src = zendral_test::data_dir() / ".." / ".." / ".." / "engine" / "src";
    std::map<std::string, std::string> out;
    for (const auto& f : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = f.path().extension().string();
        if (ext != ".cpp" && ext != ".hpp") continue;
        std::ifstream in(f.path());
        std::stringstream buf;
        buf << in.rdbuf();
        const std::string text = buf.str();
        const std::string opener = "UserText(";
        for (std::size_t at = text.find(opener); at != std::string::npos; at = text.find(opener, at + 1)) {
            // Not a longer name ending in UserText.
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_'))
                continue;
            std::size_t i = at + opener.size();
            std::string joined;
            bool any = false;
            while (true) {
                while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
                if (i >= text.size() || text[i] != '"') break;
                auto [piece, next] = literal_at(text, i);
                joined += piece;
                i = next;
                any = true;
            }
            if (any) out.emplace(joined, std::filesystem::relative(f.path(), src / "..").string());
        }
    }
    return out;
}

TEST(EchoCatalogs, EveryMessageTemplateHasAnEntryInEveryCatalog) {
    const std::map<std::string, std::string> templates = engine_templates();
    // The session's and the selection's own messages are among them.
    for (const char* known : {"Unknown command \"{name}\".", "{found} found, {total} total",
                              "Point or option keyword required.", "Invalid point."})
        EXPECT_TRUE(templates.contains(known)) << known;
    std::size_t missing_total = 0;
    for (const i18n::Language& lang : i18n::languages().subspan(1)) {
        const i18n::Map* map = i18n::catalog(lang.code);
        ASSERT_NE(map, nullptr) << lang.code;
        std::string missing;
        std::size_t n = 0;
        for (const auto& [english, file] : templates) {
            if (map->contains(i18n::Key{"", english})) continue;
            missing += "\t" + english + "\t(" + file + ")\n";
            ++n;
        }
        missing_total += n;
        EXPECT_EQ(n, 0u) << lang.code << " lacks " << n << " of " << templates.size()
                         << " message templates:\n"
                         << missing;
    }
    RecordProperty("missing", static_cast<int>(missing_total));
}

} // namespace
} // namespace echo_language_test
