#include "cmd/constraints/bars.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/constraints/autoconstrain.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_constraints/expr.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::constraints {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;

namespace {
namespace bars_local {

struct Family {
    UserText said;            // the result, with the mode (a keyword) as {mode}
    std::string_view command; // in errors
};

Family family_of(BarFamily f) {
    return f == BarFamily::Bars ? Family{UserText("Constraint bars: {mode}"), "constraintbar"}
                                : Family{UserText("Dynamic constraints: {mode}"), "dcdisplay"};
}

EngineResult<JsonValue> bar_cmd(Session& session, BarFamily f, const json& args) {
    std::string mode = "show";
    if (auto text = str_param(args, "mode")) mode = zendral_base::utf8::ascii_lower(*text);
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if ((mode == "show" || mode == "hide") && handles->empty())
        return fail(bad(family_of(f).command, "select objects (or pass `handles`)"));
    return set_bars(session, f, mode, *handles);
}

// The unsigned 32-bit integers of a list, in order; others skipped.
std::vector<std::uint32_t> id_list(const json& list) {
    std::vector<std::uint32_t> ids;
    for (const json& v : list) {
        if (v.is_number_unsigned()) {
            const auto n = v.get<std::uint64_t>();
            if (n <= std::numeric_limits<std::uint32_t>::max())
                ids.push_back(static_cast<std::uint32_t>(n));
        } else if (v.is_number_integer()) {
            const auto n = v.get<std::int64_t>();
            if (n >= 0 && n <= std::numeric_limits<std::uint32_t>::max())
                ids.push_back(static_cast<std::uint32_t>(n));
        }
    }
    return ids;
}

std::string removed_message(Session& session, std::size_t n) {
    return said_message(session,
                        {UserText("{n} constraint(s) removed", {{"n", std::to_string(n)}})});
}

} // namespace bars_local
} // namespace
using namespace bars_local;

EngineResult<JsonValue> set_bars(Session& session, BarFamily f, std::string_view mode,
                                 const std::vector<Handle>& handles) {
    auto state = session.state();
    if (!state) return fail(state.error());
    zendral_model::ParametricSettings s = (*state)->drawing->parametric.settings;
    bool& flag = f == BarFamily::Bars ? s.barsVisible : s.dimsVisible;
    std::vector<Handle>& list = f == BarFamily::Bars ? s.barExceptions : s.dimExceptions;

    if (mode == "show" || mode == "hide") {
        const bool wanted = mode == "show";
        // Taken out first, so each handle stands once; put back at the end
        // when it is to differ from the global flag.
        const std::unordered_set<Handle> given(handles.begin(), handles.end());
        std::erase_if(list, [&](Handle h) { return given.contains(h); });
        if (wanted != flag) {
            // A handle given twice stands where its last mention puts it.
            std::vector<Handle> order;
            std::unordered_set<Handle> seen;
            for (auto it = handles.rbegin(); it != handles.rend(); ++it)
                if (seen.insert(*it).second) order.push_back(*it);
            list.insert(list.end(), order.rbegin(), order.rend());
        }
        if (list.size() > kMaxExceptions) list.resize(kMaxExceptions);
    } else if (mode == "showall" || mode == "hideall") {
        flag = mode == "showall";
        list.clear();
    } else {
        return fail(bad(family_of(f).command,
                        UserText("unknown mode `{mode}`", {{"mode", std::string(mode)}})));
    }

    if (!(s == (*state)->drawing->parametric.settings)) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        (*drawing)->parametric.settings = s;
    }
    json exceptions = json::array();
    for (Handle h : list) exceptions.push_back(h.hex());
    json out = json::object();
    out["visible"] = flag;
    out["exceptions"] = std::move(exceptions);
    UserText said = family_of(f).said;
    said.values = {{"mode", std::string(mode)}};
    out["message"] = said_message(session, {std::move(said)});
    return JsonValue(std::move(out));
}

EngineResult<JsonValue> run_constraintbar(Session& session, const json& args) {
    return bar_cmd(session, BarFamily::Bars, args);
}
EngineResult<JsonValue> run_dcdisplay(Session& session, const json& args) {
    return bar_cmd(session, BarFamily::Dims, args);
}
EngineResult<JsonValue> run_constraintbar_showall(Session& session, const json&) {
    return set_bars(session, BarFamily::Bars, "showall", {});
}
EngineResult<JsonValue> run_constraintbar_hideall(Session& session, const json&) {
    return set_bars(session, BarFamily::Bars, "hideall", {});
}
EngineResult<JsonValue> run_dcdisplay_showall(Session& session, const json&) {
    return set_bars(session, BarFamily::Dims, "showall", {});
}
EngineResult<JsonValue> run_dcdisplay_hideall(Session& session, const json&) {
    return set_bars(session, BarFamily::Dims, "hideall", {});
}

EngineResult<JsonValue> run_delconstraint(Session& session, const json& args) {
    std::optional<std::vector<std::uint32_t>> ids;
    if (const json* list = member(args, "ids"); list != nullptr && list->is_array())
        ids = id_list(*list);
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    if (!ids && handles->empty())
        return fail(bad("delconstraint", "select objects (or pass `handles` / `ids`)"));
    auto state = session.state_mut();
    if (!state) return fail(state.error());
    const Drawing& d = *(*state)->drawing;

    const std::unordered_set<std::uint32_t> id_set =
        ids ? std::unordered_set<std::uint32_t>(ids->begin(), ids->end())
            : std::unordered_set<std::uint32_t>{};
    const std::unordered_set<Handle> handle_set(handles->begin(), handles->end());
    const auto matches = [&](const zendral_model::Constraint& c) {
        if (ids) return id_set.contains(c.id);
        return std::any_of(c.refs.begin(), c.refs.end(), [&](const zendral_model::GeomRef& r) {
            return handle_set.contains(r.handle);
        });
    };
    const auto n = static_cast<std::size_t>(
        std::count_if(d.constraints.begin(), d.constraints.end(), matches));
    json out = json::object();
    out["removed"] = n;
    out["message"] = removed_message(session, n);
    if (n == 0) return JsonValue(std::move(out));

    // Rows already in error before do not block the deletion; a row that
    // loses its value through it does.
    std::unordered_set<std::string> broken_before;
    for (const zendral_constraints::ParamRow& row : zendral_constraints::parameter_table(d))
        if (row.error) broken_before.insert(row.name);
    std::vector<std::string> deleted;
    for (const zendral_model::Constraint& c : d.constraints)
        if (matches(c) && !c.name.empty()) deleted.push_back(c.name);

    auto copy = std::make_shared<Drawing>(d);
    std::erase_if(copy->constraints, matches);
    for (const zendral_constraints::ParamRow& row : zendral_constraints::parameter_table(*copy)) {
        if (!row.error || broken_before.contains(row.name)) continue;
        std::string blamed = deleted.empty() ? std::string() : deleted.front();
        if (auto tree = zendral_constraints::expr::parse(row.expr)) {
            std::vector<std::string> used;
            zendral_constraints::expr::names(*tree, used);
            const auto hit =
                std::find_if(deleted.begin(), deleted.end(), [&](const std::string& name) {
                    return std::find(used.begin(), used.end(), name) != used.end();
                });
            if (hit != deleted.end()) blamed = *hit;
        }
        return fail(EngineError::message("`" + blamed + "` is used by `" + row.name + "`"));
    }
    (*state)->drawing = std::move(copy);
    return JsonValue(std::move(out));
}

// --- SelM ---

std::string SelM::name() const {
    switch (mode) {
    case Mode::AutoConstrain:
        return "AUTOCONSTRAIN";
    case Mode::Delete:
        return "DELCONSTRAINT";
    case Mode::Bars:
        return "CONSTRAINTBAR";
    case Mode::Dims:
        return "DCDISPLAY";
    }
    return "AUTOCONSTRAIN";
}

Prompt SelM::prompt(const Session&) {
    return phase ? phase->prompt() : machines::SelectPhase{}.prompt();
}

EngineResult<Step> SelM::begin(Session& session) {
    machines::SelectPhase start = machines::SelectPhase::begin(session);
    if (start.done) return apply(session, start.picked);
    phase = std::move(start);
    return Step::Continue;
}

EngineResult<Step> SelM::input(Session& session, Input input) {
    if (!phase) phase = machines::SelectPhase{};
    if (std::holds_alternative<Input::Cancel>(input.v)) return Step::Cancelled;
    const std::optional<std::vector<Handle>> chosen = machines::feed_phase(phase, session, input);
    if (!chosen) return Step::Continue;
    if (chosen->empty()) return Step::Done;
    return apply(session, *chosen);
}

Step SelM::apply(Session& session, const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    const json args = {{"handles", std::move(list)}};
    EngineResult<JsonValue> ran = [&]() -> EngineResult<JsonValue> {
        switch (mode) {
        case Mode::AutoConstrain:
            return run_autoconstrain(session, args);
        case Mode::Delete:
            return run_delconstraint(session, args);
        case Mode::Bars:
            return set_bars(session, BarFamily::Bars, "show", handles);
        case Mode::Dims:
            return set_bars(session, BarFamily::Dims, "show", handles);
        }
        return fail(EngineError::message(UserText("unknown mode")));
    }();
    if (ran) {
        echo_message(session, ran->get());
    } else {
        session.echo_text(ran.error());
    }
    session.set_selection({});
    return Step::Done;
}

EngineResult<std::unique_ptr<Interactive>> start_autoconstrain(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelM>(SelM::Mode::AutoConstrain));
}
EngineResult<std::unique_ptr<Interactive>> start_delconstraint(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelM>(SelM::Mode::Delete));
}
EngineResult<std::unique_ptr<Interactive>> start_constraintbar(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelM>(SelM::Mode::Bars));
}
EngineResult<std::unique_ptr<Interactive>> start_dcdisplay(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelM>(SelM::Mode::Dims));
}

} // namespace zendral_engine::cmd::constraints
