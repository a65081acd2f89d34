// The step OPEN runs on every opened document: the drawing's references are
// loaded, the view is fitted to what they brought, and the outcome of each
// load is echoed. Loading does not make the document modified.
#include <algorithm>
#include <cmath>
#include <memory>

#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_engine/cmd/xref/xref.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::xref {

void after_open(Session& session, std::size_t index) {
    if (index >= session.docs.size()) return;
    DocState& doc = session.docs[index];
    const bool has_refs = std::any_of(doc.drawing->blocks.begin(), doc.drawing->blocks.end(),
                                      [](const auto& entry) { return entry.second->path.has_value(); });
    if (!has_refs) return;

    zendral_model::Drawing copy = *doc.drawing;
    const std::vector<load::Outcome> outcomes = load::load_all(copy, doc.path);
    doc.drawing = std::make_shared<zendral_model::Drawing>(std::move(copy));
    // The loaded contents are not a change of the document.
    doc.saved = doc.drawing;

    const zendral_geom::Bounds2 ext = doc.drawing->extents(zendral_model::Space::model());
    if (ext.min.x <= ext.max.x && ext.min.y <= ext.max.y) {
        const zendral_geom::Vec2 center{(ext.min.x + ext.max.x) / 2.0, (ext.min.y + ext.max.y) / 2.0};
        const double ext_w = ext.max.x - ext.min.x;
        const double ext_h = ext.max.y - ext.min.y;
        const double from_width =
            ext_w * session.canvas_size.y / std::max(session.canvas_size.x, 1.0);
        double height = std::isnan(from_width) ? ext_h : std::max(ext_h, from_width);
        height = std::max(height * 1.1, 1e-6);
        if (std::isfinite(center.x) && std::isfinite(center.y) && !std::isinf(height))
            doc.store_view(View{center, height});
    }

    echo_all(session, outcomes);
}

} // namespace zendral_engine::cmd::xref
