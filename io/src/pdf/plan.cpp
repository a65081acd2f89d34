/*
 * Decides which sheets a PDF holds and has them built into a plan for the writer. `plot_items`
 * turns the call's JSON into pairs of a space and its options: from "pages" if present, else from
 * "layouts", else from the one space given. `plan_items` takes such pairs, checks them, gathers
 * the links of the whole document and has `sheets` build the pages. Beside the options of each
 * sheet, one `whole` set travels along for what concerns the document: links, title, compression,
 * layers and fonts.
 */
#include "zendral_io/pdf/plan.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "zendral_base/utf8.hpp"

namespace zendral_io::pdf {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Space;

namespace {

IoError plan_too_many_sheets() {
    return IoError::message("at most " + std::to_string(kMaxSheets) + " sheets fit in one PDF");
}

// One model-space sheet of a "pages" element: its window, fitted and centred,
// with its own paper and orientation and the call's table, lineweights and
// margins.
zendral_base::Result<SheetItem, IoError> plan_page_item(const json& element, const json& call) {
    std::optional<zendral_geom::Bounds2> win;
    if (element.is_object()) {
        auto it = element.find("window");
        // A null or malformed window gives none and so ends in the same error as a missing one.
        if (it != element.end()) win = window(&*it);
    }
    if (!win) return fail(IoError::message("each page needs a `window` with two corners"));
    // A missing key becomes null, which `PdfOptions::from_json` treats as unset, so the keys below
    // can be copied without testing for them.
    auto copied = [](const json& from, const char* key) {
        if (!from.is_object()) return json(nullptr);
        auto it = from.find(key);
        return it == from.end() ? json(nullptr) : *it;
    };
    json page = json::object();
    page["paper"] = copied(element, "paper");
    page["landscape"] = copied(element, "landscape");
    page["plotStyleTable"] = copied(call, "plotStyleTable");
    page["lineweights"] = copied(call, "lineweights");
    page["margins"] = copied(call, "margins");
    PdfOptions options = PdfOptions::from_json(page);
    // The window was parsed above and is set directly. With `fit` on, the scale option has no
    // effect, and `center` stays unset, which `placement` reads as centred.
    options.window = win;
    options.fit = true;
    return SheetItem{Space::model(), std::move(options)};
}

// The 1000 group that follows an entity's first "pe_url" application group,
// when it is a usable address.
std::optional<std::string> plan_entity_url(const std::vector<zendral_model::RawTag>& tags) {
    std::size_t i = 0;
    for (; i < tags.size(); ++i) {
        if (tags[i].code != 1001) continue;
        // Only ASCII capitals are folded, so "PE_URL" and "pe_url" both match.
        std::string name(zendral_base::utf8::trim(tags[i].value));
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (name == "pe_url") break;
    }
    // Starts after the name found above and ends at the next 1001, where another application's
    // data begins. With tags 1001 "ACAD", 1000, 1001 "PE_URL", 1000 the first loop stops at index
    // 2 and this one reads index 3. If no name matched, `i` is already past the end and the loop
    // does not run.
    for (++i; i < tags.size() && tags[i].code != 1001; ++i) {
        if (tags[i].code != 1000) continue;
        std::string_view url = zendral_base::utf8::trim(tags[i].value);
        // The first 1000 tag decides: when it is blank or too long, later ones are not tried. The
        // length is counted in bytes.
        if (url.empty() || url.size() > kMaxEntityUrl) return std::nullopt;
        return std::string(url);
    }
    return std::nullopt;
}

} // namespace

// Collects the addresses stored on entities of the model, the layouts and the blocks, at most one
// per handle and in ascending order of handle. Entities in `explicit_handles` are left out, so a
// link given by the caller takes precedence.
std::vector<Link> all_links(const Drawing& drawing,
                            const std::unordered_set<std::uint64_t>& explicit_handles) {
    std::vector<Link> found;
    auto scan = [&](const zendral_model::EntityStore& store) {
        for (const auto& e : store) {
            if (e->common.xdata.empty() || explicit_handles.count(e->handle.value)) continue;
            if (auto url = plan_entity_url(e->common.xdata.get()))
                found.emplace_back(e->handle, std::move(*url));
        }
    };
    scan(drawing.model);
    for (const auto& layout : drawing.layouts) scan(layout.entities);
    for (const auto& [name, block] : drawing.blocks)
        if (block) scan(block->entities);
    // The sort brings equal handles together, as `unique` needs, and being stable keeps them in
    // scan order. A handle found in both the model and a block therefore keeps the model's
    // address.
    std::stable_sort(found.begin(), found.end(),
                     [](const Link& a, const Link& b) { return a.first < b.first; });
    found.erase(std::unique(found.begin(), found.end(),
                            [](const Link& a, const Link& b) { return a.first == b.first; }),
                found.end());
    return found;
}

// The caller's links come first and the entities' own fill what room is left up to kMaxLinks, so a
// full list from the caller spares the scan of the drawing.
std::vector<Link> document_links(const Drawing& drawing, const PdfOptions& whole) {
    std::vector<Link> links(whole.links.begin(),
                            whole.links.begin() + std::min(whole.links.size(), kMaxLinks));
    if (!whole.hyperlinks || links.size() >= kMaxLinks) return links;
    std::unordered_set<std::uint64_t> explicit_handles;
    for (const Link& l : links) explicit_handles.insert(l.first.value);
    for (Link& l : all_links(drawing, explicit_handles)) {
        if (links.size() >= kMaxLinks) break;
        links.push_back(std::move(l));
    }
    return links;
}

zendral_base::Result<std::pair<std::vector<SheetItem>, PdfOptions>, IoError>
plot_items(const Drawing& drawing, const Space& space, const json& options) {
    // Has to look at the raw JSON: `from_json` drops a bad offset silently, and the sheet would
    // then be plotted without it.
    if (auto checked = validate_plot_offset_json(options); !checked) return fail(checked.error());
    PdfOptions whole = PdfOptions::from_json(options);
    std::vector<SheetItem> items;

    const auto pages = options.is_object() ? options.find("pages") : options.end();
    const auto layouts = options.is_object() ? options.find("layouts") : options.end();
    // Presence is enough to choose this branch: a null "pages" is an error and does not fall
    // through to "layouts". An empty list passes here and is refused by `plan_items`.
    if (options.is_object() && pages != options.end()) {
        if (!pages->is_array())
            return fail(IoError::message("`pages` must be a list of {window, paper?, landscape?}"));
        if (pages->size() > kMaxSheets) return fail(plan_too_many_sheets());
        for (const json& element : *pages) {
            auto item = plan_page_item(element, options);
            if (!item) return fail(item.error());
            items.push_back(std::move(*item));
        }
        return std::pair{std::move(items), std::move(whole)};
    }

    std::vector<Space> spaces;
    if (options.is_object() && layouts != options.end()) {
        const IoError not_names = IoError::message("`layouts` must be a list of layout names");
        if (layouts->is_string()) {
            if (!zendral_base::utf8::ascii_iequal(layouts->get_ref<const std::string&>(), "all"))
                return fail(not_names);
            // An empty model space gets no sheet under "all", though it can still be asked for by
            // name.
            if (!drawing.model.empty()) spaces.push_back(Space::model());
            std::vector<const zendral_model::Layout*> tabs;
            for (const auto& l : drawing.layouts) tabs.push_back(&l);
            // Layouts with the same tab order keep their stored order: A, B, C with orders 2, 1, 1
            // come out as B, C, A.
            std::stable_sort(tabs.begin(), tabs.end(),
                             [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
            for (const auto* l : tabs) spaces.push_back(Space::paper(l->name));
        } else if (layouts->is_array()) {
            if (layouts->size() > kMaxSheets) return fail(plan_too_many_sheets());
            for (const json& name : *layouts) {
                if (!name.is_string()) return fail(not_names);
                const std::string& text = name.get_ref<const std::string&>();
                // Tested before the layouts are searched, so this name stands for model space even
                // if a layout bears it. A name listed twice gives two sheets.
                if (zendral_base::utf8::ascii_iequal(text, "model")) {
                    spaces.push_back(Space::model());
                    continue;
                }
                const zendral_model::Layout* found = nullptr;
                for (const auto& l : drawing.layouts)
                    if (zendral_base::utf8::ascii_iequal(l.name, text)) {
                        found = &l;
                        break;
                    }
                if (!found) return fail(IoError::message("no layout `" + text + "`"));
                spaces.push_back(Space::paper(found->name));
            }
        } else {
            return fail(not_names);
        }
    } else {
        spaces.push_back(space);
    }
    // As `pdf_sheets` pairs them: one past the limit is enough to fail it.
    for (std::size_t i = 0; i < spaces.size() && i <= kMaxSheets; ++i)
        items.emplace_back(spaces[i], whole);
    return std::pair{std::move(items), std::move(whole)};
}

zendral_base::Result<DocumentPlan, IoError> plan_items(const Drawing& drawing,
                                                       const std::vector<SheetItem>& items,
                                                       const PdfOptions& whole) {
    // Also guarantees that there is a first page to take the title from below.
    if (items.empty()) return fail(IoError::message("there are no sheets to plot"));
    for (const auto& [space, options] : items) {
        // Checked again because the options of an item need not have come through the JSON check
        // in `plot_items`.
        if (!options.offset) continue;
        for (double v : *options.offset)
            if (!std::isfinite(v) || std::fabs(v) > kMaxOffsetMm)
                return fail(IoError::message(
                    "plot offset must contain two finite values within \xC2\xB1" "100000 mm"));
    }
    if (items.size() > kMaxSheets) return fail(plan_too_many_sheets());

    // Layers that are off but not frozen are drawn from a private copy in
    // which they are on; the caller's drawing keeps them off, so the writer
    // still starts them hidden.
    // The copy stays with the plan: pages drawn in pieces read it when written.
    std::shared_ptr<Drawing> shown;
    if (whole.layers && whole.off_layers) {
        const bool any_off = std::any_of(drawing.layers.begin(), drawing.layers.end(),
                                         [](const auto& l) { return !l.on && !l.frozen; });
        if (any_off) {
            shown = std::make_shared<Drawing>(drawing);
            for (std::size_t i = 0; i < shown->layers.size(); ++i)
                if (!shown->layers[i].frozen && !std::as_const(shown->layers)[i].on)
                    shown->layers[i].on = true;
        }
    }
    // A page drawn in pieces keeps a plain pointer to this drawing. The plan's `shown` keeps the
    // copy alive for it; without a copy the pointer goes to the caller's drawing, which must then
    // outlive the plan.
    const Drawing& source = shown ? *shown : drawing;

    const std::vector<Link> links = document_links(drawing, whole);
    auto pages = sheets(source, items, links, SheetDraw::pieces);
    if (!pages) return fail(pages.error());

    DocumentPlan plan;
    plan.pages = std::move(*pages);
    // Moves the pointer, not the drawing, so the address held by the pages stays valid.
    plan.shown = std::move(shown);
    plan.compress = whole.compress;
    plan.title = whole.title.empty() ? plan.pages.front().name : whole.title;
    plan.embed_fonts = !whole.text_as_geometry;
    return plan;
}

} // namespace zendral_io::pdf
