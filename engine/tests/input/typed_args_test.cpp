// Rows without a state machine whose runner needs arguments, typed by name:
// they ask for those arguments at the prompt (a system variable's name for
// its new value) instead of failing, and a JSON object typed right after a
// command's name is that command's arguments.
#include "input/typed_args.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "scratch_dir.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using zendral_engine::command_specs;
using zendral_engine::CommandSpec;
using zendral_engine::EngineError;
using zendral_engine::missing_argument;
using zendral_engine::testing::Harness;
using Strings = std::vector<std::string>;

// The configuration folder named by ZENDRAL_CONFIG_DIR is a scratch folder
// while it lives, so that the rows typed below write nothing of the user's.
class ScratchConfig {
  public:
    ScratchConfig() {
        if (const char* old = std::getenv("ZENDRAL_CONFIG_DIR")) old_ = old;
        ::setenv("ZENDRAL_CONFIG_DIR", dir_.path.c_str(), 1);
    }
    ~ScratchConfig() {
        if (old_)
            ::setenv("ZENDRAL_CONFIG_DIR", old_->c_str(), 1);
        else
            ::unsetenv("ZENDRAL_CONFIG_DIR");
    }
    ScratchConfig(const ScratchConfig&) = delete;
    ScratchConfig& operator=(const ScratchConfig&) = delete;

  private:
    zendral_io::test::ScratchDir dir_{"zendral-typed-args"};
    std::optional<std::string> old_;
};

std::string header_text(const Harness& h, std::string_view name) {
    return h.drawing().header.str(name, "(none)");
}

TEST(TypedArgs, MissingArgumentIsTheNameThatBeginsARequiredMessage) {
    struct Case {
        EngineError error;
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {EngineError::invalid_params("layer.current", "`name` is required"), "name"},
        {EngineError::invalid_params("ltscale", "`scale` (number) is required"), "scale"},
        {EngineError::invalid_params("open", "`path` or `data` (base64) is required"), "path"},
        {EngineError::invalid_params("limits", "`min` ([x, y]) is required"), "min"},
        {EngineError::invalid_params("ltscale", "scale must be positive"), std::nullopt},
        {EngineError::invalid_params("layer.current", "no layer `x` is required"), std::nullopt},
        {EngineError::invalid_params("x", "`` is required"), std::nullopt},
        {EngineError::message("`name` is required"), std::nullopt},
        {EngineError::unavailable("x", "not available yet"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.text());
        EXPECT_EQ(missing_argument(c.error), c.key);
    }
}

// Every row without a state machine, typed by its name alone on a new
// drawing: none answers that an argument is required; the rows whose runner
// needs one ask for it instead.
TEST(TypedArgs, NoTypedRowFailsForAnArgumentItCouldAskFor) {
    const ScratchConfig config;
    Strings asked;
    for (const CommandSpec& spec : command_specs()) {
        if (spec.interactive) continue;
        const std::string name(spec.name);
        SCOPED_TRACE(name);
        Harness h;
        auto r = h.type(name);
        if (!r) {
            EXPECT_EQ(missing_argument(r.error()), std::nullopt) << r.error().text();
            continue;
        }
        if (!h.session().running) continue;
        EXPECT_EQ(h.session().running->name, name);
        EXPECT_TRUE(h.prompt().starts_with(zendral_base::utf8::ascii_upper(name) + " Enter "))
            << h.prompt();
        asked.push_back(name);
        // Escape leaves the drawing as it was.
        const auto before = h.session().docs[h.session().current].drawing;
        h.escape();
        EXPECT_FALSE(h.session().running);
        EXPECT_EQ(h.session().docs[h.session().current].drawing, before);
    }
    for (const char* name : {"layer.current", "layer.new", "ltscale", "dimstyle", "limits", "color",
                             "lweight", "style.rename", "view.set", "getvar", "lisp", "open"}) {
        EXPECT_NE(std::find(asked.begin(), asked.end(), name), asked.end()) << name;
    }
}

// A row's name that is also a system variable asks for the variable's new
// value with the current value as the default; the value goes through the
// row's runner, which refuses what it cannot take and asks again.
TEST(TypedArgs, SystemVariableNamesAskForTheirNewValue) {
    struct Case {
        std::string word;
        std::string prompt;
        std::string refused;         // a value the runner refuses
        std::string refusal;         // what it says
        std::string value;           // a value it takes
        std::string variable;        // the variable then
        std::string expected;        // its text, or its number as text
        Strings echoed_after;        // what taking the value echoes
    };
    const Case cases[] = {
        {"clayer", "LAYER.CURRENT Enter new value for CLAYER <0>:", "nosuch",
         "CLAYER: no layer \"nosuch\"", "Walls Two", "CLAYER",
         "Walls Two", {}},
        {"LTSCALE", "LTSCALE Enter new value for LTSCALE <1.0>:", "0",
         "LTSCALE: scale must be positive", "2.5", "LTSCALE", "2.5",
         {"Regenerating model."}},
        {"dimstyle", "DIMSTYLE Enter new value for DIMSTYLE <ISO-25>:", std::string(256, 'x'),
         "DIMSTYLE: bad style name", "Arch", "DIMSTYLE", "Arch", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Harness h;
        ASSERT_TRUE(h.session().execute("layer.new", nlohmann::json{{"name", "Walls Two"}}));
        h.echoed();
        ASSERT_TRUE(h.type(c.word));
        EXPECT_EQ(h.prompt(), c.prompt);

        const auto before = h.session().docs[h.session().current].drawing;
        ASSERT_TRUE(h.type(c.refused));
        EXPECT_EQ(h.echoed().back(), c.refusal);
        EXPECT_EQ(h.prompt(), c.prompt);
        EXPECT_EQ(h.session().docs[h.session().current].drawing, before);

        ASSERT_TRUE(h.type(c.value));
        EXPECT_FALSE(h.session().running) << h.prompt();
        EXPECT_EQ(h.echoed(), c.echoed_after);
        const auto* value = h.drawing().header.get(c.variable);
        ASSERT_NE(value, nullptr);
        const nlohmann::json read = zendral_model::to_json_value(*value);
        EXPECT_EQ(read.is_string() ? read.get<std::string>() : read.dump(), c.expected);
        // One undo step, and the next word is a command again.
        EXPECT_EQ(h.session().docs[h.session().current].undo.size(), 2u);
        ASSERT_TRUE(h.type("line"));
        EXPECT_EQ(h.session().running->name, "line");
    }

    // Enter keeps the value.
    Harness h;
    ASSERT_TRUE(h.type("clayer"));
    ASSERT_TRUE(h.enter());
    EXPECT_FALSE(h.session().running);
    EXPECT_EQ(header_text(h, "CLAYER"), "0");
    EXPECT_TRUE(h.session().docs[h.session().current].undo.empty());
}

// A row that needs several arguments asks for them in the order its runner
// checks them; a point argument takes a click or typed coordinates, and a
// name that reads as a number is still a name.
TEST(TypedArgs, SeveralArgumentsAreAskedInTurn) {
    Harness h;
    ASSERT_TRUE(h.type("limits"));
    EXPECT_EQ(h.prompt(), "LIMITS Enter min:");
    ASSERT_TRUE(h.click({-5, -2}));
    EXPECT_EQ(h.prompt(), "LIMITS Enter max:");
    ASSERT_TRUE(h.type("100,50"));
    EXPECT_FALSE(h.session().running);
    const auto* min = h.drawing().header.get("LIMMIN");
    const auto* max = h.drawing().header.get("LIMMAX");
    ASSERT_TRUE(min && max);
    EXPECT_EQ(zendral_model::to_json_value(*min), (nlohmann::json{{"x", -5.0}, {"y", -2.0}, {"z", 0.0}}));
    EXPECT_EQ(zendral_model::to_json_value(*max),
              (nlohmann::json{{"x", 100.0}, {"y", 50.0}, {"z", 0.0}}));

    ASSERT_TRUE(h.type("layer.new"));
    EXPECT_EQ(h.prompt(), "LAYER.NEW Enter name:");
    ASSERT_TRUE(h.type("2"));
    EXPECT_FALSE(h.session().running);
    EXPECT_TRUE(h.drawing().layers.index_of("2").has_value());

    ASSERT_TRUE(h.type("layerstate.save"));
    ASSERT_TRUE(h.type("first"));
    ASSERT_TRUE(h.type("layerstate.rename"));
    EXPECT_EQ(h.prompt(), "LAYERSTATE.RENAME Enter from:");
    ASSERT_TRUE(h.type("first"));
    EXPECT_EQ(h.prompt(), "LAYERSTATE.RENAME Enter to:");
    ASSERT_TRUE(h.type("second"));
    EXPECT_FALSE(h.session().running) << h.prompt();
    ASSERT_TRUE(h.session().execute("layerstate.restore", nlohmann::json{{"name", "second"}}));
}

// A script line gives the whole answer, blanks included; Lisp's COMMAND
// reaches the same road.
TEST(TypedArgs, ScriptsGiveTheAnswerOnTheSameLine) {
    Harness h;
    ASSERT_TRUE(h.session().execute("layer.new", nlohmann::json{{"name", "Walls Two"}}));
    ASSERT_TRUE(h.session().script("clayer Walls Two\nltscale\n3\n"));
    EXPECT_EQ(header_text(h, "CLAYER"), "Walls Two");
    EXPECT_EQ(h.drawing().header.f64("LTSCALE", 0.0), 3.0);
    EXPECT_FALSE(h.session().running);
}

// "line", the blank that starts LINE, then a JSON object: the object is the
// arguments of LINE, which makes way without a word; once LINE has taken an
// input, a JSON object is its input like any text.
TEST(TypedArgs, JsonObjectTypedAfterTheCommandsNameIsItsArguments) {
    Harness h;
    ASSERT_TRUE(h.type("line"));
    h.echoed();
    ASSERT_TRUE(h.type(R"({"points": [[0, 0], [1, 1]]})"));
    EXPECT_FALSE(h.session().running);
    EXPECT_EQ(h.drawing().model.size(), 1u);
    for (const std::string& line : h.echoed()) EXPECT_NE(line, "*Cancel*");

    // A row that asks for its argument takes the object the same way.
    ASSERT_TRUE(h.type("ltscale"));
    ASSERT_TRUE(h.type(R"({"scale": 4})"));
    EXPECT_FALSE(h.session().running);
    EXPECT_EQ(h.drawing().header.f64("LTSCALE", 0.0), 4.0);

    // A malformed object names the word as it was typed.
    ASSERT_TRUE(h.type("Line"));
    auto r = h.type(R"({"points": )");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("invalid parameters for `Line`: ")) << r.error().text();
    EXPECT_FALSE(h.session().running);

    ASSERT_TRUE(h.type("line"));
    ASSERT_TRUE(h.type("5,5"));
    ASSERT_TRUE(h.type(R"({"points": [[0, 0], [1, 1]]})"));
    EXPECT_EQ(h.session().running->name, "line");
    EXPECT_EQ(h.drawing().model.size(), 1u);
}

} // namespace
