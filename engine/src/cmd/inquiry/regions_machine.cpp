// The typed region commands: SUBTRACT's two selections, and the
// select-then-run starters of UNION, INTERSECT and MASSPROP.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "zendral_engine/cmd/inquiry/regions.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::inquiry::regions {

using zendral_base::fail;
using zendral_model::Handle;

Prompt SubtractM::prompt(const Session&) {
    return phase.prompt();
}

EngineResult<Step> SubtractM::begin(Session& session) {
    // The regions to subtract from are always picked afresh: a pick-first
    // selection cannot say which of the two sets it is.
    phase = machines::SelectPhase{};
    session.echo(UserText("Select regions to subtract from .."));
    return Step::Continue;
}

EngineResult<Step> SubtractM::input(Session& session, Input in) {
    const machines::SelectOutcome outcome = phase.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
    std::vector<Handle> chosen = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
    if (!from) {
        from = std::move(chosen);
        phase = machines::SelectPhase{};
        session.set_selection({});
        session.echo(UserText("Select regions to subtract .."));
        return Step::Continue;
    }
    const std::vector<Handle> keep = std::move(*from);
    from.reset();
    auto done = subtract(session, keep, chosen);
    if (!done) {
        // Refused with the drawing unchanged: start again from the regions to
        // subtract from.
        phase = machines::SelectPhase{};
        return fail(done.error());
    }
    const nlohmann::json& value = done->get();
    if (const auto m = value.find("message"); m != value.end() && m->is_string()) {
        const std::string& text = m->get_ref<const std::string&>();
        if (!text.empty()) session.echo(text);
    }
    session.set_selection({});
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_union(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<machines::SelectRun>("union", "UNION"));
}

EngineResult<std::unique_ptr<Interactive>> start_subtract(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SubtractM>());
}

EngineResult<std::unique_ptr<Interactive>> start_intersect(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("intersect", "INTERSECT"));
}

EngineResult<std::unique_ptr<Interactive>> start_massprop(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("massprop", "MASSPROP"));
}

} // namespace zendral_engine::cmd::inquiry::regions
