// A command typed while it is not available is refused in the interface's
// language, its reason too, while the control channel answers in English.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../control_rig.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace refusal_language_test {
namespace {

using nlohmann::json;
using zendral_ui::testing::Rig;
namespace i18n = zendral_ui::i18n;

// With the shipped German catalog: REFCLOSE with no reference being edited,
// and MVIEW while the Block Editor is open on DOOR (a reason with a value).
TEST(RefusalLanguage, ARefusedCommandShowsItsReasonInGermanAndAnswersInEnglish) {
    Rig rig;
    i18n::set_current("de");
    struct English {
        ~English() { i18n::set_current("en"); }
    } english;

    const json no_edit = rig.result("cmdline.input", {{"text", "refclose"}});
    EXPECT_EQ(no_edit["error"],
              "command `refclose` is not available right now: no block reference is being "
              "edited (REFEDIT)");
    EXPECT_EQ(no_edit["output"],
              json::array({"REFCLOSE is not available right now: no block reference is being "
                           "edited (REFEDIT)"}));
    EXPECT_EQ(no_edit["historyShown"].back(),
              "REFCLOSE ist zurzeit nicht verf\xC3\xBCgbar: es wird keine Blockreferenz "
              "bearbeitet (REFEDIT)");

    ASSERT_TRUE(rig.app.session.execute("bedit", {{"name", "DOOR"}, {"create", true}}).ok());
    const json in_editor = rig.result("cmdline.input", {{"text", "mview"}});
    EXPECT_EQ(in_editor["error"],
              "command `mview` is not available right now: Not available in the Block Editor "
              "(editing \"DOOR\"); close it first (BCLOSE).");
    EXPECT_EQ(in_editor["history"].back(),
              "MVIEW is not available right now: Not available in the Block Editor (editing "
              "\"DOOR\"); close it first (BCLOSE).");
    EXPECT_EQ(in_editor["historyShown"].back(),
              "MVIEW ist zurzeit nicht verf\xC3\xBCgbar: Im Blockeditor nicht verf\xC3\xBCgbar "
              "(bearbeitet wird \"DOOR\"); schlie\xC3\x9F"
              "en Sie ihn zuerst (BCLOSE).");
}

} // namespace
} // namespace refusal_language_test
