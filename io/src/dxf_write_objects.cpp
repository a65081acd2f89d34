// The start of the OBJECTS section: the root dictionary, the named groups,
// the multileader styles, the multiline styles, the table styles and the
// wipeout variables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dxf_write_sections.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_model/table_style.hpp"
#include "zendral_io/dxf_ext.hpp"
#include "zendral_io/dxf_mline.hpp"
#include "zendral_io/dxf_raw.hpp"
#include "zendral_io/dxf_table.hpp"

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
    for (const std::string_view type : {"Data", "Header", "Title"}) {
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

} // namespace zendral_io::dxf_write
