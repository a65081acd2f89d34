// A refusal a command echoes as it goes on, and the sentence a typed JSON
// line's result says, reach the history through the translator, while the
// English text (what JSON callers, Lisp and scripts read) stays as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalog_translator.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace echo_refusals_translated_test {
namespace {

using nlohmann::json;
using zendral_engine::EngineError;
using zendral_engine::Session;
using zendral_engine::Translator;
using zendral_engine::UserText;
using zendral_engine::testing::Harness;

// A few templates as the German catalog gives them; any other stays English.
Translator german() {
    static const std::map<std::string_view, std::string_view> catalog = {
        {"invalid parameters for `{command}`: {message}",
         "ung\xC3\xBCltige Parameter f\xC3\xBCr `{command}`: {message}"},
        {"linetype `{name}` is not loaded", "Linientyp `{name}` ist nicht geladen"},
        {"unknown command `{name}`", "unbekannter Befehl `{name}`"},
        {"no active document", "kein aktives Dokument"},
    };
    return zendral_engine::testing::translator_over(catalog);
}

// Shows the template a line came from, its placeholders unfilled, so that
// each case shows its own template and a line glued from English pieces
// shows bare.
std::string template_of(const UserText& said) {
    return "<" + std::string(said.english) + ">";
}

// The last history line as shown and in English.
struct Line {
    std::string shown;
    std::string english;
};

Line last_line(const Session& s) {
    return {s.history.back(), std::string(s.english_line(s.history.size() - 1))};
}

// -LINETYPE Set with a linetype that is not loaded refuses and asks again:
// in German the history shows the refusal translated, frame and message,
// and keeps the English line, which is the error's text as JSON callers
// get it.
TEST(EchoRefusalsTranslated, ARefusalOnTheWayIsShownInGermanAndItsTextStaysEnglish) {
    Harness h;
    Session& s = h.session();
    s.translate = german();
    ASSERT_TRUE(h.type("-linetype"));
    ASSERT_TRUE(h.type("s"));
    ASSERT_TRUE(h.type("nope"));
    const Line line = last_line(s);
    EXPECT_EQ(
        line.shown,
        "ung\xC3\xBCltige Parameter f\xC3\xBCr `linetype`: Linientyp `nope` ist nicht geladen");
    EXPECT_EQ(line.english, "invalid parameters for `linetype`: linetype `nope` is not loaded");

    auto refused = s.execute("linetype", json{{"current", "nope"}});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().text(),
              "invalid parameters for `linetype`: linetype `nope` is not loaded");
}

// Every kind of error keeps its English text without a translator, and
// with one translates its frame; a message without a template (Lisp's own
// words) and a system's sentence stay as written.
TEST(EchoRefusalsTranslated, EachKindOfErrorTranslatesItsFrameAndKeepsItsEnglishText) {
    struct Case {
        EngineError error;
        std::string english;
        std::string german;
    };
    const std::vector<Case> cases = {
        {EngineError::unknown_command("nosuch"), "unknown command `nosuch`",
         "unbekannter Befehl `nosuch`"},
        {EngineError::no_document(), "no active document", "kein aktives Dokument"},
        {EngineError::invalid_params("linetype",
                                     UserText("linetype `{name}` is not loaded", {{"name", "x"}})),
         "invalid parameters for `linetype`: linetype `x` is not loaded",
         "ung\xC3\xBCltige Parameter f\xC3\xBCr `linetype`: Linientyp `x` ist nicht geladen"},
        // A message glued without a template is shown inside a translated frame.
        {EngineError::invalid_params("linetype", std::string("raw {name} words")),
         "invalid parameters for `linetype`: raw {name} words",
         "ung\xC3\xBCltige Parameter f\xC3\xBCr `linetype`: raw {name} words"},
        {EngineError::message(std::string("; error: bad argument type")),
         "; error: bad argument type", "; error: bad argument type"},
        {EngineError::write_failed("save", "/x/a.dwg", "No space left on device"),
         "`save` could not write /x/a.dwg: No space left on device",
         "`save` could not write /x/a.dwg: No space left on device"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.text(), c.english);
        EXPECT_EQ(c.error.text(Translator{}), c.english);
        EXPECT_EQ(c.error.text(german()), c.german) << c.english;

        Session s = Session::empty();
        s.translate = german();
        s.echo_text(c.error);
        const Line line = last_line(s);
        EXPECT_EQ(line.shown, c.german);
        EXPECT_EQ(line.english, c.english);
    }
}

// The sentence of a typed JSON line's result is echoed from the template
// for its case (one layer or several, one object or several), while the
// result's message for JSON callers keeps the English text.
TEST(EchoRefusalsTranslated, AResultSentenceIsEchoedFromTheTemplateForItsCase) {
    struct Case {
        std::vector<std::string> from;
        int lines; // lines drawn on layer A
        std::string english;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"A"},
         1,
         "Merged layer \"A\" into \"T\": 1 object moved.",
         "<Merged layer {names} into \"{name}\": 1 object moved.>"},
        {{"A"},
         2,
         "Merged layer \"A\" into \"T\": 2 objects moved.",
         "<Merged layer {names} into \"{name}\": {n} objects moved.>"},
        {{"A", "B"},
         1,
         "Merged layers \"A\", \"B\" into \"T\": 1 object moved.",
         "<Merged layers {names} into \"{name}\": 1 object moved.>"},
        {{"A", "B"},
         0,
         "Merged layers \"A\", \"B\" into \"T\": 0 objects moved.",
         "<Merged layers {names} into \"{name}\": {n} objects moved.>"},
    };
    // Layers T, A and B, with the case's lines on A; T is current.
    const auto sheet = [](Session& s, int lines) {
        for (const json& layer :
             {json{{"name", "T"}}, json{{"name", "B"}}, json{{"name", "A"}, {"current", true}}})
            if (!s.execute("layer.new", layer).ok()) return false;
        for (int i = 0; i < lines; ++i)
            if (!s.execute("line", json{{"points", {{0, i}, {1, i}}}}).ok()) return false;
        return s.execute("layer.current", json{{"name", "T"}}).ok();
    };
    for (const Case& c : cases) {
        Harness h;
        Session& s = h.session();
        ASSERT_TRUE(sheet(s, c.lines));
        const std::string typed = "laymrg " + json{{"from", c.from}, {"to", "T"}}.dump();

        // For a JSON caller the message is the English sentence.
        {
            Harness other;
            Session& o = other.session();
            ASSERT_TRUE(sheet(o, c.lines));
            auto result = o.execute("laymrg", json{{"from", c.from}, {"to", "T"}});
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(result->get().at("message"), c.english);
        }

        s.translate = template_of;
        ASSERT_TRUE(h.type(typed));
        const Line line = last_line(s);
        EXPECT_EQ(line.english, c.english);
        EXPECT_EQ(line.shown, c.shown);
    }
}

// A result whose message changed after its runner made it from templates
// (or that another run left) is echoed as written, never from a template
// whose text is not the line's.
TEST(EchoRefusalsTranslated, AStaleTemplateIsNeverEchoedForAnotherLine) {
    Harness h;
    Session& s = h.session();
    s.translate = template_of;
    s.result_said = {UserText("No objects are isolated or hidden.")};
    zendral_engine::echo_message(
        s, json{{"message", "Something else.\nNo objects are isolated or hidden."}});
    ASSERT_GE(s.history.size(), 2u);
    EXPECT_EQ(s.history[s.history.size() - 2], "Something else.");
    EXPECT_EQ(s.history.back(), "No objects are isolated or hidden.");
    EXPECT_TRUE(s.result_said.empty());

    // The runner's own templates: its sentence comes from its template.
    ASSERT_TRUE(h.type("unisolateobjects"));
    EXPECT_EQ(last_line(s).shown, "<No objects are isolated or hidden.>");
    EXPECT_EQ(last_line(s).english, "No objects are isolated or hidden.");
}

} // namespace
} // namespace echo_refusals_translated_test
