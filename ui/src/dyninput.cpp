// Dynamic input, as far as it is built: no text reads as dynamic input yet,
// so nothing is parsed, locked, completed or constrained.
#include "zendral_ui/dyninput.hpp"

namespace zendral_ui::dyninput {

std::optional<Parsed> parse(std::string_view, const cmdline::DynFrame&) {
    return std::nullopt;
}

bool can_lock_second(std::string_view text, const cmdline::DynFrame& frame) {
    const std::optional<Parsed> p = parse(text, frame);
    return p && p->state == Parsed::State::Both && !p->first.empty() && !p->second.empty();
}

std::optional<std::string> complete(const Parsed&, const cmdline::DynFrame&, zendral_geom::Vec2,
                                    zendral_geom::Vec2) {
    return std::nullopt;
}

zendral_geom::Vec2 constrain(const Parsed&, const cmdline::DynFrame&, bool,
                             zendral_geom::Vec2 cursor) {
    return cursor;
}

} // namespace zendral_ui::dyninput
