// COUNT of the objects alike in kind and shape: the shape key of an object is
// its kind's JSON form, moved so that its first grip lies on the origin and
// rounded to six decimals, so that copies placed anywhere share it while
// layer, colour and the other common properties play no part.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "cmd/inquiry/count.hpp"
#include "count_detail.hpp"
#include "inquiry_detail.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine::cmd::inquiry::count {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::Handle;

namespace {

// Deeper than any entity's form; a value nested further is left as it is.
constexpr int kMaxRoundDepth = 64;
// Objects keyed at once by the shape match: past the cap, at most this
// many are keyed for nothing.
constexpr std::size_t kKeySlice = 16384;

} // namespace

void round(json& value, int depth) {
    if (depth > kMaxRoundDepth) return;
    if (value.is_number_float()) {
        const double r = std::round(value.get<double>() * 1e6) / 1e6;
        if (!std::isfinite(r)) {
            value = nullptr;
        } else {
            value = r == 0.0 ? 0.0 : r; // −0 becomes +0
        }
        return;
    }
    if (value.is_array() || value.is_object())
        for (json& item : value) round(item, depth + 1);
}

std::optional<std::string> shape_key(const EntityKind& kind) {
    const std::vector<zendral_geom::Vec2> grips = kind.grips();
    if (grips.empty() || !std::isfinite(grips.front().x) || !std::isfinite(grips.front().y))
        return std::nullopt;
    EntityKind moved = kind;
    moved.transform(zendral_geom::Mat3::translate({-grips.front().x, -grips.front().y}));
    try {
        json form = zendral_model::to_json_value(moved);
        round(form, 0);
        return form.dump();
    } catch (const json::exception&) {
        // A text that is not UTF-8 cannot be written: such an object has no key.
        return std::nullopt;
    }
}

EngineResult<json> count_like(Session& session, const Drawing& drawing, const Scope& scope,
                              bool nested, Handle handle) {
    constexpr std::string_view cmd = "count";
    const std::optional<inquiry::detail::Found> found =
        inquiry::detail::find_entity(drawing, handle);
    if (!found) return fail(bad(cmd, "no object with handle " + handle.hex()));
    const zendral_model::Entity& picked = *found->entity;
    if (const auto* ins = picked.kind.get<zendral_model::Insert>())
        return count_block(session, drawing, scope, nested, ins->block);

    const std::string type = picked.kind.type_name();
    const std::optional<std::string> key = shape_key(picked.kind);
    if (!key) return fail(bad(cmd, "a " + type + " can't be counted by shape"));

    // The objects of the kind, in scope order; their keys are made on every
    // core, a slice at a time, so that a drawing of a million lines of
    // another shape takes a fraction of a second, and the slices stop once
    // the cap is reached.
    std::vector<const zendral_model::Entity*> candidates;
    detail::each_object(drawing, scope, [&](std::string_view, const EntityPtr& e) {
        if (std::strcmp(e->kind.type_name(), type.c_str()) == 0) candidates.push_back(e.get());
        return true;
    });
    std::vector<Handle> kept;
    std::vector<char> alike;
    for (std::size_t start = 0; start < candidates.size() && kept.size() < kMaxHandles;
         start += kKeySlice) {
        const std::size_t end = std::min(candidates.size(), start + kKeySlice);
        alike.assign(end - start, 0);
        tbb::parallel_for(tbb::blocked_range<std::size_t>(start, end, 512),
                          [&](const tbb::blocked_range<std::size_t>& r) {
                              for (std::size_t i = r.begin(); i != r.end(); ++i)
                                  alike[i - start] = shape_key(candidates[i]->kind) == key;
                          });
        for (std::size_t i = start; i < end && kept.size() < kMaxHandles; ++i)
            if (alike[i - start]) kept.push_back(candidates[i]->handle);
    }

    json handles = json::array();
    for (Handle h : kept) handles.push_back(h.hex());
    json out = json::object();
    out["object"] = type;
    out["count"] = kept.size();
    out["handles"] = std::move(handles);
    out["message"] = said_message(
        session, {scope.said({UserText("{type}: {n} like the selected one in model space."),
                              UserText("{type}: {n} like the selected one in layout {layout}."),
                              UserText("{type}: {n} like the selected one in all spaces."),
                              UserText("{type}: {n} like the selected one in the selection.")},
                             {{"type", type}, {"n", std::to_string(kept.size())}})});
    return out;
}

} // namespace zendral_engine::cmd::inquiry::count
