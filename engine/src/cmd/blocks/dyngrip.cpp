/*
 * Lists and drags the grips of a dynamic block reference, for JSON callers and for a click on the
 * canvas. Session::start_dyn_grip looks up the clicked grip, copies it into a DynGripEdit and
 * installs that as the running command. Points given to the edit go through drag, which the JSON
 * runner uses too. Each change is tried on a copy of the drawing that replaces the document's own
 * only after it has succeeded, so a refusal leaves the drawing as it was. The preview runs the
 * same drag on a copy it throws away.
 */
#include "cmd/blocks/dyngrip.hpp"

#include <limits>
#include <memory>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/blocks/block_dynamic.hpp"
#include "cmd/draw/curves.hpp"
#include "zendral_base/json_box.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/guard.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_apply.hpp"
#include "zendral_model/dynblock_grips.hpp"
#include "zendral_model/dynblock_reference.hpp"

namespace zendral_engine::cmd::blocks::dyngrip {

namespace {

using nlohmann::json;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
namespace gdyn = zendral_model::dynblock;
using gdyn::GripPart;

constexpr std::string_view kGrips = "blocks.reference.grips";
constexpr std::string_view kGrip = "blocks.reference.grip";

// Gives null when there is no document. The pointer is borrowed from the session: callers copy the
// drawing before they ask for doc_mut and do not use the pointer afterwards.
const zendral_model::Drawing* dyngrip_drawing(const Session& session) {
    auto state = session.state();
    return state ? (*state)->drawing.get() : nullptr;
}

// A refused change keeps the machine at its prompt with the message.
EngineResult<Step> refused(std::string message) {
    return zendral_base::fail(EngineError::message(std::move(message)));
}

EngineResult<Step> dyngrip_requires_point() {
    return zendral_base::fail(EngineError::message(UserText("Requires a point.")));
}

EntityKind rubber_band(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// Entities a preview leaves out: definitions of attributes (the reference
// shows its own), and masks and solid fills, which would hide the drawing
// under the block while dragging.
bool left_out(const EntityKind& kind) {
    if (kind.get<zendral_model::Attrib>() || kind.get<zendral_model::Wipeout>()) return true;
    const zendral_model::Hatch* h = kind.get<zendral_model::Hatch>();
    // Only a solid hatch is left out; a pattern hatch lets the drawing show through and is kept.
    return h && h->solid;
}

} // namespace

EngineResult<JsonValue> run_grips(Session& session, const json& args) {
    const std::optional<Handle> h = reference_handle(args);
    if (!h) return zendral_base::fail(bad(kGrips, "`handle` is required"));
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    return JsonValue(gdyn::grips::to_json(gdyn::grips::grips(*(*state)->drawing, *h)));
}

EngineResult<JsonValue> run_grip(Session& session, const json& args) {
    const std::optional<Handle> h = reference_handle(args);
    if (!h) return zendral_base::fail(bad(kGrip, "`handle` is required"));
    const json* node = member(args, "node");
    // The JSON library stores signed and unsigned integers apart, so each is compared in its own
    // type; a huge unsigned value read as signed could turn negative and pass. The node 7 fits,
    // 3000000000 is over the 32-bit limit, and 7.0 is a float and refused.
    const bool fits = node && node->is_number_integer() &&
                      (node->is_number_unsigned()
                           ? node->get<std::uint64_t>() <=
                                 std::uint64_t(std::numeric_limits<std::int32_t>::max())
                           : node->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                                 node->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
    if (!fits) return zendral_base::fail(bad(kGrip, "`node` (a parameter's graph id) is required"));
    const std::optional<std::string_view> part_text = str_param(args, "part");
    // A missing part and an unknown part name both end up empty here and share one message.
    const std::optional<GripPart> part = part_text ? gdyn::grips::grip_part_from_name(*part_text) : std::nullopt;
    if (!part) return zendral_base::fail(bad(kGrip, "`part` must be base, end or at"));
    const std::optional<Vec2> to = point_param(args, "to");
    if (!to) return zendral_base::fail(bad(kGrip, "`to` [x, y] is required"));

    // The range check above is what makes the narrowing cast keep its value. A returned string is
    // a refusal; no string means the drag was made.
    if (std::optional<std::string> msg =
            drag(session, *h, static_cast<std::int32_t>(node->get<std::int64_t>()), *part, *to))
        return zendral_base::fail(bad(kGrip, *msg));
    // The state is fetched after the drag, so the properties reported are those of the drawing
    // that has just been put in place.
    auto state = session.state();
    if (!state) return zendral_base::fail(state.error());
    return JsonValue(json{{"properties", reference_properties(*(*state)->drawing, *h)}});
}

std::optional<std::string> drag(Session& session, Handle handle, std::int32_t node, GripPart part,
                                Vec2 to) {
    const zendral_model::Drawing* current = dyngrip_drawing(session);
    if (!current) return EngineError::no_document().text();
    const zendral_model::EntityPtr* e = current->entity(handle);
    if (!e || !(*e)->kind.get<zendral_model::Insert>()) return "`handle` is not a block reference";
    if (curves::is_locked(session, handle)) return "the reference is on a locked layer";
    // The drag works on this copy, so whatever a failing drag_grip has already changed is dropped
    // along with it.
    zendral_model::Drawing copy = *current;
    if (std::optional<std::string> msg = gdyn::apply::drag_grip(copy, handle, node, part, to))
        return msg;
    // The document is asked for only after the drag has succeeded, so a refused drag never opens
    // it for change.
    auto target = session.doc_mut();
    if (!target) return target.error().text();
    **target = std::move(copy);
    return std::nullopt;
}

// Only a linear grip takes a number, since only there does a typed value have a property to set.
// Its grip point is the base of the prompt.
Prompt DynGripEdit::prompt(const Session&) {
    Prompt p = linear ? Prompt::make("** STRETCH ** Specify stretch point or distance",
                                     Accept{.point = true, .number = true, .enter = true})
                      : Prompt::make("** STRETCH ** Specify stretch point",
                                     Accept{.point = true, .enter = true});
    p.base = at;
    return std::move(p).kw({"eXit"});
}

// A point drags the grip, typed text sets the property, and both end the edit on success. A
// refusal returns an error instead of Done, which leaves the edit running for another try.
EngineResult<Step> DynGripEdit::input(Session& session, Input in) {
    std::optional<Vec2> point;
    if (const auto* p = std::get_if<Input::Point>(&in.v)) point = p->p;
    // A deferred input brings its picked point along and is dragged to like a plain point.
    if (const auto* d = std::get_if<Input::Deferred>(&in.v)) point = d->pick;
    if (point) {
        if (std::optional<std::string> msg = dyngrip::drag(session, handle, node, part, *point))
            return refused(std::move(*msg));
        return Step::Done;
    }
    if (const auto* t = std::get_if<Input::Text>(&in.v)) {
        if (!linear) return dyngrip_requires_point();
        const zendral_model::Drawing* current = dyngrip_drawing(session);
        if (!current) return zendral_base::fail(EngineError::no_document());
        zendral_model::Drawing copy = *current;
        // The typed text is only trimmed here, so " 12 " arrives as "12"; set_property decides
        // whether the value is acceptable and words the refusal.
        if (std::optional<std::string> msg = gdyn::apply::set_property(
                copy, handle, property, zendral_base::utf8::trim(t->text)))
            return refused(std::move(*msg));
        auto target = session.doc_mut();
        if (!target) return zendral_base::fail(target.error());
        **target = std::move(copy);
        return Step::Done;
    }
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
        // The keyword is compared with the exact spelling offered by the prompt, so the two
        // strings must stay the same.
        if (k->text == "eXit") return Step::Done;
        return dyngrip_requires_point();
    }
    if (std::holds_alternative<Input::Selection>(in.v)) return dyngrip_requires_point();
    // What is left, such as Enter, ends the edit with no change.
    return Step::Done;
}

std::vector<Entity> DynGripEdit::preview(const Session& session, Vec2 cursor) {
    std::vector<Entity> out;
    const zendral_model::Common common = session.current_common();
    const zendral_model::Drawing* current = dyngrip_drawing(session);
    if (current) {
        zendral_model::Drawing copy = *current;
        // drag_grip returns a message when it refuses, so the negation means success. When the
        // cursor is at a place the block cannot follow, only the rubber band is drawn.
        const bool moved = !gdyn::apply::drag_grip(copy, handle, node, part, cursor);
        const zendral_model::EntityPtr* e = moved ? copy.entity(handle) : nullptr;
        const zendral_model::Insert* ins = e ? (*e)->kind.get<zendral_model::Insert>() : nullptr;
        // The definition is looked up in the copy, because the dragged reference and the block it
        // names are to be found there and not in the current drawing.
        const auto* block = ins ? copy.block(ins->block) : nullptr;
        if (block) {
            const zendral_geom::Mat3 m = ins->transform((*block)->base.xy());
            for (const zendral_model::EntityPtr& part_entity : (*block)->entities) {
                // The cap counts block entities alone; the attributes and the rubber band are
                // added after the loop and still appear when it is reached.
                if (out.size() == kMaxPreview) break;
                if (!copy.is_visible(*part_entity) || left_out(part_entity->kind)) continue;
                Entity placed = *part_entity;
                placed.kind.transform(m);
                out.push_back(std::move(placed));
            }
            // Attribute texts are already in drawing coordinates, so unlike the block's entities
            // they are not sent through the matrix.
            for (const zendral_model::Attrib& a : ins->attribs)
                if (!a.invisible)
                    out.push_back(Entity{{}, (*e)->common, EntityKind{a.text}});
        }
    }
    out.push_back(Entity{{}, common, rubber_band(at, cursor)});
    return out;
}

} // namespace zendral_engine::cmd::blocks::dyngrip

namespace zendral_engine {

EngineResult<void> Session::start_dyn_grip(zendral_model::Handle handle, std::int32_t node,
                                           zendral_model::dynblock::GripPart part) {
    // A running command is cancelled before the grips are read, so they are taken from the drawing
    // as the cancel leaves it.
    if (running) cancel();
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    std::optional<zendral_model::dynblock::DynGrip> grip;
    // The list is a temporary that lives as long as the loop, so the match must be moved out of it
    // before the break.
    for (zendral_model::dynblock::DynGrip& g :
         zendral_model::dynblock::grips::grips(*docs[current].drawing, handle)) {
        if (g.node == node && g.part == part) {
            grip = std::move(g);
            break;
        }
    }
    if (!grip) return zendral_base::fail(EngineError::message(UserText("no such grip")));
    // A list grip is refused here, before anything is installed, so no edit ever holds one.
    if (grip->shape == zendral_model::dynblock::GripShape::List)
        return zendral_base::fail(EngineError::message(UserText("a list grip is chosen from, not dragged")));

    auto edit = std::make_unique<cmd::blocks::dyngrip::DynGripEdit>();
    edit->property = grip->property;
    edit->handle = handle;
    edit->at = grip->at;
    edit->node = grip->node;
    edit->linear = grip->shape == zendral_model::dynblock::GripShape::Linear;
    edit->part = grip->part;
    // Installed as a started command is, but already at its prompt; it ends
    // as the grip command, so a change is one undo step.
    auto guarded = std::make_unique<Guarded>(std::move(edit), modifier_source());
    const DocState& doc = docs[current];
    // Records the drawing, selection and document id as they stand before the first input of the
    // edit.
    running = Running{"grip", std::move(guarded), doc.drawing, doc.selection, doc.id};
    window_corner.reset();
    echo(UserText("** STRETCH **"));
    return {};
}

} // namespace zendral_engine
