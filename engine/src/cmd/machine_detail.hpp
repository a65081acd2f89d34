// Small pieces that several command machines share: the answers they accept
// most often, and the drawing and entities they look at or preview. A source
// takes each one into its own unnamed namespace with a using-declaration, so
// that a different helper of the same name beside it in a batch is an error
// rather than a silent swap.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "zendral_engine/session/prompt.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_engine::cmd::detail {

inline constexpr Accept kPointOrEnter{.point = true, .enter = true};

inline bool is_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

// The current drawing, or null when no document is open.
inline const zendral_model::Drawing* drawing_of(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// A line in the plane of the drawing, for previews.
inline zendral_model::EntityKind line(zendral_geom::Vec2 a, zendral_geom::Vec2 b) {
    return zendral_model::EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// What one pick at a "Select objects" prompt found: "0 found", or "2 found,
// 5 total" with the size of the whole set.
inline void echo_found(Session& session, std::size_t found, std::size_t total) {
    if (found == 0) {
        session.echo(UserText("0 found"));
        return;
    }
    session.echo(UserText("{found} found, {total} total",
                          {{"found", std::to_string(found)}, {"total", std::to_string(total)}}));
}

// Names as one line of a message: "A, B, C".
inline std::string comma_joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

} // namespace zendral_engine::cmd::detail
