// Every reason an enabled check (or the Block Editor) gives for refusing a
// command is a message template, and the refusal carries it, so that the
// command line shows the reason in the interface's language while JSON
// callers read its English text; the catalogs are keyed by those templates,
// and the catalog check finds every template among the sources.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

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

// The English text of the reason each check gives in this session, for
// every command of the table, and of the Block Editor's refusal of the
// commands it keeps out. Each refusal made of them carries the reason's
// template, whose text is the reason JSON callers read.
std::set<std::string> reasons_in(const Session& s) {
    std::set<std::string> out;
    const auto add = [&](const zendral_engine::CommandSpec& spec,
                         const std::optional<UserText>& reason) {
        if (!reason) return;
        out.insert(reason->text());
        const std::optional<zendral_engine::EngineError> refused =
            zendral_engine::refusal(s, spec);
        ASSERT_TRUE(refused) << spec.name;
        const auto* unavailable = std::get_if<zendral_engine::EngineError::Unavailable>(&refused->v);
        ASSERT_NE(unavailable, nullptr) << spec.name;
        ASSERT_TRUE(unavailable->said) << "a refusal without its template: " << unavailable->reason;
        EXPECT_EQ(unavailable->said->text(), unavailable->reason);
    };
    for (const zendral_engine::CommandSpec& spec : zendral_engine::command_specs()) {
        if (spec.enabled != nullptr) add(spec, spec.enabled(s));
        if (s.hooks.refused_in_editor) add(spec, s.hooks.refused_in_editor(s, spec.name));
    }
    return out;
}

// Each state a check tells apart, and the reasons the table gives in it.
TEST(RefusalReasons, EveryCheckReasonIsATemplateTheRefusalCarries) {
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
}

} // namespace
} // namespace refusal_reasons_test
