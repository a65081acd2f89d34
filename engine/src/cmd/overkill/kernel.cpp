// Duplicate removal: which objects take part, the exact duplicates, and the
// one write of the drawing at the end. The merging steps are in merge.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/overkill/overkill.hpp"
#include "work.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine::cmd::overkill {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::EntityPtr;
using zendral_model::EntityStore;
using zendral_model::Handle;

std::vector<std::string> Opts::ignored_names() const {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kPropertyCount; ++i)
        if (ignore[i]) names.emplace_back(kProperties[i].keyword);
    return names;
}

void quantize(json& value, double step) {
    switch (value.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: {
        // Adding zero turns a rounded -0 into 0: a number just below zero and
        // one just above it are the same point on the grid.
        const double r = std::round(value.get<double>() / step) + 0.0;
        if (std::isfinite(r)) {
            value = r;
        } else {
            value = nullptr;
        }
        break;
    }
    case json::value_t::array:
    case json::value_t::object:
        for (json& member : value) quantize(member, step);
        break;
    default:
        break;
    }
}

namespace detail {

Work::Work(const Opts& o)
    : opts(o), w(std::max(o.tolerance, 1e-12)), step(std::max(o.tolerance, 1e-9)) {}

} // namespace detail

namespace {

using detail::Cand;
using detail::Work;

// The common properties as the duplicate test sees them: every ignored one
// replaced by its default, written as compact JSON.
void ok_property_text(std::string& out, const Common& common, const Opts& opts) {
    out.clear();
    if (std::none_of(opts.ignore.begin(), opts.ignore.end(), [](bool b) { return b; })) {
        zendral_model::append_json(out, common);
        return;
    }
    Common c = common;
    const Common defaults;
    if (opts.ignore[kColor]) c.color = defaults.color;
    if (opts.ignore[kLayer]) c.layer = defaults.layer;
    if (opts.ignore[kLinetype]) c.linetype = defaults.linetype;
    if (opts.ignore[kLtscale]) c.ltscale = defaults.ltscale;
    if (opts.ignore[kLineweight]) c.lineweight = defaults.lineweight;
    if (opts.ignore[kThickness]) c.thickness = defaults.thickness;
    if (opts.ignore[kTransparency]) c.transparency = defaults.transparency;
    if (opts.ignore[kPlotStyle]) c.plotStyle = defaults.plotStyle;
    zendral_model::append_json(out, c);
}

// Every object an associative dimension anywhere in the drawing (model space
// and every layout, not block definitions) is attached to.
std::unordered_set<Handle> ok_associated(const Drawing& drawing) {
    std::unordered_set<Handle> found;
    const auto scan = [&](const EntityStore& store) {
        for (const EntityPtr& e : store)
            if (const auto* dim = e->kind.get<zendral_model::Dimension>())
                for (const zendral_model::DimAssoc& a : dim->assoc) found.insert(a.handle);
    };
    scan(drawing.model);
    for (const zendral_model::Layout& layout : drawing.layouts) scan(layout.entities);
    return found;
}

// Whether objects on the layer may not be changed: the first layer whose
// name matches ignoring ASCII case is locked. Answers are kept per name, as
// a large space holds few layer names among many objects.
class LockedLayers {
  public:
    explicit LockedLayers(const Drawing& drawing) : drawing_(drawing) {}
    bool operator()(const std::string& name) {
        auto it = known_.find(name);
        if (it == known_.end()) {
            const zendral_model::Layer* layer = drawing_.layer(name);
            it = known_.emplace(name, layer != nullptr && layer->locked).first;
        }
        return it->second;
    }

  private:
    const Drawing& drawing_;
    std::unordered_map<std::string, bool> known_;
};

bool ok_same_bits(double a, double b) {
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Whether two common properties are certain to give one property text: every
// compared field equal, reals bit for bit (the text tells -0 from 0), and no
// annotation scales or extended data, which are left to the text itself.
bool ok_same_properties(const Common& a, const Common& b, const Opts& opts) {
    if (a.annoScales.stored() || b.annoScales.stored() || a.xdata.stored() || b.xdata.stored())
        return false;
    const auto& ig = opts.ignore;
    return a.visible == b.visible && ok_same_bits(a.extrusion.x, b.extrusion.x) &&
           ok_same_bits(a.extrusion.y, b.extrusion.y) &&
           ok_same_bits(a.extrusion.z, b.extrusion.z) && (ig[kColor] || a.color == b.color) &&
           (ig[kLayer] || a.layer == b.layer) && (ig[kLinetype] || a.linetype == b.linetype) &&
           (ig[kLtscale] || ok_same_bits(a.ltscale, b.ltscale)) &&
           (ig[kLineweight] || a.lineweight == b.lineweight) &&
           (ig[kThickness] || ok_same_bits(a.thickness, b.thickness)) &&
           (ig[kTransparency] || a.transparency == b.transparency) &&
           (ig[kPlotStyle] || a.plotStyle.get() == b.plotStyle.get());
}

// The property id of each candidate. The text is written only for
// properties unlike those of the last few objects, since a large space holds
// long runs of objects with the same properties.
class PropertyIds {
  public:
    explicit PropertyIds(const Opts& opts) : opts_(opts) {}
    std::uint32_t operator()(const Common& common) {
        for (const auto& [seen, id] : recent_)
            if (ok_same_properties(seen, common, opts_)) return id;
        ok_property_text(text_, common, opts_);
        const auto next = static_cast<std::uint32_t>(ids_.size());
        const std::uint32_t id = ids_.try_emplace(text_, next).first->second;
        if (recent_.size() < kRecent) {
            recent_.emplace_back(common, id);
        } else {
            recent_[turn_] = {common, id};
            turn_ = (turn_ + 1) % kRecent;
        }
        return id;
    }

  private:
    static constexpr std::size_t kRecent = 8;
    const Opts& opts_;
    std::unordered_map<std::string, std::uint32_t> ids_;
    std::vector<std::pair<Common, std::uint32_t>> recent_;
    std::size_t turn_ = 0;
    std::string text_;
};

void ok_collect(Work& work, const Drawing& drawing, const EntityStore& store,
                const std::optional<std::vector<Handle>>& handles) {
    std::optional<std::unordered_set<Handle>> wanted;
    if (handles) wanted.emplace(handles->begin(), handles->end());
    if (wanted && wanted->empty()) return;
    const std::unordered_set<Handle> associated =
        work.opts.associativity ? ok_associated(drawing) : std::unordered_set<Handle>{};
    // While a reference is edited in place only its working objects may change.
    std::optional<std::unordered_set<Handle>> working;
    if (drawing.refedit) {
        working.emplace();
        for (const zendral_model::WorkItem& item : drawing.refedit->working)
            working->insert(item.host);
    }
    LockedLayers locked(drawing);
    PropertyIds property_id(work.opts);
    work.cands.reserve(wanted ? wanted->size() : store.size());
    for (const EntityPtr& e : store) {
        if (wanted && !wanted->contains(e->handle)) continue;
        if (working && !working->contains(e->handle)) continue;
        if (locked(e->common.layer)) continue;
        const std::uint32_t prop = property_id(e->common);
        work.cands.push_back(Cand{e, prop, associated.contains(e->handle)});
    }
    work.removed.assign(work.cands.size(), 0);
}

// The numbers of the four small kinds, each as the bits of its rounded value,
// so that their keys need no JSON text: the JSON form of these kinds holds
// exactly these numbers, and two of them are written alike exactly when the
// rounded numbers are equal.
struct NumberKey {
    std::uint32_t prop = 0;
    std::uint8_t kind = 0;
    std::array<std::uint64_t, 6> n{};
    friend bool operator==(const NumberKey&, const NumberKey&) = default;
};

struct NumberKeyHash {
    std::size_t operator()(const NumberKey& k) const {
        std::uint64_t h = (std::uint64_t{k.prop} << 8 | k.kind) * 0x9E3779B97F4A7C15ull;
        for (std::uint64_t x : k.n) {
            h ^= x + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
            h *= 0xBF58476D1CE4E5B9ull;
        }
        return static_cast<std::size_t>(h ^ (h >> 31));
    }
};

// A non-finite number is written as null: one pattern no finite value has.
constexpr std::uint64_t kNullBits = 0x7FF8DEAD00000001ull;

std::uint64_t ok_number_bits(double x, double step) {
    if (step > 0.0) x = std::round(x / step) + 0.0;
    if (!std::isfinite(x)) return kNullBits;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

std::optional<NumberKey> ok_number_key(const EntityKind& kind, std::uint32_t prop, double step) {
    NumberKey key;
    key.prop = prop;
    key.kind = static_cast<std::uint8_t>(kind.id());
    std::size_t at = 0;
    const auto put = [&](double x) { key.n[at++] = ok_number_bits(x, step); };
    const auto put3 = [&](const zendral_model::Vec3& v) {
        put(v.x);
        put(v.y);
        put(v.z);
    };
    if (const auto* l = kind.get<zendral_model::Line>()) {
        put3(l->a);
        put3(l->b);
    } else if (const auto* c = kind.get<zendral_model::Circle>()) {
        put3(c->center);
        put(c->radius);
    } else if (const auto* a = kind.get<zendral_model::Arc>()) {
        put3(a->center);
        put(a->radius);
        put(a->start);
        put(a->end);
    } else if (const auto* p = kind.get<zendral_model::Point>()) {
        put3(p->p);
        put(p->angle);
    } else {
        return std::nullopt;
    }
    return key;
}

// Any other kind: the property id followed by its JSON text, rounded. None
// when the kind cannot be written.
std::optional<std::string> ok_text_key(const EntityKind& kind, std::uint32_t prop, double step) {
    try {
        json value = zendral_model::to_json_value(kind);
        if (step > 0.0) quantize(value, step);
        std::string key(sizeof prop, '\0');
        std::memcpy(key.data(), &prop, sizeof prop);
        key += value.dump();
        return key;
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Of a set of duplicates the first in drawing order stays, unless a later
// one is associated and it is not; two associated duplicates both stay.
void ok_exact_duplicates(Work& work) {
    const double step = work.opts.tolerance > 0.0 ? work.w : 0.0;
    // The keys of the small kinds in a flat table of their own (open
    // addressing, twice as many slots as candidates), the others by text.
    std::vector<NumberKey> keys(work.cands.size());
    std::size_t slots = 1;
    while (slots < 2 * work.cands.size()) slots *= 2;
    constexpr std::size_t kFree = static_cast<std::size_t>(-1);
    std::vector<std::size_t> table(slots, kFree);
    std::unordered_map<std::string, std::size_t> by_text;
    const auto meet = [&](std::size_t& holder, std::size_t i) {
        const std::size_t j = holder;
        if (!work.cands[i].associated) {
            work.removed[i] = 1;
            ++work.report.duplicates;
        } else if (!work.cands[j].associated) {
            work.removed[j] = 1;
            ++work.report.duplicates;
            holder = i;
        }
    };
    for (std::size_t i = 0; i < work.cands.size(); ++i) {
        const Cand& c = work.cands[i];
        if (auto key = ok_number_key(c.kind(), c.prop, step)) {
            keys[i] = *key;
            std::size_t at = NumberKeyHash{}(*key) & (slots - 1);
            while (table[at] != kFree && !(keys[table[at]] == *key)) at = (at + 1) & (slots - 1);
            if (table[at] == kFree) {
                table[at] = i;
            } else {
                meet(table[at], i);
            }
        } else if (auto text = ok_text_key(c.kind(), c.prop, step)) {
            auto [it, fresh] = by_text.try_emplace(std::move(*text), i);
            if (!fresh) meet(it->second, i);
        }
    }
}

// Deletions and replacements in candidate order, on the session's drawing;
// a failed write puts the drawing back as it was.
EngineResult<void> ok_write(Session& session, Work& work) {
    return all_or_nothing(session, [&]() -> EngineResult<void> {
        auto d = session.doc_mut();
        if (!d) return fail(d.error());
        Drawing& drawing = **d;
        for (std::size_t i = 0; i < work.cands.size(); ++i) {
            const Handle h = work.cands[i].entity->handle;
            if (work.removed[i]) {
                drawing.remove_entity(h);
                continue;
            }
            if (work.replaced.empty()) continue;
            auto it = work.replaced.find(i);
            if (it == work.replaced.end()) continue;
            auto changed = drawing.modify_entity(h, [&](Entity& e) { e.kind = std::move(it->second); });
            if (!changed) return fail(EngineError(changed.error()));
        }
        return {};
    });
}

} // namespace

EngineResult<OverkillReport> overkill(Session& session, std::optional<std::vector<Handle>> handles,
                                      const Opts& opts) {
    auto state = session.state();
    if (!state) return fail(state.error());
    Work work(opts);
    {
        // The drawing as it is now; the candidates share its entities, so
        // it may change under them once they are all collected.
        const DrawingPtr drawing = (*state)->drawing;
        const EntityStore* store = drawing->space(session.space());
        if (store == nullptr) return OverkillReport{};
        ok_collect(work, *drawing, *store, handles);
    }
    ok_exact_duplicates(work);
    detail::merge_lines(work);
    detail::merge_circles(work);
    if (opts.plines) detail::reduce_polylines(work);

    const bool changes = !work.replaced.empty() ||
                         std::any_of(work.removed.begin(), work.removed.end(),
                                     [](char r) { return r != 0; });
    if (changes) {
        if (auto written = ok_write(session, work); !written) return fail(written.error());
    }
    return work.report;
}

} // namespace zendral_engine::cmd::overkill
