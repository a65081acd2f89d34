// SELECT, SELECTALL, AI_DESELECT and Clear: the current drawing's selection
// set from JSON or typed, and the selected objects erased.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <tbb/parallel_for.h>

#include "../machine_detail.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/edit/edit.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/select/select.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::edit {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_geom::Vec2;

// The most entities SELECTALL looks at in one space.
constexpr std::size_t kMaxWalked = 2'000'000;

json selected_result(const Session& session) {
    json handles = json::array();
    const std::vector<Handle> selection = session.selection();
    for (Handle h : selection) handles.push_back(h.hex());
    return json{{"handles", std::move(handles)}, {"selected", selection.size()}};
}

using zendral_engine::cmd::detail::drawing_of;

// The objects the arguments name, tried in the order window, at, fence,
// handles; none of them is the current selection.
EngineResult<std::vector<Handle>> found(Session& session, const json& args) {
    const zendral_model::Space space = session.space();
    if (auto window = points_param(args, "window")) {
        if (window->size() < 2) return fail(bad("select", "window needs 2 corners"));
        const zendral_model::Drawing* drawing = drawing_of(session);
        if (!drawing) return fail(EngineError::no_document());
        const Vec2 a = (*window)[0];
        const Vec2 b = (*window)[1];
        const zendral_geom::Bounds2 rect{{std::min(a.x, b.x), std::min(a.y, b.y)},
                                         {std::max(a.x, b.x), std::max(a.y, b.y)}};
        const json* crossing = member(args, "crossing");
        const bool cross = crossing && crossing->is_boolean() && crossing->get<bool>();
        return select::select_window(*drawing, space, rect, cross);
    }
    if (auto at = point_param(args, "at")) {
        double aperture = 1.5 * session.settings.pickbox * session.pixel_size();
        if (const json* given = member(args, "aperture"); given && given->is_number()) {
            const double v = given->get<double>();
            if (std::isfinite(v)) aperture = v;
        }
        const zendral_model::Drawing* drawing = drawing_of(session);
        if (!drawing) return fail(EngineError::no_document());
        std::vector<Handle> out;
        if (auto hit = select::pick(*drawing, space, at->x, at->y, aperture)) out.push_back(*hit);
        return out;
    }
    if (auto fence = points_param(args, "fence")) {
        const zendral_model::Drawing* drawing = drawing_of(session);
        if (!drawing) return fail(EngineError::no_document());
        return select::select_fence(*drawing, space, *fence);
    }
    const std::vector<Handle> current = session.selection();
    return targets(args, current);
}

// Typed SELECT: the selection phase alone; what it gathers stays selected.
class SelectM final : public Interactive {
  public:
    std::string name() const override { return "SELECT"; }
    Prompt prompt(const Session&) override { return phase.prompt(); }
    EngineResult<Step> input(Session& session, Input in) override {
        const machines::SelectOutcome outcome = phase.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        return Step::Done;
    }

  private:
    machines::SelectPhase phase;
};

} // namespace

EngineResult<JsonValue> run_select(Session& session, const json& args) {
    if (const json* clear = member(args, "clear");
        clear && clear->is_boolean() && clear->get<bool>()) {
        session.set_selection({});
        return JsonValue(json{{"selected", 0}});
    }
    auto objects = found(session, args);
    if (!objects) return fail(objects.error());
    std::vector<Handle> next;
    if (bool_or(args, "add", false)) next = session.selection();
    next.insert(next.end(), objects->begin(), objects->end());
    session.set_selection(std::move(next));
    return JsonValue(selected_result(session));
}

EngineResult<JsonValue> run_selectall(Session& session, const json&) {
    const zendral_model::Drawing* drawing = drawing_of(session);
    if (!drawing) return fail(EngineError::no_document());
    std::vector<Handle> kept;
    if (const zendral_model::EntityStore* store = drawing->space(session.space())) {
        // The store's chunks are walked on every core, each into a list of
        // its own, joined in store order: the same selection as one walk.
        std::vector<std::span<const zendral_model::EntityPtr>> parts;
        std::size_t left = kMaxWalked;
        for (const auto& [id, entities] : store->chunk_slices()) {
            if (left == 0) break;
            parts.push_back(entities.first(std::min(entities.size(), left)));
            left -= parts.back().size();
        }
        std::vector<std::vector<Handle>> taken(parts.size());
        const bool any_hidden = !drawing->hidden.empty();
        const auto walk = [&](std::size_t part) {
            // Objects that follow one another mostly share their layer:
            // whether it shows them and leaves them unlocked is looked up
            // once for each run of objects on it, not once for each object.
            const std::string* run_layer = nullptr;
            bool run_takes = false;
            std::vector<Handle>& out = taken[part];
            out.reserve(parts[part].size());
            for (const zendral_model::EntityPtr& e : parts[part]) {
                const zendral_model::Common& c = e->common;
                if (!c.visible) continue;
                if (run_layer == nullptr || c.layer != *run_layer) {
                    const zendral_model::Layer* layer = drawing->layer(c.layer);
                    run_takes = !layer || (layer->on && !layer->frozen && !layer->locked);
                    run_layer = &c.layer;
                }
                if (!run_takes) continue;
                if (any_hidden && drawing->is_hidden_object(e->handle)) continue;
                out.push_back(e->handle);
            }
        };
        if (store->size() < 16384) {
            for (std::size_t i = 0; i < parts.size(); ++i) walk(i);
        } else {
            tbb::parallel_for(std::size_t{0}, parts.size(), walk);
        }
        std::size_t total = 0;
        for (const std::vector<Handle>& t : taken) total += t.size();
        kept.reserve(total);
        for (const std::vector<Handle>& t : taken) kept.insert(kept.end(), t.begin(), t.end());
    }
    const std::size_t count = kept.size();
    session.set_selection(std::move(kept));
    return JsonValue(json{{"selected", count}});
}

EngineResult<JsonValue> run_deselect(Session& session, const json&) {
    session.set_selection({});
    return JsonValue(json{{"selected", 0}});
}

EngineResult<JsonValue> run_clear(Session& session, const json&) {
    std::vector<Handle> erasable = session.selection();
    std::erase_if(erasable, [&](Handle h) { return curves::is_locked(session, h); });
    if (!session.has_document()) return fail(EngineError::no_document());
    std::size_t erased = 0;
    // The drawing is copied for writing only when something goes, so that a
    // selection of locked objects alone leaves no undo step behind.
    if (!erasable.empty()) {
        auto drawing = session.doc_mut();
        if (!drawing) return fail(drawing.error());
        for (Handle h : erasable) {
            if ((*drawing)->remove_entity(h)) ++erased;
        }
    }
    session.set_selection({});
    return JsonValue(json{{"erased", erased}});
}

EngineResult<std::unique_ptr<Interactive>> start_select(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<SelectM>());
}

} // namespace zendral_engine::cmd::edit
