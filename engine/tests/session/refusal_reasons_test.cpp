// Every reason an enabled check (or the Block Editor) gives for refusing a
// command is read back into its template, so that the command line shows the
// reason in the interface's language; the catalogs are keyed by those
// templates, and the catalog check finds every template among the sources.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "session/unavailable.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace refusal_reasons_test {
namespace {

using nlohmann::json;
using zendral_engine::Session;
using zendral_engine::UserText;
using zendral_engine::testing::Harness;

// The reason each check gives in this session, for every command of the
// table, and the Block Editor's refusal of the commands it keeps out.
std::set<std::string> reasons_in(const Session& s) {
    std::set<std::string> out;
    for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs()) {
        if (spec.enabled != nullptr)
            if (std::optional<std::string> reason = spec.enabled(s)) out.insert(*reason);
        if (s.hooks.refused_in_editor)
            if (std::optional<std::string> reason = s.hooks.refused_in_editor(s, spec.name))
                out.insert(*reason);
    }
    return out;
}

// Each state a check tells apart, and the reasons the table gives in it.
// Every one of them has its template, whose text with the value read back
// in is the reason again.
TEST(RefusalReasons, EveryCheckReasonIsReadBackIntoItsTemplate) {
    std::set<std::string> all;
    const auto gather = [&](const Session& s) {
        for (const std::string& r : reasons_in(s)) all.insert(r);
    };

    // No drawing at all.
    gather(Session::empty());

    // A drawing, nothing selected, an empty clipboard, no editor open.
    Harness fresh;
    gather(fresh.session());

    // The clipboard holds this drawing's line.
    Harness copied;
    Session& cs = copied.session();
    auto drawn = cs.execute("line", json{{"points", {{0, 0}, {10, 0}}}});
    ASSERT_TRUE(drawn.ok());
    const json made = drawn->get();
    const json handle = made.contains("handle") ? made["handle"] : made.at("handles").at(0);
    ASSERT_TRUE(cs.execute("copyclip", json{{"handles", json::array({handle})}}).ok()) << made;
    gather(cs);

    // The Block Editor on a block, and on the drawing itself.
    Harness block;
    ASSERT_TRUE(block.session().execute("bedit", {{"name", "DOOR"}, {"create", true}}).ok());
    gather(block.session());
    Harness current;
    ASSERT_TRUE(current.session().execute("bedit", {{"name", "<Current Drawing>"}}).ok());
    gather(current.session());

    const std::set<std::string> want = {
        "no drawing open",
        "no active document",
        "nothing selected",
        "the clipboard is empty",
        "the clipboard holds objects from this drawing; Paste to Original Coordinates pastes "
        "into another drawing",
        "The Block Editor is not open.",
        "The Block Editor is already open on \"DOOR\"; close it first (BCLOSE).",
        "The Block Editor is already open on \"<Current Drawing>\"; close it first (BCLOSE).",
        "The Block Editor is open on the current drawing; there is no block to save under "
        "another name.",
        "Not available in the Block Editor (editing \"DOOR\"); close it first (BCLOSE).",
        "Not available in the Block Editor (editing \"<Current Drawing>\"); close it first "
        "(BCLOSE).",
        "no block reference is being edited (REFEDIT)",
    };
    EXPECT_EQ(all, want);
    for (const std::string& reason : all) {
        const std::optional<UserText> said = zendral_engine::reason_said(reason);
        ASSERT_TRUE(said) << "a check's reason with no template: " << reason;
        EXPECT_EQ(said->text(), reason);
    }
}

// The value between a template's text before and after its placeholder is
// read back as written; a text that only looks like a template is none.
TEST(RefusalReasons, AReasonIsReadBackOnlyWhenItIsItsTemplateWhole) {
    struct Case {
        std::string reason;
        std::optional<std::string_view> english;
        std::string name; // the value read back, if any
    };
    const Case cases[] = {
        {"nothing selected", "nothing selected", ""},
        {"Nothing selected", std::nullopt, ""},
        {"nothing selected.", std::nullopt, ""},
        {"The Block Editor is already open on \"{x}\"; close it first (BCLOSE).",
         "The Block Editor is already open on \"{name}\"; close it first (BCLOSE).", "{x}"},
        {"The Block Editor is already open on \"\"; close it first (BCLOSE).",
         "The Block Editor is already open on \"{name}\"; close it first (BCLOSE).", ""},
        {"The Block Editor is already open on \"", std::nullopt, ""},
        {"Not available in the Block Editor (editing \"A\"); close it first (BCLOSE)",
         std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const std::optional<UserText> said = zendral_engine::reason_said(c.reason);
        ASSERT_EQ(said.has_value(), c.english.has_value());
        if (!said) continue;
        EXPECT_EQ(said->english, *c.english);
        EXPECT_EQ(said->text(), c.reason);
        if (said->values.empty()) {
            EXPECT_EQ(c.name, "");
        } else {
            EXPECT_EQ(said->values.front().text, c.name);
        }
    }
}

} // namespace
} // namespace refusal_reasons_test
