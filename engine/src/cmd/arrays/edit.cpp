// The read-only side of array editing: finding an array behind a handle,
// placing and picking its items, the centre of objects, and the two walks
// over block references (which blocks are still used, and whether an object
// would put an array inside itself).
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::array::edit {

using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Drawing;
using zendral_model::EntityPtr;
using zendral_model::Handle;

namespace {

// Shifts only the 26 ASCII letters, so 'a' (97) becomes 'A' (65). Any other byte passes unchanged,
// which means letters outside ASCII match only byte for byte.
char arredit_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Unequal lengths are ruled out first, so one index is valid for both texts in the loop.
bool arredit_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (arredit_upper(a[k]) != arredit_upper(b[k])) return false;
    return true;
}

// Gives names that differ only in case the same key, matching what arredit_iequal treats as equal.
std::string arredit_upper_text(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = arredit_upper(c);
    return out;
}

using ArreditKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// The block each replaced address shows: the last entry for an address wins.
std::map<ArreditKey, const std::string*> arredit_replacements(const ArrayParams& params) {
    // The values point into params.replaced, so the parameters must outlive the map and stay
    // unchanged while it is used.
    std::map<ArreditKey, const std::string*> out;
    for (const zendral_model::ReplacedItem& r : params.replaced)
        out[ArreditKey{r.i, r.j, r.level}] = &r.block;
    return out;
}

Mat3 arredit_item_mat(const zendral_model::ArrayItem& item) {
    return Mat3::translate({item.x, item.y}).then_before(Mat3::rotate(item.rotation));
}

// The name of a block a reference, a block-content multileader or a table
// drawn by its kept block uses.
const std::string* arredit_used_name(const zendral_model::EntityKind& kind) {
    // The returned pointer leads into the entity itself and is good only while that entity lives.
    // A multileader or table without a block falls through to null, which callers read as "uses no
    // block".
    if (const auto* ins = kind.get<zendral_model::Insert>()) return &ins->block;
    if (const auto* ml = kind.get<zendral_model::MLeader>())
        if (ml->block) return &ml->block->block;
    if (const auto* t = kind.get<zendral_model::Table>())
        if (t->keptBlock) return &t->keptBlock->block;
    return nullptr;
}

bool arredit_store_uses(const zendral_model::EntityStore& store, std::string_view name) {
    for (const EntityPtr& e : store) {
        const std::string* used = arredit_used_name(e->kind);
        if (used && arredit_iequal(*used, name)) return true;
    }
    return false;
}

// Looks in model space, each layout and each block definition, and stops at the first use found.
bool arredit_in_use(const Drawing& d, std::string_view name) {
    if (arredit_store_uses(d.model, name)) return true;
    for (const zendral_model::Layout& l : d.layouts)
        if (arredit_store_uses(l.entities, name)) return true;
    for (const auto& [key, block] : d.blocks) {
        // An array names its source in its parameters, so that name is tested apart from the
        // references among the block's entities.
        if (block->array && arredit_iequal(block->array->source, name)) return true;
        if (arredit_store_uses(block->entities, name)) return true;
    }
    return false;
}

} // namespace

// Resolves a handle in steps: object, array parameters, block reference, block. Each step has its
// own message, so a caller can pass the error on as it stands.
EngineResult<ArrayView> array_of(const Drawing& drawing, Handle handle) {
    const EntityPtr* entity = drawing.entity(handle);
    if (!entity) return fail(EngineError::message(UserText("No such object.")));
    std::optional<ArrayParams> params = drawing.array_params(**entity);
    const auto* ins = (*entity)->kind.get<zendral_model::Insert>();
    if (!params || !ins) return fail(EngineError::message(UserText("The object is not an associative array.")));
    const std::shared_ptr<const zendral_model::Block>* block = drawing.block(ins->block);
    if (!block) return fail(EngineError::message(UserText("The array's block is missing.")));
    return ArrayView{*ins, *block, std::move(*params)};
}

Mat3 placement(const ArrayView& view) { return view.reference.transform(view.block->base.xy()); }

// An infinite or NaN determinant counts as zero too. Scales of 1e-100 on both axes give 1e-200 and
// pass; 1e-160 on both gives about 1e-320 and is refused. Test this before inverting a placement.
bool zero_scale(const Mat3& m) {
    const double det = m.det();
    return !std::isfinite(det) || std::abs(det) < 1e-300;
}

// The matrix is relative to the array and leaves out the placement of its reference. The same
// error covers parameters that yield no items and an address not among them.
EngineResult<Mat3> item_place(const ArrayParams& params, Address address) {
    if (const auto items = params.items()) {
        for (const zendral_model::ArrayItem& item : *items)
            if (item.i == address.i && item.j == address.j && item.level == address.level)
                return arredit_item_mat(item);
    }
    return fail(EngineError::message(UserText("The array has no such item.")));
}

// Tests the point against each item's box, not its drawn geometry. Where boxes overlap, the item
// whose box centre is nearest wins.
std::optional<Address> item_at(const Drawing& drawing, Handle handle, Vec2 point,
                               double tolerance) {
    const auto view = array_of(drawing, handle);
    if (!view) return std::nullopt;
    const Mat3 p = placement(*view);
    const auto items = view->params.items();
    if (!items) return std::nullopt;
    // Holds pointers into view->params, so view has to stay alive until the loop ends.
    const auto replaced = arredit_replacements(view->params);

    // Each block's box, relative to its base point, measured once per call.
    std::unordered_map<std::string, Bounds2> boxes;
    zendral_model::extents::BlockBoxCache cache;
    const auto box_of = [&](const std::string& name) -> const Bounds2* {
        // Later insertions do not move elements of an unordered_map, so the pointers handed out
        // stay valid while more boxes are added.
        if (const auto hit = boxes.find(name); hit != boxes.end()) return &hit->second;
        const std::shared_ptr<const zendral_model::Block>* block = drawing.block(name);
        if (!block) return nullptr;
        Bounds2 box;
        for (const EntityPtr& e : (*block)->entities)
            box.merge(zendral_model::extents::bounds_in(drawing, *e, 1, cache));
        // An empty box is stored unshifted, and the loop below then skips the items that show this
        // block.
        if (box.is_valid()) {
            const Vec2 base = (*block)->base.xy();
            box.min = box.min - base;
            box.max = box.max - base;
        }
        return &boxes.emplace(name, box).first->second;
    };

    std::optional<Address> best;
    double best_distance = 0.0;
    for (const zendral_model::ArrayItem& item : *items) {
        const auto named = replaced.find(ArreditKey{item.i, item.j, item.level});
        const std::string& name = named == replaced.end() ? view->params.source : *named->second;
        const Bounds2* box = box_of(name);
        // A block that cannot be found ends the whole search with no hit, not just the test of
        // this item.
        if (!box) return std::nullopt;
        if (box->is_empty()) continue;
        const Mat3 m = p.then_before(arredit_item_mat(item));
        Bounds2 placed;
        // All four corners are needed because a rotation can push any of them outermost. A 2 by 1
        // box at the origin turned 45° spans x from -0.707 to 1.414, but its min and max corners
        // alone would give 0 to 0.707.
        for (const Vec2 corner : {box->min, Vec2{box->max.x, box->min.y}, box->max,
                                  Vec2{box->min.x, box->max.y}})
            placed.add(m.apply(corner));
        if (point.x < placed.min.x - tolerance || point.x > placed.max.x + tolerance ||
            point.y < placed.min.y - tolerance || point.y > placed.max.y + tolerance)
            continue;
        const double distance = (point - placed.center()).len();
        // The small margin makes near ties keep the item that comes first in the list, whatever
        // the rounding.
        if (!best || distance < best_distance - 1e-12) {
            best = Address{item.i, item.j, item.level};
            best_distance = distance;
        }
    }
    return best;
}

// Takes the centre of the joint box, not an average: boxes spanning 0 to 2 and 10 to 12 in x give
// 6. Handles without an object are skipped, and if nothing has a box the result is the origin.
Vec2 centroid(const Drawing& drawing, const std::vector<Handle>& handles) {
    Bounds2 all;
    for (Handle h : handles) {
        const EntityPtr* e = drawing.entity(h);
        if (!e) continue;
        all.merge(zendral_model::extents::entity_bounds(drawing, **e, 0));
    }
    if (all.is_empty()) return {0.0, 0.0};
    const Vec2 c = all.center();
    return c.is_finite() ? c : Vec2{0.0, 0.0};
}

// Only names starting with '*' are ever removed. Names are handled in order, so a block used
// solely by one removed earlier in the list goes as well, while one listed before its user stays.
void drop_unused(Drawing& drawing, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (name.empty() || name.front() != '*') continue;
        if (!drawing.block(name)) continue;
        if (arredit_in_use(drawing, name)) continue;
        drawing.blocks.erase(name);
    }
}

// Walks nested references depth first with its own stack. The directly referenced block is tested
// too, and a kind that is not a block reference gives false.
bool refers_to(const Drawing& drawing, const zendral_model::EntityKind& kind,
               const std::vector<std::string>& names) {
    const auto* ins = kind.get<zendral_model::Insert>();
    if (!ins) return false;
    std::vector<std::pair<std::string, unsigned>> stack{{ins->block, 0u}};
    std::set<std::string> visited;
    while (!stack.empty()) {
        auto [name, depth] = std::move(stack.back());
        stack.pop_back();
        // The name is compared before the depth and visited tests, so blocks at depth 17 are still
        // compared although their contents are not opened.
        for (const std::string& wanted : names)
            if (arredit_iequal(name, wanted)) return true;
        if (depth > 16) continue;
        // Each block is opened once whatever the case of its name, which also ends the walk when
        // blocks refer to each other in a circle.
        if (!visited.insert(arredit_upper_text(name)).second) continue;
        const std::shared_ptr<const zendral_model::Block>* block = drawing.block(name);
        if (!block) continue;
        for (const EntityPtr& e : (*block)->entities)
            if (const auto* inner = e->kind.get<zendral_model::Insert>())
                stack.emplace_back(inner->block, depth + 1);
    }
    return false;
}

} // namespace zendral_engine::cmd::array::edit
