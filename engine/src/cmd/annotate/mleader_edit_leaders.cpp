// Adding leaders to a multileader and taking them away, by JSON and typed.
// Every check comes before the one change, so a refused edit leaves the
// multileader exactly as it was.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/mleader_edit.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::mleader_edit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::MLeader;

namespace {

// Adds leaders to one multileader or removes them, from a JSON call or from typed and clicked
// input. run_edit reads the handle, points, mode and index in one go, while EditM keeps the picked
// handle, the mode and a count from one input to the next; both end in add_leaders or
// remove_leaders. Those two check a copy of the multileader through mle_editable, then make the
// change inside mle_change. A leader is known by its position in the multileader's list, so its
// number holds only until an earlier leader is removed.
constexpr std::string_view kEditCmd = "mleaderedit";

EngineError mle_bad(std::string_view message) {
    return bad(kEditCmd, message);
}

// The multileader the edit applies to, refused when it is gone or locked.
EngineResult<MLeader> mle_editable(const Session& session, Handle handle) {
    const zendral_model::Drawing* d = annotate::drawing_of(session);
    std::optional<MLeader> ml = get_mleader(session, handle);
    if (!d || !ml) return fail(mle_bad("`handle` is not a multileader"));
    // get_mleader has already found this handle, which is why the entity is read below without
    // another check. Keep the two steps in this order.
    const zendral_model::EntityPtr* e = d->entity(handle);
    // A layer that does not exist counts as unlocked.
    const zendral_model::Layer* layer = d->layer((*e)->common.layer);
    if (layer && layer->locked) return fail(mle_bad("the multileader is on a locked layer"));
    // The caller gets a copy to check against; changing it does not change the drawing. The real
    // edit goes through mle_change.
    return std::move(*ml);
}

// Runs the change on the drawing's own entity, with the checks left to the caller. An entity of
// another kind is left alone and still counts as success, so call mle_editable first.
EngineResult<void> mle_change(Session& session, Handle handle,
                              const std::function<void(MLeader&)>& change) {
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    auto changed = (*d)->modify_entity(handle, [&](zendral_model::Entity& e) {
        if (auto* ml = e.kind.get<MLeader>()) change(*ml);
    });
    if (!changed) return fail(EngineError(changed.error()));
    return {};
}

// The leader numbers of "index": one non-negative integer or a list of them.
EngineResult<std::vector<std::size_t>> mle_index_numbers(const json& args) {
    std::vector<std::size_t> numbers;
    const json* index = member(args, "index");
    // A missing or null index gives an empty list rather than an error, because in remove mode the
    // points alone may name the leaders.
    if (!index || index->is_null()) return numbers;
    // A library integer may be stored signed or unsigned, so both are accepted as long as the
    // value is not negative: 0 and 3 pass, while -1 and 2.0 are refused.
    const auto whole = [](const json& v) {
        return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
    };
    if (index->is_array()) {
        for (const json& v : *index) {
            // One bad element refuses the whole list, so no part of it is applied.
            if (!whole(v)) return fail(mle_bad("`index` must be non-negative whole numbers"));
            numbers.push_back(v.get<std::uint64_t>());
        }
        return numbers;
    }
    if (!whole(*index)) return fail(mle_bad("`index` must be a non-negative whole number"));
    numbers.push_back(index->get<std::uint64_t>());
    return numbers;
}

} // namespace

EngineResult<void> add_leaders(Session& session, Handle handle, std::span<const Vec2> arrowheads) {
    auto ml = mle_editable(session, handle);
    if (!ml) return fail(ml.error());
    return mle_change(session, handle, [&](MLeader& m) {
        // Each arrowhead becomes a leader of its own with that single point, at z = 0. New leaders
        // go to the end, so the numbers of the existing ones do not move.
        for (Vec2 p : arrowheads) m.leaders.push_back({{p.x, p.y, 0.0}});
    });
}

EngineResult<void> remove_leaders(Session& session, Handle handle,
                                  std::span<const std::size_t> numbers) {
    auto ml = mle_editable(session, handle);
    if (!ml) return fail(ml.error());
    // The numbers are checked against the length before any erase. With 3 leaders, 0 to 2 are
    // valid and 3 is refused, along with the rest of the list.
    const std::size_t n = ml->leaders.size();
    for (std::size_t i : numbers) {
        if (i >= n)
            return fail(mle_bad("no leader " + std::to_string(i) + " (the multileader has " +
                                std::to_string(n) + ")"));
    }
    std::vector<std::size_t> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    // A repeated number must go, or the second erase would hit whichever leader had moved into the
    // gap. For example, {2, 0, 2} becomes {0, 2}, and leader 2 is erased before leader 0.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return mle_change(session, handle, [&](MLeader& m) {
        // From the highest number down, so each still counts from the start.
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            m.leaders.erase(m.leaders.begin() + static_cast<std::ptrdiff_t>(*it));
    });
}

EngineResult<JsonValue> run_edit(Session& session, const json& args) {
    std::optional<Handle> handle;
    if (const json* given = member(args, "handle")) handle = handle_value(*given);
    // Without a readable handle the target comes from the arguments or the selection, and just the
    // first object is used, even when there are several.
    if (!handle) {
        auto objects = targets(args, session.selection());
        if (!objects) return fail(objects.error());
        if (objects->empty()) return fail(mle_bad("`handle` (a multileader) is required"));
        handle = objects->front();
    }

    std::vector<Vec2> points;
    // A null `points` counts as absent. Both modes use the list: as new arrowheads when adding, as
    // picks when removing.
    if (const json* given = member(args, "points"); given && !given->is_null()) {
        auto read = points_param(args, "points");
        if (!read) return fail(mle_bad("`points` must be [[x,y]...]"));
        if (read->size() > kMaxEditPoints) return fail(mle_bad("too many points"));
        points = std::move(*read);
    }

    bool remove = false;
    if (const auto mode = str_param(args, "mode")) {
        const std::string word = zendral_base::utf8::ascii_lower(*mode);
        if (word == "remove") {
            remove = true;
        } else if (word != "add") {
            return fail(mle_bad("`mode` must be \"add\" or \"remove\""));
        }
    }

    // Adding needs at least one point and does not look at `index`. Each point makes one leader,
    // so the number of points is also the number added.
    if (!remove) {
        if (points.empty()) return fail(mle_bad("`points` (arrowhead locations) is required"));
        auto added = add_leaders(session, *handle, points);
        if (!added) return fail(added.error());
        return JsonValue(json{{"added", points.size()}});
    }

    // This copy is needed to turn points into leader numbers. The locked layer is tested later, in
    // remove_leaders.
    const std::optional<MLeader> ml = get_mleader(session, *handle);
    if (!ml) return fail(mle_bad("`handle` is not a multileader"));
    auto numbers = mle_index_numbers(args);
    if (!numbers) return fail(numbers.error());
    // All picks are resolved against the same unchanged copy, so an earlier pick does not shift
    // the numbers of a later one. They are added to those from `index`.
    for (Vec2 p : points) {
        if (const auto picked = nearest_leader(*ml, p)) numbers->push_back(*picked);
    }
    if (numbers->empty())
        return fail(mle_bad("`points` or `index` (the leaders to remove) is required"));
    auto removed = remove_leaders(session, *handle, *numbers);
    if (!removed) return fail(removed.error());
    // remove_leaders drops duplicates for itself, so the same is done here to report the true
    // count. With index 1 and two points nearest to leader 1, the list is {1, 1, 1} and the answer
    // is 1.
    std::vector<std::size_t> distinct = *numbers;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    return JsonValue(json{{"removed", distinct.size()}});
}

json with_mode(const json& args, std::string_view mode) {
    // Anything but an object is replaced by an empty one, since setting a key on a JSON array or
    // string would throw. The mode set here overrides one the caller gave.
    json out = args.is_object() ? args : json::object();
    out["mode"] = std::string(mode);
    return out;
}

EngineResult<JsonValue> run_edit_add(Session& session, const json& args) {
    return run_edit(session, with_mode(args, "add"));
}

EngineResult<JsonValue> run_edit_remove(Session& session, const json& args) {
    return run_edit(session, with_mode(args, "remove"));
}

// --- The typed leader editing ---

EditM::EditM(bool remove_mode, bool fixed_mode) : remove(remove_mode), fixed(fixed_mode) {
    pick.single = true;
}

Prompt EditM::prompt(const Session&) {
    if (!handle)
        return Prompt::make("Select a multileader",
                            Accept{.point = true, .select = true, .enter = true});
    // Typed words are taken too, so that one the machine passes over (any
    // word at a fixed machine, an unknown one at a switchable machine) is
    // answered by nothing at all rather than by the session's reminder that
    // a point was wanted; typed points still read as points.
    constexpr Accept kPointOrWord{.point = true, .text = true, .enter = true};
    Prompt p = Prompt::make(
        remove ? "Specify leaders to remove" : "Specify leader arrowhead location", kPointOrWord);
    if (fixed) return p;
    // The keyword on offer is the opposite of the current mode, and choosing it flips `remove` in
    // input.
    return std::move(p).kw({remove ? "Add leaders" : "Remove leaders"});
}

EngineResult<Step> EditM::choose(Session& session, const Input& in) {
    const machines::SelectOutcome outcome = pick.feed(session, in);
    if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v)) return Step::Continue;
    // An empty selection ends the command with nothing changed.
    if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
    const std::vector<Handle>& picked =
        std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
    session.set_selection({});
    // The first multileader among the picked objects wins. Once `handle` is set, input stops
    // calling choose and reads points instead.
    for (Handle h : picked) {
        if (get_mleader(session, h)) {
            handle = h;
            return Step::Continue;
        }
    }
    session.echo(UserText("Select a multileader."));
    // A fresh phase replaces the used one, and single must be set again because the constructor's
    // setting went with the old phase.
    pick = machines::SelectPhase{};
    pick.single = true;
    return Step::Continue;
}

EngineResult<Step> EditM::remove_at(Session& session, Vec2 p) {
    // The multileader may have gone since it was picked (an undo in between).
    const std::optional<MLeader> ml = get_mleader(session, *handle);
    if (!ml) return Step::Cancelled;
    const std::optional<std::size_t> nearest = nearest_leader(*ml, p);
    if (!nearest) {
        session.echo(UserText("No leader to remove."));
        return Step::Continue;
    }
    // The span below points at this local, which outlives the call.
    const std::size_t number = *nearest;
    auto removed = remove_leaders(session, *handle, std::span<const std::size_t>(&number, 1));
    if (!removed) return fail(removed.error());
    ++count;
    return Step::Continue;
}

EngineResult<Step> EditM::input(Session& session, Input in) {
    // Cancel is tested first so that it works both while selecting and while placing points.
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (!handle) return choose(session, in);

    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        if (remove) return remove_at(session, point->p);
        // Each click is applied at once through the same checks as the JSON call, so a locked
        // layer is reported at the click.
        auto added = add_leaders(session, *handle, std::span<const Vec2>(&point->p, 1));
        if (!added) return fail(added.error());
        ++count;
        return Step::Continue;
    }

    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = &t->text;
    if (word) {
        // A fixed machine offers no keyword; a switchable one only the other
        // mode. Any other word is passed over without a message, so a stray
        // word typed between clicks does not interrupt the picking.
        if (!fixed && kw_is(*word, "Remove leaders")) {
            remove = true;
        } else if (!fixed && kw_is(*word, "Add leaders")) {
            remove = false;
        }
        return Step::Continue;
    }

    if (std::holds_alternative<Input::Enter>(in.v)) {
        const std::vector<UserText::Value> n{{"n", std::to_string(count)}};
        session.echo(remove ? UserText("{n} leader(s) removed.", n)
                            : UserText("{n} leader(s) added.", n));
        return Step::Done;
    }
    return Step::Continue;
}

// Starts in add mode, with the keyword for switching to removal available.
EngineResult<std::unique_ptr<Interactive>> start_edit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<EditM>(false, false));
}

// Adds only: the fixed flag hides the keyword and makes input ignore it when typed.
EngineResult<std::unique_ptr<Interactive>> start_edit_add(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<EditM>(false, true));
}

// Removes only, with the mode fixed in the same way.
EngineResult<std::unique_ptr<Interactive>> start_edit_remove(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<EditM>(true, true));
}

} // namespace zendral_engine::cmd::mleader_edit
