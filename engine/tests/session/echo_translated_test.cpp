// Messages echoed for the user carry their English template and values
// apart: the history shows them through the session's translator, the
// English text stays what scripts, JSON callers and the control channel read.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "catalog_translator.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace echo_translated_test {
namespace {

using zendral_engine::EngineError;
using zendral_engine::kMaxHistory;
using zendral_engine::Session;
using zendral_engine::Translator;
using zendral_engine::UserText;
using Lines = std::vector<std::string>;

// A translator over a few templates, as the interface's catalogs give them;
// a template it lacks stays English.
Translator german() {
    static const std::map<std::string_view, std::string_view> catalog = {
        {"Point or option keyword required.", "Punkt oder Optionsschl\xC3\xBCsselwort erforderlich."},
        {"{found} found, {total} total", "{found} gefunden, {total} insgesamt"},
        {"Unknown command \"{name}\".", "Unbekannter Befehl \"{name}\"."},
        {"No drawing is open.", "Keine Zeichnung ge\xC3\xB6\x66\x66net."},
        {"Resuming {command} command.", "Befehl {command} wird fortgesetzt."},
        {"{command} is not available right now: {reason}",
         "{command} ist gerade nicht verf\xC3\xBCgbar: {reason}"},
        {"Nothing selected.", "Nichts gew\xC3\xA4hlt."},
        {"*Cancel*", "*Abbruch*"},
    };
    return zendral_engine::testing::translator_over(catalog);
}

TEST(UserText, TheEnglishTextHasTheValuesInPlace) {
    struct Case {
        UserText said;
        std::string text;
    };
    const std::vector<Case> cases = {
        {UserText("Invalid point."), "Invalid point."},
        {UserText("{found} found, {total} total", {{"found", "2"}, {"total", "5"}}), "2 found, 5 total"},
        // A value is copied as it is, braces too, and never read again.
        {UserText("No group named \"{name}\".", {{"name", "{name}"}}), "No group named \"{name}\"."},
        // A placeholder no value names, and a brace that opens nothing, stay.
        {UserText("{a} and {b}", {{"a", "x"}}), "x and {b}"},
        {UserText("open { brace", {{"brace", "x"}}), "open { brace"},
        {UserText("{a}{a}", {{"a", "1"}, {"a", "2"}}), "11"},
        {UserText("{}", {}), "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.said.text(), c.text) << c.said.english;
}

// Without a translator the history gets the English text; with one it gets
// the translator's, with the same values, while the English text is kept
// for the line and an untranslated line is its own English.
TEST(EchoTranslated, TheHistoryShowsTheTranslationAndKeepsTheEnglish) {
    Session plain = Session::empty();
    plain.echo(UserText("{found} found, {total} total", {{"found", "3"}, {"total", "7"}}));
    EXPECT_EQ(plain.history, (Lines{"3 found, 7 total"}));
    EXPECT_EQ(plain.english_line(0), "3 found, 7 total");

    Session s = Session::empty();
    s.translate = german();
    s.echo("Command: LINE");
    s.echo(UserText("{found} found, {total} total", {{"found", "3"}, {"total", "7"}}));
    s.echo(UserText("Too many point modifiers.")); // no entry
    EXPECT_EQ(s.history, (Lines{"Command: LINE", "3 gefunden, 7 insgesamt", "Too many point modifiers."}));
    EXPECT_EQ(s.english_line(0), "Command: LINE");
    EXPECT_EQ(s.english_line(1), "3 found, 7 total");
    EXPECT_EQ(s.english_line(2), "Too many point modifiers.");

    // A later change of language leaves the lines as they were shown.
    s.translate = {};
    EXPECT_EQ(s.history[1], "3 gefunden, 7 insgesamt");
}

// The English texts stay with their lines when the history drops its oldest
// lines, and when others empty the history.
TEST(EchoTranslated, EnglishTextsFollowTheirLinesWhenTheHistoryShrinks) {
    Session s = Session::empty();
    s.translate = german();
    for (std::size_t i = 0; i < kMaxHistory; ++i)
        s.echo(UserText("Resuming {command} command.", {{"command", std::to_string(i)}}));
    s.echo("plain");
    ASSERT_EQ(s.history.size(), 4001u);
    EXPECT_EQ(s.history.front(), "Befehl 1000 wird fortgesetzt.");
    EXPECT_EQ(s.english_line(0), "Resuming 1000 command.");
    EXPECT_EQ(s.english_line(3999), "Resuming 4999 command.");
    EXPECT_EQ(s.english_line(4000), "plain");

    s.history.clear(); // as the menu's Clear Command History does
    s.echo(UserText("*Cancel*"));
    s.echo("after");
    EXPECT_EQ(s.history, (Lines{"*Abbruch*", "after"}));
    EXPECT_EQ(s.english_line(0), "*Cancel*");
    EXPECT_EQ(s.english_line(1), "after");
    EXPECT_LE(s.history_english.size(), s.history.size());
}

// An error keeps its English texts (`text` for JSON callers, `user_text`)
// byte for byte; shown through a translator the templated parts are
// translated and names, paths and the system's sentences stay.
TEST(EchoTranslated, ErrorsKeepTheirEnglishAndShowTheirTranslation) {
    struct Case {
        EngineError error;
        std::string text;
        std::string user;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {EngineError::unknown_command("lien"), "unknown command `lien`", "Unknown command \"lien\".",
         "Unbekannter Befehl \"lien\"."},
        {EngineError::no_document(), "no active document", "No drawing is open.",
         "Keine Zeichnung ge\xC3\xB6\x66\x66net."},
        {EngineError::message(UserText("Nothing selected.")), "Nothing selected.", "Nothing selected.",
         "Nichts gew\xC3\xA4hlt."},
        // A plain message has no template: it stays as it is.
        {EngineError::message("Nothing selected."), "Nothing selected.", "Nothing selected.",
         "Nothing selected."},
        {EngineError::invalid_params("circle", UserText("Point or option keyword required.")),
         "invalid parameters for `circle`: Point or option keyword required.",
         "CIRCLE: Point or option keyword required.",
         "CIRCLE: Punkt oder Optionsschl\xC3\xBCsselwort erforderlich."},
        {EngineError::unavailable("line", UserText("Nothing selected.")),
         "command `line` is not available right now: Nothing selected.",
         "LINE is not available right now: Nothing selected.",
         "LINE ist gerade nicht verf\xC3\xBCgbar: Nichts gew\xC3\xA4hlt."},
        {EngineError::write_failed("save", "/x/a.dxf", "No space left on device"),
         "`save` could not write /x/a.dxf: No space left on device",
         "SAVE: /x/a.dxf: No space left on device", "SAVE: /x/a.dxf: No space left on device"},
    };
    const Translator translate = german();
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.text(), c.text);
        EXPECT_EQ(c.error.user_text(), c.user);
        EXPECT_EQ(c.error.user_text(Translator{}), c.user);
        EXPECT_EQ(c.error.user_text(translate), c.shown) << c.text;

        Session s = Session::empty();
        s.translate = translate;
        s.echo(c.error);
        ASSERT_EQ(s.history.size(), 1u);
        EXPECT_EQ(s.history[0], c.shown);
        EXPECT_EQ(s.english_line(0), c.user);
    }
}

// At the command line: an input a prompt cannot take, a selection's count
// and a cancel are shown translated with their values, and the typed line's
// result and the English texts stay as without a translator.
TEST(EchoTranslated, CommandLineMessagesAreShownInTheLanguage) {
    const auto run = [](const Translator& translate) {
        zendral_engine::testing::Harness h;
        h.session().translate = translate;
        EXPECT_TRUE(h.type("line 0,0 10,0 ").ok());
        EXPECT_TRUE(h.type("line 0,5 10,5 ").ok());
        h.echoed();
        EXPECT_TRUE(h.type("line").ok());
        EXPECT_TRUE(h.type("nonsense").ok());
        h.escape();
        EXPECT_TRUE(h.type("erase").ok());
        EXPECT_TRUE(h.type("all").ok());
        h.escape();
        const Session& s = h.session();
        Lines english;
        for (std::size_t i = 0; i < s.history.size(); ++i) english.emplace_back(s.english_line(i));
        return std::pair{h.echoed(), english};
    };
    const auto [plain, plain_english] = run(Translator{});
    const auto [shown, english] = run(german());
    const Lines expected_plain = {"Command: LINE", "Point or option keyword required.", "*Cancel*",
                                  "Command: ERASE", "2 found, 2 total", "*Cancel*"};
    EXPECT_EQ(plain, expected_plain);
    EXPECT_EQ(shown, (Lines{"Command: LINE", "Punkt oder Optionsschl\xC3\xBCsselwort erforderlich.",
                            "*Abbruch*", "Command: ERASE", "2 gefunden, 2 insgesamt", "*Abbruch*"}));
    EXPECT_EQ(english, plain_english);
}

} // namespace
} // namespace echo_translated_test
