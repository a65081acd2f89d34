#include "session/unavailable.hpp"

#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

namespace {

// Every reason the enabled checks give (command_table.cpp, the clipboard's,
// the Block Editor's and the reference editor's checks), as its template. A
// template holds at most one placeholder, so a reason is read back into its
// value unambiguously: what stands between the template's text before the
// placeholder and its text after it.
const std::vector<UserText>& reason_templates() {
    static const std::vector<UserText> templates = {
        UserText("no drawing open"),
        UserText("no active document"),
        UserText("nothing selected"),
        UserText("the clipboard is empty"),
        UserText("the clipboard holds objects from this drawing; Paste to Original Coordinates "
                 "pastes into another drawing"),
        UserText("The Block Editor is not open."),
        UserText("The Block Editor is already open on \"{name}\"; close it first (BCLOSE)."),
        UserText("The Block Editor is open on the current drawing; there is no block to save "
                 "under another name."),
        UserText("Not available in the Block Editor (editing \"{name}\"); close it first (BCLOSE)."),
        UserText("no block reference is being edited (REFEDIT)"),
    };
    return templates;
}

} // namespace

std::optional<UserText> reason_said(std::string_view reason) {
    for (const UserText& t : reason_templates()) {
        const std::string_view templ = t.english;
        const std::size_t open = templ.find('{');
        if (open == std::string_view::npos) {
            if (reason == templ) return t;
            continue;
        }
        const std::size_t close = templ.find('}', open);
        const std::string_view before = templ.substr(0, open);
        const std::string_view after = templ.substr(close + 1);
        if (reason.size() < before.size() + after.size() || !reason.starts_with(before) ||
            !reason.ends_with(after))
            continue;
        UserText said = t;
        said.values = {{templ.substr(open + 1, close - open - 1),
                        std::string(reason.substr(before.size(),
                                                  reason.size() - before.size() - after.size()))}};
        return said;
    }
    return std::nullopt;
}

std::optional<EngineError> refusal(const Session& session, const CommandSpec& spec) {
    std::optional<std::string> reason;
    if (spec.enabled != nullptr) reason = spec.enabled(session);
    if (!reason && session.hooks.refused_in_editor)
        reason = session.hooks.refused_in_editor(session, spec.name);
    if (!reason) return std::nullopt;
    EngineError refused = EngineError::unavailable(std::string(spec.name), std::move(*reason));
    auto& unavailable = std::get<EngineError::Unavailable>(refused.v);
    unavailable.said = reason_said(unavailable.reason);
    return refused;
}

} // namespace zendral_engine
