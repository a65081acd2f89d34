// The OBJECTS section in file order: the root dictionary, the named groups,
// the multileader styles, the multiline styles, the table styles and the
// wipeout variables; then the plot-style-name dictionary and its
// placeholders, the application data records, the scale list, the
// associativity objects of associative dimensions, the layouts with their plot
// settings, and the image records.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/image.hpp"
#include "dxf/kept/put_back.hpp"
#include "dxf/mline.hpp"
#include "dxf/table.hpp"
#include "dxf/write/anno.hpp"
#include "dxf/write/sections.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_model/table_style.hpp"

namespace zendral_io::dxf_write {

using zendral_model::Drawing;

namespace {

// The colour ByBlock as the multileader style's 32-bit colour value.
constexpr std::int64_t kColorByBlock = -1056964608;

struct NamedGroup {
    const zendral_model::Group* group = nullptr;
    std::string handle;
};

// The members of the named groups that some record written so far carries
// as its own handle: the records a GROUP may point at. The entity records
// written straight into the bytes are not in the list; what their piece
// noted of them stands in for them. Only the members are held, not every
// handle of the file, and a drawing without named groups looks at nothing.
std::unordered_set<std::string> written_members(const W& w, const std::vector<NamedGroup>& named) {
    std::unordered_set<std::string> members;
    for (const NamedGroup& g : named)
        for (const zendral_model::Handle member : g.group->members) members.insert(member.hex());
    std::unordered_set<std::string> out;
    if (members.empty()) return out;
    for (const zendral_dxf::Tag& t : w.tags) {
        if (t.code != 5) continue;
        const auto* text = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
        const auto it = text ? members.find(text->value) : members.find(t.str());
        if (it != members.end()) out.insert(*it);
    }
    for (const W::Deferred& piece : w.deferred) {
        if (!piece.outside) continue;
        for (const std::uint64_t h : piece.outside->entities) {
            const auto it = members.find(zendral_model::Handle{h}.hex());
            if (it != members.end()) out.insert(*it);
        }
    }
    return out;
}

// A dictionary owned by the root (or, for the root itself, by "0"): existing
// entries are kept on a duplicate name (281 = 1), no reactors.
void dictionary_head(W& w, std::string_view handle, std::string_view owner) {
    w.s(0, "DICTIONARY");
    w.s(5, handle);
    w.s(330, owner);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
}

void entry(W& w, std::string_view name, std::string_view handle) {
    w.s(3, name);
    w.s(350, handle);
}

// 0 type, 5 handle, the dictionary as the only reactor and as the owner.
void object_head(W& w, std::string_view type, std::string_view handle,
                 std::string_view dictionary) {
    w.s(0, type);
    w.s(5, handle);
    w.group("ACAD_REACTORS", 330, {std::string(dictionary)});
    w.s(330, dictionary);
}

// Where other programs look for the wipeout frame setting: an object the
// root dictionary names. It is written for a drawing with wipeouts unless the
// file it was read from gave one, which is kept and written back with the
// setting of the drawing (dxf_raw).
bool needs_wipeout_variables(const Prep& prep) {
    const bool any = std::any_of(prep.entity_list.begin(), prep.entity_list.end(),
                                 [](const zendral_model::Entity* e) {
                                     return e->kind.id() == zendral_model::KindId::Wipeout;
                                 });
    if (!any) return false;
    const auto& kept = prep.saved().foreign->root_entries;
    return std::none_of(kept.begin(), kept.end(), [](const auto& entry) {
        return zendral_base::utf8::ascii_iequal(zendral_base::utf8::trim(entry.first),
                                                "ACAD_WIPEOUT_VARS");
    });
}

void wipeout_variables(W& w, const Prep& prep, std::string_view handle) {
    const std::int64_t frame = prep.saved().header.i64("WIPEOUTFRAME", 1);
    object_head(w, "WIPEOUTVARIABLES", handle, prep.root_dictionary);
    w.s(100, "AcDbWipeoutVariables");
    w.i(70, frame >= 0 && frame <= 2 ? frame : 1);
}

void root_dictionary(W& w, const Ctx& ctx, const Prep& prep, std::string_view mleader_dictionary,
                     std::string_view wipeout_vars) {
    dictionary_head(w, prep.root_dictionary, "0");
    entry(w, "ACAD_GROUP", prep.group_dictionary);
    if (ctx.image_plan.has_definitions()) {
        entry(w, "ACAD_IMAGE_DICT", ctx.image_plan.dictionary);
        entry(w, "ACAD_IMAGE_VARS", ctx.image_plan.raster_variables);
    }
    entry(w, "ACAD_LAYOUT", prep.layout_dictionary);
    entry(w, "ACAD_MLEADERSTYLE", mleader_dictionary);
    entry(w, "ACAD_MLINESTYLE", ctx.mline_plan.dictionary);
    entry(w, "ACAD_PLOTSTYLENAME", prep.plot_style_dictionary);
    entry(w, "ACAD_TABLESTYLE", prep.table_style_dictionary);
    if (!wipeout_vars.empty()) entry(w, "ACAD_WIPEOUT_VARS", wipeout_vars);
    for (const AppData& app : prep.app_data) entry(w, app.name, app.handle);
    entry(w, "ACAD_SCALELIST", prep.scale_dictionary);
}

void groups(W& w, const Prep& prep, const std::vector<NamedGroup>& named,
            const std::unordered_set<std::string>& written) {
    dictionary_head(w, prep.group_dictionary, prep.root_dictionary);
    for (const NamedGroup& g : named) entry(w, g.group->name, g.handle);
    for (const NamedGroup& g : named) {
        object_head(w, "GROUP", g.handle, prep.group_dictionary);
        w.s(100, "AcDbGroup");
        w.s(300, g.group->description);
        w.i(70, g.group->name.starts_with('*') ? 1 : 0);
        w.i(71, g.group->selectable ? 1 : 0);
        // A member that no record of the file carries (deleted since) would
        // be a dangling pointer; leave it out. A multileader written as
        // records of other kinds is those records.
        for (const zendral_model::Handle member : g.group->members) {
            if (const auto it = w.stand_ins.find(member); it != w.stand_ins.end()) {
                for (const std::uint64_t piece : it->second)
                    w.s(340, zendral_model::Handle{piece}.hex());
                continue;
            }
            std::string hex = member.hex();
            if (written.contains(hex)) w.s(340, hex);
        }
    }
}

void mleader_style(W& w, const Ctx& ctx, const zendral_model::MLeaderStyle& style,
                   std::string_view handle, std::string_view dictionary, const TablesState& state) {
    object_head(w, "MLEADERSTYLE", handle, dictionary);
    w.s(100, "AcDbMLeaderStyle");
    w.i(179, 2);
    w.i(170, 2); // content: multiline text
    w.i(171, 1);
    w.i(172, 0);
    w.i(90, 2); // maximum leader points
    w.f(40, 0.0);
    w.f(41, 0.0);
    w.i(173, 1);
    w.i(91, kColorByBlock);
    if (const auto it = state.linetype_handles.find("BYBLOCK"); it != state.linetype_handles.end())
        w.s(340, it->second);
    w.i(92, -2); // lineweight ByBlock
    w.i(290, 1); // landing on
    w.f(42, style.landingGap);
    w.i(291, 1); // dogleg on
    w.f(43, style.dogleg);
    w.s(3, "");
    w.f(44, style.arrowSize);
    w.s(300, "");
    if (const auto text_style = ctx.style(style.textStyle)) w.s(342, *text_style);
    w.i(174, 1);
    w.i(178, 1);
    w.i(175, 1);
    w.i(176, 0);
    w.i(93, kColorByBlock);
    w.f(45, style.textHeight);
    w.i(292, 0); // no text frame
    w.i(297, 0);
    w.f(46, 4.0);
    w.i(94, kColorByBlock);
    w.f(47, 1.0);
    w.f(49, 1.0);
    w.f(140, 1.0);
    w.i(293, 1);
    w.f(141, 0.0);
    w.i(294, 1);
    w.i(177, 0);
    w.f(142, 1.0); // scale
    w.i(295, 0);
    w.i(296, style.annotative ? 1 : 0);
    w.f(143, 0.125);
    w.i(271, 0);
    w.i(272, 9);
    w.i(273, 9);
}

void mleader_styles(W& w, const Ctx& ctx, const Drawing& saved, std::string_view dictionary,
                    std::string_view root, const TablesState& state) {
    // A drawing without multileader styles still gets the default one.
    const std::vector<zendral_model::MLeaderStyle> fallback(1);
    const auto& styles = saved.mleader_styles.empty() ? fallback : saved.mleader_styles.records();
    const std::size_t n = std::min(styles.size(), ctx.mleader_styles.size());
    dictionary_head(w, dictionary, root);
    for (std::size_t k = 0; k < n; ++k) entry(w, styles[k].name, ctx.mleader_styles[k].second);
    for (std::size_t k = 0; k < n; ++k)
        mleader_style(w, ctx, styles[k], ctx.mleader_styles[k].second, dictionary, state);
}

void table_style(W& w, const Ctx& ctx, const Drawing& saved, const zendral_model::TableStyle& style,
                 std::string_view handle, std::string_view dictionary) {
    object_head(w, "TABLESTYLE", handle, dictionary);
    w.s(100, "AcDbTableStyle");
    w.s(3, "");
    w.i(70, 0); // flow direction down
    w.i(71, 0);
    w.f(40, style.margin);
    w.f(41, style.margin);
    w.i(280, style.title ? 0 : 1);
    w.i(281, style.header ? 0 : 1);
    for (const std::string_view type : dxf_table::kCellTypes) {
        const zendral_model::CellStyle cell = style.cell_style(type);
        const std::string_view text_style = saved.text_style(cell.textStyle) != nullptr
                                                ? std::string_view(cell.textStyle)
                                                : std::string_view("Standard");
        for (zendral_dxf::Tag& t : dxf_table::cell_type_tags(ctx, cell, text_style))
            w.tags.push_back(std::move(t));
    }
    const std::vector<std::string> xdata = dxf_table::cell_styles_xdata(style);
    if (!xdata.empty()) {
        w.s(1001, dxf_ext::kApp);
        for (const std::string& text : xdata) w.s(1000, text);
    }
}

void table_styles(W& w, const Ctx& ctx, const Drawing& saved, const Prep& prep) {
    // A drawing without table styles still gets the default one.
    const std::vector<zendral_model::TableStyle> fallback(1);
    const auto& styles = saved.table_styles.empty() ? fallback : saved.table_styles.records();
    dictionary_head(w, prep.table_style_dictionary, prep.root_dictionary);
    for (const auto& [name, handle] : ctx.table_styles) entry(w, name, handle);
    const std::size_t n = std::min(styles.size(), ctx.table_styles.size());
    for (std::size_t k = 0; k < n; ++k)
        table_style(w, ctx, saved, styles[k], ctx.table_styles[k].second,
                    prep.table_style_dictionary);
}

} // namespace

void write_objects_head(W& w, const Ctx& ctx, const Prep& prep, const TablesState& state) {
    const Drawing& saved = prep.saved();
    // These handles are taken here, in this order, as part of the file's
    // handle order: the named groups, the multileader-style dictionary, then
    // the wipeout variables when they are written.
    std::vector<NamedGroup> named;
    for (const zendral_model::Group& g : saved.groups)
        if (!g.name.empty()) named.push_back({&g, w.allocate_hex()});
    const std::unordered_set<std::string> written = written_members(w, named);
    const std::string mleader_dictionary = w.allocate_hex();
    const std::string wipeout_vars = needs_wipeout_variables(prep) ? w.allocate_hex() : "";

    w.s(0, "SECTION");
    w.s(2, "OBJECTS");
    root_dictionary(w, ctx, prep, mleader_dictionary, wipeout_vars);
    groups(w, prep, named, written);
    mleader_styles(w, ctx, saved, mleader_dictionary, prep.root_dictionary, state);
    for (zendral_dxf::Tag& t : dxf_mline::objects(ctx, prep.root_dictionary))
        w.tags.push_back(std::move(t));
    table_styles(w, ctx, saved, prep);
    if (!wipeout_vars.empty()) wipeout_variables(w, prep, wipeout_vars);
}

// --- The section after the table styles ---

using zendral_model::AnnoScale;
using zendral_model::Handle;
using zendral_model::PageSetup;
using zendral_model::PaperView;

namespace {

// Longest scale name a SCALE object carries, in bytes.
constexpr std::size_t kScaleNameBytes = 255;

bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// 102 "{ACAD_REACTORS", 330 owner, 102 "}", 330 owner: the owner is also the
// only reactor.
void owned_by(W& w, std::string_view owner) {
    w.s(102, "{ACAD_REACTORS");
    w.s(330, owner);
    w.s(102, "}");
    w.s(330, owner);
}

// An extension dictionary that hard-owns one object: its handle, the object
// it extends, the entry's name and the owned object's handle.
void extension_dictionary(W& w, std::string_view handle, std::string_view owner,
                          std::string_view entry, std::string_view object) {
    w.s(0, "DICTIONARY");
    w.s(5, handle);
    owned_by(w, owner);
    w.s(100, "AcDbDictionary");
    w.i(280, 1); // hard-owned entries
    w.i(281, 1);
    w.s(3, entry);
    w.s(360, object);
}

// The first 255 bytes of a name, cut back to the start of the character the
// cut would split.
std::string_view scale_name(std::string_view name) {
    if (name.size() <= kScaleNameBytes) return name;
    std::size_t cut = kScaleNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// Whether the scale shows drawing units one to one, with a relative
// tolerance; a scale without a usable ratio counts as one to one.
bool unit_scale(const AnnoScale& scale) {
    double r = 1.0;
    if (positive_finite(scale.paperUnits) && positive_finite(scale.drawingUnits)) {
        r = scale.drawingUnits / scale.paperUnits;
        if (std::isinf(r) || !(r > 0.0)) r = 1.0;
    }
    return std::max(r, 1.0) * 1e-9 >= std::abs(r - 1.0);
}

void plot_style_names(W& w, const Prep& prep) {
    w.s(0, "ACDBDICTIONARYWDFLT");
    w.s(5, prep.plot_style_dictionary);
    owned_by(w, prep.root_dictionary);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
    for (const auto& [name, handle] : prep.plot_style_names) {
        w.s(3, name);
        w.s(350, handle);
    }
    w.s(100, "AcDbDictionaryWithDefault");
    w.s(340, prep.plot_style_names.empty() ? std::string("0") : prep.plot_style_names[0].second);

    for (const auto& entry : prep.plot_style_names) {
        w.s(0, "ACDBPLACEHOLDER");
        w.s(5, entry.second);
        owned_by(w, prep.plot_style_dictionary);
    }
}

void app_records(W& w, const Prep& prep) {
    for (const AppData& app : prep.app_data) {
        w.s(0, "XRECORD");
        w.s(5, app.handle);
        owned_by(w, prep.root_dictionary);
        w.s(100, "AcDbXrecord");
        w.i(280, 1);
        for (const std::string& chunk : app.chunks) w.s(1, chunk);
    }
}

void scale_list(W& w, const Prep& prep) {
    w.s(0, "DICTIONARY");
    w.s(5, prep.scale_dictionary);
    owned_by(w, prep.root_dictionary);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
    // Entry names are positions, so that scale names never need escaping.
    for (std::size_t i = 0; i < prep.scales.size(); ++i) {
        w.s(3, "S" + std::to_string(i));
        w.s(350, prep.scales[i].second);
    }

    for (const auto& [scale, handle] : prep.scales) {
        w.s(0, "SCALE");
        w.s(5, handle);
        owned_by(w, prep.scale_dictionary);
        w.s(100, "AcDbScale");
        w.i(70, 0);
        w.s(300, scale_name(scale.name));
        w.f(140, scale.paperUnits);
        w.f(141, scale.drawingUnits);
        w.i(290, unit_scale(scale) ? 1 : 0);
    }
}

void dimassoc(W& w, zendral_model::Handle dimension, const AssocObj& obj, const Ctx& ctx) {
    const std::string dim = dimension.hex();
    extension_dictionary(w, obj.dictionary, dim, "ACAD_DIMASSOC", obj.dimassoc);
    // An annotative dimension's context data manager shares the dictionary.
    if (const auto it = ctx.anno_objects.find(dimension); it != ctx.anno_objects.end()) {
        w.s(3, "AcDbContextDataManager");
        w.s(360, it->second.manager);
    }

    w.s(0, "DIMASSOC");
    w.s(5, obj.dimassoc);
    owned_by(w, obj.dictionary);
    w.s(100, "AcDbDimAssoc");
    w.s(330, dim);
    w.i(90, static_cast<std::int64_t>(obj.bits));
    w.i(70, 0);
    w.i(71, 0);
    for (const OsnapRef& ref : obj.refs) {
        w.s(1, "AcDbOsnapPointRef");
        w.i(72, ref.snap_type);
        w.s(331, ref.entity.hex());
        // Subentity type 2 is an edge, which the marker names.
        w.i(73, ref.edge != 0 ? 2 : 0);
        w.i(91, ref.edge);
        w.s(301, "");
        w.f(40, ref.parameter);
        w.p(10, ref.point);
        if (ref.other) {
            w.s(332, ref.other->hex());
            w.i(74, 0);
            w.i(92, 0);
            w.s(302, "");
        }
        w.i(75, 0);
    }
}

void assoc_records(W& w, const Ctx& ctx) {
    // Sorted by handle value, so that the file does not depend on the map's
    // iteration order.
    std::vector<std::pair<zendral_model::Handle, const AssocObj*>> sorted;
    sorted.reserve(ctx.assoc_objects.size());
    for (const auto& [dim, obj] : ctx.assoc_objects) sorted.emplace_back(dim, &obj);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [dim, obj] : sorted) dimassoc(w, dim, *obj, ctx);
}

// What one LAYOUT object says about itself besides its page setup.
struct LayoutArgs {
    std::string_view owner;
    std::string_view handle;
    std::string_view name;
    std::uint32_t tab_order = 0;
    std::string_view block_record;
};

int plot_type(const std::string& area) {
    if (area == "display") return 0;
    if (area == "extents") return 1;
    if (area == "limits") return 2;
    if (area == "window") return 4;
    return 5;
}

std::string device_name(const std::string& device) {
    const std::string_view trimmed = zendral_base::utf8::trim(device);
    if (trimmed.empty() || zendral_base::utf8::ascii_iequal(trimmed, "none")) return "none_device";
    return std::string(trimmed);
}

// `metric`: the drawing's MEASUREMENT says millimetres, the units of a page
// setup that gives none.
void layout_object(W& w, const LayoutArgs& a, const PageSetup& page,
                   const std::optional<PaperView>& view, bool metric) {
    const double s = positive_finite(page.scale) ? page.scale : 1.0;
    std::int64_t flags = 32 + 512;
    if (page.scaleToFit || s == 1.0) flags += 16;
    if (page.lineweights) flags += 128;
    if (page.center) flags += 4;
    if (page.showPlotStyles) flags += 2;
    std::string paper = page.paper;
    std::replace(paper.begin(), paper.end(), ' ', '_');

    w.s(0, "LAYOUT");
    w.s(5, a.handle);
    w.s(330, a.owner);
    w.s(100, "AcDbPlotSettings");
    w.s(1, "");
    w.s(2, device_name(page.device));
    w.s(4, paper);
    w.s(6, "");
    for (std::size_t i = 0; i < page.marginsMm.size(); ++i)
        w.f(40 + static_cast<std::int32_t>(i), page.marginsMm[i]);
    w.f(44, page.widthMm);
    w.f(45, page.heightMm);
    w.f(46, 0.0); // plot origin
    w.f(47, 0.0);
    w.f(48, 0.0); // plot window
    w.f(49, 0.0);
    w.f(140, 0.0);
    w.f(141, 0.0);
    w.f(142, s);
    w.f(143, 1.0);
    w.i(70, flags);
    w.i(72, page.paperUnits ? *page.paperUnits : (metric ? 1 : 0));
    w.i(73, page.landscape ? 1 : 0);
    w.i(74, plot_type(page.plotArea));
    w.s(7, page.plotStyleTable);
    w.i(75, page.scaleToFit ? 0 : 16);
    w.f(147, s);
    w.f(148, 0.0);
    w.f(149, 0.0);

    w.s(100, "AcDbLayout");
    w.s(1, a.name);
    w.i(70, 1);
    w.i(71, a.tab_order);
    w.p2(10, 0.0, 0.0);
    w.p2(11, 12.0, 9.0);
    w.p(12, {});
    w.p(14, {});
    w.p(15, {});
    w.f(146, 0.0);
    w.p(13, {});
    w.p(16, {1.0, 0.0, 0.0});
    w.p(17, {0.0, 1.0, 0.0});
    w.i(76, 0);
    w.s(330, a.block_record);

    if (view && std::isfinite(view->center.x) && std::isfinite(view->center.y) &&
        std::isfinite(view->height)) {
        w.s(1001, "ZENDRAL");
        w.s(1000, "PSVIEW");
        w.s(1002, "{");
        w.p(1010, {view->center.x, view->center.y, 0.0});
        w.f(1040, view->height);
        w.s(1002, "}");
    }
}

// The page setup of the model layout: the default one, plotting the
// drawing's extents scaled to fit.
PageSetup model_page() {
    PageSetup page;
    page.plotArea = "extents";
    page.scaleToFit = true;
    return page;
}

void layouts(W& w, const Prep& prep) {
    const auto& drawing_layouts = prep.saved().layouts;

    w.s(0, "DICTIONARY");
    w.s(5, prep.layout_dictionary);
    w.s(330, prep.root_dictionary);
    w.s(100, "AcDbDictionary");
    w.i(281, 1);
    w.s(3, "Model");
    w.s(350, prep.model_layout);
    for (std::size_t i = 0; i < prep.layouts.size(); ++i) {
        w.s(3, drawing_layouts[prep.layouts[i].index].name);
        w.s(350, prep.layout_handles[i]);
    }

    const bool metric = prep.saved().header.i64("MEASUREMENT", 0) == 1;
    layout_object(w, {prep.layout_dictionary, prep.model_layout, "Model", 0, prep.model_space},
                  model_page(), std::nullopt, metric);
    for (std::size_t i = 0; i < prep.layouts.size(); ++i) {
        const LayoutEntry& entry = prep.layouts[i];
        const zendral_model::Layout& layout = drawing_layouts[entry.index];
        // Tab 0 belongs to the model layout.
        const std::uint32_t tab = std::max<std::uint32_t>(layout.tabOrder, 1);
        layout_object(
            w,
            {prep.layout_dictionary, prep.layout_handles[i], layout.name, tab, entry.block_handle},
            layout.page, layout.paperView, metric);
    }
}

// Each space out of handle order: the extension dictionary of its block
// record, naming ACAD_SORTENTS, and the head of its sort table, owned by it;
// fill_sort_tables gives the table its entries once the file is complete.
void sort_tables(W& w, const Prep& prep) {
    for (const SortEnts& s : prep.sort_ents) {
        extension_dictionary(w, s.dictionary, s.owner, "ACAD_SORTENTS", s.table);

        w.s(0, "SORTENTSTABLE");
        w.s(5, s.table);
        owned_by(w, s.dictionary);
        w.s(100, "AcDbSortentsTable");
        w.s(330, s.owner);
    }
}

// The text of a group written as text; empty for other values.
std::string_view group_text(const zendral_dxf::Tag& t) {
    const auto* s = std::get_if<zendral_dxf::Value::Str>(&t.value.v);
    return s ? std::string_view(s->value) : std::string_view{};
}

// The handles of the entity records of each space that keeps a sort table,
// in file order: the records whose owner (the first 330 outside a 102
// group) is the space's block record, BLOCK and ENDBLK aside.
std::vector<std::vector<Handle>> space_records(const std::vector<zendral_dxf::Tag>& tags,
                                               const Prep& prep) {
    std::vector<std::vector<Handle>> out(prep.sort_ents.size());
    std::optional<Handle> handle;
    bool done = true; // the record's owner was read, or it is not an entity
    bool in_group = false;
    for (const zendral_dxf::Tag& t : tags) {
        if (t.code == 0) {
            const std::string_view type = group_text(t);
            done = type == "BLOCK" || type == "ENDBLK";
            handle.reset();
            in_group = false;
            continue;
        }
        if (done) continue;
        if (t.code == 102) {
            in_group = group_text(t).starts_with('{');
        } else if (in_group) {
            continue;
        } else if (t.code == 5 && !handle) {
            handle = Handle::parse_hex(group_text(t));
        } else if (t.code == 330) {
            done = true;
            if (!handle) continue;
            for (std::size_t k = 0; k < prep.sort_ents.size(); ++k)
                if (group_text(t) == prep.sort_ents[k].owner) out[k].push_back(*handle);
        }
    }
    return out;
}

} // namespace

void write_objects_tail(W& w, const Ctx& ctx, const Prep& prep) {
    plot_style_names(w, prep);
    app_records(w, prep);
    scale_list(w, prep);
    assoc_records(w, ctx);
    write_anno_objects(w, prep.saved(), ctx);
    // The multiline text of attributes in the form of releases before 2007,
    // as their records were written.
    w.tags.insert(w.tags.end(), std::make_move_iterator(w.attrib_forms.begin()),
                  std::make_move_iterator(w.attrib_forms.end()));
    w.attrib_forms.clear();
    layouts(w, prep);
    sort_tables(w, prep);
    const std::vector<zendral_dxf::Tag> images =
        dxf_image::objects(ctx.image_plan, prep.root_dictionary);
    w.tags.insert(w.tags.end(), images.begin(), images.end());
}

void fill_sort_tables(std::vector<zendral_dxf::Tag>& tags, const Prep& prep) {
    if (prep.sort_ents.empty()) return;
    // Read from the finished groups rather than from the stores, so that
    // every record counts as what it is in the file: the records written in
    // place of an entity (a multileader before 2007) under their own handles,
    // and the kept records of other programs put back at the end.
    const std::vector<std::vector<Handle>> records = space_records(tags, prep);
    for (std::size_t k = 0; k < prep.sort_ents.size(); ++k) {
        // The table's record: its type, then its handle.
        std::size_t at = tags.size();
        for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
            if (tags[i].code == 0 && group_text(tags[i]) == "SORTENTSTABLE" &&
                tags[i + 1].code == 5 && group_text(tags[i + 1]) == prep.sort_ents[k].table) {
                at = i + 1;
                break;
            }
        }
        if (at == tags.size()) continue;
        while (at < tags.size() && tags[at].code != 0) ++at;

        // Each record with its sort handle: the space's handles ascending,
        // given out in file order, so that sorting by them gives the order
        // written; records already in their place are left out, as readers
        // sort those by their own handle.
        const std::vector<Handle>& order = records[k];
        std::vector<Handle> sorted = order;
        std::sort(sorted.begin(), sorted.end(),
                  [](Handle a, Handle b) { return a.value < b.value; });
        std::vector<zendral_dxf::Tag> entries;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (order[i] == sorted[i]) continue;
            entries.push_back({331, zendral_dxf::Value{zendral_dxf::Value::Str{order[i].hex()}}});
            entries.push_back({5, zendral_dxf::Value{zendral_dxf::Value::Str{sorted[i].hex()}}});
        }
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at),
                    std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    }
}

} // namespace zendral_io::dxf_write
