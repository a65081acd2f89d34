#include "zendral_engine/session/error.hpp"

#include <gtest/gtest.h>

namespace {

using zendral_engine::EngineError;

TEST(EngineError, Texts) {
    EXPECT_EQ(EngineError::unknown_command("lien").text(), "unknown command `lien`");
    EXPECT_EQ(EngineError::unavailable("line", "no active document").text(),
              "command `line` is not available right now: no active document");
    EXPECT_EQ(EngineError::invalid_params("circle", "missing `radius`").text(),
              "invalid parameters for `circle`: missing `radius`");
    EXPECT_EQ(EngineError::no_document().text(), "no active document");
    EXPECT_EQ(EngineError::message("Nothing selected.").text(), "Nothing selected.");
    EXPECT_EQ(EngineError::internal("trim", "panic").text(),
              "internal error in `trim` (the drawing was kept as it was): panic");
}

} // namespace
