/*
 * Turns the drawing's TRIMMODE header variable into a yes or no, where only a readable zero means
 * no trimming.
 */
#include "cmd/modify/trim_mode.hpp"

#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::modify {

bool trim_mode(const Session& session) {
    auto state = session.state();
    if (!state) return true;
    const zendral_model::HVal* v = (*state)->drawing->header.get("TRIMMODE");
    if (!v) return true;
    const auto n = v->as_i64();
    return !(n && *n == 0);
}

} // namespace zendral_engine::cmd::modify
