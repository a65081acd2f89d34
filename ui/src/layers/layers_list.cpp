// What the Layer Properties Manager lists: the used layers, the sort, the
// filter and the search, and the per-context listing kept between frames.
#include "zendral_ui/layers/layers.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <map>
#include <memory>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/text/unicode_lower.hpp"
#include "zendral_model/library.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::layers {

namespace {

namespace utf8 = zendral_base::utf8;
using zendral_model::Drawing;
using zendral_model::Layer;

// The part of a listing that depends on the document only: built once per
// document revision. `keys` are the layers' names in full Unicode lower
// case, beside the sorted layers.
struct DocView {
    Listing base; // everything but `layers`
    std::vector<Layer> sorted;
    std::vector<std::string> keys;
};

// What a document view was built from. The drawing is compared by owner,
// which no later drawing can share, and is not kept alive by the view.
struct DocKey {
    std::uint64_t id = 0;
    std::uint64_t revision = 0;
    std::weak_ptr<const Drawing> drawing;
    std::optional<std::string> layout;
    std::optional<zendral_model::Handle> active_viewport;

    bool same(const zendral_engine::DocState& doc) const {
        const bool same_drawing =
            !drawing.owner_before(doc.drawing) && !doc.drawing.owner_before(drawing);
        return id == doc.id && revision == doc.revision && same_drawing &&
               layout == doc.layout && active_viewport == doc.active_viewport;
    }
};

struct ListKey {
    std::string search;
    LayerFilter filter = LayerFilter::All;
    bool sort_desc = false;

    bool same(const LpmState& s) const {
        return search == s.search && filter == s.filter && sort_desc == s.sort_desc;
    }
};

// What one toolkit context keeps for the manager.
struct Held {
    LpmState state;
    std::uint64_t walks = 0;
    std::optional<DocKey> doc_key;
    DocView view;
    std::optional<ListKey> list_key;
    Listing shown;
};

std::map<const ImGuiContext*, Held>& memory() {
    static std::map<const ImGuiContext*, Held> held;
    return held;
}

// The context's holdings, made on first use and dropped when the context
// shuts down.
Held& held() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto [at, made] = memory().try_emplace(context);
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { memory().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
    }
    return at->second;
}

DocView build_view(const zendral_engine::DocState& doc) {
    DocView v;
    const Drawing& d = *doc.drawing;
    Listing& b = v.base;
    b.current_layer = current_layer_name(d);
    b.used = used_layers(d);
    if (auto vp = doc.active_viewport_data())
        b.viewport = ActiveViewport{vp->first, vp->second.frozenLayers, vp->second.layerColors};
    b.linetypes.assign(d.linetypes.begin(), d.linetypes.end());
    b.missing_linetypes = missing_standard_linetypes(d);
    for (const zendral_model::LayerState& s : d.layer_states) b.state_names.push_back(s.name);
    b.total = d.layers.size();

    const zendral_engine::UnicodeLower lower;
    const std::vector<std::size_t> order = name_order(d);
    v.sorted.reserve(order.size());
    v.keys.reserve(order.size());
    for (std::size_t i : order) {
        v.sorted.push_back(d.layers[i]);
        v.keys.push_back(lower(d.layers[i].name));
    }
    return v;
}

Listing build_shown(const DocView& v, const LpmState& state) {
    Listing out = v.base;
    const std::string search = zendral_engine::UnicodeLower()(state.search);
    const std::size_t n = v.sorted.size();
    for (std::size_t k = 0; k < n; ++k) {
        // Descending is the exact reverse of ascending, ties included.
        const std::size_t i = state.sort_desc ? n - 1 - k : k;
        const Layer& layer = v.sorted[i];
        if (state.filter == LayerFilter::AllUsed && !out.used.contains(utf8::ascii_lower(layer.name)))
            continue;
        if (!search.empty() && !crate_wild(search, v.keys[i])) continue;
        out.layers.push_back(layer);
    }
    return out;
}

} // namespace

std::vector<std::size_t> name_order(const Drawing& d) {
    // A stable sort by the Unicode-lowered name, compared byte by byte,
    // which orders by code point; equal keys keep their table order.
    const zendral_engine::UnicodeLower lower;
    std::vector<std::pair<std::string, std::size_t>> keyed;
    keyed.reserve(d.layers.size());
    for (std::size_t i = 0; i < d.layers.size(); ++i) keyed.emplace_back(lower(d.layers[i].name), i);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const auto& entry : keyed) order.push_back(entry.second);
    return order;
}

LpmState& state() {
    return held().state;
}

bool crate_wild(std::string_view pattern, std::string_view name) {
    if (pattern.find_first_of("*?") == std::string_view::npos)
        return name.find(pattern) != std::string_view::npos;
    std::size_t p = 0;
    std::size_t n = 0;
    std::optional<std::size_t> star;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p;
            star_name = n;
            ++p;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star) {
            n = ++star_name;
            p = *star + 1;
        } else {
            return false;
        }
    }
    return pattern.find_first_not_of('*', p) == std::string_view::npos;
}

std::string new_layer_name(const Drawing& drawing) {
    for (std::size_t n = 1;; ++n) {
        std::string name = "Layer" + std::to_string(n);
        const bool taken = std::any_of(drawing.layers.begin(), drawing.layers.end(),
                                       [&](const Layer& l) { return utf8::ascii_iequal(l.name, name); });
        if (!taken) return name;
    }
}

std::string current_layer_name(const Drawing& drawing) {
    const zendral_model::HVal* v = drawing.header.get("CLAYER");
    if (v != nullptr)
        if (const auto* s = std::get_if<zendral_model::HVal::Str>(&v->value)) return s->value;
    return "0";
}

std::unordered_set<std::string> used_layers(const Drawing& drawing, std::size_t limit) {
    std::unordered_set<std::string> used;
    // The names as entities spell them, so that each spelling is lowered
    // once; the views point into the drawing, which outlives the walk.
    std::unordered_set<std::string_view> spelled;
    std::size_t seen = 0;
    // False once the limit is reached.
    const auto walk = [&](const zendral_model::EntityStore& store) {
        for (const zendral_model::EntityPtr& e : store) {
            if (seen == limit) return false;
            ++seen;
            if (spelled.insert(e->common.layer).second) used.insert(utf8::ascii_lower(e->common.layer));
        }
        return true;
    };
    if (!walk(drawing.model)) return used;
    for (const zendral_model::Layout& layout : drawing.layouts)
        if (!walk(layout.entities)) return used;
    for (const auto& [name, block] : drawing.blocks)
        if (block != nullptr && !walk(block->entities)) return used;
    return used;
}

std::vector<std::string> missing_standard_linetypes(const Drawing& drawing) {
    std::vector<std::string> missing;
    for (const zendral_model::Linetype& lt : zendral_model::library::standard_linetypes()) {
        const bool have = std::any_of(
            drawing.linetypes.begin(), drawing.linetypes.end(),
            [&](const zendral_model::Linetype& own) { return utf8::ascii_iequal(own.name, lt.name); });
        if (!have) missing.push_back(lt.name);
    }
    return missing;
}

Listing build_listing(const zendral_engine::DocState& doc, const LpmState& state) {
    return build_shown(build_view(doc), state);
}

const Listing& listing(const zendral_engine::DocState& doc, const LpmState& state) {
    Held& h = held();
    if (!h.doc_key || !h.doc_key->same(doc)) {
        h.view = build_view(doc);
        h.view.base.walk = ++h.walks;
        h.doc_key = DocKey{doc.id, doc.revision, doc.drawing, doc.layout, doc.active_viewport};
        h.list_key.reset();
    }
    if (!h.list_key || !h.list_key->same(state)) {
        h.shown = build_shown(h.view, state);
        h.list_key = ListKey{state.search, state.filter, state.sort_desc};
    }
    return h.shown;
}

std::string status_text(const Listing& shown) {
    const std::string listed = std::to_string(shown.layers.size());
    const std::string total = std::to_string(shown.total);
    return i18n::format("Layers displayed: {shown} of {total}.   Current layer: {layer}",
                        {{"shown", listed}, {"total", total}, {"layer", shown.current_layer}});
}

} // namespace zendral_ui::layers
