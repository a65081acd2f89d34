/*
 * Turns JSON arguments into calls on the model's dynamic block functions and their results back
 * into JSON. The two reading runners look at the current drawing and answer null for something
 * that exists but is not dynamic, keeping errors for missing arguments and for names or handles
 * that lead nowhere. The setting runner works on its own copy of the drawing and assigns it back
 * as the last step. Both reference runners share the handle parsing and the property list, so
 * their "properties" have the same form.
 */
#include "cmd/blocks/block_dynamic.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "zendral_base/json_box.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock.hpp"
#include "zendral_model/dynblock_apply.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace zendral_engine::cmd::blocks {

namespace {

using nlohmann::json;
using zendral_model::Handle;
namespace mdyn = zendral_model::dynblock;

constexpr std::string_view kDynamic = "blocks.dynamic";
constexpr std::string_view kReference = "blocks.reference";
constexpr std::string_view kReferenceSet = "blocks.reference.set";

// Any block reference qualifies here, dynamic or not. Null stands both for a missing entity and
// for one of another kind, so a caller that wants to tell them apart must look up the entity
// first.
const zendral_model::Insert* dynamic_insert(const zendral_model::Drawing& drawing, Handle h) {
    const zendral_model::EntityPtr* e = drawing.entity(h);
    return e ? (*e)->kind.get<zendral_model::Insert>() : nullptr;
}

} // namespace

std::optional<Handle> reference_handle(const json& args) {
    const json* v = member(args, "handle");
    return v ? handle_value(*v) : std::nullopt;
}

json reference_properties(const zendral_model::Drawing& drawing, Handle h) {
    json list = json::array();
    // Without custom properties the loop is skipped and the result is an empty array, never null.
    if (auto props = mdyn::reference::custom_properties(drawing, h))
        for (const mdyn::CustomProperty& p : props->second)
            list.push_back(mdyn::reference::to_json(p));
    return list;
}

EngineResult<JsonValue> run_dynamic(Session& session, const json& args) {
    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return zendral_base::fail(bad(kDynamic, "`name` is required"));
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    const bool own_definition =
        zendral_base::utf8::ascii_iequal(zendral_base::utf8::trim(*name), "*Model_Space");
    // The drawing's own definition is let through without being looked up in the block table. For
    // other names, an unknown block is an error while a known block without a graph gives null.
    if (!own_definition && drawing.block(*name) == nullptr)
        return zendral_base::fail(bad(kDynamic, "no block `" + std::string(*name) + "`"));
    const std::optional<mdyn::DynamicBlock> graph = mdyn::dynamic_block(drawing, *name);
    if (!graph) return JsonValue(json(nullptr));
    try {
        json out = mdyn::to_json(*graph);
        // Texts of a file may not be valid UTF-8; the result must still be
        // writable, so that is checked here rather than when it is sent.
        (void)out.dump();
        return JsonValue(std::move(out));
    } catch (const json::exception& e) {
        // An exception from the conversion or the trial dump becomes an ordinary error result and
        // does not leave the runner.
        return zendral_base::fail(bad(kDynamic, e.what()));
    }
}

EngineResult<JsonValue> run_reference(Session& session, const json& args) {
    const std::optional<Handle> h = reference_handle(args);
    if (!h) return zendral_base::fail(bad(kReference, "`handle` is required"));
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    const zendral_model::Drawing& drawing = *(*state)->drawing;
    // Tested apart from the kind, so that a wrong handle and an object that is no block reference
    // get different messages.
    if (drawing.entity(*h) == nullptr)
        return zendral_base::fail(bad(kReference, "no object " + h->hex()));
    if (dynamic_insert(drawing, *h) == nullptr)
        return zendral_base::fail(bad(kReference, "`handle` is not a block reference"));
    const std::optional<mdyn::Reference> ref = mdyn::reference::reference(drawing, *h);
    const auto props = mdyn::reference::custom_properties(drawing, *h);
    // The answer needs both parts, so null is returned if either is missing.
    if (!ref || !props) return JsonValue(json(nullptr));
    return JsonValue(json{{"definition", props->first},
                          {"properties", reference_properties(drawing, *h)},
                          {"values", mdyn::reference::values_to_json(ref->values)}});
}

EngineResult<JsonValue> run_reference_set(Session& session, const json& args) {
    const std::optional<Handle> h = reference_handle(args);
    if (!h) return zendral_base::fail(bad(kReferenceSet, "`handle` is required"));
    const std::optional<std::string_view> name = str_param(args, "name");
    if (!name) return zendral_base::fail(bad(kReferenceSet, "`name` is required"));
    std::string value;
    const json* v = member(args, "value");
    // The model takes the value as text: the number 12 becomes "12" and 2.5 becomes "2.5", while a
    // string goes through as it is. A boolean, null, array or object is refused as if no value had
    // been given.
    if (v && v->is_string())
        value = v->get<std::string>();
    else if (v && v->is_number())
        value = v->dump();
    else
        return zendral_base::fail(bad(kReferenceSet, "`value` is required"));

    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    // set_property may change the drawing before it finds a problem. Working on a copy leaves the
    // session's drawing as it was on every failing path below.
    zendral_model::Drawing copy = *(*state)->drawing;
    if (dynamic_insert(copy, *h) == nullptr)
        return zendral_base::fail(bad(kReferenceSet, "`handle` is not a block reference"));
    if (curves::is_locked(session, *h))
        return zendral_base::fail(bad(kReferenceSet, "the reference is on a locked layer"));
    // The result is reversed from the usual sense: a message means failure, none means the
    // property was set.
    if (std::optional<std::string> msg = mdyn::apply::set_property(copy, *h, *name, value))
        return zendral_base::fail(bad(kReferenceSet, *msg));
    // Read from the changed copy, so it shows the new values, and read before the copy is moved
    // away, after which its content can't be relied on.
    json list = reference_properties(copy, *h);
    // Asked for last, so a request that fails a check never requests write access to the document.
    auto target = session.doc_mut();
    if (!target) return zendral_base::fail(target.error());
    **target = std::move(copy);
    return JsonValue(json{{"properties", std::move(list)}});
}

} // namespace zendral_engine::cmd::blocks
