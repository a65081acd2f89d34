// Input that fits no rule of the prompt in force is never dropped without a
// word: the session echoes the refusal and asks the same question again, and
// the command goes on exactly as if the input had never been given.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zendral_model/entity.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session.hpp"

namespace {

using zendral_engine::Accept;
using zendral_engine::CommandSpec;
using zendral_engine::EngineResult;
using zendral_engine::Input;
using zendral_engine::Interactive;
using zendral_engine::Prompt;
using zendral_engine::Session;
using zendral_engine::Step;
using zendral_engine::testing::Harness;
using zendral_geom::Vec2;
using Lines = std::vector<std::string>; // typed lines; "" is Enter

constexpr const char* kGeneral = "Point or option keyword required.";

// --- The session's own check, on a machine that answers every input ---

// Counts what reaches it and never refuses anything: all it asks is a point
// (or, after the keyword Text, a line of text).
class Lenient final : public Interactive {
  public:
    std::string name() const override { return "T.LENIENT"; }
    Prompt prompt(const Session&) override {
        if (asking_text) return Prompt::make("Enter a word", Accept{.text = true, .enter = true});
        return Prompt::make("Specify a point", Accept{.point = true, .enter = true}).kw({"Text"});
    }
    EngineResult<Step> input(Session&, Input in) override {
        ++*fed;
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v); k && k->text == "Text")
            asking_text = true;
        return Step::Continue;
    }
    std::shared_ptr<int> fed = std::make_shared<int>(0);
    bool asking_text = false;
};

std::shared_ptr<int> g_fed;

EngineResult<std::unique_ptr<Interactive>> start_lenient(const Session&) {
    auto m = std::make_unique<Lenient>();
    g_fed = m->fed;
    return std::unique_ptr<Interactive>(std::move(m));
}

CommandSpec lenient_row() {
    CommandSpec spec;
    spec.name = "t.lenient";
    spec.title = "Lenient";
    spec.interactive = true;
    spec.starter = &start_lenient;
    spec.enabled = &zendral_engine::has_doc;
    return spec;
}

// Text at a prompt that takes no text, and a point at one that takes no
// point, are refused by the session when the machine lets them pass; what
// the prompt takes passes without a word.
TEST(PromptRefusal, KindsThePromptDoesNotTakeAreRefusedWhenTheMachineSaysNothing) {
    Harness h;
    h.add_command(lenient_row());
    ASSERT_TRUE(h.type("t.lenient").ok());
    (void)h.echoed();

    ASSERT_TRUE(h.type("zork").ok());
    EXPECT_EQ(h.echoed(), Lines{kGeneral});
    ASSERT_TRUE(h.type("5").ok()); // no base point: no direct distance either
    EXPECT_EQ(h.echoed(), Lines{kGeneral});
    ASSERT_TRUE(h.click({1, 2}).ok());
    EXPECT_TRUE(h.echoed().empty());

    ASSERT_TRUE(h.type("t").ok());
    EXPECT_TRUE(h.echoed().empty());
    EXPECT_EQ(h.prompt(), "T.LENIENT Enter a word:");
    ASSERT_TRUE(h.click({1, 2}).ok());
    EXPECT_EQ(h.echoed(), Lines{kGeneral});
    ASSERT_TRUE(h.type("zork").ok());
    EXPECT_TRUE(h.echoed().empty());
    // Every input still reached the machine, which may answer in its own words.
    EXPECT_EQ(*g_fed, 6);
}

} // namespace
