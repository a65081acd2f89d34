// Small pieces the inquiry queries share.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

#include "zendral_engine/session/doc_state.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"
#include "zendral_model/store.hpp"

namespace zendral_engine::cmd::inquiry::detail {

// Degrees in one radian, for the angles the reports give in degrees.
inline constexpr double kDegreesPerRadian = 57.29577951308232;

// Said in place of a measured result that is not finite (it overflowed),
// which the number formats would otherwise show as "0".
inline constexpr const char* kTooLargeToShow = "The result is too large to show.";

// A real as JSON: null when it is not finite.
inline nlohmann::json number(double v) {
    return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr);
}

inline nlohmann::json point(zendral_geom::Vec2 p) {
    return nlohmann::json::array({number(p.x), number(p.y)});
}

// A JSON integer of 0 or more (a real, even a whole one, is not taken).
inline std::optional<std::uint64_t> whole_number(const nlohmann::json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer()) {
        const auto i = v.get<std::int64_t>();
        if (i >= 0) return static_cast<std::uint64_t>(i);
    }
    return std::nullopt;
}

// An entity of the drawing and whether it lies in a paper-space store.
struct Found {
    const zendral_model::Entity* entity = nullptr;
    bool paper = false;
};

// The entity with the handle: model space first, then each layout's paper
// space in layout order.
inline std::optional<Found> find_entity(const zendral_model::Drawing& d, zendral_model::Handle h) {
    if (const zendral_model::EntityPtr* e = d.model.get(h)) return Found{e->get(), false};
    for (const zendral_model::Layout& layout : d.layouts)
        if (const zendral_model::EntityPtr* e = layout.entities.get(h))
            return Found{e->get(), true};
    return std::nullopt;
}

// The space the queries read: the current layout's paper space, or model
// space. Working through a viewport of the layout does not change it.
inline zendral_model::Space query_space(const DocState& doc) {
    return doc.layout ? zendral_model::Space::paper(*doc.layout) : zendral_model::Space::model();
}

} // namespace zendral_engine::cmd::inquiry::detail
