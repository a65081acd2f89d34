// Collecting the block contents of several multileaders under the first of
// them: the working list, the layout of the blocks from the collection
// point, the changes (all or none), the JSON runner and the typed command.
#include "cmd/annotate/mleader_collect.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/annotate/annotate.hpp"
#include "cmd/annotate/mleader_edit.hpp"
#include "cmd/draw/curves.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::mleader_edit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Handle;
using zendral_model::Insert;
using zendral_model::MLeader;

namespace {

constexpr std::string_view kCollectCmd = "mleadercollect";
// The landing gap of a style that cannot be found.
constexpr double kCollectDefaultGap = 0.09;

// Holds a copy of the multileader, not a pointer into the drawing, so collect can modify and
// remove entities while it still reads the list. Only multileaders with a block get in, which is
// why the layout dereferences `ml.block` unchecked.
struct CollectPair {
    Handle handle;
    MLeader ml; // has block content
};

// The multileaders with block content among the handles, in order: repeats,
// locked ones and everything else passed over.
std::vector<CollectPair> collect_working_list(const Session& session,
                                              std::span<const Handle> handles) {
    std::vector<CollectPair> list;
    const zendral_model::Drawing* d = annotate::drawing_of(session);
    if (!d) return list;
    std::unordered_set<Handle> seen;
    for (Handle h : handles) {
        // A handle enters `seen` only once it is accepted, so a repeated unsuitable handle simply
        // fails the same tests again.
        if (seen.contains(h) || curves::is_locked(session, h)) continue;
        const zendral_model::EntityPtr* e = d->entity(h);
        if (!e) continue;
        const auto* ml = (*e)->kind.get<MLeader>();
        if (!ml || !ml->block) continue;
        seen.insert(h);
        list.push_back({h, *ml});
        // Past the limit the list is refused anyway; no need to copy more.
        if (list.size() > kMaxCollected) break;
    }
    return list;
}

// The block content's box as a plain block reference would show: width,
// height and centre; nothing measurable gives no size, centred on the
// insertion point.
struct CollectBox {
    double w = 0.0;
    double h = 0.0;
    Vec2 c;
};

CollectBox collect_measure(const zendral_model::Drawing& d, const Insert& block) {
    // The extents routine takes an entity, so the block is wrapped in a temporary one with default
    // properties. It is never added to the drawing.
    const zendral_model::Entity probe{Handle{}, zendral_model::Common{},
                                      zendral_model::EntityKind{block}};
    const zendral_geom::Bounds2 b = zendral_model::extents::entity_bounds(d, probe, 0);
    if (b.is_valid()) {
        const Vec2 c = b.center();
        // A centre that is not finite would spread into the insertion point worked out from it, so
        // that case falls through to the insertion point with no size.
        if (c.is_finite()) return {b.width(), b.height(), c};
    }
    return {0.0, 0.0, block.insert.xy()};
}

// Each pair's block moved so that the top left corner of its box lands on
// the layout cursor.
std::vector<Insert> collect_layout(const zendral_model::Drawing& d,
                                   const std::vector<CollectPair>& list, CollectMode mode, double s,
                                   Vec2 at) {
    std::vector<Insert> placed;
    // Offsets from `at`: `x` grows to the right and already includes the gap after the last block,
    // `y` goes down and so is zero or below for a non-negative spacing, and `row` is the tallest
    // height in the current row.
    double x = 0.0, y = 0.0, row = 0.0;
    for (const CollectPair& pair : list) {
        const CollectBox box = collect_measure(d, *pair.ml.block);
        bool breaks = false;
        switch (mode.kind) {
        case CollectMode::Kind::Vertical:
            // Both are zero only before anything has taken up space, so the first block stays at
            // the top and later ones each start a new row.
            breaks = x > 0.0 || row > 0.0;
            break;
        case CollectMode::Kind::Wrap:
            // The `x > 0.0` test keeps a block wider than the limit from breaking in an empty row.
            // With width 5, spacing 0.5 and blocks 2 wide, the second ends at 4.5 and fits; the
            // third would end at 7 and starts a new row.
            breaks = x > 0.0 && x + box.w > mode.width;
            break;
        case CollectMode::Kind::Horizontal:
            break;
        }
        if (breaks) {
            // The drop uses the finished row's height, so it must come before `row` is reset. A
            // row 1 high with spacing 0.5 puts the next top edge 1.5 lower.
            y -= row + s;
            x = 0.0;
            row = 0.0;
        }
        Insert block = *pair.ml.block;
        // Where the box's centre has to go. The insertion point then shifts by the same amount as
        // the centre, wherever it lies relative to the box. With `at` (10, 20), a 2 by 1 box
        // centred on (3, 3) goes to (11, 19.5), so an insertion point of (2, 2.5) becomes (10,
        // 19).
        const Vec2 target{at.x + x + box.w / 2.0, at.y + y - box.h / 2.0};
        block.insert.x += target.x - box.c.x;
        block.insert.y += target.y - box.c.y;
        placed.push_back(std::move(block));
        x += box.w + s;
        if (!std::isnan(box.h)) row = std::max(row, box.h);
    }
    return placed;
}

EngineError collect_bad(std::string_view message) {
    return bad(kCollectCmd, message);
}

json collect_hexes(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

} // namespace

EngineResult<JsonValue> collect(Session& session, std::span<const Handle> handles, CollectMode mode,
                                std::optional<double> spacing, Vec2 at) {
    const std::vector<CollectPair> list = collect_working_list(session, handles);
    // Both limits count accepted multileaders, not the handles passed in. The working list stops
    // at one past kMaxCollected, which is enough to tell too many from exactly the limit.
    if (list.size() > kMaxCollected) return fail(collect_bad("too many multileaders"));
    if (list.size() < 2)
        return fail(collect_bad("need two or more multileaders with block content"));
    // Dereferenced without a check: without a drawing the list would have been empty and refused
    // above.
    const zendral_model::Drawing& d = *annotate::drawing_of(session);

    const MLeader& kept = list.front().ml;
    // An explicit spacing wins, then the landing gap of the kept multileader's style, then the
    // default. The value is used as given; run_collect does the range check for JSON callers.
    double s = kCollectDefaultGap;
    if (spacing) {
        s = *spacing;
    } else if (const zendral_model::MLeaderStyle* style = d.mleader_styles.find(kept.style)) {
        s = style->landingGap;
    }

    std::vector<Insert> placed = collect_layout(d, list, mode, s, at);
    MLeader merged = kept;
    // The loop below also visits the kept multileader, so its leaders would appear twice if they
    // were not cleared first. The result holds all leaders in list order, the kept one's at the
    // front.
    merged.leaders.clear();
    for (const CollectPair& pair : list)
        merged.leaders.insert(merged.leaders.end(), pair.ml.leaders.begin(), pair.ml.leaders.end());
    // Only x and y move; the landing keeps its own z. The first block's top left corner is laid
    // out at this same point.
    merged.landing.x = at.x;
    merged.landing.y = at.y;
    merged.dogleg = 0.0;
    merged.text.reset();
    merged.block = placed.front();

    const Handle kept_handle = list.front().handle;
    // Copied by value before any change, because it is applied to the new block references after
    // the drawing has been modified.
    const zendral_model::Common common = (*d.entity(kept_handle))->common;

    // Adding a block reference can still fail (no handle left); the drawing
    // then goes back whole, the typed command included.
    return all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        auto changed = (*doc)->modify_entity(kept_handle, [&](zendral_model::Entity& e) {
            e.kind = zendral_model::EntityKind{merged};
        });
        if (!changed) return fail(EngineError(changed.error()));
        // Starts at 1 because entry 0 is the kept multileader, which was rewritten in place and so
        // keeps its handle.
        for (std::size_t i = 1; i < list.size(); ++i) (*doc)->remove_entity(list[i].handle);

        std::vector<Handle> added;
        // `placed` runs parallel to the working list. Its first block already went into `merged`,
        // so only the others become separate references.
        for (std::size_t i = 1; i < placed.size(); ++i) {
            auto h = session.add_entity(zendral_model::EntityKind{std::move(placed[i])});
            if (!h) return fail(h.error());
            // Adding goes through the session, so the document is fetched again here instead of
            // relying on `doc` from before the call.
            auto d2 = session.doc_mut();
            if (!d2) return fail(d2.error());
            auto styled =
                (*d2)->modify_entity(*h, [&](zendral_model::Entity& e) { e.common = common; });
            if (!styled) return fail(EngineError(styled.error()));
            added.push_back(*h);
        }
        // "collected" includes the kept multileader while "blocks" does not: three multileaders
        // give a count of 3 and two block handles.
        return JsonValue(json{{"handle", kept_handle.hex()},
                              {"blocks", collect_hexes(added)},
                              {"collected", list.size()}});
    });
}

EngineResult<JsonValue> run_collect(Session& session, const json& args) {
    auto objects = targets(args, session.selection());
    if (!objects) return fail(objects.error());
    auto at = point_req(kCollectCmd, args, "at");
    if (!at) return fail(at.error());

    std::optional<double> spacing;
    if (const json* given = member(args, "spacing"); given && !given->is_null()) {
        // A value that is not a number becomes -1, so it is refused by the same check as a
        // negative one. Zero is allowed and sets the blocks edge to edge; null counts as not
        // given.
        const double v = given->is_number() ? given->get<double>() : -1.0;
        if (!std::isfinite(v) || v < 0.0)
            return fail(collect_bad("`spacing` must be a non-negative number"));
        spacing = v;
    }

    CollectMode mode;
    if (const auto word = str_param(args, "mode")) {
        const std::string w = zendral_base::utf8::ascii_lower(*word);
        if (w == "vertical") {
            mode = CollectMode::vertical();
        } else if (w == "wrap") {
            const json* width = member(args, "width");
            // Missing or non-numeric widths become 0 and fail the check below. The key is read
            // only for wrap, so the other modes ignore it.
            const double v = width && width->is_number() ? width->get<double>() : 0.0;
            if (!std::isfinite(v) || v <= 0.0)
                return fail(collect_bad("`width` (a positive number) is required for wrap"));
            mode = CollectMode::wrap(v);
        } else if (w != "horizontal") {
            return fail(collect_bad("`mode` must be horizontal, vertical or wrap"));
        }
    }
    return collect(session, *objects, mode, spacing, *at);
}

// --- The typed collection ---

EngineResult<Step> CollectM::begin(Session& session) {
    // A selection made before the command may complete the phase at once; the first prompt is then
    // the location instead of the objects.
    select = machines::SelectPhase::begin(session);
    if (select.done) {
        handles = select.picked;
        selected = true;
    }
    return Step::Continue;
}

Prompt CollectM::prompt(const Session&) {
    // The states are tested in the same order as in `input`: objects, then a pending width, then
    // the location. The two must stay in step, or the prompt would ask for something other than
    // what is parsed.
    if (!selected) return select.prompt();
    if (asking_width) return Prompt::make("Specify width", Accept{.number = true, .enter = true});
    return Prompt::make("Specify collected multileader location",
                        Accept{.point = true, .enter = true})
        .kw({"Vertical", "Horizontal", "Wrap"})
        .with_default("Horizontal");
}

EngineResult<Step> CollectM::locate(Session& session, const Input& in) {
    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        // `width` survives a later change to another mode, so it is passed on only for Wrap.
        const CollectMode chosen{mode, mode == CollectMode::Kind::Wrap ? width : 0.0};
        auto done = collect(session, handles, chosen, std::nullopt, point->p);
        if (!done) return fail(done.error());
        // Cleared only after success, since the collected multileaders other than the first no
        // longer exist. On failure the selection stays as it was.
        session.set_selection({});
        const json& result = done->get();
        const json* n = member(result, "collected");
        const std::uint64_t count = n && n->is_number_unsigned() ? n->get<std::uint64_t>() : 0;
        session.echo(UserText("{n} multileader(s) collected.", {{"n", std::to_string(count)}}));
        return Step::Done;
    }
    const std::string* word = nullptr;
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = &k->text;
    if (const auto* t = std::get_if<Input::Text>(&in.v)) word = &t->text;
    if (word) {
        if (kw_is(*word, "Vertical")) {
            mode = CollectMode::Kind::Vertical;
        } else if (kw_is(*word, "Horizontal")) {
            mode = CollectMode::Kind::Horizontal;
        } else if (kw_is(*word, "Wrap")) {
            // The mode is left alone until a valid width arrives, so Wrap is never active without
            // one.
            asking_width = true;
        }
    }
    return Step::Continue;
}

EngineResult<Step> CollectM::input(Session& session, Input in) {
    if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
    if (!selected) {
        const machines::SelectOutcome outcome = select.feed(session, in);
        if (std::holds_alternative<machines::SelectOutcome::Continue>(outcome.v))
            return Step::Continue;
        if (std::holds_alternative<machines::SelectOutcome::Empty>(outcome.v)) return Step::Done;
        handles = std::get<machines::SelectOutcome::Selected>(outcome.v).handles;
        selected = true;
        return Step::Continue;
    }
    if (asking_width) {
        const auto* typed = std::get_if<Input::Text>(&in.v);
        // Input other than text leaves the width question open, as does a refused number.
        if (!typed) return Step::Continue;
        const std::optional<double> value =
            units::parse_distance(zendral_base::utf8::trim(typed->text));
        if (!value || !std::isfinite(*value) || *value <= 0.0) {
            session.echo(UserText("Requires a positive number."));
            return Step::Continue;
        }
        // Width and mode are set together, and the location prompt comes next.
        width = *value;
        mode = CollectMode::Kind::Wrap;
        asking_width = false;
        return Step::Continue;
    }
    return locate(session, in);
}

// The session is not consulted here; `begin` reads any earlier selection.
EngineResult<std::unique_ptr<Interactive>> start_collect(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CollectM>());
}

} // namespace zendral_engine::cmd::mleader_edit
