// A refusal a command echoes as it goes on, and the sentence a typed JSON
// line's result says, reach the history through the translator, while the
// English text (what JSON callers, Lisp and scripts read) stays as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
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

// Lines a runner gives the command line apart from its result's message
// stand for that message alone: echoed in its place, never for another
// result's message, never once a later result said its own templates or
// another run started.
TEST(EchoRefusalsTranslated, LinesGivenApartAreEchoedForTheirMessageAlone) {
    const std::string message = "2 made; kept a, wrote b; kept c, wrote d";
    const auto apart = [&](Session& s) {
        EXPECT_EQ(zendral_engine::said_message_apart(
                      s, message,
                      {UserText("{n} made", {{"n", "2"}}),
                       UserText("Kept {kept}, wrote {path}", {{"kept", "a"}, {"path", "b"}}),
                       UserText("Kept {kept}, wrote {path}", {{"kept", "c"}, {"path", "d"}})}),
                  message);
    };
    const auto echoed = [](const Session& s, std::size_t from) {
        std::vector<std::pair<std::string, std::string>> out;
        for (std::size_t i = from; i < s.history.size(); ++i)
            out.emplace_back(s.history[i], std::string(s.english_line(i)));
        return out;
    };
    using Lines = std::vector<std::pair<std::string, std::string>>;

    Harness h;
    Session& s = h.session();
    s.translate = template_of;

    // Its own message: the lines given, each from its template.
    std::size_t from = s.history.size();
    apart(s);
    zendral_engine::echo_message(s, json{{"message", message}});
    EXPECT_EQ(echoed(s, from), (Lines{{"<{n} made>", "2 made"},
                                      {"<Kept {kept}, wrote {path}>", "Kept a, wrote b"},
                                      {"<Kept {kept}, wrote {path}>", "Kept c, wrote d"}}));
    // Taken by the echo: the same message again is echoed as written.
    from = s.history.size();
    zendral_engine::echo_message(s, json{{"message", message}});
    EXPECT_EQ(echoed(s, from), (Lines{{message, message}}));

    // Another result's message is echoed as written, and takes them too.
    from = s.history.size();
    apart(s);
    zendral_engine::echo_message(s, json{{"message", "Something else."}});
    zendral_engine::echo_message(s, json{{"message", message}});
    EXPECT_EQ(echoed(s, from), (Lines{{"Something else.", "Something else."}, {message, message}}));

    // A later result's own templates replace them.
    from = s.history.size();
    apart(s);
    EXPECT_EQ(zendral_engine::said_message(s, {UserText("No objects are isolated or hidden.")}),
              "No objects are isolated or hidden.");
    zendral_engine::echo_message(s, json{{"message", "No objects are isolated or hidden."}});
    EXPECT_EQ(echoed(s, from), (Lines{{"<No objects are isolated or hidden.>",
                                       "No objects are isolated or hidden."}}));

    // A JSON caller's run leaves them behind unechoed; the next run starts
    // without them.
    apart(s);
    ASSERT_TRUE(s.execute("layer.new", json{{"name", "Walls"}}).ok());
    from = s.history.size();
    zendral_engine::echo_message(s, json{{"message", message}});
    EXPECT_EQ(echoed(s, from), (Lines{{message, message}}));
}

// The lines shown and in English since `from`, the history's index.
std::vector<Line> lines_since(const Session& s, std::size_t from) {
    std::vector<Line> out;
    for (std::size_t i = from; i < s.history.size(); ++i)
        out.push_back({s.history[i], std::string(s.english_line(i))});
    return out;
}

// PURGE's report names the kind of record in each sentence: each kind has
// its own templates, by JSON line and by the typed command alike, never a
// kind's English word put into one sentence.
TEST(EchoRefusalsTranslated, PurgeReportsEachKindInItsOwnSentence) {
    struct Case {
        std::vector<std::string> unused; // layers nothing is drawn on
        std::vector<std::string> typed;
        std::vector<std::pair<std::string, std::string>> lines; // English, template
    };
    const std::vector<Case> cases = {
        {{}, {"purge {\"type\":\"layers\"}"}, {{"No unreferenced layers found.", "<No unreferenced layers found.>"}}},
        {{}, {"purge {\"type\":\"blocks\"}"}, {{"No unreferenced blocks found.", "<No unreferenced blocks found.>"}}},
        {{"A"},
         {"purge {\"type\":\"layers\"}"},
         {{"Deleting layer \"A\".", "<Deleting layer \"{name}\".>"},
          {"1 layer deleted.", "<1 layer deleted.>"}}},
        {{"A", "B"},
         {"-purge", "LA", "*", "N"},
         {{"Command: PURGE", "<Command: {command}>"},
          {"Deleting layer \"A\".", "<Deleting layer \"{name}\".>"},
          {"Deleting layer \"B\".", "<Deleting layer \"{name}\".>"},
          {"2 layers deleted.", "<{n} layers deleted.>"}}},
    };
    for (const Case& c : cases) {
        Harness h;
        Session& s = h.session();
        for (const std::string& name : c.unused)
            ASSERT_TRUE(s.execute("layer.new", json{{"name", name}}).ok());
        s.translate = template_of;
        const std::size_t from = s.history.size();
        for (const std::string& line : c.typed) ASSERT_TRUE(h.type(line)) << line;
        std::vector<std::pair<std::string, std::string>> said;
        for (const Line& l : lines_since(s, from))
            if (l.shown.starts_with('<')) said.emplace_back(l.english, l.shown);
        EXPECT_EQ(said, c.lines) << c.typed.front();
    }
}

// COUNT of the objects like a picked one says where it looked in a whole
// sentence for each kind of scope; the layout's name is the one value.
TEST(EchoRefusalsTranslated, CountLikeSaysEachScopeInItsOwnSentence) {
    struct Case {
        json scope; // merged into the arguments
        std::string english;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {json::object(), "Circle: 2 like the selected one in model space.",
         "<{type}: {n} like the selected one in model space.>"},
        {{{"space", "all"}}, "Circle: 2 like the selected one in all spaces.",
         "<{type}: {n} like the selected one in all spaces.>"},
        {{{"space", "Layout1"}}, "Circle: 0 like the selected one in layout Layout1.",
         "<{type}: {n} like the selected one in layout {layout}.>"},
        {{{"handles", json::array()}}, "Circle: 1 like the selected one in the selection.",
         "<{type}: {n} like the selected one in the selection.>"},
    };
    for (const Case& c : cases) {
        Harness h;
        Session& s = h.session();
        std::vector<std::string> handles;
        for (double x : {0.0, 20.0}) {
            auto drawn = s.execute("circle", json{{"center", {x, 0}}, {"radius", 2}});
            ASSERT_TRUE(drawn.ok());
            handles.push_back(drawn->get().at("handle").get<std::string>());
        }
        json args = c.scope;
        args["object"] = handles.front();
        if (args.contains("handles")) args["handles"] = {handles.front()};
        s.translate = template_of;
        ASSERT_TRUE(h.type("count " + args.dump()));
        EXPECT_EQ(last_line(s).english, c.english);
        EXPECT_EQ(last_line(s).shown, c.shown);
    }
}

// COUNT of blocks says its heading, each row and the total from templates,
// the scope a sentence of its own; COUNTTABLE's refusal too.
TEST(EchoRefusalsTranslated, BlockCountsSayEveryLineFromATemplate) {
    struct Case {
        std::string typed;
        std::vector<std::pair<std::string, std::string>> lines; // english, shown
    };
    const std::vector<Case> cases = {
        {"count {}",
         {{"Block references in model space:", "<Block references in model space:>"},
          {"  DOOR: 2", "<  {name}: {n}>"},
          {"  Total: 2", "<  Total: {total}>"}}},
        {"count {\"space\":\"Layout1\"}",
         {{"No block references in layout Layout1.", "<No block references in layout {layout}.>"}}},
        {"count {\"block\":\"DOOR\",\"space\":\"all\"}",
         {{"Block DOOR: 2 in all spaces.", "<Block {name}: {n} in all spaces.>"}}},
    };
    for (const Case& c : cases) {
        Harness h;
        Session& s = h.session();
        auto drawn = s.execute("circle", json{{"center", {0, 0}}, {"radius", 1}});
        ASSERT_TRUE(drawn.ok());
        ASSERT_TRUE(s.execute("block", json{{"name", "DOOR"}, {"keep", "delete"},
                                            {"base", {0, 0}},
                                            {"handles", {drawn->get().at("handle")}}})
                        .ok());
        for (double x : {0.0, 5.0})
            ASSERT_TRUE(s.execute("insert", json{{"name", "DOOR"}, {"at", {x, 0}}}).ok());
        s.translate = template_of;
        const std::size_t from = s.history.size();
        (void)h.type(c.typed);
        std::vector<std::pair<std::string, std::string>> said;
        for (const Line& l : lines_since(s, from))
            if (l.shown.starts_with('<') && !l.english.starts_with("Command:"))
                said.emplace_back(l.english, l.shown);
        EXPECT_EQ(said, c.lines) << c.typed;
    }

    // COUNTTABLE's refusal is a sentence of its own for the scope as well.
    Harness h;
    const auto refused =
        h.session().execute("counttable", json{{"at", {0, 0}}, {"space", "Layout1"}});
    ASSERT_FALSE(refused.ok());
    const Translator marked = [](const UserText& t) {
        return "<" + zendral_engine::fill_placeholders(t.english, [&](std::string_view name) {
                   for (const UserText::Value& v : t.values)
                       if (v.name == name) return &v.text;
                   return static_cast<const std::string*>(nullptr);
               }) + ">";
    };
    EXPECT_EQ(refused.error().text(marked),
              "<invalid parameters for `counttable`: <No block references in layout Layout1.>>");
}

} // namespace
} // namespace echo_refusals_translated_test
