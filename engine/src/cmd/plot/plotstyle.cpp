// PLOTSTYLE: the plot style name of objects, the one new objects receive
// (CPLOTSTYLE), and the report of the current name with the style names the
// drawing's named tables offer. A name is never checked against the tables.
//
// Every target is looked up before the first object changes, so a list that
// names a missing object fails without changing any of the others.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/plot/plotstyle.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_engine::cmd::layout::plotstyle {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::PlotStyleKind;
using zendral_model::PlotStyleTable;
namespace utf8 = zendral_base::utf8;
namespace ps = zendral_model::plotstyle;

constexpr std::string_view kStyleCommand = "plotstyle";
constexpr std::string_view kStyleCurrentVariable = "CPLOTSTYLE";
constexpr std::string_view kStyleByLayer = "ByLayer";
constexpr std::string_view kStyleByBlock = "ByBlock";

EngineResult<std::string> style_name(const json& given) {
    if (!given.is_string()) return fail(bad(kStyleCommand, "`name` must be a plot style name"));
    const std::string_view trimmed = utf8::trim(given.get_ref<const std::string&>());
    if (trimmed.empty()) return fail(bad(kStyleCommand, "the plot style name is empty"));
    if (utf8::ascii_iequal(trimmed, kStyleByLayer)) return std::string(kStyleByLayer);
    if (utf8::ascii_iequal(trimmed, kStyleByBlock)) return std::string(kStyleByBlock);
    return std::string(utf8::first_chars(trimmed, kMostNameChars));
}

// CPLOTSTYLE when it holds text, empty text included.
const std::string* style_current(const Drawing& drawing) {
    const zendral_model::HVal* value = drawing.header.get(kStyleCurrentVariable);
    if (value == nullptr) return nullptr;
    const auto* text = std::get_if<zendral_model::HVal::Str>(&value->value);
    return text != nullptr ? &text->value : nullptr;
}

// The named tables the layouts' page setups use, in layout order (a table
// two layouts use comes twice); when none, every named table the drawing
// knows.
std::vector<PlotStyleTable> style_candidates(const Drawing& drawing) {
    std::vector<PlotStyleTable> tables;
    for (const zendral_model::Layout& layout : drawing.layouts) {
        auto table = ps::plot_style_table(drawing, layout.page.plotStyleTable);
        if (table && table->kind == PlotStyleKind::named) tables.push_back(std::move(*table));
    }
    if (!tables.empty()) return tables;
    for (const std::string& name : ps::plot_style_table_names(drawing)) {
        auto table = ps::plot_style_table(drawing, name);
        if (table && table->kind == PlotStyleKind::named) tables.push_back(std::move(*table));
    }
    return tables;
}

JsonValue style_report(const Drawing& drawing) {
    const std::string* current = style_current(drawing);
    json styles = json::array();
    zendral_model::FoldedSet listed;
    for (const PlotStyleTable& table : style_candidates(drawing))
        for (const zendral_model::PlotStyle& style : table.styles)
            if (listed.insert(style.name).second) styles.push_back(style.name);
    return JsonValue(json{{"current", current != nullptr ? *current : std::string(kStyleByLayer)},
                          {"styles", std::move(styles)}});
}

} // namespace

EngineResult<JsonValue> run_plotstyle(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& drawing = *(*state)->drawing;

    const json* given = member(args, "name");
    if (given == nullptr) return style_report(drawing);
    auto name = style_name(*given);
    if (!name) return fail(name.error());

    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());

    if (handles->empty()) {
        const std::string* current = style_current(drawing);
        // Taking the drawing for writing would count as a change.
        if (current == nullptr || *current != *name) {
            auto writable = session.doc_mut();
            if (!writable) return fail(writable.error());
            (*writable)->header.set_str(kStyleCurrentVariable, *name);
        }
        return JsonValue(json{{"current", *name}});
    }

    // Locked objects are passed over without a word; every other target must
    // exist before anything changes.
    std::vector<Handle> changing;
    changing.reserve(handles->size());
    for (Handle h : *handles) {
        if (curves::is_locked(session, h)) continue;
        if (drawing.entity(h) == nullptr) return fail(bad(kStyleCommand, "no object " + h.hex()));
        changing.push_back(h);
    }

    for (Handle h : changing) {
        const DrawingPtr& now = session.docs[session.current].drawing;
        const zendral_model::EntityPtr* e = now->entity(h);
        if (e != nullptr && (*e)->common.plotStyle.get() == *name) continue;
        auto writable = session.doc_mut();
        if (!writable) return fail(writable.error());
        auto done = (*writable)->modify_entity(
            h, [&](zendral_model::Entity& entity) { entity.common.plotStyle = *name; });
        if (!done) return fail(EngineError(done.error()));
    }
    return JsonValue(json{{"changed", changing.size()}, {"plotStyle", *name}});
}

} // namespace zendral_engine::cmd::layout::plotstyle
