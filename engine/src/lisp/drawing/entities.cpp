/*
 * Lets Lisp programs read and change the current drawing's entities as lists of DXF groups. ENTGET
 * turns an entity into groups through a codec and those into a list; ENTMAKE and ENTMOD go the
 * other way through entity_from_list, and ask for a writable drawing with doc_mut only after the
 * list has been accepted. ENTNEXT and ENTLAST read a sorted handle list cached in the environment.
 * ENTDEL moves an entity into the environment's deleted map and, called again with the same name,
 * puts it back from there.
 */
#include "zendral_engine/lisp/drawing/entities.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "cmd/edit/selecttools.hpp"
#include "lisp/builtins.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/sysvars/sysvars.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::lisp::drawing {

namespace {

using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;
using zendral_model::Space;
namespace dxf = zendral_dxf;
using FlowResult = zendral_base::Result<Flow, LispError>;

FlowResult ent_name(Handle h) {
    return flow_value(Value(Ename{h}));
}

// Group integers are 64-bit here and Lisp integers 32-bit. Values out of range stop at the limit
// instead of wrapping: 3000000000 becomes 2147483647.
std::int32_t ent_saturate(std::int64_t n) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The number a group holds, when it holds one.
std::optional<double> ent_group_number(const dxf::Value& v) {
    // Integers and booleans count as numbers too, true being 1.0; text and binary data give none.
    // An integer is clamped first, so it matches what ent_group_value would give for the same
    // group.
    if (auto* r = std::get_if<dxf::Value::Real>(&v.v)) return r->value;
    if (auto* i = std::get_if<dxf::Value::Int>(&v.v))
        return static_cast<double>(ent_saturate(i->value));
    if (auto* b = std::get_if<dxf::Value::Bool>(&v.v)) return b->value ? 1.0 : 0.0;
    return std::nullopt;
}

Value ent_group_value(const dxf::Value& v) {
    return std::visit(
        [](const auto& x) -> Value {
            using T = std::decay_t<decltype(x)>;
            // Binary data becomes a string just as text does. The last branch takes what is left,
            // the booleans, as 1 or 0.
            if constexpr (std::is_same_v<T, dxf::Value::Str> ||
                          std::is_same_v<T, dxf::Value::Binary>)
                return Value::str(x.value);
            else if constexpr (std::is_same_v<T, dxf::Value::Real>)
                return Value::real(x.value);
            else if constexpr (std::is_same_v<T, dxf::Value::Int>)
                return Value::integer(ent_saturate(x.value));
            else
                return Value::integer(x.value ? 1 : 0);
        },
        v.v);
}

// NaN and the infinities become 0.0, so a failed calculation in a program can't carry them into an
// entity's groups.
double ent_finite(double x) {
    return std::isfinite(x) ? x : 0.0;
}

// The document the functions work on, when there is one.
const DocState* ent_doc(const Session& session) {
    // The pointer goes into session.docs, so it must not be kept across anything that adds or
    // removes documents.
    return session.has_document() ? &session.docs[session.current] : nullptr;
}

// The entity of a handle in model space or a layout of the current drawing.
const Entity* ent_find(const Session& session, Handle h) {
    // Null stands for several cases at once: no document, a document without a drawing, an unknown
    // handle or an empty entity pointer. A result is borrowed from the drawing and has to be used
    // before the drawing changes.
    const DocState* doc = ent_doc(session);
    if (!doc || !doc->drawing) return nullptr;
    const zendral_model::EntityPtr* e = doc->drawing->entity(h);
    return e && *e ? e->get() : nullptr;
}

// The handle of an ENAME argument, or the kind error naming it.
zendral_base::Result<Handle, LispError> ent_handle_arg(const Value& v) {
    if (const Ename* e = v.get<Ename>()) return e->handle;
    return fail(LispError::bad_arg("lentityp", v));
}

const dxf::Value* ent_first_group(const std::vector<dxf::Tag>& groups, std::int32_t code) {
    for (const dxf::Tag& g : groups)
        if (g.code == code) return &g.value;
    return nullptr;
}

// The attributes of a block reference are records of their own after the
// reference's, so its group list does not hold them; they are taken over from
// the reference that a list replaces, or giving back the list that ENTGET
// made would wipe them. (A 3D polyline, whose vertices are such records too,
// is not made from a list at all.)
void ent_keep_sub_records(const EntityKind& old, EntityKind& made) {
    // Both pointers are tested because get gives null for another kind, so nothing is copied
    // unless the old and the new entity are both of the kind in question.
    const auto* from = old.get<zendral_model::Insert>();
    auto* to = made.get<zendral_model::Insert>();
    if (from && to) to->attribs = from->attribs;
    // An old-style polyline is read and written by programs as the
    // lightweight record; it stays old-style in the drawing.
    const auto* old_pl = old.get<zendral_model::LwPolyline>();
    auto* new_pl = made.get<zendral_model::LwPolyline>();
    if (old_pl && new_pl) new_pl->heavy = old_pl->heavy;
}

} // namespace

// These are the codes of x coordinates only. The matching y has the code plus 10 and z the code
// plus 20, so 10 goes with 20 and 30, and 210 with 220 and 230. Codes such as 20 are left out, so
// one standing alone is treated as a plain group.
bool is_point_code(std::int32_t code) {
    return (code >= 10 && code <= 18) || (code >= 110 && code <= 112) || code == 210 ||
           (code >= 1010 && code <= 1013);
}

std::vector<Value> groups_to_list(std::span<const dxf::Tag> groups) {
    std::vector<Value> out;
    out.reserve(groups.size());
    std::size_t i = 0;
    while (i < groups.size()) {
        const std::int32_t c = groups[i].code;
        if (!is_point_code(c)) {
            out.push_back(Value::cons(Value::integer(c), ent_group_value(groups[i].value)));
            ++i;
            continue;
        }
        // An x that holds no number is read as 0.0, so the group still appears in the list.
        const double x = ent_group_number(groups[i].value).value_or(0.0);
        std::optional<double> y;
        // y counts only when it is the very next group, has the code plus 10 and holds a number.
        // Otherwise x becomes a plain pair and one group is used up, so the next one is read on
        // its own.
        if (i + 1 < groups.size() && groups[i + 1].code == c + 10)
            y = ent_group_number(groups[i + 1].value);
        if (!y) {
            out.push_back(Value::cons(Value::integer(c), Value::real(x)));
            ++i;
            continue;
        }
        std::optional<double> z;
        // z is looked for only once y was found. When it is missing, i moves on by 2 and the third
        // group gets its own turn.
        if (i + 2 < groups.size() && groups[i + 2].code == c + 20)
            z = ent_group_number(groups[i + 2].value);
        if (z) {
            out.push_back(
                Value::list({Value::integer(c), Value::real(x), Value::real(*y), Value::real(*z)}));
            i += 3;
        } else {
            out.push_back(Value::list({Value::integer(c), Value::real(x), Value::real(*y)}));
            i += 2;
        }
    }
    return out;
}

// Collects the type and the tags from the list, fills in a layer, and lets the codec build the
// entity. The result carries no handle or space; the caller decides those. Errors name the faulty
// element, but ENTMAKE and ENTMOD answer nil for any of them.
zendral_base::Result<ListEntity, LispError> entity_from_list(const Session& session,
                                                             const Value& list) {
    std::optional<std::string> type;
    std::vector<dxf::Tag> groups;
    ListIter it(list);
    while (auto element = it.next()) {
        if (element->kind() != Kind::List) return fail(LispError::bad_arg("listp", *element));
        const Value car = element->car();
        const Int* code = car.get<Int>();
        if (!code) return fail(LispError::bad_arg("fixnump", car));
        const std::int32_t c = code->value;
        // The cdr serves both shapes of group: (8 . "0") gives the string, (10 1.0 2.0) gives the
        // list (1.0 2.0).
        const Value v = element->cdr();
        if (c == 0) {
            const Str* s = v.get<Str>();
            if (!s) return fail(LispError::bad_arg("stringp", v));
            // Upper-casing lets a program write "line" for "LINE". If the list has several 0
            // groups, the last one counts.
            type = zendral_base::utf8::ascii_upper(s->view());
            continue;
        }
        // These groups are skipped whatever they hold, so a list from ENTGET can be given back as
        // it is. Among them are -1 and 410, which ENTGET adds itself: the entity name and the
        // layout name say which entity was read, not what it is made of.
        if (c == -1 || c == 5 || c == 102 || c == 330 || c == 360 || c == 410) continue;
        // A point code with a single number, as in (10 . 5.0), does not enter here and is stored
        // below as a plain group.
        if (is_point_code(c) && v.kind() == Kind::List) {
            const auto p = v.as_point();
            if (!p) return fail(LispError::bad_arg("2D/3D point", v));
            // One list element becomes three tags, the reverse of groups_to_list: (10 1.0 2.0 3.0)
            // turns into 10, 20 and 30. The z tag is written for a 2D point too.
            groups.push_back({c, dxf::Value::Real{ent_finite(p->x)}});
            groups.push_back({c + 10, dxf::Value::Real{ent_finite(p->y)}});
            groups.push_back({c + 20, dxf::Value::Real{ent_finite(p->z)}});
            continue;
        }
        if (const Int* n = v.get<Int>()) {
            groups.push_back({c, dxf::Value::Int{n->value}});
        } else if (const Real* r = v.get<Real>()) {
            groups.push_back({c, dxf::Value::Real{ent_finite(r->value)}});
        } else if (const Str* s = v.get<Str>()) {
            groups.push_back({c, dxf::Value::Str{std::string(s->view())}});
        } else if (const Ename* e = v.get<Ename>()) {
            // An entity name is stored as its handle in hex text, since tags have no entity name
            // kind.
            groups.push_back({c, dxf::Value::Str{e->handle.hex()}});
        } else {
            return fail(LispError::bad_arg("DXF group value", v));
        }
    }
    if (!type) return fail(LispError::catchable("bad DXF group: no entity type (0)"));
    // A list without a layer goes on the current one, read from CLAYER, or on "0" when that gives
    // no string. The tag is put in front of the groups already collected.
    if (!ent_first_group(groups, 8)) {
        std::string layer = "0";
        if (auto current = sysvars::get(session, "CLAYER"); current && current->is_string())
            layer = current->get<std::string>();
        groups.insert(groups.begin(), dxf::Tag{8, dxf::Value::Str{std::move(layer)}});
    }
    // The codec is a hook that may not be set; without one, no list can be turned into an entity.
    const cmd::file::EntityCodec* codec = cmd::file::CODEC.get();
    if (!codec) return fail(LispError::catchable(std::string(cmd::file::kNoEntityLists)));
    std::optional<Entity> made = codec->from_groups(*type, groups);
    // An entity of unknown kind is refused as well, even though the codec returned something.
    if (!made || made->kind.id() == KindId::Unknown)
        return fail(
            LispError::catchable("bad DXF group: " + *type + " can't be made from this list"));
    return ListEntity{std::move(*type), std::move(made->common), std::move(made->kind)};
}

// Gives the handles of model space and all layouts in ascending order. The list is shared and
// constant, so a caller's copy of the pointer stays valid when the cache is replaced. With no
// drawing the list is empty and the cache is left alone.
std::shared_ptr<const std::vector<Handle>> handles_in_order(const Session& session, Env& env) {
    const DocState* doc = ent_doc(session);
    if (!doc || !doc->drawing) return std::make_shared<const std::vector<Handle>>();
    HandleOrder& kept = env.handle_order;
    // Both the drawing object and the revision have to match; if either differs, the list is built
    // again.
    if (kept.handles && kept.drawing == doc->drawing.get() && kept.revision == doc->revision)
        return kept.handles;
    const Drawing& d = *doc->drawing;
    std::size_t total = d.model.size();
    for (const zendral_model::Layout& layout : d.layouts) total += layout.entities.size();
    // The charge is one unit per entity and is made before the list is built. A call answered from
    // the cache returns earlier and charges nothing here.
    charge_work(total);
    std::vector<Handle> all;
    all.reserve(total);
    // Each space's handles are one run; a space whose draw order was never
    // changed is already ascending, so a run is sorted only when it is not,
    // and the runs are then merged instead of sorting everything.
    std::vector<std::size_t> ends{0};
    // ends holds the borders between runs: spaces with 3, 2 and 4 handles give {0, 3, 5, 9}. An
    // empty space adds no border, so there are no empty runs to merge.
    const auto add_run = [&](const zendral_model::EntityStore& store) {
        if (store.empty()) return;
        const std::vector<Handle> run = store.handles();
        const auto begin = all.insert(all.end(), run.begin(), run.end());
        if (!std::is_sorted(begin, all.end())) std::sort(begin, all.end());
        ends.push_back(all.size());
    };
    add_run(d.model);
    for (const zendral_model::Layout& layout : d.layouts) add_run(layout.entities);
    // Neighbouring runs merge pairwise until one is left.
    while (ends.size() > 2) {
        std::vector<std::size_t> merged{0};
        std::size_t i = 0;
        for (; i + 2 < ends.size(); i += 2) {
            const auto at = [&](std::size_t k) {
                return all.begin() + static_cast<std::ptrdiff_t>(ends[k]);
            };
            std::inplace_merge(at(i), at(i + 1), at(i + 2));
            merged.push_back(ends[i + 2]);
        }
        // With an odd number of runs the last has no partner, so its border is carried over to the
        // next round.
        if (i + 1 < ends.size()) merged.push_back(ends.back());
        ends = std::move(merged);
    }
    // The whole record is replaced together, so the handles stay matched with the drawing and
    // revision they were read from.
    kept = HandleOrder{doc->drawing.get(), doc->revision,
                       std::make_shared<const std::vector<Handle>>(std::move(all))};
    return kept.handles;
}

FlowResult entget(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 2)) return fail(*e);
    auto h = ent_handle_arg(args[0]);
    if (!h) return fail(h.error());
    const Entity* entity = ent_find(*ctx.session, *h);
    // A name that finds nothing, such as that of a deleted entity, gives nil and no error, so a
    // program can test for it.
    if (!entity) return flow_value(Value());
    const cmd::file::EntityCodec* codec = cmd::file::CODEC.get();
    if (!codec) return fail(LispError::catchable(std::string(cmd::file::kNoEntityLists)));
    const Drawing& d = *ent_doc(*ctx.session)->drawing;
    auto [type, groups] = codec->to_groups(d, *entity);
    // The codec writes nothing for an entity of a type the model does not
    // know; the list still names the type it was read with.
    if (type.empty()) type = cmd::selecttools::dxf_type_name(entity->kind);
    const std::optional<Space> space = d.space_of(*h);
    // Model space has no layout name, so "Model" stands in for it.
    const std::string space_name = space && space->layout() ? *space->layout() : "Model";

    std::vector<Value> out;
    // The 3 extra places are for the groups added here: -1, 0 and 410.
    out.reserve(groups.size() + 3);
    out.push_back(Value::cons(Value::integer(-1), args[0]));
    out.push_back(Value::cons(Value::integer(0), Value::str(std::move(type))));
    bool placed = false;
    for (Value& g : groups_to_list(groups)) {
        // True only for the first (100 . "AcDbEntity") pair, after which the 410 group goes. A
        // list without that pair gets no 410 group.
        const bool marks_entity = !placed && g.kind() == Kind::List && [&] {
            const Value car = g.car();
            const Value cdr = g.cdr();
            const Int* i = car.get<Int>();
            const Real* r = car.get<Real>();
            const Str* s = cdr.get<Str>();
            return ((i && i->value == 100) || (r && r->value == 100.0)) && s &&
                   s->view() == "AcDbEntity";
        }();
        out.push_back(std::move(g));
        if (marks_entity) {
            out.push_back(Value::cons(Value::integer(410), Value::str(space_name)));
            placed = true;
        }
    }
    return flow_value(Value::list(std::move(out)));
}

// Only a surplus argument is an error; every other refusal gives nil, and success gives back the
// list itself.
FlowResult entmake(Ctx& ctx, std::vector<Value> args) {
    if (args.size() > 1) return fail(too_many());
    if (args.empty() || args[0].is_nil()) return flow_value(Value());
    Session& session = *ctx.session;
    auto made = entity_from_list(session, args[0]);
    if (!made) return flow_value(Value());
    const DocState* doc = ent_doc(session);
    if (!doc || !doc->drawing) return flow_value(Value());
    // Refusals come before the drawing is taken for writing, so a refused
    // list leaves the document's drawing object, and so its saved state, as
    // it was.
    const Space target = session.space();
    if (!doc->drawing->space(target) || !doc->drawing->has_free_handle()) return flow_value(Value());
    auto d = session.doc_mut();
    if (!d) return flow_value(Value());
    // Adding makes the entity's layer when it is missing, and only once the
    // entity is sure to go in.
    auto added = (*d)->add(target, std::move(made->common), std::move(made->kind));
    if (!added) return flow_value(Value());
    session.touch();
    return flow_value(std::move(args[0]));
}

FlowResult entmod(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    std::optional<Handle> h;
    ListIter it(args[0]);
    while (auto element = it.next()) {
        if (element->kind() != Kind::List) continue;
        const Value car = element->car();
        const Int* i = car.get<Int>();
        const Real* r = car.get<Real>();
        // The code may be an integer or a real. The search ends at the first -1 group even if that
        // holds no entity name, and the call is then refused.
        if (!(i && i->value == -1) && !(r && r->value == -1.0)) continue;
        const Value name = element->cdr();
        if (const Ename* e = name.get<Ename>()) h = e->handle;
        break;
    }
    if (!h) return fail(LispError::bad_arg("lentityp", Value()));
    Session& session = *ctx.session;
    const Entity* existing = ent_find(session, *h);
    if (!existing) return flow_value(Value());
    auto made = entity_from_list(session, args[0]);
    if (!made) return flow_value(Value());
    // The type in the list must be the one the entity already has, case ignored, so a LINE can't
    // be turned into a CIRCLE this way.
    if (!zendral_base::utf8::ascii_iequal(made->type,
                                          cmd::selecttools::dxf_type_name(existing->kind)))
        return flow_value(Value());
    // Done before doc_mut, because existing points into the drawing as it was until then.
    ent_keep_sub_records(existing->kind, made->kind);
    auto d = session.doc_mut();
    if (!d) return flow_value(Value());
    // The name is copied now because made->common is moved away inside the change, and
    // ensure_layer still needs it afterwards.
    const std::string layer = made->common.layer;
    auto changed = (*d)->modify_entity(*h, [&](Entity& e) {
        e.common = std::move(made->common);
        e.kind = std::move(made->kind);
    });
    if (!changed) return flow_value(Value());
    (*d)->ensure_layer(layer);
    session.touch();
    return flow_value(std::move(args[0]));
}

// Works as a switch: an entity in the drawing is removed and remembered, one that is not is looked
// up among those remembered and put back.
FlowResult entdel(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    auto h = ent_handle_arg(args[0]);
    if (!h) return fail(h.error());
    Session& session = *ctx.session;
    const DocState* doc = ent_doc(session);
    if (!doc || !doc->drawing) return flow_value(Value());
    Env& env = *ctx.env;

    if (const std::optional<Space> where = doc->drawing->space_of(*h)) {
        auto d = session.doc_mut();
        if (!d) return flow_value(Value());
        zendral_model::EntityPtr removed = (*d)->remove_entity(*h);
        if (!removed) return flow_value(Value());
        // The space is kept with the entity so that it can go back where it was. If the map
        // already holds this handle, the newer entity replaces the older.
        env.deleted.insert_or_assign(*h, DeletedEntity{*where, std::move(removed)});
        session.touch();
        return ent_name(*h);
    }

    // Only what this environment deleted can come back; an unknown handle gives nil.
    auto kept = env.deleted.find(*h);
    if (kept == env.deleted.end()) return flow_value(Value());
    // An entity whose layout has gone stays deleted: dropping it would lose
    // it for good, and the layout may come back (by undo, or by a layout of
    // that name made again) for a later call to restore it into.
    if (!doc->drawing->space(kept->second.space)) {
        const std::string* layout = kept->second.space.layout();
        const std::string why = "entity " + h->hex() + " stays deleted: layout \"" +
                                (layout ? *layout : std::string()) + "\" no longer exists\n";
        // The null target sends the notice to the environment's output. It is charged like printed
        // text, so it can fail, and that error then becomes the call's own.
        auto written = emit(env, why, nullptr);
        if (!written) return fail(written.error());
        return flow_value(Value());
    }
    auto d = session.doc_mut();
    if (!d) return flow_value(Value());
    zendral_model::EntityStore* store = (*d)->space_mut(kept->second.space);
    if (!store) return flow_value(Value());
    // A copy goes into the drawing and the map entry is erased only after that, so each earlier
    // return leaves the entity available for another try.
    store->push(Entity(*kept->second.entity));
    env.deleted.erase(kept);
    session.touch();
    return ent_name(*h);
}

FlowResult entupd(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    auto h = ent_handle_arg(args[0]);
    if (!h) return fail(h.error());
    // Only an entity that is in the drawing counts as a change: a name that
    // finds nothing must not leave the document looking edited.
    if (!ent_find(*ctx.session, *h)) return flow_value(Value());
    ctx.session->touch();
    return ent_name(*h);
}

FlowResult entnext(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 0, 1)) return fail(*e);
    const bool first = args.empty() || args[0].is_nil();
    std::optional<Handle> after;
    if (!first) {
        auto h = ent_handle_arg(args[0]);
        if (!h) return fail(h.error());
        after = *h;
    }
    const auto order = handles_in_order(*ctx.session, *ctx.env);
    // given remembers the position handed out last, so a walk from entity to entity needs no
    // search at each step. It is only a hint: the position is checked against the list's size and
    // the handle before it is used.
    std::size_t& given = ctx.env->handle_order.given;
    std::size_t next = 0;
    if (after) {
        if (given < order->size() && (*order)[given] == *after) {
            // Past every copy of the handle, as the search would be, should a
            // broken drawing hold one handle twice.
            next = given + 1;
            while (next < order->size() && (*order)[next] == *after) ++next;
        } else {
            // Finds the first handle above the given one, which need not be in the drawing any
            // more: with 10 and 30 left after 20 was deleted, asking for the one after 20 gives
            // 30.
            next = static_cast<std::size_t>(std::upper_bound(order->begin(), order->end(), *after) -
                                            order->begin());
        }
    }
    if (next >= order->size()) return flow_value(Value());
    given = next;
    return ent_name((*order)[next]);
}

FlowResult entlast(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 0, 0)) return fail(*e);
    const auto order = handles_in_order(*ctx.session, *ctx.env);
    if (order->empty()) return flow_value(Value());
    // The last entity is the one with the highest handle over all spaces, whatever the draw order.
    return ent_name(order->back());
}

FlowResult handent(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 1)) return fail(*e);
    const Str* text = args[0].get<Str>();
    if (!text) return fail(LispError::bad_arg("stringp", args[0]));
    const std::optional<Handle> h = Handle::parse_hex(text->view());
    // Text that is no hex number and a handle that is not in the drawing both give nil, so an
    // entity removed by ENTDEL is not found until it is put back.
    if (!h || !ent_find(*ctx.session, *h)) return flow_value(Value());
    return ent_name(*h);
}

} // namespace zendral_engine::lisp::drawing
