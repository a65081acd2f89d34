// TIME and STATUS: reports on the current drawing as a whole.
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/inquiry/report.hpp"
#include "zendral_color/color.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/header.hpp"
#include "zendral_model/space.hpp"

namespace zendral_engine::cmd::inquiry {

using nlohmann::json;
using zendral_base::fail;

namespace {

JsonValue message(std::string text) {
    // The object form matters: callers read the text under the key `message`, and TIME and STATUS
    // both answer through this one helper.
    json out = json::object();
    out["message"] = std::move(text);
    return JsonValue(std::move(out));
}

// The current colour of CECOLOR (by layer when missing): its number taken
// modulo 65536, 0 by block, 1 to 255 a palette entry, anything else by layer.
zendral_color::Color current_color(const zendral_model::Header& header) {
    const std::int64_t raw = header.i64("CECOLOR", 256);
    // The remainder of a negative number is negative in C++, so 65536 is added and the remainder
    // taken again to land in 0 to 65535. For example -1 becomes 65535 and reads as by layer, 65537
    // becomes 1, and the default 256 stays 256, which is by layer too.
    const std::int64_t n = ((raw % 65536) + 65536) % 65536;
    if (n == 0) return zendral_color::Color::ByBlock{};
    if (n <= 255) return zendral_color::Color::Index{static_cast<std::uint8_t>(n)};
    return zendral_color::Color::ByLayer{};
}

} // namespace

EngineResult<JsonValue> run_time(Session& session, const json&) {
    auto st = session.state();
    if (!st) return fail(EngineError::no_document());
    const DocState& doc = **st;
    // undo.size() is the number of steps held at this moment, so it is not a running total of
    // edits.
    return message("Drawing revision: " + std::to_string(doc.revision) +
                   "\nEdits recorded: " + std::to_string(doc.undo.size()));
}

EngineResult<JsonValue> run_status(Session& session, const json&) {
    auto st = session.state();
    if (!st) return fail(EngineError::no_document());
    const DocState& doc = **st;
    const zendral_model::Drawing& d = *doc.drawing;
    const zendral_model::Header& header = d.header;

    // Model space and each layout are counted; entities inside block definitions are not.
    std::uint64_t count = d.model.size();
    for (const zendral_model::Layout& layout : d.layouts) count += layout.entities.size();

    // The origin stands in when LIMMIN is missing or holds something other than a point.
    zendral_geom::Vec2 limmin{0.0, 0.0};
    if (const zendral_model::HVal* v = header.get("LIMMIN")) {
        if (const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value))
            limmin = {p->value.x, p->value.y};
    }
    // An empty model space has infinite bounds, which format as 0.
    const zendral_geom::Bounds2 box = d.extents(zendral_model::Space::model());
    const auto dist = [&](double v) { return fmt_d(session, v); };

    std::string text = std::to_string(count) + " objects in " + doc.name;
    text += "\nModel space limits are X: " + dist(limmin.x) + "  Y: " + dist(limmin.y) + "  (Off)";
    text += "\nModel space uses X: " + dist(box.min.x) + "  Y: " + dist(box.min.y);
    // Seventeen spaces are the width of "Model space uses ", which puts this X under the X of the
    // line above.
    text += "\n" + std::string(17, ' ') + "X: " + dist(box.max.x) + "  Y: " + dist(box.max.y);
    text += "\nCurrent layer: " + header.str("CLAYER", "0");
    text += "\nCurrent color: " + current_color(header).name();
    text += "\nCurrent linetype: " + header.str("CELTYPE", "ByLayer");
    return message(std::move(text));
}

} // namespace zendral_engine::cmd::inquiry
