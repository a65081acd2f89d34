// The Interface Language dialog: its list, a choice applied at once through
// `ui.language` with the dialog staying open, and its labels in the new
// language from the next frame.
#include "i18n/language_dialog.hpp"

#include <gtest/gtest.h>

#include "../dialog_rig.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::dialogs {
namespace language_dialog_test {

using zendral_engine::Session;

struct LanguageDialog : ::testing::Test {
    test::DialogRig rig;
    CadApp app = CadApp::make(Session::empty());
    LanguageDialog() {
        app.system_languages = {"C"};
        app.ui_state.dialog = "language";
    }
    ~LanguageDialog() override { i18n::set_current("en"); }
    // A frame as the application draws it: the language in effect first.
    void frame() {
        i18n::set_current(app.language());
        rig.frame(app);
    }
};

TEST_F(LanguageDialog, ListsTheFourteenPreferencesInOrder) {
    // A window that fits its contents shows from its second frame.
    frame();
    frame();
    ASSERT_TRUE(rig.widget("Auto (system language)", "combo"));
    rig.click(app, "Auto (system language)", "combo");
    const std::vector<std::string> want = {
        "Auto (system language)", "English",  "Українська", "Português (Brasil)", "Deutsch",
        "Español",                "Čeština",  "Русский",    "Français",           "简体中文",
        "Italiano",               i18n::preference_name(i18n::Preference::Ko), "Svenska",
        "العربية"};
    EXPECT_EQ(rig.labels("item"), want);
}

TEST_F(LanguageDialog, AChoiceAppliesAtOnceAndTheDialogStaysOpen) {
    frame();
    frame();
    rig.choose(app, "Auto (system language)", "Deutsch");
    EXPECT_EQ(app.ui_state.interfaceLanguage, i18n::Preference::De);
    EXPECT_EQ(app.ui_state.dialog, "language");
    frame();
    frame();
    // The closed box shows the choice; the Auto entry is now in German.
    ASSERT_TRUE(rig.widget("Deutsch", "combo"));
    rig.click(app, "Deutsch", "combo");
    EXPECT_EQ(rig.labels("item").front(), std::string(i18n::tr("de", "Auto (system language)")));
    EXPECT_NE(rig.labels("item").front(), "Auto (system language)");
    // Back to English: every label English again, still open.
    rig.click(app, "English", "item");
    EXPECT_EQ(app.ui_state.interfaceLanguage, i18n::Preference::En);
    frame();
    EXPECT_EQ(app.language(), "en");
    EXPECT_EQ(app.ui_state.dialog, "language");
    ASSERT_TRUE(rig.widget("English", "combo"));
}

// Run by the test without script fonts: a language the fonts cannot show is
// chosen, and the interface stays in English with the reason on the status
// line.
TEST_F(LanguageDialog, WithoutAFontChineseLeavesTheInterfaceInEnglish) {
    if (theme::can_show("zh")) GTEST_SKIP() << "a Chinese font is installed";
    frame();
    frame();
    rig.choose(app, "Auto (system language)", "简体中文");
    EXPECT_EQ(app.ui_state.interfaceLanguage, i18n::Preference::Zh);
    frame();
    EXPECT_EQ(i18n::current(), "en");
    EXPECT_EQ(app.ui_state.dialog, "language");
    ASSERT_TRUE(app.status);
    rig.click(app, "简体中文", "combo");
    EXPECT_EQ(rig.labels("item").front(), "Auto (system language)");
}

} // namespace language_dialog_test
} // namespace zendral_ui::dialogs
