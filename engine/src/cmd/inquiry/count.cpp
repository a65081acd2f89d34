// COUNT and COUNTLIST: the scope, the tally of block references with their
// nested blocks, and the shared runner.
#include "cmd/inquiry/count.hpp"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "count_detail.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/inquiry/inquiry.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::inquiry::count {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::EntityPtr;
using zendral_model::Handle;
using zendral_model::Insert;

namespace utf8 = zendral_base::utf8;

// Sticks at the largest 64-bit value instead of wrapping, so a huge count can't come out as a
// small one.
std::uint64_t sat_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

// Nested arrays multiply their counts level by level, so this limit can be reached by a small
// drawing. A factor of 0 still gives 0.
std::uint64_t sat_mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r = 0;
    return __builtin_mul_overflow(a, b, &r) ? std::numeric_limits<std::uint64_t>::max() : r;
}

namespace {

constexpr std::string_view kSpaceMessage =
    "`space` must be current, model, all or a layout name, got ";

// Puts the value on one line for an error message. Invalid UTF-8 is replaced, because the default
// handling would throw while the message is being built.
std::string compact(const json& v) {
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// An explicit null counts as absent, so `{"space": null}` falls through to the default scope.
const json* given(const json& args, std::string_view key) {
    const json* v = member(args, key);
    return v != nullptr && !v->is_null() ? v : nullptr;
}

// How many times a reference places its block: once per cell of an array.
std::uint64_t multiplicity(const Insert& ins) {
    // A 3 by 4 array counts as 12. Zero columns or rows are raised to 1, so a plain reference
    // stored with 0 still counts once.
    return sat_mul(std::max<std::uint64_t>(1, ins.cols), std::max<std::uint64_t>(1, ins.rows));
}

bool anonymous(std::string_view name) {
    // Such blocks are still expanded by tally(), but their own names are left out of its counts.
    return name.starts_with('*');
}

void add(Counts& counts, const std::string& name, std::uint64_t n) {
    // A name not yet present starts at 0, so its entry exists afterwards even if n is 0.
    std::uint64_t& c = counts[name];
    c = sat_add(c, n);
}

Scope current_space(const Session& session) {
    const zendral_model::Space space = session.space();
    // No layout means model space, which Scope::Space expresses as an empty optional.
    const std::string* layout = space.layout();
    return Scope{Scope::Space{layout ? std::optional<std::string>(*layout) : std::nullopt}};
}

} // namespace

// --- Scope ---

EngineResult<Scope> Scope::parse(const Session& session, const json& args, std::string_view cmd,
                                 bool all_by_default) {
    // Handles win over `space` when both are given, and the default applies only when neither is.
    if (given(args, "handles") != nullptr || given(args, "handle") != nullptr) {
        const std::vector<Handle> selection = session.selection();
        auto handles = targets(args, selection);
        if (!handles) return fail(handles.error());
        return Scope{Handles{std::move(*handles)}};
    }
    if (const json* space = given(args, "space")) {
        if (!space->is_string())
            return fail(bad(cmd, std::string(kSpaceMessage) + compact(*space)));
        const std::string_view trimmed = utf8::trim(space->get_ref<const std::string&>());
        // The three fixed words are tested before layout names, so a layout called `Model` or
        // `All` is not reached by that word.
        const std::string word = utf8::ascii_lower(trimmed);
        if (word == "all") return Scope{All{}};
        if (word == "model") return Scope{Space{}};
        if (word == "current") return current_space(session);
        // Needed only to look up a layout, so the other forms of `space` return before the state
        // is asked for.
        auto st = session.state();
        if (!st) return fail(st.error());
        // Stores the layout's own name and not the typed text, because each_object later compares
        // names exactly.
        if (const zendral_model::Layout* layout = (*st)->drawing->layout(trimmed))
            return Scope{Space{layout->name}};
        return fail(bad(cmd, "no layout named \"" + std::string(trimmed) + "\""));
    }
    if (all_by_default) return Scope{All{}};
    return current_space(session);
}

// Picks the one sentence that fits the scope. A caller passes all four with the same placeholders
// and needn't know which will be used; the value for {layout} is added here, just for a layout
// scope.
UserText Scope::said(Said sentences, std::vector<UserText::Value> values) const {
    UserText out;
    if (const auto* s = std::get_if<Space>(&v)) {
        if (s->layout) {
            out = std::move(sentences.layout);
            values.push_back({"layout", *s->layout});
        } else {
            out = std::move(sentences.model);
        }
    } else if (std::holds_alternative<All>(v)) {
        out = std::move(sentences.all);
    } else {
        out = std::move(sentences.selection);
    }
    // Replaces whatever values the sentence carried, so callers hand theirs over through the
    // parameter.
    out.values = std::move(values);
    return out;
}

std::vector<std::pair<std::string, EntityPtr>> Scope::objects(const Drawing& drawing) const {
    std::vector<std::pair<std::string, EntityPtr>> out;
    detail::each_object(drawing, *this, [&](std::string_view label, const EntityPtr& e) {
        // The label is copied because the one passed in is a view that may point at a layout's
        // name inside the drawing.
        out.emplace_back(std::string(label), e);
        return true;
    });
    return out;
}

// Visits the scope's objects with the label of the space each is in: `Model` or the layout's name.
// The visitor returns false to stop the whole walk. Labels are views, so a visitor that keeps one
// must not outlive the drawing.
void detail::each_object(const Drawing& d, const Scope& scope,
                         const std::function<bool(std::string_view, const EntityPtr&)>& visit) {
    // Returns false once the visitor has stopped, so that the walk over several spaces stops too
    // and doesn't go on with the next layout.
    const auto walk = [&](std::string_view label, const zendral_model::EntityStore& store) {
        for (const EntityPtr& e : store.iter())
            if (!visit(label, e)) return false;
        return true;
    };
    if (const auto* s = std::get_if<Scope::Space>(&scope.v)) {
        if (!s->layout) {
            walk("Model", d.model);
            return;
        }
        for (const zendral_model::Layout& layout : d.layouts)
            if (layout.name == *s->layout) {
                walk(layout.name, layout.entities);
                return;
            }
        // A layout that is no longer in the drawing gives no objects and no error.
        return;
    }
    if (std::holds_alternative<Scope::All>(scope.v)) {
        if (!walk("Model", d.model)) return;
        for (const zendral_model::Layout& layout : d.layouts)
            if (!walk(layout.name, layout.entities)) return;
        return;
    }
    // Follows the order of the handles, not of the drawing. A handle listed twice is visited
    // twice, and one found in no space is skipped.
    for (Handle h : std::get<Scope::Handles>(scope.v).handles) {
        if (const EntityPtr* e = d.model.get(h)) {
            if (!visit("Model", *e)) return;
            continue;
        }
        for (const zendral_model::Layout& layout : d.layouts)
            if (const EntityPtr* e = layout.entities.get(h)) {
                if (!visit(layout.name, *e)) return;
                // The first layout that holds the handle ends the search for it; the outer loop
                // then goes on with the next handle.
                break;
            }
    }
}

// --- Expander ---

std::size_t Expander::KeyHash::operator()(const std::pair<std::string, std::uint32_t>& k) const {
    // The depth is part of the key because the same block expanded with fewer levels left can give
    // smaller counts.
    return std::hash<std::string>{}(k.first) * 31 + k.second;
}

// Keeps the answer per spelling, a missing block included, so the drawing is asked once for each.
// The pointer is borrowed from the drawing, which must outlive the Expander.
const zendral_model::Block* Expander::lookup(std::string_view stored) {
    auto it = found_.find(std::string(stored));
    if (it != found_.end()) return it->second;
    const std::shared_ptr<const zendral_model::Block>* b = drawing.block(stored);
    const zendral_model::Block* def = b != nullptr ? b->get() : nullptr;
    found_.emplace(std::string(stored), def);
    return def;
}

// Gives what one placement of the block holds, through `depth` levels, without the block itself.
// If A holds a two-cell array of B, and B holds three references to C, then B gives {C: 3} and A
// gives {B: 2, C: 6}.
std::shared_ptr<const Counts> Expander::expand(std::string_view name, std::uint32_t depth) {
    std::pair<std::string, std::uint32_t> key{utf8::ascii_lower(name), depth};
    if (auto it = memo.find(key); it != memo.end()) return it->second;

    auto result = std::make_shared<Counts>();
    // At depth 0 the result is empty. Since each recursive call passes one level less, a block
    // that contains itself ends here instead of recursing for ever.
    const zendral_model::Block* def = depth > 0 ? lookup(name) : nullptr;
    if (def != nullptr) {
        for (const EntityPtr& e : def->entities.iter()) {
            const Insert* ins = e->kind.get<Insert>();
            if (ins == nullptr) continue;
            // The budget belongs to the Expander, so work done for earlier blocks counts too.
            // Stopping keeps what was added so far, and `truncated` tells the caller that the
            // counts are partial.
            if (visited >= kExpansionBudget) {
                truncated = true;
                break;
            }
            const std::uint64_t mult = multiplicity(*ins);
            const zendral_model::Block* child_def = lookup(ins->block);
            // The definition's own name is preferred, so references that spell it differently add
            // to one entry. A block without a definition is still counted under the stored name,
            // with nothing inside.
            const std::string child = child_def != nullptr ? child_def->name : ins->block;
            // The recursion may add to `memo`, so no iterator into it is held across this call.
            const std::shared_ptr<const Counts> sub = expand(child, depth - 1);
            // Charges the merge below, one step per name plus one for the reference. It is charged
            // even when the child's counts came from `memo`, as the merge is done again for each
            // reference.
            visited = sat_add(visited, sat_add(sub->size(), 1));
            add(*result, child, mult);
            // Both maps are in name order: each name of the child's counts is
            // looked for just past the one before, which finds it at once
            // when the result already holds it, as it does from the second
            // reference to a block on. A search from the root for each name
            // made the string comparisons most of a large count's time.
            auto at = result->begin();
            for (const auto& [g, n] : *sub) {
                at = result->try_emplace(at, g, 0);
                // `n` is the count in one placement of the child, and `mult` is how often this
                // reference places it.
                at->second = sat_add(at->second, sat_mul(mult, n));
                ++at;
            }
        }
    }
    // From here on the counts are shared and read-only: `memo` and the callers hold the same map.
    // A partial result is kept as well and given out again.
    std::shared_ptr<const Counts> stored = std::move(result);
    memo.emplace(std::move(key), stored);
    return stored;
}

// --- Tally ---

Tally tally(const Drawing& drawing, const Scope& scope, bool nested,
            const std::optional<std::string>& filter) {
    // One Expander serves the whole tally, so all names share its budget and its stored results.
    Expander expander(drawing);

    // Each distinct stored block name is resolved and expanded once, at its
    // first reference (so the budget is spent in the order the references
    // come); the references then only add their multiplicity to a sum per
    // space, and the sums are spread over the names at the end. Saturating
    // sums multiplied afterwards give the same counts as saturating products
    // added one by one.
    struct Name {
        std::string name;                    // the definition's own name, else as stored
        std::shared_ptr<const Counts> inner; // null without nesting
        bool match = false;                  // the filter names it or a block inside it
    };
    std::vector<Name> names;
    // Maps a stored spelling to its index in `names`. The keys view the block names inside the
    // drawing's inserts and not the strings in `names`, which move when that vector grows.
    std::unordered_map<std::string_view, std::size_t> by_stored;
    // Per space label, in the order the labels come: the sum of the
    // multiplicities of each name's references.
    std::vector<std::pair<std::string_view, std::vector<std::uint64_t>>> sums;

    Tally out;
    detail::each_object(drawing, scope, [&](std::string_view label, const EntityPtr& e) {
        const Insert* ins = e->kind.get<Insert>();
        // Returning true goes on to the next object; this visitor never ends the walk early.
        if (ins == nullptr) return true;

        std::size_t index = 0;
        if (auto it = by_stored.find(ins->block); it != by_stored.end()) {
            index = it->second;
        } else {
            Name n;
            const zendral_model::Block* def = expander.lookup(ins->block);
            n.name = def != nullptr ? def->name : ins->block;
            // A direct reference to the filtered block matches here. Without nesting this is the
            // only way to match.
            n.match = filter && utf8::ascii_iequal(*filter, n.name);
            if (nested) {
                // Expanded without regard to the array size of this reference; the multiplicities
                // are summed separately and multiplied in at the end.
                n.inner = expander.expand(n.name, kMaxDepth);
                for (const auto& [child, count] : *n.inner)
                    if (filter && !anonymous(child) && utf8::ascii_iequal(*filter, child))
                        n.match = true;
            }
            index = names.size();
            names.push_back(std::move(n));
            by_stored.emplace(ins->block, index);
        }

        if (sums.empty() || sums.back().first != label) {
            // Handles can jump between spaces, so a label may come back after others. Searching
            // first keeps one entry per space.
            auto it = std::find_if(sums.begin(), sums.end(),
                                   [&](const auto& s) { return s.first == label; });
            if (it == sums.end()) {
                sums.emplace_back(label, std::vector<std::uint64_t>{});
            } else {
                // Labels come in runs; bring the one found to the back so the
                // next reference of the same space finds it at once.
                std::rotate(it, it + 1, sums.end());
            }
        }
        std::vector<std::uint64_t>& counts = sums.back().second;
        // A space's list is only as long as the names known when it last grew. `names` already
        // holds this index, so the resize covers it, and the new slots start at 0.
        if (counts.size() <= index) counts.resize(names.size(), 0);
        counts[index] = sat_add(counts[index], multiplicity(*ins));

        // The limit applies to the list of handles alone; the sums above go on counting past it.
        if (names[index].match && out.handles.size() < kMaxHandles)
            out.handles.push_back(e->handle);
        return true;
    });

    for (const auto& [label, counts] : sums) {
        Counts* space = nullptr;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const std::uint64_t mult = counts[i];
            // A zero slot is a name met in another space and not in this one.
            if (mult == 0) continue;
            const Name& n = names[i];
            // Makes the space's entry at the first count to be reported, so a space with nothing
            // to report doesn't appear in the result. The pointer is used for this label alone,
            // and no other entry is added meanwhile.
            const auto space_counts = [&]() -> Counts& {
                if (space == nullptr) space = &out.spaces[std::string(label)];
                return *space;
            };
            // Skips the anonymous block's own name but not its contents, which are still added
            // below.
            if (!anonymous(n.name)) {
                add(out.blocks, n.name, mult);
                add(space_counts(), n.name, mult);
            }
            if (!n.inner) continue;
            for (const auto& [child, count] : *n.inner) {
                if (anonymous(child)) continue;
                // Five references to a block that holds six of the child give 30. This goes into
                // `blocks` as well as `nested`, so `nested` is a part of `blocks` and must not be
                // added to it.
                const std::uint64_t t = sat_mul(mult, count);
                add(out.blocks, child, t);
                add(out.nested, child, t);
                add(space_counts(), child, t);
            }
        }
    }
    out.truncated = expander.truncated;
    return out;
}

// --- Results ---

namespace {

// Written as hex text, the form run() parses back when it highlights the result.
json handle_texts(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

json counts_json(const Counts& counts) {
    json out = json::object();
    for (const auto& [name, n] : counts) out[name] = n;
    return out;
}

} // namespace

// The order is model space, layout, all spaces, selection. Scope::said picks one by field, so
// swapping two would give the wrong sentence for a scope.
Scope::Said no_block_references() {
    return {UserText("No block references in model space."),
            UserText("No block references in layout {layout}."),
            UserText("No block references in all spaces."),
            UserText("No block references in the selection.")};
}

namespace {

json block_totals(Session& session, const Drawing& drawing, const Scope& scope, bool nested) {
    const Tally t = tally(drawing, scope, nested, std::nullopt);
    // The sum includes nested references: two of A, each holding two of B, give A: 2 and B: 4, so
    // 6 in total.
    std::uint64_t total = 0;
    for (const auto& [name, n] : t.blocks) total = sat_add(total, n);

    std::vector<UserText> lines;
    if (t.blocks.empty()) {
        lines.push_back(scope.said(no_block_references()));
    } else {
        lines.push_back(scope.said({UserText("Block references in model space:"),
                                    UserText("Block references in layout {layout}:"),
                                    UserText("Block references in all spaces:"),
                                    UserText("Block references in the selection:")}));
        for (const auto& [name, n] : t.blocks) {
            std::vector<UserText::Value> values{{"name", name}, {"n", std::to_string(n)}};
            // The nested share is shown only when it isn't zero; the count before it already
            // includes it.
            if (auto it = t.nested.find(name); it != t.nested.end() && it->second != 0) {
                values.push_back({"nested", std::to_string(it->second)});
                lines.push_back(UserText("  {name}: {n} ({nested} nested)", std::move(values)));
            } else {
                lines.push_back(UserText("  {name}: {n}", std::move(values)));
            }
        }
        lines.push_back(UserText("  Total: {total}", {{"total", std::to_string(total)}}));
        // Shown in the message only below a list of counts, while the `truncated` field of the
        // result is set in either case.
        if (t.truncated) lines.push_back(UserText("  (nesting too large: counts are partial)"));
    }
    std::string message = said_message(session, std::move(lines));

    json spaces = json::object();
    for (const auto& [label, counts] : t.spaces) spaces[label] = counts_json(counts);
    json out = json::object();
    out["blocks"] = counts_json(t.blocks);
    out["nested"] = counts_json(t.nested);
    out["spaces"] = std::move(spaces);
    out["total"] = total;
    out["truncated"] = t.truncated;
    out["message"] = std::move(message);
    return out;
}

} // namespace

// Counts one block by name. The whole scope is still tallied, with the name as a filter that just
// chooses the handles; the counts are then read from the tally by name.
json count_block(Session& session, const Drawing& drawing, const Scope& scope, bool nested,
                 std::string_view text) {
    const Tally t = tally(drawing, scope, nested, std::string(text));
    const std::shared_ptr<const zendral_model::Block>* def = drawing.block(text);
    // The tally is keyed by the definition's own name, so the typed text is replaced by it before
    // the lookup. A name without a definition is used as typed.
    const std::string name = def != nullptr ? (*def)->name : std::string(text);
    const auto count_of = [&](const Counts& c) {
        const auto it = c.find(name);
        // A block with no reference in the scope has no entry and counts as 0, which is an answer
        // and not an error.
        return it == c.end() ? std::uint64_t{0} : it->second;
    };
    const std::uint64_t count = count_of(t.blocks);
    const std::uint64_t in_others = count_of(t.nested);

    std::vector<UserText::Value> values{{"name", name}, {"n", std::to_string(count)}};
    UserText said;
    // Two sets of sentences, so that a count without nested references doesn't mention them.
    if (in_others != 0) {
        values.push_back({"nested", std::to_string(in_others)});
        said = scope.said({UserText("Block {name}: {n} in model space ({nested} nested)."),
                           UserText("Block {name}: {n} in layout {layout} ({nested} nested)."),
                           UserText("Block {name}: {n} in all spaces ({nested} nested)."),
                           UserText("Block {name}: {n} in the selection ({nested} nested).")},
                          std::move(values));
    } else {
        said = scope.said({UserText("Block {name}: {n} in model space."),
                           UserText("Block {name}: {n} in layout {layout}."),
                           UserText("Block {name}: {n} in all spaces."),
                           UserText("Block {name}: {n} in the selection.")},
                          std::move(values));
    }
    std::string message = said_message(session, {std::move(said)});

    json out = json::object();
    out["block"] = name;
    out["count"] = count;
    out["nested"] = in_others;
    // The number of handles needn't equal the count: one reference to a block that holds six of
    // this one adds 6 to the count and one handle.
    out["handles"] = handle_texts(t.handles);
    out["truncated"] = t.truncated;
    out["message"] = std::move(message);
    return out;
}

void echo_lines(Session& session, const json& result) {
    echo_message(session, result);
}

// Shared by both commands. It reads the scope and `nested`, then counts by `block`, by `object` or
// for all blocks, in that order of preference, and last changes the selection if asked to.
EngineResult<json> run(Session& session, const json& args, std::string_view cmd,
                       bool all_by_default) {
    auto scope = Scope::parse(session, args, cmd, all_by_default);
    if (!scope) return fail(scope.error());
    // Nesting is on unless `nested` is the boolean false; a missing value or one of another type
    // leaves it on.
    const json* nested_arg = member(args, "nested");
    const bool nested =
        nested_arg == nullptr || !nested_arg->is_boolean() || nested_arg->get<bool>();

    auto st = session.state();
    if (!st) return fail(st.error());
    // Held for the whole count: the selection may change below.
    const DrawingPtr drawing = (*st)->drawing;

    // The keys below are read from an object, so other arguments go straight to the totals.
    if (!args.is_object()) return block_totals(session, *drawing, *scope, nested);

    json result;
    if (const auto block = str_param(args, "block")) {
        result = count_block(session, *drawing, *scope, nested, *block);
    } else if (const json* object = given(args, "object")) {
        const std::optional<Handle> handle = handle_value(*object);
        // A value that can't be read as a handle is an error and doesn't fall back to the totals.
        if (!handle)
            return fail(bad(cmd, "`object`: " + compact(*object) + " is not an object handle"));
        auto like = count_like(session, *drawing, *scope, nested, *handle);
        if (!like) return fail(like.error());
        result = std::move(*like);
    } else {
        result = block_totals(session, *drawing, *scope, nested);
    }

    if (bool_or(args, "highlight", false)) {
        // The totals for all blocks carry no `handles`, so `highlight` leaves the selection alone
        // there. An empty list does replace it, which clears the selection.
        if (const auto it = result.find("handles"); it != result.end() && it->is_array()) {
            std::vector<Handle> picked;
            picked.reserve(it->size());
            for (const json& h : *it)
                if (h.is_string())
                    if (const auto parsed = Handle::parse_hex(h.get_ref<const std::string&>()))
                        picked.push_back(*parsed);
            // Done after the count, as the scope may itself have come from the selection being
            // replaced.
            session.set_selection(std::move(picked));
        }
    }
    return result;
}

EngineResult<JsonValue> run_count(Session& session, const json& args) {
    // Without `space` or handles this command counts in the current space.
    auto r = run(session, args, "count", false);
    if (!r) return fail(r.error());
    return JsonValue(std::move(*r));
}

EngineResult<JsonValue> run_countlist(Session& session, const json& args) {
    // Differs from run_count in the name used in messages and in its default scope, which is all
    // spaces.
    auto r = run(session, args, "countlist", true);
    if (!r) return fail(r.error());
    return JsonValue(std::move(*r));
}

} // namespace zendral_engine::cmd::inquiry::count
