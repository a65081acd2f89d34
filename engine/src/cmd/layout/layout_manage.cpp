// The layout operations: new, copy, delete, rename, list and the `layout`
// dispatch, with the name rules they share.
#include "cmd/layout/layout_manage.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/vp_place.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/named_table.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::layout {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Layout;
using zendral_model::Space;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr std::string_view kLayoutNewCmd = "layout.new";
constexpr std::string_view kLayoutCopyCmd = "layout.copy";
constexpr std::string_view kLayoutDeleteCmd = "layout.delete";
constexpr std::string_view kLayoutRenameCmd = "layout.rename";
constexpr std::string_view kLayoutDispatchCmd = "layout";

// The characters a layout name may not hold besides the control characters:
// they have meanings of their own in file names, name lists and wildcards.
constexpr std::u32string_view kLayoutNameForbidden = U"\"*,/:;<=>?\\`|";

bool layout_name_char_ok(char32_t cp) {
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F)) return false;
    return kLayoutNameForbidden.find(cp) == std::u32string_view::npos;
}

// Whether every character of the name may stand in a layout name; a byte
// that is not UTF-8 may not either, as no file could keep it.
bool layout_name_chars_ok(std::string_view name) {
    if (!utf8::is_valid(name)) return false;
    for (std::size_t pos = 0; pos < name.size();)
        if (!layout_name_char_ok(utf8::decode(name, pos))) return false;
    return true;
}

zendral_model::FoldedSet layout_names_folded(const Drawing& d) {
    zendral_model::FoldedSet names;
    for (const Layout& l : d.layouts) names.insert(l.name);
    return names;
}

// One more than the largest tab order, staying at the largest value; 1 for a
// drawing without layouts.
std::uint32_t layout_next_tab(const Drawing& d) {
    if (d.layouts.empty()) return 1;
    std::uint32_t largest = 0;
    for (const Layout& l : d.layouts) largest = std::max(largest, l.tabOrder);
    return largest == std::numeric_limits<std::uint32_t>::max() ? largest : largest + 1;
}

// The page of a new layout: the default one, on A4 in a metric drawing.
zendral_model::PageSetup new_layout_page(const Drawing& d) {
    zendral_model::PageSetup page;
    if (d.header.i64("MEASUREMENT", 0) == 1) {
        if (const auto* a4 = zendral_render::paper::paper_size("A4")) {
            page.paper = std::string(a4->name);
            page.widthMm = a4->width_mm;
            page.heightMm = a4->height_mm;
        }
    }
    return page;
}

// The layouts in ascending tab order; equal orders keep the drawing's order.
std::vector<const Layout*> manage_layouts_by_tab(const Drawing& d) {
    std::vector<const Layout*> out;
    out.reserve(d.layouts.size());
    for (const Layout& l : d.layouts) out.push_back(&l);
    std::stable_sort(out.begin(), out.end(),
                     [](const Layout* a, const Layout* b) { return a->tabOrder < b->tabOrder; });
    return out;
}

// `args` with `from` taken from `name` when it has no `from`.
json layout_name_as_from(const json& args) {
    json out = args;
    if (out.is_object() && !out.contains("from")) {
        if (auto it = out.find("name"); it != out.end()) out["from"] = *it;
    }
    return out;
}

} // namespace

// --- Names ---

EngineResult<std::string> check_name(std::string_view command, std::span<const Layout> layouts,
                                     std::string_view proposed,
                                     std::optional<std::string_view> except) {
    const std::string_view candidate = utf8::trim(proposed);
    if (candidate.empty()) return fail(bad(command, "layout name is empty"));
    if (utf8::count(candidate) > kLongestLayoutName)
        return fail(bad(command, "layout name is longer than 255 characters"));
    if (!layout_name_chars_ok(candidate)) {
        // The message must stay valid UTF-8 to travel as JSON.
        return fail(bad(command, "invalid layout name `" + utf8::lossy(candidate) + "`"));
    }
    if (utf8::ascii_iequal(candidate, "model")) return fail(bad(command, "`Model` is reserved"));
    for (const Layout& l : layouts) {
        if (!utf8::ascii_iequal(l.name, candidate)) continue;
        if (except && utf8::ascii_iequal(l.name, *except)) continue;
        return fail(bad(command, "layout `" + std::string(candidate) + "` already exists"));
    }
    return std::string(candidate);
}

std::string next_layout_name(const Drawing& drawing) {
    const zendral_model::FoldedSet taken = layout_names_folded(drawing);
    for (std::uint32_t n = 1; n <= kMostNumberedNames; ++n) {
        std::string name = "Layout" + std::to_string(n);
        if (!taken.contains(name)) return name;
    }
    if (!taken.contains(std::string("Layout"))) return "Layout";
    // Past the usual names: some number beyond them is always free, as there
    // are fewer layouts than numbers.
    for (std::uint64_t n = kMostNumberedNames + 1;; ++n) {
        std::string name = "Layout" + std::to_string(n);
        if (!taken.contains(name)) return name;
    }
}

std::optional<std::string> copy_name(const Drawing& drawing, std::string_view source) {
    const zendral_model::FoldedSet taken = layout_names_folded(drawing);
    for (std::uint32_t n = 2; n <= kMostNumberedNames; ++n) {
        std::string name = std::string(source) + " (" + std::to_string(n) + ")";
        if (!taken.contains(name)) return name;
    }
    return std::nullopt;
}

// --- New ---

EngineResult<JsonValue> run_new(Session& session, const json& args) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& current = *(*state)->drawing;

    std::string name;
    if (auto given = str_param(args, "name")) {
        auto checked = check_name(kLayoutNewCmd, current.layouts, *given);
        if (!checked) return fail(checked.error());
        name = std::move(*checked);
    } else {
        name = next_layout_name(current);
    }
    zendral_model::PageSetup page = new_layout_page(current);
    const std::uint32_t tab = layout_next_tab(current);
    const bool with_viewport = bool_or(args, "viewport", true);

    // The layout and its viewport come together or not at all.
    return all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        Layout made = Layout::make(name, tab);
        made.page = std::move(page);
        (*doc)->layouts.push_back(std::move(made));

        json viewport = nullptr;
        if (with_viewport) {
            // Measured before add_viewports, which may copy the drawing
            // again: `doc` is not used after it. The layout was just added,
            // so the sheet is there.
            const auto sheet = zendral_render::paper::sheet(**doc, name);
            if (!sheet) return fail(bad(kLayoutNewCmd, "no layout `" + name + "`"));
            auto added = add_viewports(session, Space::paper(name), sheet->printable, 1, "");
            if (!added) return fail(added.error());
            if (!added->empty()) viewport = added->front().hex();
        }
        return JsonValue(json{{"name", name}, {"viewport", std::move(viewport)}});
    });
}

// --- Copy ---

EngineResult<JsonValue> run_copy(Session& session, const json& args) {
    const auto from = str_param(args, "from");
    if (!from) return fail(bad(kLayoutCopyCmd, "`from` is required"));
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& current = *(*state)->drawing;

    auto source_name = layout_name(kLayoutCopyCmd, current, *from);
    if (!source_name) return fail(source_name.error());
    std::string name;
    if (auto to = str_param(args, "to")) {
        auto checked = check_name(kLayoutCopyCmd, current.layouts, *to);
        if (!checked) return fail(checked.error());
        name = std::move(*checked);
    } else {
        auto automatic = copy_name(current, *source_name);
        if (!automatic) return fail(bad(kLayoutCopyCmd, "no free name"));
        name = std::move(*automatic);
    }
    const Layout* source = nullptr;
    for (const Layout& l : current.layouts)
        if (l.name == *source_name && source == nullptr) source = &l;
    // Every field of the source, then a store of its own. The source's store
    // is shared, not copied, until it changes.
    Layout copy = *source;
    const zendral_model::EntityStore originals = std::move(copy.entities);
    copy.entities = zendral_model::EntityStore();
    copy.name = name;
    copy.tabOrder = layout_next_tab(current);

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    Drawing& d = **doc;
    // Every copied entity takes a handle of its own.
    const std::optional<zendral_model::NewHandles> handles = d.take_handles(originals.size());
    if (!handles) return fail(bad(kLayoutCopyCmd, "no handles are left for the copied entities"));
    // Old handle -> new handle, so that a copied viewport is clipped by the
    // copy of its boundary: a boundary clips one viewport only, in its own
    // layout.
    std::vector<std::pair<Handle, Handle>> renamed;
    renamed.reserve(originals.size());
    for (const auto& e : originals) {
        zendral_model::Entity entity = *e;
        entity.handle = (*handles)[renamed.size()];
        renamed.emplace_back(e->handle, entity.handle);
        copy.entities.push(std::move(entity));
    }
    for (const auto& [old_handle, new_handle] : renamed) {
        const auto* vp = (*copy.entities.get(new_handle))->kind.get<zendral_model::Viewport>();
        if (vp == nullptr || !vp->clip) continue;
        const Handle boundary = *vp->clip;
        auto match = std::find_if(renamed.begin(), renamed.end(),
                                  [&](const auto& pair) { return pair.first == boundary; });
        if (match == renamed.end()) continue; // not in the layout: kept as it was
        const Handle to = match->second;
        copy.entities.modify(new_handle, [to](zendral_model::Entity& changed) {
            changed.kind.get<zendral_model::Viewport>()->clip = to;
        });
    }
    d.layouts.push_back(std::move(copy));
    return JsonValue(json{{"name", name}});
}

// --- Delete ---

EngineResult<JsonValue> run_delete(Session& session, const json& args) {
    const auto given = str_param(args, "name");
    if (!given) return fail(bad(kLayoutDeleteCmd, "`name` is required"));
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& current = *(*state)->drawing;
    auto stored = layout_name(kLayoutDeleteCmd, current, *given);
    if (!stored) return fail(stored.error());
    const std::string name = std::move(*stored);
    // Every layout of that exact name goes, and a file may repeat a name: some
    // layout of another name has to stay.
    const bool another_stays = std::any_of(current.layouts.begin(), current.layouts.end(),
                                           [&](const Layout& l) { return l.name != name; });
    if (!another_stays)
        return fail(bad(kLayoutDeleteCmd, "a drawing must keep at least one layout"));

    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    std::erase_if((*doc)->layouts, [&](const Layout& l) { return l.name == name; });

    DocState& st = **session.state_mut();
    const Space gone = Space::paper(name);
    std::erase_if(st.views, [&](const auto& entry) { return entry.first == gone; });
    if (st.layout == name) {
        // Back to the Model tab, as a switch there would leave it.
        st.layout.reset();
        st.active_viewport.reset();
        st.selection.clear();
        session.window_corner.reset();
    }
    session.touch();
    return JsonValue(json{{"deleted", name}});
}

// --- Rename ---

EngineResult<JsonValue> run_rename(Session& session, const json& args) {
    std::string source;
    if (auto from = str_param(args, "from")) {
        source = std::string(*from);
    } else {
        auto current_tab = session.layout_space();
        if (!current_tab) return fail(bad(kLayoutRenameCmd, "`from` is required in the Model tab"));
        source = std::move(*current_tab);
    }
    auto state = session.state();
    if (!state) return fail(state.error());
    const Drawing& current = *(*state)->drawing;
    auto stored = layout_name(kLayoutRenameCmd, current, source);
    if (!stored) return fail(stored.error());
    const std::string old_name = std::move(*stored);
    const auto to = str_param(args, "to");
    if (!to) return fail(bad(kLayoutRenameCmd, "`to` is required"));
    auto checked = check_name(kLayoutRenameCmd, current.layouts, *to, old_name);
    if (!checked) return fail(checked.error());
    const std::string new_name = std::move(*checked);

    // The same name again changes nothing, so it makes no undo step either.
    if (new_name != old_name) {
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        for (Layout& l : (*doc)->layouts) {
            if (l.name != old_name) continue;
            l.name = new_name;
            break;
        }
        DocState& st = **session.state_mut();
        const Space from_space = Space::paper(old_name);
        const Space to_space = Space::paper(new_name);
        // A view left under the new name by a layout gone earlier is stale:
        // each space keeps one entry, the renamed layout's.
        std::erase_if(st.views, [&](const auto& entry) { return entry.first == to_space; });
        for (auto& [space, view] : st.views)
            if (space == from_space) space = to_space;
        if (st.layout == old_name) st.layout = new_name;
    }
    session.touch();
    return JsonValue(json{{"from", old_name}, {"to", new_name}});
}

// --- List ---

EngineResult<JsonValue> run_list(Session& session, const json&) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const DocState& st = **state;
    json out = json::array();
    for (const Layout* l : manage_layouts_by_tab(*st.drawing)) {
        json viewports = json::array();
        for (const auto& e : l->entities) {
            const auto* vp = e->kind.get<zendral_model::Viewport>();
            if (vp != nullptr && vp->id != 1) viewports.push_back(e->handle.hex());
        }
        json item = json::object();
        item["name"] = l->name;
        item["tabOrder"] = l->tabOrder;
        item["current"] = st.layout == l->name;
        item["page"] = zendral_model::to_json_value(l->page);
        item["viewports"] = std::move(viewports);
        out.push_back(std::move(item));
    }
    return JsonValue(std::move(out));
}

// --- Dispatch ---

EngineResult<JsonValue> run_layout(Session& session, const json& args) {
    const std::string option = utf8::ascii_lower(str_param(args, "option").value_or("list"));
    if (option == "?" || option == "list") return run_list(session, args);
    if (option == "n" || option == "new") return run_new(session, args);
    if (option == "d" || option == "delete") return run_delete(session, args);
    if (option == "c" || option == "copy") return run_copy(session, layout_name_as_from(args));
    if (option == "r" || option == "rename") return run_rename(session, layout_name_as_from(args));
    if (option == "s" || option == "set") {
        const CommandSpec* set = find_command("layout.set");
        if (set == nullptr || set->run == nullptr)
            return fail(bad(kLayoutDispatchCmd, "layout.set is missing"));
        return set->run(session, args);
    }
    return fail(bad(kLayoutDispatchCmd, "option must be new, copy, delete, rename, set or list"));
}

// --- Services to the plotting commands ---

EngineResult<std::vector<std::string>> sheet_names(std::string_view command, const Drawing& drawing,
                                                   const json& items, std::string_view not_text) {
    if (!items.is_array()) return fail(bad(command, not_text));
    std::vector<std::string> out;
    out.reserve(items.size());
    for (const json& item : items) {
        if (!item.is_string()) return fail(bad(command, not_text));
        const std::string& text = item.get_ref<const std::string&>();
        if (utf8::ascii_iequal(text, "model")) {
            out.emplace_back("Model");
            continue;
        }
        auto stored = layout_name(command, drawing, text);
        if (!stored) return fail(stored.error());
        out.push_back(std::move(*stored));
    }
    return out;
}

std::vector<std::string_view> page_papers() {
    std::vector<std::string_view> out;
    out.reserve(zendral_render::paper::PAPER_SIZES.size());
    for (const auto& paper : zendral_render::paper::PAPER_SIZES)
        if (!paper.aliases.empty()) out.push_back(paper.aliases.front());
    return out;
}

} // namespace zendral_engine::cmd::layout
