#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/transform.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/finite.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_model/kept_transform.hpp"

namespace zendral_engine::cmd::modify {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_geom::Mat3;
using zendral_geom::Vec2;

namespace {

constexpr double kDegree = 0.017453292519943295;

// The current drawing for writing, taken on first use: a run that changes
// nothing leaves the shared drawing alone and so records no undo step.
class Writer {
  public:
    explicit Writer(Session& s) : session_(s) {}
    EngineResult<Drawing*> get() {
        if (!drawing_) {
            auto d = session_.doc_mut();
            if (!d) return fail(d.error());
            drawing_ = *d;
        }
        return drawing_;
    }

  private:
    Session& session_;
    Drawing* drawing_ = nullptr;
};

json hex_list(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

// The handles an edit changed or made, and the kept records it left out.
EngineResult<JsonValue> handles_result(Session& session, const std::vector<Handle>& handles,
                                       const std::vector<Stayed>& stayed, bool copies) {
    json answer{{"handles", hex_list(handles)}};
    report_stayed(session, answer, stayed, copies);
    return JsonValue(std::move(answer));
}

// The selection is read in place: a million selected objects are copied
// once, into the targets, not first into a copy of the selection.
EngineResult<std::vector<Handle>> targets_of(const Session& session, const json& args) {
    if (!session.has_document()) return targets(args, {});
    return targets(args, session.docs[session.current].selection);
}

// `delta` when it is a point, else `to` − `from`, both required.
EngineResult<Vec2> displacement(std::string_view cmd, const json& args) {
    if (auto delta = point_param(args, "delta")) return *delta;
    auto from = point_req(cmd, args, "from");
    if (!from) return fail(from.error());
    auto to = point_req(cmd, args, "to");
    if (!to) return fail(to.error());
    return *to - *from;
}

// A non-negative JSON integer, 0 read as 1 and capped; anything else is 1.
std::size_t copy_count(const json& args) {
    const json* count = member(args, "count");
    if (!count) return 1;
    std::uint64_t n = 1;
    if (count->is_number_unsigned()) {
        n = count->get<std::uint64_t>();
    } else if (count->is_number_integer() && count->get<std::int64_t>() >= 0) {
        n = static_cast<std::uint64_t>(count->get<std::int64_t>());
    }
    if (n == 0) n = 1;
    return n > kMaxCopyCount ? kMaxCopyCount : static_cast<std::size_t>(n);
}

// Whether any entity of the drawing can lie on a locked layer. Without one
// the per-entity test, a lookup by handle for each target, can be skipped.
// Objects outside the working set of a reference edit are changed like any
// other: the edit's check after the command refuses the whole command and
// says why, where skipping them would say nothing.
bool locks_possible(const Drawing& d) {
    return std::any_of(d.layers.begin(), d.layers.end(),
                       [](const zendral_model::Layer& l) { return l.locked; });
}

// The store the targets fill exactly, in its own order: everything of one
// space, as select all gives it. None for anything else.
const zendral_model::EntityStore* whole_store(const Drawing& d, std::span<const Handle> targets,
                                              std::optional<zendral_model::Space>& space) {
    space = d.space_of(targets.front());
    const zendral_model::EntityStore* store = space ? d.space(*space) : nullptr;
    if (store == nullptr || store->size() != targets.size()) return nullptr;
    // The store's handles in order come from its chunks' compact handle
    // lists, without a visit to every object.
    const std::vector<Handle> held = store->handles();
    return std::equal(held.begin(), held.end(), targets.begin(), targets.end()) ? store : nullptr;
}

// Why the entity, a record kept as read, cannot follow `m`; none for every
// other entity and for a kept record that can.
std::optional<std::string> refusal(const zendral_model::Entity& e, const Mat3& m) {
    const auto* kept = e.kind.get<zendral_model::Unknown>();
    return kept ? zendral_model::kept_refusal(*kept, m) : std::nullopt;
}

bool moves_only(const Mat3& m) {
    return m.m[0] == 1.0 && m.m[1] == 0.0 && m.m[2] == 0.0 && m.m[3] == 1.0;
}

// Whether the edit of the entity needs the drawing: a kept dimension that
// turns, scales or mirrors takes a copy of the block that draws it.
bool carries_picture(const Drawing& d, const zendral_model::Entity& e, const Mat3& m) {
    if (moves_only(m)) return false;
    const auto* kept = e.kind.get<zendral_model::Unknown>();
    if (!kept) return false;
    const std::optional<std::string> name = zendral_model::kept_picture(*kept);
    return name && d.block(*name) != nullptr;
}

EngineError no_handle_left() {
    return EngineError::message(UserText("no handle is left for a new entity"));
}

// The entity through `m`, and the block that draws a kept dimension with it.
EngineResult<zendral_model::Entity> carried(Drawing& d, zendral_model::Entity e, const Mat3& m) {
    zendral_model::transform_entity(e, m);
    if (auto* kept = e.kind.get<zendral_model::Unknown>()) {
        if (!zendral_model::carry_kept_picture(d, *kept, m)) return fail(no_handle_left());
    }
    return e;
}

} // namespace

Mat3 scale_about(Vec2 base, double factor) {
    return {{factor, 0.0, 0.0, factor, base.x - factor * base.x, base.y - factor * base.y}};
}

EngineResult<std::size_t> erase(Session& session, std::span<const Handle> targets) {
    if (!session.has_document()) return fail(EngineError::no_document());
    Writer writer(session);
    const bool check_locks = locks_possible(*session.docs[session.current].drawing);
    std::size_t removed = 0;
    for (Handle h : targets) {
        if (!session.docs[session.current].drawing->space_of(h)) continue;
        if (check_locks && curves::on_locked_layer(session, h)) continue;
        auto d = writer.get();
        if (!d) return fail(d.error());
        if ((*d)->remove_entity(h)) ++removed;
    }
    session.set_selection({});
    return removed;
}

EngineResult<std::vector<Handle>> transform_entities(Session& session,
                                                     std::span<const Handle> targets,
                                                     const Mat3& m, bool copy,
                                                     std::vector<Stayed>* stayed) {
    if (!session.has_document()) return fail(EngineError::no_document());
    Writer writer(session);
    const bool check_locks = locks_possible(*session.docs[session.current].drawing);
    std::vector<Handle> out;
    out.reserve(targets.size());
    const auto stays = [&](const zendral_model::Entity& e) {
        std::optional<std::string> why = refusal(e, m);
        if (!why) return false;
        if (stayed)
            stayed->push_back(
                {e.handle, e.kind.get<zendral_model::Unknown>()->dxf_type, std::move(*why)});
        return true;
    };
    // The change in place. A kept record that cannot follow is left as it
    // is; a kept dimension that turns takes a copy of the block it is drawn
    // by into the drawing being written, or, without handles for it, stays
    // as it was and the edit fails.
    Drawing* writing = nullptr;
    bool left_out = false;
    bool handles_out = false;
    const std::function<void(zendral_model::Entity&)> change = [&](zendral_model::Entity& e) {
        if (e.kind.id() != zendral_model::KindId::Unknown) {
            zendral_model::transform_entity(e, m);
            return;
        }
        if (stays(e)) {
            left_out = true;
            return;
        }
        if (writing == nullptr || !carries_picture(*writing, e, m)) {
            zendral_model::transform_entity(e, m);
            return;
        }
        auto made = carried(*writing, e, m);
        if (!made) {
            handles_out = true;
            return;
        }
        e = std::move(*made);
    };
    // All of a large space moved at once (select all, then a move): its
    // store is made anew from the changed copies, on every core, rather
    // than each object looked up and changed in turn. The objects, their
    // order and their handles are those the changes one by one give.
    constexpr std::size_t kWholeFrom = 4096;
    if (!copy && !check_locks && targets.size() >= kWholeFrom) {
        std::optional<zendral_model::Space> space;
        const zendral_model::EntityStore* store =
            whole_store(*session.docs[session.current].drawing, targets, space);
        // The kept records it holds are looked at first: those that cannot
        // follow stay out of the result (their copies in the new store come
        // out of the edit unchanged), and one whose block must be copied
        // needs the drawing, which the changes on every core do not have.
        std::vector<Handle> staying;
        const std::size_t stayed_before = stayed ? stayed->size() : 0;
        const auto forget_stays = [&] {
            if (stayed) stayed->erase(stayed->begin() + static_cast<std::ptrdiff_t>(stayed_before),
                                      stayed->end());
        };
        if (store != nullptr) {
            const Drawing& current = *session.docs[session.current].drawing;
            for (const zendral_model::EntityPtr& e : *store) {
                if (e->kind.id() != zendral_model::KindId::Unknown) continue;
                if (stays(*e)) {
                    staying.push_back(e->handle);
                } else if (carries_picture(current, *e, m)) {
                    store = nullptr;
                    forget_stays();
                    staying.clear();
                    break;
                }
            }
        }
        if (store != nullptr) {
            // The changed copies are made in a store of their own before the
            // drawing is taken for writing, so that a failure on the way
            // leaves the drawing as it was; the store keeps the chunks and
            // the index of the one it copies, as the order and the handles
            // stay.
            // Each copy is checked for infinite or undefined numbers as it
            // is made, while it is at hand, when that needs nothing but the
            // copy: the check after the command then reads only what changed
            // since, not a million objects again.
            const Drawing& current = *session.docs[session.current].drawing;
            std::atomic<bool> checkable{true};
            std::atomic<bool> failing{false};
            const std::function<void(zendral_model::Entity&)> change_checked =
                [&](zendral_model::Entity& e) {
                    zendral_model::transform_entity(e, m);
                    if (!checkable.load(std::memory_order_relaxed)) return;
                    if (!finite::stands_alone(e)) {
                        checkable.store(false, std::memory_order_relaxed);
                    } else if (finite::entity_fails(current, e)) {
                        failing.store(true, std::memory_order_relaxed);
                    }
                };
            zendral_model::EntityStore moved = *store;
            moved.modify_all(change_checked);
            std::optional<finite::Checked> checked;
            if (checkable.load() && !failing.load())
                checked = finite::Checked{*space, *store, moved};
            const std::weak_ptr<const Drawing> before = session.docs[session.current].drawing;
            auto d = writer.get();
            if (!d) return fail(d.error());
            zendral_model::EntityStore* target = (*d)->space_mut(*space);
            if (target != nullptr) {
                *target = std::move(moved);
                session.finite_checked = std::move(checked);
                // Every object of the space moved by one displacement: what a
                // viewer draws of it is its last picture moved so.
                if (moves_only(m) && staying.empty()) {
                    Session::WholeMove whole{session.docs[session.current].id, *space, before,
                                             Vec2{m.m[4], m.m[5]}, {}};
                    for (const auto& chunk : target->chunk_slices())
                        whole.chunks.push_back(chunk.first);
                    session.whole_move = std::move(whole);
                } else {
                    session.whole_move.reset();
                }
                if (staying.empty()) return std::vector<Handle>(targets.begin(), targets.end());
                std::sort(staying.begin(), staying.end());
                for (Handle h : targets)
                    if (!std::binary_search(staying.begin(), staying.end(), h)) out.push_back(h);
                return out;
            }
            forget_stays();
        }
    }
    for (Handle h : targets) {
        const Drawing& current = *session.docs[session.current].drawing;
        const std::optional<zendral_model::Space> space = current.space_of(h);
        if (!space) continue;

        if (copy) {
            // Copies ignore locks: the copy lands on the same (locked) layer.
            const zendral_model::EntityPtr* source = current.entity(h);
            if (stays(**source)) continue;
            zendral_model::Entity unmoved{{}, (*source)->common, (*source)->kind};
            auto d = writer.get();
            if (!d) return fail(d.error());
            Drawing& drawing = **d;
            auto made = carried(drawing, std::move(unmoved), m);
            if (!made) return fail(made.error());
            zendral_model::Entity moved = std::move(*made);
            // Each copy needs a handle of its own.
            const std::optional<Handle> fresh = drawing.take_handle();
            if (!fresh) return fail(no_handle_left());
            zendral_model::EntityStore* store = drawing.space_mut(*space);
            if (!store) continue; // the space vanished: the handle stays used
            moved.handle = *fresh;
            store->push(std::move(moved));
            out.push_back(*fresh);
            continue;
        }

        if (check_locks && curves::on_locked_layer(session, h)) continue;
        auto d = writer.get();
        if (!d) return fail(d.error());
        writing = *d;
        left_out = false;
        // The space is known: the entity is changed in its store directly,
        // rather than looked up once more to find the store again.
        zendral_model::EntityStore* store = (*d)->space_mut(*space);
        if (store == nullptr || !store->modify(h, change))
            return fail(
                EngineError(zendral_model::DocError{zendral_model::DocError::NoSuchEntity{h}}));
        if (handles_out) return fail(no_handle_left());
        if (!left_out) out.push_back(h);
    }
    return out;
}

EngineResult<JsonValue> run_erase(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto removed = erase(session, *handles);
    if (!removed) return fail(removed.error());
    return JsonValue(json{{"erased", *removed}});
}

EngineResult<JsonValue> run_move(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto delta = displacement("move", args);
    if (!delta) return fail(delta.error());
    std::vector<Stayed> stayed;
    auto moved = transform_entities(session, *handles, Mat3::translate(*delta), false, &stayed);
    if (!moved) return fail(moved.error());
    json answer{{"moved", moved->size()}};
    report_stayed(session, answer, stayed, false);
    return JsonValue(std::move(answer));
}

EngineResult<JsonValue> run_copy(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto delta = displacement("copy", args);
    if (!delta) return fail(delta.error());
    const std::size_t count = copy_count(args);
    std::vector<Handle> made;
    std::vector<Stayed> stayed;
    for (std::size_t i = 1; i <= count; ++i) {
        const double k = static_cast<double>(i);
        auto copies =
            transform_entities(session, *handles, Mat3::translate(*delta * k), true, &stayed);
        if (!copies) return fail(copies.error());
        made.insert(made.end(), copies->begin(), copies->end());
    }
    return handles_result(session, made, stayed, true);
}

EngineResult<JsonValue> run_rotate(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto base = point_req("rotate", args, "base");
    if (!base) return fail(base.error());
    auto angle = f64_req("rotate", args, "angle");
    if (!angle) return fail(angle.error());
    const bool copy = bool_or(args, "copy", false);
    std::vector<Stayed> stayed;
    auto done = transform_entities(session, *handles, Mat3::rotate_about(*base, *angle * kDegree),
                                   copy, &stayed);
    if (!done) return fail(done.error());
    return handles_result(session, *done, stayed, copy);
}

EngineResult<JsonValue> run_scale(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto base = point_req("scale", args, "base");
    if (!base) return fail(base.error());
    auto factor = f64_req("scale", args, "factor");
    if (!factor) return fail(factor.error());
    if (*factor <= 0.0) return fail(bad("scale", "factor must be positive"));
    const bool copy = bool_or(args, "copy", false);
    std::vector<Stayed> stayed;
    auto done = transform_entities(session, *handles, scale_about(*base, *factor), copy, &stayed);
    if (!done) return fail(done.error());
    return handles_result(session, *done, stayed, copy);
}

EngineResult<JsonValue> run_mirror(Session& session, const json& args) {
    auto handles = targets_of(session, args);
    if (!handles) return fail(handles.error());
    auto p1 = point_req("mirror", args, "p1");
    if (!p1) return fail(p1.error());
    auto p2 = point_req("mirror", args, "p2");
    if (!p2) return fail(p2.error());
    if ((*p2 - *p1).len() <= 1e-12) return fail(bad("mirror", "mirror line points coincide"));
    // Without `erase` the sources stay and mirrored copies are added.
    const bool copy = !bool_or(args, "erase", false);
    std::vector<Stayed> stayed;
    auto done = transform_entities(session, *handles, Mat3::mirror(*p1, *p2), copy, &stayed);
    if (!done) return fail(done.error());
    return handles_result(session, *done, stayed, copy);
}

} // namespace zendral_engine::cmd::modify
