// Post-read resolution: the steps that tie records of the file to one another
// once every section has been read and every entity placed.

#include "dxf/read/resolve.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dxf/ext/payload.hpp"
#include "dxf/image.hpp"
#include "dxf/mline.hpp"
#include "dxf/read/util.hpp"
#include "dxf/table.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_io/dxf_mleader_read.hpp"

namespace zendral_io::dxf_read {

using zendral_base::utf8::ascii_iequal;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_dxf::Tag;

namespace {

// Members kept of one group read from a file.
constexpr std::size_t kMaxGroupMembers = 1'000'000;

// Text height of a table whose style the drawing does not have.
constexpr double kDefaultTableTextHeight = 0.18;

// The name a dictionary lists the object under; none when it is not listed or
// listed under an empty name.
const std::string* listed_name(const Objects& objects, const std::string& handle) {
    const std::string* name = objects.entry_names.find(handle);
    if (name == nullptr || name->empty()) return nullptr;
    return name;
}

// Puts `item` in the place of the first element whose name matches ignoring
// ASCII letter case, or appends it.
template <class T>
void replace_or_append(std::vector<T>& list, T item) {
    for (auto& existing : list) {
        if (ascii_iequal(existing.name, item.name)) {
            existing = std::move(item);
            return;
        }
    }
    list.push_back(std::move(item));
}
template <class T>
void replace_or_append(zendral_model::NamedTable<T>& table, T item) {
    if (T* existing = table.find_mut(item.name)) {
        *existing = std::move(item);
    } else {
        table.push_back(std::move(item));
    }
}

// The multileader style a drawing written by this system had current.
void current_mleader_style(const Objects& objects, Drawing& d) {
    auto text = xrecord_text(objects, "ZENDRAL_MLEADERSTYLE");
    if (!text || zendral_base::utf8::trim(*text).empty()) return;
    d.header.set("CMLEADERSTYLE", zendral_model::HVal::Str{std::move(*text)});
}

// The table styles of the TABLESTYLE objects that a dictionary lists, each in
// the place of the first one of the same name (ASCII letter case ignored) or
// appended; of two objects with one handle the first is read. Names are found
// through a map, so that a file of many styles costs one lookup per style.
void table_styles(const Objects& objects, Drawing& d) {
    if (objects.entry_names.empty() || objects.table_styles.empty()) return;
    std::vector<zendral_model::TableStyle>& styles = d.table_styles.records_mut();
    zendral_model::FoldedMap<std::size_t> position;
    for (std::size_t i = 0; i < styles.size(); ++i) position.try_emplace(styles[i].name, i);
    std::unordered_set<std::string_view> seen;
    for (const auto& rec : objects.table_styles) {
        const std::string* name = listed_name(objects, rec.handle);
        if (name == nullptr || !seen.insert(rec.handle).second) continue;
        zendral_model::TableStyle style = dxf_table::read_table_style(*name, rec.tags);
        if (const auto it = position.find(*name); it != position.end()) {
            styles[it->second] = std::move(style);
        } else {
            position.emplace(*name, styles.size());
            styles.push_back(std::move(style));
        }
    }
}

// Each table entity takes the name of its style and that style's text
// height; its header row is there when the style shows one, and its first
// row is a title only when the style shows titles.
void table_entities(const Objects& objects, const Rx& rx, Drawing& d) {
    for (const auto& [handle, style_handle] : rx.table_refs) {
        std::optional<std::string> name;
        if (const std::string* listed = objects.entry_names.find(style_handle)) name = *listed;
        const std::string_view lookup = name ? std::string_view(*name) : "Standard";
        const zendral_model::TableStyle* style = d.table_styles.find(lookup);
        const double height = style ? style->textHeight : kDefaultTableTextHeight;
        // A handle that names no entity is left alone.
        (void)d.modify_entity(handle, [&](zendral_model::Entity& e) {
            auto* table = e.kind.get<zendral_model::Table>();
            if (table == nullptr) return;
            if (name) table->style = *name;
            table->textHeight = height;
            if (style != nullptr) {
                table->title = table->title && style->title;
                table->header = style->header;
            }
        });
    }
}

// The file's own scale list, else the metric list for a metric drawing.
void anno_scale_list(const Objects& objects, Drawing& d) {
    if (!objects.scales.empty()) {
        d.anno_scales = objects.scales;
        return;
    }
    const zendral_model::HVal* measurement = d.header.get("MEASUREMENT");
    if (measurement != nullptr && measurement->as_i64() == 1) {
        d.anno_scales = zendral_model::anno::metric_scales();
    }
}

// A layout's paper units that MEASUREMENT chooses anyway are left for it to
// choose: a save writes the units of every layout, and a layout made here,
// which gives none, must open from its save as it was.
void paper_units(Drawing& d) {
    const std::uint8_t chosen = d.header.i64("MEASUREMENT", 0) == 1 ? 1 : 0;
    for (zendral_model::Layout& l : d.layouts)
        if (l.page.paperUnits == chosen) l.page.paperUnits.reset();
}

// A size from the first group of the code; negative values and a missing
// group give the default.
double size_or(const std::vector<Tag>& tags, std::int32_t code, double fallback) {
    const Tag* t = detail::first(tags, code);
    if (t == nullptr) return fallback;
    const double v = t->f64();
    return v < 0.0 ? fallback : v;
}

zendral_model::MLeaderStyle mleader_style(std::string name, const std::vector<Tag>& tags,
                                        const Rx& rx) {
    zendral_model::MLeaderStyle style;
    style.name = std::move(name);
    if (const Tag* t = detail::first(tags, 342)) {
        const auto it = rx.text_style_names.find(detail::handle_key(t->str()));
        if (it != rx.text_style_names.end() && !it->second.empty()) style.textStyle = it->second;
    }
    style.arrowSize = size_or(tags, 44, style.arrowSize);
    style.landingGap = size_or(tags, 42, style.landingGap);
    style.dogleg = size_or(tags, 43, style.dogleg);
    if (const Tag* t = detail::first(tags, 45); t != nullptr && t->f64() > 0.0) {
        style.textHeight = t->f64();
    }
    const Tag* annotative = detail::first(tags, 296);
    style.annotative = annotative != nullptr && annotative->value.as_i64() != 0;
    return style;
}

void mleader_styles(const Objects& objects, const Rx& rx, Drawing& d) {
    if (objects.entry_names.empty()) return;
    for (const auto& rec : objects.mleader_styles) {
        const std::string* name = listed_name(objects, rec.handle);
        if (name == nullptr) continue;
        replace_or_append(d.mleader_styles, mleader_style(*name, rec.tags, rx));
    }
}

// Multileaders take their style names and block attributes. A style is known
// by the name its dictionary entry gives; of two objects with one handle the
// first counts.
void mleaders(const Objects& objects, const Rx& rx, Drawing& d) {
    if (rx.mleaders.empty()) return;
    dxf_mleader::NameMap styles;
    for (const auto& rec : objects.mleader_styles) {
        if (const std::string* name = listed_name(objects, rec.handle))
            styles.try_emplace(rec.handle, *name);
    }
    dxf_mleader::apply(d, rx.mleaders, styles);
}

// The saved paper-space view of each layout; a later entry for the same
// layout wins.
void paper_views(const Objects& objects, Drawing& d) {
    for (const auto& view : objects.paper_views) {
        for (auto& layout : d.layouts) {
            if (layout.name != view.layout) continue;
            layout.paperView = zendral_model::PaperView{{view.cx, view.cy}, view.height};
            break;
        }
    }
}

zendral_model::Group group(std::string name, const std::vector<Tag>& tags, const Drawing& d) {
    zendral_model::Group g;
    g.name = std::move(name);
    if (const Tag* t = detail::first(tags, 300)) g.description = t->str();
    if (const Tag* t = detail::first(tags, 71)) g.selectable = t->value.as_i64() != 0;
    // A handle is a member once, at its first place.
    std::unordered_set<Handle> seen;
    for (const auto& t : tags) {
        if (g.members.size() >= kMaxGroupMembers) break;
        if (t.code != 340) continue;
        // Block contents cannot be members: only model space and layouts count.
        const auto h = Handle::parse_hex(t.str());
        if (h && d.entity(*h) != nullptr && seen.insert(*h).second) g.members.push_back(*h);
    }
    return g;
}

// The groups in file order; of two with one name (ignoring ASCII case) the
// later takes the earlier's place. Names are found through a hash of their
// upper-case form, so a file of very many groups reads in linear time.
void groups(const Objects& objects, Drawing& d) {
    if (objects.entry_names.empty()) return;
    std::unordered_map<std::string, std::size_t> at;
    for (std::size_t i = 0; i < d.groups.size(); ++i)
        at.try_emplace(zendral_base::utf8::ascii_upper(d.groups[i].name), i);
    for (const auto& rec : objects.groups) {
        const std::string* name = listed_name(objects, rec.handle);
        if (name == nullptr) continue;
        zendral_model::Group g = group(*name, rec.tags, d);
        const auto [it, fresh] =
            at.try_emplace(zendral_base::utf8::ascii_upper(g.name), d.groups.size());
        if (fresh) {
            d.groups.push_back(std::move(g));
        } else {
            d.groups[it->second] = std::move(g);
        }
    }
}

} // namespace

void resolve(const Objects& objects, const Rx& rx, Drawing& d) {
    current_mleader_style(objects, d);
    table_styles(objects, d);
    table_entities(objects, rx, d);
    dxf_ext::read_constraints(objects, d);
    anno_scale_list(objects, d);
    paper_units(d);
    dxf_ext::apply_anno_marks(d, rx.anno_marks);
    dxf_ext::read_anno(objects, d);
    dxf_ext::read_layer_states(objects, d);
    dxf_ext::read_plot_styles(objects, d);
    dxf_ext::read_header_texts(objects, d);
    mleader_styles(objects, rx, d);
    mleaders(objects, rx, d);
    paper_views(objects, d);
    groups(objects, d);
    dim_assocs(objects, d);
    dxf_image::resolve(objects, rx, d);
    // Multilines bound to their styles.
    dxf_mline::resolve(objects.mline_styles, d);
}

} // namespace zendral_io::dxf_read
