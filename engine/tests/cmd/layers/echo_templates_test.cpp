// Messages whose English form picks a word (delete or merge, spline or
// polyline, reference or references) are whole templates, one for each word,
// so that a translation never glues a translated word into a sentence; a
// value holding braces is shown as typed. The English lines stay as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/layers/layer_prompts.hpp"
#include "zendral_engine/cmd/blocks/attribs.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/user_text.hpp"

namespace echo_templates_test {
namespace {

using zendral_engine::EngineError;
using zendral_engine::UserText;
using Lines = std::vector<std::string>;

// Shows which template a line was echoed with, and its values in place.
std::string tagged(const UserText& said) {
    return "<" + std::string(said.english) + "> " + said.text();
}

// The lines a typed sequence echoes after its command's own echo, as shown
// through the tagging translator, and their English texts.
struct Echoed {
    Lines shown;
    Lines english;
};

Echoed typed(const std::vector<std::string>& setup, const std::vector<std::string>& lines) {
    zendral_engine::testing::Harness h;
    for (const std::string& line : setup) EXPECT_TRUE(h.type(line).ok()) << line;
    h.session().translate = tagged;
    const std::size_t from = h.session().history.size();
    for (const std::string& line : lines) (void)h.type(line);
    h.escape();
    Echoed out;
    const zendral_engine::Session& s = h.session();
    for (std::size_t i = from; i < s.history.size(); ++i) {
        const std::string_view english = s.english_line(i);
        if (english.starts_with("Command: ") || english == "*Cancel*") continue;
        out.shown.push_back(s.history[i]);
        out.english.emplace_back(s.english_line(i));
    }
    return out;
}

TEST(EchoTemplates, EachWordOfARefusalIsATemplateOfItsOwn) {
    struct Case {
        std::vector<std::string> lines;
        std::string template_;
        std::string english;
    };
    const std::vector<Case> cases = {
        {{"laydel", "n", "0"}, "Cannot delete layer \"{name}\" (layer 0 and Defpoints always stay).",
         "Cannot delete layer \"0\" (layer 0 and Defpoints always stay)."},
        {{"laymrg", "n", "0"}, "Cannot merge layer \"{name}\" (layer 0 and Defpoints always stay).",
         "Cannot merge layer \"0\" (layer 0 and Defpoints always stay)."},
        // A typed name with braces is a value: shown as typed, never filled in.
        {{"laydel", "n", "{name}"}, "Layer \"{name}\" not found.", "Layer \"{name}\" not found."},
    };
    for (const Case& c : cases) {
        const Echoed got = typed({}, c.lines);
        EXPECT_EQ(got.shown, (Lines{"<" + c.template_ + "> " + c.english})) << c.lines[0];
        EXPECT_EQ(got.english, (Lines{c.english})) << c.lines[0];
    }
}

TEST(EchoTemplates, JoinNamesWhatItMadeInATemplateOfItsOwn) {
    const Echoed got =
        typed({"line 0,0 10,0 ", "line 10,0 20,0 "}, {"join", "all", ""});
    EXPECT_EQ(got.shown,
              (Lines{"<{found} found, {total} total> 2 found, 2 total",
                     "<{n} objects joined into 1 polyline> 2 objects joined into 1 polyline"}));
    EXPECT_EQ(got.english, (Lines{"2 found, 2 total", "2 objects joined into 1 polyline"}));
}

TEST(EchoTemplates, AttsyncCountsOneReferenceOrMany) {
    namespace attribs = zendral_engine::cmd::blocks::attribs;
    struct Case {
        attribs::SyncResult done;
        std::string_view english;
        std::string text;
    };
    const std::vector<Case> cases = {
        {{"DOOR", 1}, "ATTSYNC block {name}: {n} reference synchronized.",
         "ATTSYNC block DOOR: 1 reference synchronized."},
        {{"DOOR", 0}, "ATTSYNC block {name}: {n} references synchronized.",
         "ATTSYNC block DOOR: 0 references synchronized."},
        {{"{n}", 3}, "ATTSYNC block {name}: {n} references synchronized.",
         "ATTSYNC block {n}: 3 references synchronized."},
    };
    for (const Case& c : cases) {
        const UserText said = attribs::synchronized_text(c.done);
        EXPECT_EQ(said.english, c.english) << c.text;
        EXPECT_EQ(said.text(), c.text);
    }
}

// A runner's argument error shown as a bare message keeps its template, so
// that a typed step echoes it in the language; its English is the bare text.
TEST(EchoTemplates, ABareArgumentErrorKeepsItsTemplate) {
    namespace prompts = zendral_engine::cmd::layer::prompts;
    const EngineError with_template = EngineError::invalid_params(
        "laydel", UserText("Cannot delete the current layer \"{name}\".", {{"name", "Walls"}}));
    const EngineError bare = prompts::as_message(with_template);
    EXPECT_EQ(bare.text(), "Cannot delete the current layer \"Walls\".");
    EXPECT_EQ(prompts::message(with_template), "Cannot delete the current layer \"Walls\".");
    EXPECT_EQ(bare.user_text(tagged),
              "<Cannot delete the current layer \"{name}\".> Cannot delete the current layer "
              "\"Walls\".");
    // Any other error is its whole text, untranslated.
    const EngineError other = EngineError::unknown_command("nope");
    EXPECT_EQ(prompts::as_message(other).user_text(tagged), other.text());
}

} // namespace
} // namespace echo_templates_test
