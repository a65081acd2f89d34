// The expression field in toolkit frames: however the focus leaves it
// (Enter, Tab, Escape, a click elsewhere) a changed, non-empty text is
// handed back once, trimmed; an empty or unchanged one is dropped; the
// caller's text shows again once the field is left.
#include <gtest/gtest.h>

#include <imgui.h>

#include "../palette_rig.hpp"
#include "dialogs/expr_field.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::parametric {
namespace expr_field_test {

constexpr int kTab = 9;
constexpr int kEscape = 27;
constexpr int kBackspace = 8;

// One field showing "10", its answers collected frame by frame.
struct Field {
    test::Toolkit kit;
    std::vector<std::string> committed;
    std::string current = "10";

    Field() {
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_Tab] = kTab;
        io.KeyMap[ImGuiKey_Escape] = kEscape;
        io.KeyMap[ImGuiKey_Backspace] = kBackspace;
        kit.content = [this] {
            if (auto typed = expr_field("qp_test_field", current)) committed.push_back(*typed);
            control::record_last_item("field", "textfield", std::nullopt);
            // A second field for Tab to move to.
            (void)expr_field("qp_test_other", "0");
            ImGui::Button("elsewhere");
            control::record_last_item("elsewhere", "button", std::nullopt);
        };
        kit.frames(2);
    }
    // Focus the field and replace its text.
    void retype(std::string_view text) {
        kit.select_all_and_type("field", text);
    }
    void key(int k) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[k] = true;
        kit.frame();
        io.KeysDown[k] = false;
        kit.frames(2);
    }
};

TEST(ParametricExprField, EveryWayOfLeavingCommitsAChangedText) {
    struct Case {
        const char* how;
        std::function<void(Field&)> leave;
    };
    const Case cases[] = {
        {"Enter", [](Field& f) { f.key(test::kEnterKey); }},
        {"Tab", [](Field& f) { f.key(kTab); }},
        {"Escape", [](Field& f) { f.key(kEscape); }},
        {"a click elsewhere", [](Field& f) { f.kit.click("elsewhere"); f.kit.frames(2); }},
    };
    for (const Case& c : cases) {
        Field f;
        f.retype("12");
        EXPECT_TRUE(f.committed.empty()) << c.how << ": nothing while typing";
        c.leave(f);
        EXPECT_EQ(f.committed, std::vector<std::string>{"12"}) << c.how;
        f.kit.frames(3);
        EXPECT_EQ(f.committed.size(), 1u) << c.how << ": handed back once";
    }
}

TEST(ParametricExprField, EmptyOrUnchangedTextsAreDroppedAndBlanksTrimmed) {
    struct Case {
        const char* typed;
        std::vector<std::string> committed;
    };
    const Case cases[] = {
        {"", {}},
        {"  10  ", {}},
        {"  12  ", {"12"}},
        {"d1 * 2", {"d1 * 2"}},
    };
    for (const Case& c : cases) {
        Field f;
        f.retype(c.typed);
        f.key(test::kEnterKey);
        EXPECT_EQ(f.committed, c.committed) << "'" << c.typed << "'";
    }
}

TEST(ParametricExprField, TypingSurvivesAChangeOfTheShownValue) {
    Field f;
    f.retype("3");
    f.current = "11"; // the caller's value changes while the field is focused
    f.kit.frames(2);
    f.kit.type("4");
    f.key(test::kEnterKey);
    EXPECT_EQ(f.committed, std::vector<std::string>{"34"});
}

} // namespace expr_field_test
} // namespace zendral_ui::parametric
