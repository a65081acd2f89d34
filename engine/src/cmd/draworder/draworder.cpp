/*
 * Carries out the draw-order commands by moving entities within the current space's store, whose
 * sequence is the drawing sequence. Runners turn their JSON arguments or a test on the entity kind
 * into a list of handles, then pass it to `reorder`, the one function here that opens the document
 * for writing. Commands that place objects beside others also resolve a reference list, which
 * `anchor_of` reduces to a single neighbour. Failures from parsing, selection or the document are
 * passed back at once, so a command that fails while reading its arguments has moved nothing.
 */
#include "cmd/draworder/draworder.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::draworder {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_model::EntityStore;
using zendral_model::Handle;
using zendral_model::KindId;

namespace {

// The reference that the block goes next to: of the references in the
// store that are not themselves moved, the highest for Above and the lowest
// for Under; none when there is no such reference. The references are
// sorted, not the moved handles, and only the references are placed: a
// lookup each instead of a walk of the whole space.
std::optional<Handle> anchor_of(const EntityStore& store, std::span<const Handle> moved,
                                std::span<const Handle> reference, bool highest) {
    std::vector<std::uint64_t> refs;
    refs.reserve(reference.size());
    for (Handle h : reference) refs.push_back(h.value);
    // Sorting is by handle value, which says nothing about drawing order; it serves the removal of
    // repeats and the binary search below. With references 7, 3, 7 and moved handle 7, the list
    // becomes 3, 7, the flags false, true, and only 3 is kept.
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    // Runs parallel to `refs`, so it must be sized after the repeats are erased. Flagging instead
    // of erasing keeps `refs` sorted and its indexes fixed while the moved handles are looked up.
    std::vector<bool> is_moved(refs.size(), false);
    if (!refs.empty()) {
        for (Handle h : moved) {
            const auto it = std::lower_bound(refs.begin(), refs.end(), h.value);
            if (it != refs.end() && *it == h.value)
                is_moved[static_cast<std::size_t>(it - refs.begin())] = true;
        }
    }
    // A moved reference cannot serve as the anchor, since the block would then have to be placed
    // next to one of its own members.
    std::vector<Handle> kept;
    kept.reserve(refs.size());
    for (std::size_t i = 0; i < refs.size(); ++i)
        if (!is_moved[i]) kept.push_back(Handle{refs[i]});
    // `places[i]` belongs to `kept[i]`; an empty place means the store does not hold that handle,
    // and the loop passes over it.
    const auto places = store.positions(kept);
    std::optional<Handle> best;
    std::size_t best_place = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!places[i]) continue;
        // The first placed reference is taken unconditionally, so the initial `best_place` of 0 is
        // never compared. For places 4, 9, 6 the highest search goes from 4 to 9 and rejects 6,
        // while the lowest search stays at 4.
        if (!best || (highest ? *places[i] > best_place : *places[i] < best_place)) {
            best = kept[i];
            best_place = *places[i];
        }
    }
    return best;
}

// A JSON option word: trimmed and lower-cased (ASCII letters); none for a
// value that is not a string.
std::optional<std::string> option_word(const json& value) {
    if (!value.is_string()) return std::nullopt;
    const std::string& text = value.get_ref<const std::string&>();
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    // A blank string yields an empty word, not none. Neither matches an option, so both end in the
    // caller's error; only a missing or null value selects the default.
    if (first == std::string::npos) return std::string{};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    // Both ends are inclusive, hence the + 1: for two spaces, "Front" and one space, `first` is 2
    // and `last` is 6, so five characters are taken and "front" is returned.
    return zendral_base::utf8::ascii_lower(std::string_view(text).substr(first, last - first + 1));
}

std::string compact(const json& v) {
    // Indent -1 keeps the value on one line. The replace handler matters because the default one
    // throws on invalid UTF-8, which would turn an argument error into an exception.
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

EngineResult<DrawOrder> order_param(const json& args) {
    const json* value = member(args, "order");
    if (value == nullptr || value->is_null()) return DrawOrder::Back;
    if (const auto word = option_word(*value)) {
        if (*word == "front") return DrawOrder::Front;
        if (*word == "back") return DrawOrder::Back;
        if (*word == "above") return DrawOrder::Above;
        if (*word == "under") return DrawOrder::Under;
    }
    // Reached both by an unknown word and by a value that is not a string, so a number such as 5
    // is quoted back in the message.
    return fail(bad("draworder", R"(`order` must be "front", "back", "above" or "under", got )" +
                                     compact(*value)));
}

EngineResult<AnnotationKinds> objects_param(const json& args) {
    const json* value = member(args, "objects");
    if (value == nullptr || value->is_null()) return AnnotationKinds::AllAnnotations;
    if (const auto word = option_word(*value)) {
        if (*word == "text") return AnnotationKinds::TextObjects;
        if (*word == "dimensions") return AnnotationKinds::DimensionObjects;
        if (*word == "leaders") return AnnotationKinds::LeaderObjects;
        if (*word == "all") return AnnotationKinds::AllAnnotations;
    }
    return fail(bad("texttofront",
                    R"(`objects` must be "text", "dimensions", "leaders" or "all", got )" +
                        compact(*value)));
}

JsonValue moved_result(std::size_t n) {
    return JsonValue(json{{"moved", n}});
}

// The handles of the current space's entities that pass the test, in store
// order; none when the current layout has no store.
EngineResult<std::vector<Handle>>
current_of_kind(const Session& session, const std::function<bool(const EntityKind&)>& test) {
    // A session without a document is an error, whereas a space without a store just gives an
    // empty list, which `whole_space` goes on to report as 0 moved.
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const EntityStore* store = (*state)->drawing->space(session.space());
    if (store == nullptr) return std::vector<Handle>{};
    return of_kind(*store, test);
}

// Moves the chosen objects of the current space and answers
// {"message": ..., "moved": n}, the message said by the template with the
// count as {n}.
EngineResult<JsonValue> whole_space(Session& session,
                                    const std::function<bool(const EntityKind&)>& test,
                                    DrawOrder order, UserText said) {
    auto handles = current_of_kind(session, test);
    if (!handles) return fail(handles.error());
    // The empty reference list limits this helper to Front and Back; Above or Under would always
    // fail for want of an anchor.
    auto n = reorder(session, *handles, order, {});
    if (!n) return fail(n.error());
    // The count comes from `reorder`, not from the size of the handle list. A drawing without
    // hatches therefore still gets a message, "0 hatch object(s) sent to back.", and no error.
    said.values = {{"n", std::to_string(*n)}};
    return JsonValue(json{{"moved", *n}, {"message", said_message(session, {std::move(said)})}});
}

// `answer` chooses only the reply: the count for DRAWORDER, or a null value for the direct front
// and back commands. The move itself is the same.
EngineResult<JsonValue> run_fixed(Session& session, const json& args, DrawOrder order,
                                  bool answer) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    auto n = reorder(session, *handles, order, {});
    if (!n) return fail(n.error());
    return answer ? moved_result(*n) : JsonValue();
}

// Objects are resolved before references, so when both are bad the error about the objects is the
// one returned. `command` is used only to label the error for a missing `reference`.
EngineResult<JsonValue> run_referenced(Session& session, const json& args, DrawOrder order,
                                       std::string_view command) {
    auto handles = targets(args, session.selection());
    if (!handles) return fail(handles.error());
    auto refs = reference(session, command, args);
    if (!refs) return fail(refs.error());
    auto n = reorder(session, *handles, order, *refs);
    if (!n) return fail(n.error());
    return moved_result(*n);
}

} // namespace

// Works in two stages: everything that can be decided from the read-only store comes first, and
// `doc_mut` is called only once there is something to move.
EngineResult<std::size_t> reorder(Session& session, std::span<const Handle> handles,
                                  DrawOrder order, std::span<const Handle> reference) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const zendral_model::Space space = session.space();
    const EntityStore* store = (*state)->drawing->space(space);
    if (store == nullptr) return std::size_t{0};

    // Stays empty for Front and Back, which `move_block` takes as the whole store instead of a
    // neighbour.
    std::optional<Handle> anchor;
    if (order == DrawOrder::Above || order == DrawOrder::Under) {
        anchor = anchor_of(*store, handles, reference, order == DrawOrder::Above);
        // This check precedes the one for objects to move, so Above or Under without a usable
        // reference fails even when the handle list is empty.
        if (!anchor) return fail(EngineError::message(UserText("no reference objects")));
    }
    // Without an object of this space to move the drawing is not copied,
    // so no undo step is recorded.
    if (std::none_of(handles.begin(), handles.end(),
                     [store](Handle h) { return store->contains(h); }))
        return std::size_t{0};

    auto drawing = session.doc_mut();
    if (!drawing) return fail(drawing.error());
    // The space is looked up again because `store` belongs to the state read before `doc_mut`. The
    // anchor carries over since it is a handle, not a pointer or a position.
    EntityStore* writable = (*drawing)->space_mut(space);
    if (writable == nullptr) return std::size_t{0};
    // One block in the objects' present relative order, each object once;
    // Front and Back are a block after the last and before the first object.
    const bool after = order == DrawOrder::Front || order == DrawOrder::Above;
    // With the store a, b, c, d, moving {d, a} Above b gives b, a, d, c, and Under b gives a, d,
    // b, c: the block follows store order, not the order of `handles`.
    return writable->move_block(handles, anchor, after, EntityStore::BlockOrder::stored);
}

EngineResult<std::vector<Handle>> reference(const Session& session, std::string_view command,
                                            const json& args) {
    const json* value = member(args, "reference");
    if (value == nullptr || value->is_null())
        return fail(bad(command, "`reference` (object handles) is required"));
    // The value is wrapped under the key `handles` so that `targets` applies the same parsing to
    // references as to the objects being moved.
    return targets(json{{"handles", *value}}, session.selection());
}

std::vector<Handle> of_kind(const EntityStore& store,
                            const std::function<bool(const EntityKind&)>& test) {
    std::vector<Handle> out;
    // Walks the whole store once, from the bottom of the drawing order to the top.
    for (const zendral_model::EntityPtr& e : store.iter())
        if (test(e->kind)) out.push_back(e->handle);
    return out;
}

bool is_annotation(AnnotationKinds kinds, const EntityKind& kind) {
    const KindId id = kind.id();
    const bool text = id == KindId::Text || id == KindId::MText;
    const bool dimension = id == KindId::Dimension;
    const bool leader = id == KindId::Leader || id == KindId::MLeader;
    // There is no default case: a new enumerator needs its own case here, or it falls through to
    // the final false and matches nothing.
    switch (kinds) {
    case AnnotationKinds::TextObjects:
        return text;
    case AnnotationKinds::DimensionObjects:
        return dimension;
    case AnnotationKinds::LeaderObjects:
        return leader;
    case AnnotationKinds::AllAnnotations:
        return text || dimension || leader;
    }
    return false;
}

// The lambda holds its own copy of `kinds` and is called once for each entity of the current
// space.
EngineResult<JsonValue> annotations_to_front(Session& session, AnnotationKinds kinds) {
    return whole_space(
        session, [kinds](const EntityKind& k) { return is_annotation(kinds, k); }, DrawOrder::Front,
        UserText("{n} object(s) brought to front."));
}

EngineResult<JsonValue> run_draworder(Session& session, const json& args) {
    // The order is parsed first, so an invalid one is reported before any handle is read. For
    // Front and Back a `reference` argument is ignored, even a malformed one.
    auto order = order_param(args);
    if (!order) return fail(order.error());
    if (*order == DrawOrder::Front || *order == DrawOrder::Back)
        return run_fixed(session, args, *order, true);
    return run_referenced(session, args, *order, "draworder");
}

EngineResult<JsonValue> run_front(Session& session, const json& args) {
    return run_fixed(session, args, DrawOrder::Front, false);
}

EngineResult<JsonValue> run_back(Session& session, const json& args) {
    return run_fixed(session, args, DrawOrder::Back, false);
}

EngineResult<JsonValue> run_above(Session& session, const json& args) {
    return run_referenced(session, args, DrawOrder::Above, "draworder.above");
}

EngineResult<JsonValue> run_under(Session& session, const json& args) {
    return run_referenced(session, args, DrawOrder::Under, "draworder.under");
}

EngineResult<JsonValue> run_texttofront(Session& session, const json& args) {
    // An invalid `objects` value stops here, before the drawing is searched; a missing one means
    // all annotations.
    auto kinds = objects_param(args);
    if (!kinds) return fail(kinds.error());
    return annotations_to_front(session, *kinds);
}

EngineResult<JsonValue> run_texttofront_text(Session& session, const json&) {
    return annotations_to_front(session, AnnotationKinds::TextObjects);
}

EngineResult<JsonValue> run_texttofront_dimensions(Session& session, const json&) {
    return annotations_to_front(session, AnnotationKinds::DimensionObjects);
}

EngineResult<JsonValue> run_texttofront_leaders(Session& session, const json&) {
    return annotations_to_front(session, AnnotationKinds::LeaderObjects);
}

EngineResult<JsonValue> run_texttofront_all(Session& session, const json&) {
    return annotations_to_front(session, AnnotationKinds::AllAnnotations);
}

// Takes every hatch of the current space, whatever is selected. They keep their order among
// themselves, so overlapping hatches still cover each other as before.
EngineResult<JsonValue> run_hatchtoback(Session& session, const json&) {
    return whole_space(
        session, [](const EntityKind& k) { return k.id() == KindId::Hatch; }, DrawOrder::Back,
        UserText("{n} hatch object(s) sent to back."));
}

} // namespace zendral_engine::cmd::draworder
