// NEW and QNEW: a plain metric or imperial drawing (as the arguments say, else
// as MEASUREINIT says), or a drawing read from a template file (the one named
// in the arguments, else QNEWTEMPLATE).
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../file_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/sysvars/process_settings.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::file {

using nlohmann::json;
using zendral_base::fail;

namespace {

constexpr std::string_view kNew = "new";

// A header point whose two coordinates are finite.
std::optional<zendral_geom::Vec2> finite_point(const zendral_model::Header& header,
                                               std::string_view name) {
    const zendral_model::HVal* v = header.get(name);
    if (v == nullptr) return std::nullopt;
    const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value);
    if (p == nullptr || !std::isfinite(p->value.x) || !std::isfinite(p->value.y))
        return std::nullopt;
    return zendral_geom::Vec2{p->value.x, p->value.y};
}

// The new drawing of a template path.
EngineResult<JsonValue> from_template(Session& session, const std::string& path) {
    const IoHooks* io = IO.get();
    if (io == nullptr) return fail(bad(kNew, kNoFileFormats));
    auto bytes = detail::read_whole_file(path);
    if (!bytes) return fail(bad(kNew, "template " + path + ": " + bytes.error()));
    auto drawing = io->read(*bytes, path);
    if (!drawing) return fail(bad(kNew, "template " + path + ": " + drawing.error()));

    // Template and plain drawings share one count of new drawings.
    ++session.untitled_count;
    const std::string title = "Drawing" + std::to_string(session.untitled_count);
    const std::size_t index = session.open_drawing(std::move(*drawing), title, std::nullopt);

    // An empty template shows its limits, when they make a rectangle.
    DocState& doc = session.docs[index];
    if (doc.drawing->extents(zendral_model::Space::model()).is_empty()) {
        const auto low = finite_point(doc.drawing->header, "LIMMIN");
        const auto high = finite_point(doc.drawing->header, "LIMMAX");
        if (low && high && low->x < high->x && low->y < high->y) {
            const zendral_geom::Vec2 centre{(low->x + high->x) * 0.5, (low->y + high->y) * 0.5};
            doc.set_view_quiet(View{centre, std::max(high->y - low->y, 1e-6)});
        }
    }
    return JsonValue(json{{"index", index}, {"title", title}, {"template", path}});
}

} // namespace

std::optional<EngineResult<JsonValue>> templates::run_new(Session& session, const json& args) {
    std::string path;
    const json* given = member(args, "template");
    if (given != nullptr && !given->is_null()) {
        if (!given->is_string())
            return EngineResult<JsonValue>(fail(bad(kNew, "`template` must be a file path")));
        if (auto checked = path_param(kNew, args, "template"); !checked)
            return EngineResult<JsonValue>(fail(checked.error()));
        const std::string_view trimmed =
            zendral_base::utf8::trim(given->get_ref<const std::string&>());
        // "." and blanks ask for no template, also over QNEWTEMPLATE.
        if (trimmed.empty() || trimmed == ".") return std::nullopt;
        path = std::string(trimmed);
    } else if (const json* metric = member(args, "metric");
               metric != nullptr && !metric->is_null()) {
        // Whoever chooses the units chooses a plain drawing.
        return std::nullopt;
    } else {
        path = qnew_template();
        if (path.empty()) return std::nullopt;
    }
    return from_template(session, path);
}

EngineResult<JsonValue> run_new(Session& session, const json& args) {
    if (auto made = templates::run_new(session, args)) return std::move(*made);
    // Units asked for with the command win (only a boolean asks for metric);
    // otherwise the user's choice of units for new drawings.
    const json* given = member(args, "metric");
    const bool metric = given != nullptr && !given->is_null() ? bool_or(args, "metric", false)
                                                              : MEASUREINIT.load() == 1;
    const std::size_t index = session.new_drawing(metric);
    return JsonValue(json{{"index", index}, {"title", session.docs[index].name}});
}

} // namespace zendral_engine::cmd::file
