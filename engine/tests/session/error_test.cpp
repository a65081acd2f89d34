#include "zendral_engine/session/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"

namespace {

using zendral_engine::EngineError;
using Lines = std::vector<std::string>;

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

// What the window shows names the command as it is typed, in capitals and
// without quoting marks; a sub-command is named by the word that starts it.
TEST(EngineError, UserTextsNameTheCommandAsTyped) {
    const std::vector<std::pair<EngineError, std::string>> cases = {
        {EngineError::invalid_params("block", "name \"*A\" is not valid"),
         "BLOCK: name \"*A\" is not valid"},
        {EngineError::invalid_params("layer.current", "no layer `Walls`"),
         "CLAYER: no layer \"Walls\""},
        {EngineError::invalid_params("circle.2p", "points coincide"), "CIRCLE: points coincide"},
        {EngineError::invalid_params("no.such", "what"), "NO.SUCH: what"},
        {EngineError::unknown_command("lien"), "Unknown command \"lien\"."},
        {EngineError::unavailable("line", "no active document"),
         "LINE is not available right now: no active document"},
        {EngineError::no_document(), "No drawing is open."},
        {EngineError::message("Nothing selected."), "Nothing selected."},
        {EngineError::internal("trim", "panic"),
         "TRIM: internal error (the drawing was kept as it was): panic"},
        {EngineError::unavailable("xattach", "the `path` is a folder"),
         "XATTACH is not available right now: the \"path\" is a folder"},
    };
    for (const auto& [error, shown] : cases) {
        EXPECT_EQ(error.user_text(), shown) << error.text();
        EXPECT_EQ(error.user_text().find('`'), std::string::npos) << shown;
    }
}

TEST(TypedWord, DottedRowsAreNamedByTheWordThatStartsThem) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"line", "LINE"},
        {"layer.current", "CLAYER"}, // its alias
        {"zoom.in", "ZOOM"},         // the command whose option it is
        {"circle.2p", "CIRCLE"},
        {"radius.measure", "RADIUS.MEASURE"}, // no alias and no RADIUS command
        {"no.such", "NO.SUCH"},
        {"", ""},
    };
    for (const auto& [name, word] : cases) EXPECT_EQ(zendral_engine::typed_word(name), word) << name;
}

// A pick in a menu echoes the command as typed; the typed dotted id and the
// control channel's start keep the table's name.
TEST(PickedCommand, EchoesTheCommandAsAUserTypesIt) {
    zendral_engine::testing::Harness h;
    ASSERT_TRUE(h.session().pick("layer.current").ok());
    EXPECT_EQ(h.echoed().front(), "Command: CLAYER");
    h.escape();
    h.echoed();
    ASSERT_TRUE(h.session().pick("zoom.extents").ok());
    EXPECT_EQ(h.echoed().front(), "Command: ZOOM");
    ASSERT_TRUE(h.session().pick("line").ok());
    EXPECT_EQ(h.echoed().front(), "Command: LINE");
    h.escape();
    h.echoed();
    ASSERT_TRUE(h.session().start("layer.current").ok());
    EXPECT_EQ(h.echoed().front(), "Command: LAYER.CURRENT");
    h.escape();
    // The picked command is the last one, and the recent ones name it.
    ASSERT_TRUE(h.session().pick("layer.current").ok());
    EXPECT_EQ(h.session().last_command, "layer.current");
    EXPECT_EQ(h.session().recent_commands(3),
              (Lines{"layer.current", "line", "zoom"}));
}

} // namespace
