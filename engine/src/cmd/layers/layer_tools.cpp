// Layer tools that work on objects: move objects to the current layer
// (LAYCUR) or to a named layer (LAYMCH), and make an object's layer current
// (LAYMCUR).
//
// Every target is looked up before the first object moves, so a list that
// names a missing object fails without moving any of the others.
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/layers/layer.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::layer {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

// The missing-entity error of the first target that no space holds.
EngineResult<void> tools_all_exist(const Drawing& drawing, const std::vector<Handle>& handles) {
    for (Handle h : handles)
        if (!drawing.entity(h))
            return fail(
                EngineError(zendral_model::DocError{zendral_model::DocError::NoSuchEntity{h}}));
    return {};
}

// Puts every target on the layer; objects already spelling it so are left
// alone (and not copied).
EngineResult<void> tools_move_to(Drawing& drawing, const std::vector<Handle>& handles,
                                 const std::string& layer) {
    for (Handle h : handles) {
        const zendral_model::EntityPtr* e = drawing.entity(h);
        if (e && (*e)->common.layer == layer) continue;
        auto done = drawing.modify_entity(h, [&](Entity& entity) { entity.common.layer = layer; });
        if (!done) return fail(EngineError(done.error()));
    }
    return {};
}

JsonValue tools_changed(std::size_t count) {
    return JsonValue(json{{"changed", count}});
}

} // namespace

EngineResult<JsonValue> run_laycur(Session& session, const json& args) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    if (auto exist = tools_all_exist(drawing, *handles); !exist) return fail(exist.error());
    const std::string current = current_layer(drawing);
    if (handles->empty()) return tools_changed(0);

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    if (auto moved = tools_move_to(**writable, *handles, current); !moved)
        return fail(moved.error());
    return tools_changed(handles->size());
}

EngineResult<JsonValue> run_laymch(Session& session, const json& args) {
    constexpr std::string_view kCmd = "laymch";
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    const std::optional<std::string_view> given = str_param(args, "layer");
    if (!given) return fail(bad(kCmd, "`layer` is required"));
    // The layer may be created here, so the name follows the rule of every
    // layer name a command makes.
    const std::string layer(zendral_base::utf8::trim(*given));
    if (!valid_name(layer)) return fail(bad(kCmd, "invalid layer name"));

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    if (auto exist = tools_all_exist(drawing, *handles); !exist) return fail(exist.error());
    // Taking the drawing for writing would count as a change.
    if (handles->empty() && drawing.layer(layer)) return tools_changed(0);

    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    Drawing& d = **writable;
    d.ensure_layer(layer);
    if (auto moved = tools_move_to(d, *handles, layer); !moved) return fail(moved.error());
    return tools_changed(handles->size());
}

EngineResult<JsonValue> run_laymcur(Session& session, const json& args) {
    auto names = obj_layers(session, args);
    if (!names) return fail(names.error());
    if (names->empty()) return fail(bad("laymcur", "select an object"));
    auto writable = session.doc_mut();
    if (!writable) return fail(writable.error());
    const std::string& name = names->front();
    (*writable)->header.set_str("CLAYER", name);
    return JsonValue(
        json{{"message", said_message(session, {UserText("{name} is now the current layer.",
                                                         {{"name", std::string(name)}})})}});
}

} // namespace zendral_engine::cmd::layer
