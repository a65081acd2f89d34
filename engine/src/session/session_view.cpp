// The session's share of realtime zoom: the canvas reports vertical drags,
// which zoom the current view while the typed ZOOM waits in its realtime step.
#include <algorithm>
#include <cmath>

#include "cmd/view/view.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

EngineResult<void> Session::realtime_zoom(double dy) {
    if (!running || !running->name.starts_with("zoom") || !std::isfinite(dy)) return {};
    const std::optional<Prompt> prompt = current_prompt();
    if (!prompt || prompt->message != cmd::view::kRealtimePrompt) return {};
    if (!has_document()) return zendral_base::fail(EngineError::no_document());

    DocState& doc = docs[current];
    const double e = std::clamp(-dy / std::max(canvas_size.y / 2.0, 1.0), -16.0, 16.0);
    const double factor = std::pow(2.0, e);
    const View v = doc.view();
    const View next{v.center, std::clamp(v.height / factor, 1e-9, 1e12)};
    if (next.center.is_finite() && std::isfinite(next.height) && next.height > 1e-12)
        doc.store_view(next);
    ++doc.revision;
    return {};
}

} // namespace zendral_engine
