// The audit's entity checks: entities that cannot be drawn go, handles that
// are missing or taken are renewed, the blocks and layers entities name are
// created, and every other dangling name of an entity is pointed at a record
// that exists. They run after the table checks, which made sure of "0",
// "ByLayer", "ByBlock", "Continuous" and "Standard".
#include <map>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audit_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/tables.hpp"

namespace zendral_engine::audit::detail {

namespace {

namespace utf8 = zendral_base::utf8;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;
using zendral_model::KindId;

// Why an entity cannot be drawn, or none.
std::optional<std::string_view> geometry_fault(const Entity& e) {
    // This test comes first because a comparison such as `radius <= 0.0` is false for NaN, so the
    // checks below would let an undefined radius pass.
    if (!zendral_model::is_finite(e)) return "has infinite or undefined numbers";
    switch (e.kind.id()) {
    case KindId::Line: {
        const auto* l = e.kind.get<zendral_model::Line>();
        // The comparison is exact, with no tolerance: a line from (0,0,0) to (0,0,0.000001) stays,
        // and only identical end points count as zero length.
        if (l->a.x == l->b.x && l->a.y == l->b.y && l->a.z == l->b.z) return "has zero length";
        break;
    }
    case KindId::Circle:
        // Negative radii are caught along with zero.
        if (e.kind.get<zendral_model::Circle>()->radius <= 0.0) return "has no radius";
        break;
    case KindId::Arc:
        if (e.kind.get<zendral_model::Arc>()->radius <= 0.0) return "has no radius";
        break;
    case KindId::Ellipse: {
        const auto* el = e.kind.get<zendral_model::Ellipse>();
        // Either axis can be the one that collapses: the major vector by having length 0, the
        // minor one through a ratio of 0 or less. A ratio above 1 is no fault here.
        if (el->major.len() == 0.0 || el->ratio <= 0.0) return "has no size";
        break;
    }
    // All other kinds are judged by their numbers being finite and nothing else.
    default:
        break;
    }
    return std::nullopt;
}

std::string display(const Entity& e, std::string_view reason) {
    return std::string(e.kind.type_name()) + " " + std::string(reason);
}

// Step 5: geometry that cannot be drawn, and handles that are 0 or taken.
// One set of seen handles serves every location, so the first entity met in
// location order keeps a handle and later ones get fresh handles.
void geometry_and_handles(Drawing& d, std::vector<Issue>& out) {
    std::unordered_set<Handle> seen;
    for (const Loc& loc : locations(d)) {
        // The store is only read in the loop below. Changes are collected as actions, so nothing
        // is removed or moved while the iteration is running.
        const zendral_model::EntityStore* store = store_of(d, loc);
        if (store == nullptr) continue;
        const std::string label = loc.label(d.layouts);
        std::vector<Action> actions;
        for (const auto& ptr : *store) {
            const Entity& e = *ptr;
            if (const auto fault = geometry_fault(e)) {
                out.push_back(issue("invalidGeometry", label, e.handle, display(e, *fault),
                                    "removed"));
                actions.push_back(Action{Action::Remove{e.handle}});
                // A removed entity never reaches `seen`, so its handle does not make an entity in
                // a later location count as a duplicate.
                continue;
            }
            std::optional<std::string_view> reason;
            // Zero is tested before the insert and so never enters `seen`: two entities with
            // handle 0 are both reported as having no handle, not the second one as a duplicate.
            if (e.handle.value == 0)
                reason = "has no handle";
            else if (!seen.insert(e.handle).second)
                reason = "has the same handle as another object";
            if (reason) {
                // The finding carries the handle as it was read; the fresh one is not drawn until
                // `apply` runs.
                out.push_back(issue("duplicateHandle", label, e.handle, display(e, *reason),
                                    "given a new handle"));
                actions.push_back(Action{Action::Rehandle{e.handle}});
            }
        }
        // Fresh handles are not added to `seen`. Their uniqueness rests on the drawing's counter,
        // whose seed the table checks handle before this pass.
        apply(d, loc, actions);
    }
}

// Step 6: block references to blocks that are not defined get an empty
// definition, one per name as written.
void undefined_blocks(Drawing& d, std::vector<Issue>& out) {
    // Keyed by the exact spelling, and nothing is created until the walk ends. Two references to a
    // missing "Door" and one to a missing "DOOR" therefore give two findings, with counts 2 and 1,
    // and two definitions. The ordered map also fixes the order of the findings.
    std::map<std::string, std::size_t> missing;
    each_entity(d, [&](const Entity& e) {
        const auto* ins = e.kind.get<zendral_model::Insert>();
        if (ins != nullptr && d.block(ins->block) == nullptr) ++missing[ins->block];
    });
    // Creating the definitions here leaves `d.blocks` unchanged while `each_entity` walks through
    // it, and the counts are complete by now.
    for (const auto& [name, count] : missing) {
        out.push_back(Issue{"missingBlock", "tables", std::nullopt,
                            std::to_string(count) + " block reference" + (count == 1 ? "" : "s") +
                                " to \"" + name + "\", which has no definition",
                            "created an empty block definition"});
        d.blocks[name] = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    }
}

// Step 7: layers that entities name but the drawing lacks are created, in
// the spelling met first.
void undefined_layers(Drawing& d, std::vector<Issue>& out) {
    // Holds lowered names, so layers are matched without regard to ASCII case: "Walls" and "WALLS"
    // lead to one new layer, spelled as whichever came first.
    std::unordered_set<std::string> known;
    for (const zendral_model::Layer& l : d.layers) known.insert(utf8::ascii_lower(l.name));
    std::vector<std::string> added;
    each_entity(d, [&](const Entity& e) {
        const std::string& name = e.common.layer;
        // Blank names must not become layers; `Referee::repair` moves those entities to layer "0"
        // later.
        if (utf8::trim(name).empty()) return;
        // The insert both tests the name and records it, so each missing layer is added once.
        if (known.insert(utf8::ascii_lower(name)).second) added.push_back(name);
    });
    for (std::string& name : added) {
        out.push_back(Issue{"missingLayer", "tables", std::nullopt,
                            "layer \"" + name + "\" is used by objects but doesn't exist",
                            "created with default properties"});
        // The name is moved away here, so the message above has to be built first.
        d.layers.push_back(zendral_model::Layer::make(std::move(name)));
    }
}

// The names entities use that name nothing, summed up after the last
// location: (kind word, name) -> (count, label of the location met first).
using Missing = std::map<std::pair<std::string, std::string>, std::pair<std::size_t, std::string>>;

// Repairs copies of the entities of one location and leaves the drawing itself untouched. Missing
// style, linetype and layer names are tallied in `missing`, which outlives the location, while
// problems tied to one object go straight to `out` with its handle.
struct Referee {
    const Drawing& d;
    const std::unordered_set<Handle>& handles;
    Missing& missing;
    const std::string& label;
    std::vector<Issue>& out;

    void note(std::string_view word, const std::string& name) {
        // An existing entry is left as it is, so the label stays that of the first location. A
        // linetype missing twice in model space and once in a layout ends with count 3 and label
        // "Model".
        auto [it, fresh] = missing.try_emplace({std::string(word), name}, 0, label);
        ++it->second.first;
    }

    void text_style(std::string& style) {
        if (d.text_style(style)) return;
        // The name has to be noted before it is overwritten, since `style` refers to the entity's
        // own field.
        note("text style", style);
        style = "Standard";
    }
    void dim_style(std::string& style) {
        if (d.dim_style(style)) return;
        note("dimension style", style);
        style = "Standard";
    }

    // The repaired copy of one entity (steps 1 to 5 of the reference check).
    void repair(Entity& e) {
        // Only blank names are left to handle, because `undefined_layers` has created all the
        // others. A name of nothing but spaces is noted as empty too, so all blank names share one
        // entry.
        if (utf8::trim(e.common.layer).empty()) {
            note("layer", std::string());
            e.common.layer = "0";
        }
        // A reference to the field, not a copy, so `note` must run before the assignment. ByLayer
        // and ByBlock are accepted in any ASCII case without a table lookup.
        const std::string& lt = e.common.linetype;
        if (!utf8::ascii_iequal(lt, "ByLayer") && !utf8::ascii_iequal(lt, "ByBlock") &&
            !d.linetype(lt)) {
            note("linetype", lt);
            e.common.linetype = "ByLayer";
        }
        switch (e.kind.id()) {
        case KindId::Text:
            text_style(e.kind.get<zendral_model::Text>()->style);
            break;
        case KindId::AttDef:
            text_style(e.kind.get<zendral_model::Attrib>()->text.style);
            break;
        case KindId::MText:
            text_style(e.kind.get<zendral_model::MText>()->style);
            break;
        // Only the attributes' text styles need a look; the block name resolves since
        // `undefined_blocks` ran.
        case KindId::Insert:
            for (zendral_model::Attrib& a : e.kind.get<zendral_model::Insert>()->attribs)
                text_style(a.text.style);
            break;
        case KindId::Dimension:
            dimension(e.handle, *e.kind.get<zendral_model::Dimension>());
            break;
        case KindId::Leader:
            dim_style(e.kind.get<zendral_model::Leader>()->style);
            break;
        case KindId::MLeader: {
            auto* ml = e.kind.get<zendral_model::MLeader>();
            // The text is optional, but the multileader's own style is checked either way.
            if (ml->text) text_style(ml->text->style);
            if (!d.mleader_styles.find(ml->style)) {
                note("multileader style", ml->style);
                ml->style = "Standard";
            }
            break;
        }
        case KindId::Table: {
            auto* t = e.kind.get<zendral_model::Table>();
            if (!d.table_styles.find(t->style)) {
                note("table style", t->style);
                t->style = "Standard";
            }
            break;
        }
        case KindId::Viewport:
            viewport(e.handle, *e.kind.get<zendral_model::Viewport>());
            break;
        default:
            break;
        }
    }

    void dimension(Handle h, zendral_model::Dimension& dim) {
        dim_style(dim.style);
        // An absent or empty block name is valid and gives no finding.
        if (dim.block && !dim.block->empty() && d.block(*dim.block) == nullptr) {
            out.push_back(issue("missingBlock", label, h,
                                "dimension's block \"" + *dim.block + "\" doesn't exist",
                                "the dimension draws itself again"));
            dim.block.reset();
        }
        // The size before and after tells whether anything was dropped, so a dimension gets one
        // finding however many associations it loses.
        const std::size_t before = dim.assoc.size();
        std::erase_if(dim.assoc, [&](const zendral_model::DimAssoc& a) {
            return !handles.contains(a.handle);
        });
        if (dim.assoc.size() != before)
            out.push_back(issue("danglingReference", label, h,
                                "dimension is associated with an object that doesn't exist",
                                "association removed"));
    }

    void viewport(Handle h, zendral_model::Viewport& vp) {
        // Both lists can only shrink, so comparing the sums is enough: 3 frozen layers and 2
        // colours make 5, and one erased entry leaves 4.
        const std::size_t before = vp.frozenLayers.size() + vp.layerColors.size();
        std::erase_if(vp.frozenLayers, [&](const std::string& n) { return !d.layer(n); });
        std::erase_if(vp.layerColors, [&](const auto& lc) { return !d.layer(lc.first); });
        if (vp.frozenLayers.size() + vp.layerColors.size() != before)
            out.push_back(issue("danglingReference", label, h,
                                "viewport lists layer settings for layers that don't exist",
                                "those entries removed"));
        // A viewport clipped by itself needs its own test, because its handle is in `handles` and
        // would pass the lookup.
        if (vp.clip && (*vp.clip == h || !handles.contains(*vp.clip))) {
            vp.clip.reset();
            out.push_back(issue("danglingReference", label, h,
                                "viewport's clip boundary doesn't exist",
                                "the viewport is rectangular again"));
        }
    }
};

// Step 8: every remaining dangling name of an entity, location by location,
// then one summary finding per missing name.
void entity_references(Drawing& d, const std::unordered_set<Handle>& handles,
                       std::vector<Issue>& out) {
    Missing missing;
    for (const Loc& loc : locations(d)) {
        const zendral_model::EntityStore* store = store_of(d, loc);
        if (store == nullptr) continue;
        const std::string label = loc.label(d.layouts);
        std::vector<Action> actions;
        Referee referee{d, handles, missing, label, out};
        for (const auto& ptr : *store) {
            Entity copy = *ptr;
            referee.repair(copy);
            // Only entities that the repair changed are replaced; a location without changes
            // yields an empty action list.
            if (!(copy == *ptr)) actions.push_back(Action{Action::Replace{std::move(copy)}});
        }
        apply(d, loc, actions);
    }
    // Runs in order of kind word, then name, not in the order met.
    for (const auto& [key, value] : missing) {
        const auto& [word, name] = key;
        const auto& [count, label] = value;
        const bool layer = word == "layer";
        const std::string shown = layer ? std::string("no name") : "\"" + name + "\"";
        // These words must match the ones passed to `note`. Any word other than "layer" and
        // "linetype" is reported as set to Standard, so a new kind with another fallback needs its
        // own case here.
        const std::string fix = layer              ? "put on layer 0"
                                : word == "linetype" ? "set to ByLayer"
                                                     : "set to Standard";
        out.push_back(Issue{"missingReference", label, std::nullopt,
                            std::to_string(count) + " object" + (count == 1 ? " uses" : "s use") +
                                " " + word + " " + shown + ", which doesn't exist",
                            fix});
    }
}

} // namespace

// The order matters. Undrawable entities go first, so they cause no blocks or layers to be created
// and references to them count as dangling. Blocks and layers come before the reference check, so
// a dimension's block or a viewport's frozen layer that was just created is kept.
void check_entities(Drawing& d, std::vector<Issue>& out) {
    geometry_and_handles(d, out);
    undefined_blocks(d, out);
    // Taken before the layers are made and kept for the reference check.
    const std::unordered_set<Handle> handles = all_handles(d);
    undefined_layers(d, out);
    // `handles` is still accurate during this step, because it replaces entities under their own
    // handles and neither adds nor removes any.
    entity_references(d, handles, out);
}

} // namespace zendral_engine::audit::detail
