/*
 * Turns the parameters of a rectangular or polar array into item placements and block references,
 * and reads and writes those parameters as JSON. An item is known by its position k in item order;
 * Placer derives its address and placement from k alone, and ItemMaker adds the block name and the
 * k-th handle. The public methods check is_valid and take all handles before they make any entity.
 * In the other direction, sync_names takes block names back from the stored references, relying on
 * the same item order, and Drawing::array_params uses it on a copy.
 */
#include "zendral_model/array.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "record_json.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/store.hpp"

namespace zendral_model {

using namespace record_json;
using zendral_base::fail;
using zendral_geom::Vec2;

namespace {

// Degrees to radians, as the fill angle is turned into a step.
constexpr double kDegree = 0.017453292519943295;

// Both kinds reduce to this pair, so limits, totals and addresses are worked out the same way for
// each. The fields have 64 bits so that their product is too.
struct Counts {
    std::uint64_t first = 0;  // columns, or items per ring
    std::uint64_t second = 0; // rows, or rings
};

Counts counts(const ArrayKind& kind) {
    if (const auto* r = std::get_if<RectArray>(&kind)) return {r->cols, r->rows};
    const auto& p = std::get<PolarArray>(kind);
    return {p.items, p.rows};
}

bool kind_is_finite(const ArrayKind& kind) {
    if (const auto* r = std::get_if<RectArray>(&kind)) {
        // One infinite or NaN value would spread into the coordinates of the items, so each
        // floating-point field of the kind is tested.
        return std::isfinite(r->col_spacing) && std::isfinite(r->row_spacing) &&
               std::isfinite(r->axis_angle) && std::isfinite(r->row_elevation);
    }
    const auto& p = std::get<PolarArray>(kind);
    return p.center.is_finite() && std::isfinite(p.fill) && std::isfinite(p.row_spacing) &&
           std::isfinite(p.row_elevation);
}

// The address of an item, as a key of the replaced-item index.
struct Address {
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    friend bool operator==(const Address&, const Address&) = default;
};

struct AddressHash {
    std::size_t operator()(const Address& a) const {
        // i and j fill the 64 bits between them, which leaves no room to shift the level in; it is
        // multiplied and mixed by XOR instead. Addresses that still share a hash are told apart by
        // operator==.
        const std::uint64_t low = (std::uint64_t{a.j} << 32) | a.i;
        return std::hash<std::uint64_t>{}(low ^ (std::uint64_t{a.level} * 0x9E3779B97F4A7C15ull));
    }
};

// For every address that `replaced` lists, the position of its last entry:
// a later entry for the same item overrides an earlier one. Built once, so
// that walking millions of items does not search the list each time.
std::unordered_map<Address, std::size_t, AddressHash>
last_replaced(const std::vector<ReplacedItem>& replaced) {
    std::unordered_map<Address, std::size_t, AddressHash> out;
    out.reserve(replaced.size());
    for (std::size_t k = 0; k < replaced.size(); ++k) {
        const ReplacedItem& r = replaced[k];
        // Assignment overwrites what an earlier entry stored, which insert or emplace would not
        // do.
        out[Address{r.i, r.j, r.level}] = k;
    }
    return out;
}

// The placement of an item from its position in item order (i innermost,
// then j, then the level), so that items can be made in any order, on
// several threads at once, each exactly as a walk in order would make it.
// Only for valid parameters: the counts are not zero.
class Placer {
  public:
    // The placer keeps a pointer into `kind`, so the caller's value must outlive it and stay
    // unchanged meanwhile.
    Placer(const ArrayKind& kind, std::uint32_t levels, double level_spacing)
        : counts_(counts(kind)), levels_(levels), level_spacing_(level_spacing) {
        if (const auto* r = std::get_if<RectArray>(&kind)) {
            rect_ = r;
            // The axis angle goes into cos and sin as it is, in radians, whereas the fill of a
            // polar array is in degrees.
            c_ = std::cos(r->axis_angle);
            s_ = std::sin(r->axis_angle);
            return;
        }
        const auto& p = std::get<PolarArray>(kind);
        polar_ = &p;
        const double f = p.fill * kDegree;
        // A full turn either way spreads the items so that the last one does
        // not land on the first; any other fill puts the last item at the
        // fill angle.
        step_ = std::fabs(std::fabs(f) - zendral_geom::kTau) < 1e-9
                    ? f / p.items
                    : f / std::max<std::uint32_t>(p.items - 1, 1);
        // Rings grow outward along the line from the centre through the
        // origin, where the source stands.
        const double d = p.center.len();
        // This is the unit vector from the centre to the origin: a centre at (3, 4) has d = 5 and
        // gives (-0.6, -0.8).
        v_ = d > 1e-9 ? Vec2{-p.center.x / d, -p.center.y / d} : Vec2{0.0, 0.0};
        // A centre on the origin gives no direction, so rings then grow along the X axis.
        if (v_.x == 0.0 && v_.y == 0.0) v_ = Vec2{1.0, 0.0};
    }

    std::uint64_t count() const { return counts_.first * counts_.second * levels_; }

    ArrayItem at(std::uint64_t k) const {
        // With 3 columns and 2 rows, k = 7 gives i = 7 % 3 = 1, j = (7 / 3) % 2 = 0 and level = 7
        // / 6 = 1. sync_names repeats this arithmetic, so the two must change together.
        const auto i = static_cast<std::uint32_t>(k % counts_.first);
        const auto j = static_cast<std::uint32_t>((k / counts_.first) % counts_.second);
        const auto level = static_cast<std::uint32_t>(k / (counts_.first * counts_.second));
        if (rect_ != nullptr) {
            const RectArray& r = *rect_;
            const double across = j * r.row_spacing;
            const double z = j * r.row_elevation + level * level_spacing_;
            const double along = i * r.col_spacing;
            // Column and row offsets are turned together by the axis angle, so rows stay
            // perpendicular to columns. The items themselves keep a rotation of 0.
            return ArrayItem{c_ * along - s_ * across, s_ * along + c_ * across, z, 0.0, i, j, level};
        }
        const PolarArray& p = *polar_;
        // From the centre to the ring's starting point.
        const double out_by = j * p.row_spacing;
        // Ring 0 starts at the origin and each further ring one row spacing beyond it. With the
        // centre at (10, 0), a spacing of 5 and j = 1, the offset is (-15, 0), so the ring starts
        // at (-5, 0).
        const Vec2 a{out_by * v_.x - p.center.x, out_by * v_.y - p.center.y};
        const double z = j * p.row_elevation + level * level_spacing_;
        // Item 0 of each ring has angle 0, so item 0 of ring 0 stays at the origin in plan.
        const double theta = i * step_;
        const double c = std::cos(theta);
        const double s = std::sin(theta);
        // The offset is turned about the centre and added back to it. The item itself turns by the
        // same angle only if the array asks for it; otherwise it keeps its orientation while going
        // round.
        return ArrayItem{p.center.x + (c * a.x - s * a.y), p.center.y + (s * a.x + c * a.y), z,
                         p.rotate ? theta : 0.0, i, j, level};
    }

  private:
    Counts counts_;
    std::uint64_t levels_ = 1;
    double level_spacing_ = 0.0;
    // Exactly one of rect_ and polar_ is set, and at() chooses its formula by whether rect_ is
    // null.
    const RectArray* rect_ = nullptr;
    double c_ = 1.0, s_ = 0.0;
    const PolarArray* polar_ = nullptr;
    double step_ = 0.0;
    Vec2 v_{1.0, 0.0};
};

// The block reference of an item from its position in item order; safe to
// call on several threads at once.
class ItemMaker {
  public:
    // The maker holds references to the parameters and the handles, so both must outlive it and
    // stay unchanged while items are made.
    ItemMaker(const ArrayParams& p, const NewHandles& handles)
        : params_(p), placer_(p.kind, p.levels, p.level_spacing),
          replaced_at_(last_replaced(p.replaced)), handles_(handles) {
        // Items inherit from the array reference: layer "0" and ByBlock values.
        common_.color = Color::ByBlock{};
        common_.linetype = "ByBlock";
        common_.lineweight = Lineweight::by_block();
    }

    std::uint64_t count() const { return placer_.count(); }

    Entity operator()(std::uint64_t k) const {
        const ArrayItem item = placer_.at(k);
        const std::string* block = &params_.source;
        // Most of the cost of a lookup is hashing the address, which an array without replacements
        // need not pay for each item.
        if (!replaced_at_.empty()) {
            const auto it = replaced_at_.find(Address{item.i, item.j, item.level});
            if (it != replaced_at_.end()) block = &params_.replaced[it->second].block;
        }
        Insert ins;
        ins.block = *block;
        ins.insert = {item.x, item.y, item.z};
        ins.rotation = item.rotation;
        // Handle k goes to item k whatever the order of the calls, so the result does not depend
        // on how threads share the work.
        return Entity{handles_[static_cast<std::size_t>(k)], common_, EntityKind{std::move(ins)}};
    }

  private:
    const ArrayParams& params_;
    Placer placer_;
    std::unordered_map<Address, std::size_t, AddressHash> replaced_at_;
    Common common_;
    const NewHandles& handles_;
};

// ---------------------------------------------------------------- JSON

Result<void> read_replaced_item(const json& v, ReplacedItem& out) {
    if (!v.is_object()) return fail(je::invalid_type(v, "struct ReplacedItem"));
    return read_record(v, "struct ReplacedItem",
                       {
                           field("i", out.i, true),
                           field("j", out.j, true),
                           field("level", out.level),
                           field("block", out.block, true),
                       });
}

Result<void> read_replaced(const json& v, std::vector<ReplacedItem>& out) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    // Entries are read into a separate list that replaces `out` only at the end, so an error
    // leaves `out` as it was.
    std::vector<ReplacedItem> items(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
        auto r = read_replaced_item(v[k], items[k]);
        if (!r) return r;
    }
    out = std::move(items);
    return {};
}

// The "type" member picks the record that the same object is then read as. `out` is assigned only
// after that record has been read without error.
Result<void> read_kind(const json& v, ArrayKind& out) {
    if (!v.is_object()) return fail(je::invalid_type(v, "internally tagged enum ArrayKind"));
    const auto type = v.find("type");
    if (type == v.end()) return fail(je::missing_field("type"));
    if (!type->is_string()) return fail(je::invalid_type(*type, "variant identifier"));
    const auto& name = type->get_ref<const std::string&>();
    if (name == "rect") {
        RectArray r;
        auto ok = read_record(v, "struct RectArray",
                              {
                                  field("cols", r.cols, true),
                                  field("rows", r.rows, true),
                                  field("colSpacing", r.col_spacing, true),
                                  field("rowSpacing", r.row_spacing, true),
                                  field("axisAngle", r.axis_angle),
                                  field("rowElevation", r.row_elevation),
                              });
        if (!ok) return ok;
        out = r;
        return {};
    }
    if (name == "polar") {
        PolarArray p;
        auto ok = read_record(v, "struct PolarArray",
                              {
                                  field("center", p.center, true),
                                  field("items", p.items, true),
                                  field("fill", p.fill, true),
                                  field("rotate", p.rotate, true),
                                  field("rows", p.rows),
                                  field("rowSpacing", p.row_spacing),
                                  field("rowElevation", p.row_elevation),
                              });
        if (!ok) return ok;
        out = p;
        return {};
    }
    return fail(je::unknown_variant(name, {"rect", "polar"}));
}

void append_kind(std::string& out, const ArrayKind& kind) {
    if (const auto* r = std::get_if<RectArray>(&kind)) {
        // The literal leaves the object open with its first member written, so none of the keys
        // that follow is marked as the first.
        out += R"({"type":"rect")";
        key(out, "cols");
        put_uint(out, r->cols);
        key(out, "rows");
        put_uint(out, r->rows);
        key(out, "colSpacing");
        put(out, r->col_spacing);
        key(out, "rowSpacing");
        put(out, r->row_spacing);
        key(out, "axisAngle");
        put(out, r->axis_angle);
        key(out, "rowElevation");
        put(out, r->row_elevation);
        out += '}';
        return;
    }
    const auto& p = std::get<PolarArray>(kind);
    out += R"({"type":"polar")";
    key(out, "center");
    zendral_geom::append_json(out, p.center);
    key(out, "items");
    put_uint(out, p.items);
    key(out, "fill");
    put(out, p.fill);
    key(out, "rotate");
    put(out, p.rotate);
    key(out, "rows");
    put_uint(out, p.rows);
    key(out, "rowSpacing");
    put(out, p.row_spacing);
    key(out, "rowElevation");
    put(out, p.row_elevation);
    out += '}';
}

} // namespace

bool ArrayParams::is_valid() const {
    const Counts c = counts(kind);
    // A zero count would make at() divide by zero, so it is refused along with zero levels. A
    // valid array therefore has at least one item.
    if (c.first == 0 || c.second == 0 || levels == 0) return false;
    // Both counts are below 2^32, so their product cannot overflow; past the
    // limit it is refused before the levels could make it overflow.
    const std::uint64_t plane = c.first * c.second;
    if (plane > kMaxArrayItems || plane * levels > kMaxArrayItems) return false;
    // A source of nothing but white space names no block.
    if (zendral_base::utf8::trim(source).empty()) return false;
    if (!kind_is_finite(kind) || !std::isfinite(level_spacing)) return false;
    // Only the length of the list is limited. An entry whose address lies outside the array is
    // accepted and matches no item.
    return replaced.size() <= kMaxArrayItems;
}

std::uint64_t ArrayParams::item_count() const {
    const Counts c = counts(kind);
    const std::uint64_t plane = c.first * c.second;
    // This also serves parameters that is_valid refuses, so a product too large for 64 bits yields
    // the maximum instead of wrapping to a small count. The test for zero levels protects the
    // division.
    if (levels != 0 && plane > std::numeric_limits<std::uint64_t>::max() / levels)
        return std::numeric_limits<std::uint64_t>::max();
    return plane * levels;
}

template <class Put>
void ArrayParams::each_item(Put&& put) const {
    // The placer is built once for the whole walk, so the angles' sines and cosines for a
    // rectangular array are computed a single time.
    const Placer placer(kind, levels, level_spacing);
    const std::uint64_t n = placer.count();
    for (std::uint64_t k = 0; k < n; ++k) put(placer.at(k));
}

std::optional<std::vector<ArrayItem>> ArrayParams::items() const {
    // Invalid parameters give no value rather than an empty list. The check also bounds the memory
    // reserved below.
    if (!is_valid()) return std::nullopt;
    std::vector<ArrayItem> out;
    out.reserve(static_cast<std::size_t>(item_count()));
    each_item([&out](const ArrayItem& item) { out.push_back(item); });
    return out;
}

template <class Put>
bool ArrayParams::each_item_entity(Drawing& drawing, Put&& put) const {
    if (!is_valid()) return false;
    // Handles for all items are taken together before the first is made, so if that fails, `put`
    // has not been called at all.
    const std::optional<NewHandles> handles = drawing.take_handles(item_count());
    if (!handles) return false;
    const ItemMaker make(*this, *handles);
    const std::uint64_t n = make.count();
    for (std::uint64_t k = 0; k < n; ++k) put(make(k));
    return true;
}

std::optional<std::vector<Entity>> ArrayParams::item_entities(Drawing& drawing) const {
    std::vector<Entity> out;
    // The reservation is made only for valid parameters, since item_count can reach the 64-bit
    // maximum for others. each_item_entity repeats the check and reports the failure.
    if (is_valid()) out.reserve(static_cast<std::size_t>(item_count()));
    if (!each_item_entity(drawing, [&out](Entity&& e) { out.push_back(std::move(e)); }))
        return std::nullopt;
    return out;
}

bool ArrayParams::put_item_entities(Drawing& drawing, EntityStore& store) const {
    if (!is_valid()) return false;
    // The handles are taken first; the references are then made on every
    // core and go into the store in one bulk append.
    const std::optional<NewHandles> handles = drawing.take_handles(item_count());
    if (!handles) return false;
    const ItemMaker make(*this, *handles);
    const std::uint64_t n = make.count();
    // The callable is used from several threads, which works because making an item only reads the
    // shared parameters, handles and index.
    store.append(static_cast<std::size_t>(n), [&make](std::size_t k) { return make(k); });
    return true;
}

// Takes block names from the references back into the parameters, so a block renamed in the
// entities from "A" to "B" makes the source "B" too. The entities must be one block reference per
// item, in item order; otherwise the result is false.
bool ArrayParams::sync_names(const EntityStore& entities) {
    // Positions stand for addresses only if there is one entity per item, so the sizes must agree
    // before the walk.
    if (!is_valid() || entities.size() != item_count()) return false;
    // Addresses follow from the position in item order (i innermost, then j,
    // then the level), so the placements themselves are not needed.
    const Counts c = counts(kind);
    const auto replaced_at = last_replaced(replaced);
    // The first reference to the common source block, by which the others are
    // compared in place.
    const std::string* common = nullptr;
    std::uint64_t k = 0;
    for (const EntityPtr& e : entities) {
        const Insert* ref = e->kind.get<Insert>();
        if (ref == nullptr) return false;
        if (!replaced_at.empty()) {
            const auto i = static_cast<std::uint32_t>(k % c.first);
            const auto j = static_cast<std::uint32_t>((k / c.first) % c.second);
            const auto level = static_cast<std::uint32_t>(k / (c.first * c.second));
            const auto it = replaced_at.find(Address{i, j, level});
            if (it != replaced_at.end()) {
                // Only the last entry for an address is updated. Earlier entries for it are
                // overridden anyway, so their names have no effect.
                replaced[it->second].block = ref->block;
                ++k;
                continue;
            }
        }
        ++k;
        if (common == nullptr) {
            // The pointer refers to a name inside the entities, which this method does not change,
            // so no copy is needed until the end.
            common = &ref->block;
        } else if (!zendral_base::utf8::ascii_iequal(*common, ref->block)) {
            // Two different names among items that are not replaced mean there is no common
            // source. Entries of `replaced` may already have been updated by then, so after a
            // false result the parameters should be discarded.
            return false;
        }
    }
    // If every item is replaced, no reference shows the source name and the stored one is kept.
    if (common != nullptr) source = *common;
    return true;
}

std::optional<ArrayParams> Drawing::array_params(const Entity& e) const {
    const Insert* ins = e.kind.get<Insert>();
    if (ins == nullptr) return std::nullopt;
    const std::shared_ptr<const Block>* block = this->block(ins->block);
    if (block == nullptr || !(*block)->array) return std::nullopt;
    // The block is shared and const, so names are synchronised in a copy; when that fails, the
    // half-updated copy is dropped and the reference is not reported as an array.
    ArrayParams params = *(*block)->array;
    if (!params.sync_names((*block)->entities)) return std::nullopt;
    return params;
}

void append_json(std::string& out, const ArrayParams& params) {
    out += '{';
    key(out, "source", true);
    put(out, params.source);
    key(out, "kind");
    append_kind(out, params.kind);
    key(out, "levels");
    put_uint(out, params.levels);
    key(out, "levelSpacing");
    put(out, params.level_spacing);
    // An empty list is left out, and the reader does not require the member, so it comes back as
    // empty.
    if (!params.replaced.empty()) {
        key(out, "replaced");
        out += '[';
        for (std::size_t k = 0; k < params.replaced.size(); ++k) {
            const ReplacedItem& r = params.replaced[k];
            if (k > 0) out += ',';
            out += '{';
            key(out, "i", true);
            put_uint(out, r.i);
            key(out, "j");
            put_uint(out, r.j);
            key(out, "level");
            put_uint(out, r.level);
            key(out, "block");
            put(out, r.block);
            out += '}';
        }
        out += ']';
    }
    out += '}';
}

// Reading does not call is_valid, so a record with zero columns is still returned; the methods
// that make items refuse it later.
Result<ArrayParams> array_params_from_json(const json& value) {
    ArrayParams a;
    auto r = read_record(
        value, "struct ArrayParams",
        {
            field("source", a.source, true),
            Field{"kind", [&a](const json& v) { return read_kind(v, a.kind); }, true},
            field("levels", a.levels),
            field("levelSpacing", a.level_spacing),
            Field{"replaced", [&a](const json& v) { return read_replaced(v, a.replaced); }},
        });
    if (!r) return fail(r.error());
    return a;
}

Result<ArrayParams> array_params_from_json_text(std::string_view text) {
    auto value = zendral_base::parse_json(text);
    // Syntax errors and errors in the fields reach the caller through the same Result.
    if (!value) return fail(value.error());
    return array_params_from_json(*value);
}

} // namespace zendral_model
