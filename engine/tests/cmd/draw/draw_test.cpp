// What the entity-creating commands share: the added-entity result, the plain
// refusal, and the rows that start LINE and PLINE.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cmd/draw/draw.hpp"
#include "cmd/draw/pline_opts.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace {

using namespace zendral_engine;
using json = nlohmann::json;

TEST(DrawAdded, HandleAsUpperCaseHexadecimal) {
    struct Case {
        std::uint64_t handle;
        const char* text;
    };
    // Each row fixes a detail of the text: 255 gives "FF" in capitals, 4096 gives "1000" without a
    // prefix, and 1 gives "1" without padding.
    const Case cases[] = {{255, "FF"}, {4096, "1000"}, {42, "2A"}, {1, "1"}};
    for (const Case& c : cases) {
        // Comparing whole JSON values also proves that the result has no key besides `handle`, and
        // that the handle is a string, not a number.
        EXPECT_EQ(cmd::draw::added(zendral_model::Handle{c.handle}).get(),
                  json({{"handle", c.text}}));
        EXPECT_EQ(cmd::draw2::added(zendral_model::Handle{c.handle}).get(),
                  json({{"handle", c.text}}));
    }
}

TEST(DrawOther, PlainMessagesAsGiven) {
    for (const EngineError& e : {cmd::draw2::other("Requires a distance."),
                                 cmd::pline_opts::other("Requires a distance.")}) {
        // The variant is checked as well as the text, because another alternative could render to
        // the same words.
        ASSERT_TRUE(std::holds_alternative<EngineError::Message>(e.v));
        EXPECT_EQ(e.text(), "Requires a distance.");
    }
}

TEST(DrawRows, LineAndPlineStartTheirMachines) {
    zendral_engine::testing::Harness h;
    for (const char* name : {"line", "pline"}) {
        const CommandSpec* spec = find_command(name);
        ASSERT_NE(spec, nullptr);
        ASSERT_NE(spec->starter, nullptr) << name;
        auto machine = spec->starter(h.session());
        ASSERT_TRUE(machine) << name;
        // `name` is a `const char*`, so building a `std::string` makes this a comparison of
        // characters and not of pointers.
        EXPECT_EQ((*machine)->name(), name == std::string("line") ? "LINE" : "PLINE");
    }
    // Typed without a drawing, the command does not start.
    Session s = Session::empty();
    auto refused = s.cmdline("line");
    // The refusal has to be established before `error()` is read on the next line, so this check
    // ends the test when the command starts after all.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "command `line` is not available right now: no drawing open");
    EXPECT_FALSE(s.running);
}

} // namespace
