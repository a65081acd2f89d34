// The OBJECTS section scan: layouts with their plot settings, annotation
// scales, dictionary entry names, sort tables, the wipeout frame setting, and
// the records that later steps read whole (multiline styles among them).

#include "dxf/read/objects.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "dxf/ext/read.hpp"
#include "dxf/mline.hpp"
#include "dxf/read/util.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_read {

using zendral_model::Handle;
using zendral_model::PageSetup;
using zendral_dxf::Tag;

namespace {

// Joined xrecord text stops growing once it passes this size.
constexpr std::size_t kXrecordTextLimit = 64u * 1024u * 1024u;
// Paper sizes and margins beyond this many millimetres are not believed.
constexpr double kMaxPaperMm = 100'000.0;

using Span = std::span<const Tag>;

const Tag* first_in(Span tags, std::int32_t code) {
    for (const auto& t : tags) {
        if (t.code == code) return &t;
    }
    return nullptr;
}

// Index of the first code-100 group with exactly this text; `tags.size()`
// when there is none.
std::size_t marker(Span tags, std::string_view subclass) {
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (tags[i].code == 100 && tags[i].str() == subclass) return i;
    }
    return tags.size();
}

bool positive_finite(double v) {
    return std::isfinite(v) && v > 0.0;
}

void scale_record(Span tags, Objects& objects) {
    if (objects.scales.size() >= kScalesCap) return;
    auto scale = dxf_ext::read_scale({tags.begin(), tags.end()});
    if (!scale) return;
    const bool repeated = std::any_of(objects.scales.begin(), objects.scales.end(), [&](auto& s) {
        return zendral_base::utf8::ascii_iequal(s.name, scale->name);
    });
    if (!repeated) objects.scales.push_back(std::move(*scale));
}

void dictionary_record(Span tags, Objects& objects) {
    // Entries are added as they come and sorted by handle once the section
    // ends; until then a repeated handle counts twice towards the cap.
    detail::dictionary_entries(tags, [&](std::string name, std::string handle) {
        if (objects.entry_names.size() < kObjectsCap)
            objects.entry_names.add(handle, std::move(name));
        return true;
    });
}

void sort_table_record(Span tags, Objects& objects) {
    if (objects.sort_tables.size() >= kObjectsCap) return;
    const std::size_t m = marker(tags, "AcDbSortentsTable");
    if (m == tags.size()) return;
    const Span after = tags.subspan(m + 1);
    const Tag* owner = first_in(after, 330);
    if (!owner) return;

    SortTable table;
    table.owner = detail::handle_key(owner->str());
    std::optional<Handle> pending;
    for (const auto& t : after) {
        if (t.code == 331) {
            pending = Handle::parse_hex(t.str());
        } else if (t.code == 5) {
            if (pending && table.keys.size() < kObjectsCap) {
                if (const auto sort = Handle::parse_hex(t.str()))
                    table.keys.insert_or_assign(*pending, sort->value);
            }
            pending.reset();
        }
    }
    if (!table.keys.empty()) objects.sort_tables.push_back(std::move(table));
}

// The page setup that the plot-settings groups of a LAYOUT describe, over
// the defaults.
PageSetup page_setup(Span plot) {
    PageSetup page;
    if (plot.empty()) return page;

    if (const Tag* t = first_in(plot, 2)) {
        const std::string device(zendral_base::utf8::trim(t->str()));
        const bool none = device.empty() || zendral_base::utf8::ascii_iequal(device, "none_device");
        page.device = none ? "None" : device;
    }
    if (const Tag* t = first_in(plot, 4)) {
        std::string paper = t->str();
        if (!paper.empty()) {
            std::replace(paper.begin(), paper.end(), '_', ' ');
            page.paper = std::move(paper);
        }
    }

    // The paper is held upright; a size given lying down turns the meaning
    // of the rotation around.
    const Tag* w = first_in(plot, 44);
    const Tag* h = first_in(plot, 45);
    auto in_range = [](double v) { return v > 0.0 && v <= kMaxPaperMm; };
    const bool sized = w && h && in_range(w->f64()) && in_range(h->f64());
    if (sized) {
        page.widthMm = std::min(w->f64(), h->f64());
        page.heightMm = std::max(w->f64(), h->f64());
    }
    for (int i = 0; i < 4; ++i) {
        if (const Tag* t = first_in(plot, 40 + i)) {
            const double v = t->f64();
            if (v >= 0.0 && v <= kMaxPaperMm) page.marginsMm[static_cast<std::size_t>(i)] = v;
        }
    }
    if (const Tag* units = first_in(plot, 72)) {
        const std::int64_t u = units->value.as_i64();
        if (u >= 0 && u <= 2) page.paperUnits = static_cast<std::uint8_t>(u);
    }
    const Tag* rotation = first_in(plot, 73);
    const bool turned =
        rotation && (rotation->value.as_i64() == 1 || rotation->value.as_i64() == 3);
    if (sized) {
        page.landscape = turned != (w->f64() > h->f64());
    } else if (rotation) {
        page.landscape = turned;
    }

    const Tag* area = first_in(plot, 74);
    switch (area ? area->value.as_i64() : -1) {
    case 0:
        page.plotArea = "display";
        break;
    case 1:
        page.plotArea = "extents";
        break;
    case 2:
        page.plotArea = "limits";
        break;
    case 4:
        page.plotArea = "window";
        break;
    default:
        page.plotArea = "layout";
        break;
    }

    const Tag* style = first_in(plot, 7);
    page.plotStyleTable = style ? style->str() : std::string();

    if (const Tag* flags = first_in(plot, 70)) {
        const std::int64_t f = flags->value.as_i64();
        page.showPlotStyles = (f & 2) != 0;
        page.center = (f & 4) != 0;
        page.lineweights = (f & 128) != 0;
        const Tag* standard = first_in(plot, 75);
        page.scaleToFit = (f & 16) != 0 && standard && standard->value.as_i64() == 0;
    }

    const Tag* numerator = first_in(plot, 142);
    const Tag* denominator = first_in(plot, 143);
    const Tag* factor = first_in(plot, 147);
    if (numerator && denominator && positive_finite(numerator->f64()) &&
        positive_finite(denominator->f64()) &&
        positive_finite(numerator->f64() / denominator->f64())) {
        page.scale = numerator->f64() / denominator->f64();
    } else if (factor && positive_finite(factor->f64())) {
        page.scale = factor->f64();
    }
    return page;
}

void layout_record(Span tags, Objects& objects, std::vector<LayoutRecord>& layouts) {
    std::size_t m = marker(tags, "AcDbLayout");
    if (m == tags.size()) m = 0;
    const Span plot = tags.first(m);
    const Span own = tags.subspan(m);

    const Tag* name = first_in(own, 1);
    if (name && objects.paper_views.size() < kObjectsCap) {
        // Only the extended-data groups (codes from 1000 on) can matter to
        // the lookup, so only they are copied.
        std::vector<Tag> extended;
        std::copy_if(tags.begin(), tags.end(), std::back_inserter(extended),
                     [](const Tag& t) { return t.code >= 1000; });
        const auto view = dxf_ext::xdata_list(dxf_ext::xdata(extended, dxf_ext::kApp), "PSVIEW");
        const Tag* cx = first_in(view, 1010);
        const Tag* cy = first_in(view, 1020);
        const Tag* height = first_in(view, 1040);
        if (cx && cy && height)
            objects.paper_views.push_back({name->str(), cx->f64(), cy->f64(), height->f64()});
    }

    LayoutRecord rec;
    if (name) rec.name = name->str();
    if (const Tag* tab = first_in(own, 71))
        rec.tab_order = static_cast<std::uint32_t>(tab->value.as_i64());
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
        if (it->code == 330) {
            rec.block_record = detail::ascii_upper(it->str());
            break;
        }
    }
    rec.page = page_setup(plot);
    layouts.push_back(std::move(rec));
}

// Keeps a copy of the record (its handle and groups) in `list` below the cap.
void keep(std::vector<KeptRecord>& list, std::string handle, Span tags) {
    if (list.size() < kObjectsCap) list.push_back({std::move(handle), {tags.begin(), tags.end()}});
}

// The frame setting of the wipeout variables: group 70 of its own subclass.
void wipeout_variables_record(Span tags, Objects& objects) {
    const std::size_t m = marker(tags, "AcDbWipeoutVariables");
    const Tag* frame = first_in(m == tags.size() ? tags : tags.subspan(m + 1), 70);
    if (!frame) return;
    const std::int64_t v = frame->value.as_i64();
    if (v >= 0 && v <= 2) objects.wipeout_frame = v;
}

} // namespace

void object_record(std::string_view type, Span r, Objects& objects,
                   std::vector<LayoutRecord>& layouts) {
    const Tag* h = first_in(r, 5);
    std::string handle = h ? detail::handle_key(h->str()) : std::string();
    if (type == "SCALE") {
        scale_record(r, objects);
    } else if (type == "GROUP") {
        keep(objects.groups, std::move(handle), r);
    } else if (type == "TABLESTYLE") {
        keep(objects.table_styles, std::move(handle), r);
    } else if (type == "MLEADERSTYLE") {
        keep(objects.mleader_styles, std::move(handle), r);
    } else if (type == "MLINESTYLE") {
        if (objects.mline_styles.size() < dxf_mline::kMaxStyleRecords)
            objects.mline_styles.emplace_back(r.begin(), r.end());
    } else if (type == "IMAGEDEF") {
        keep(objects.image_defs, std::move(handle), r);
    } else if (type == "DIMASSOC") {
        if (objects.dim_assocs.size() < kObjectsCap)
            objects.dim_assocs.emplace_back(r.begin(), r.end());
    } else if (type == "XRECORD") {
        if (objects.xrecords.size() < kObjectsCap)
            objects.xrecords.insert_or_assign(std::move(handle),
                                              std::vector<Tag>(r.begin(), r.end()));
    } else if (type == "DICTIONARY") {
        dictionary_record(r, objects);
    } else if (type == "WIPEOUTVARIABLES") {
        wipeout_variables_record(r, objects);
    } else if (type == "SORTENTSTABLE") {
        sort_table_record(r, objects);
    } else if (type == "LAYOUT") {
        layout_record(r, objects, layouts);
    }
}

void objects_section(const std::vector<Tag>& tags, Objects& objects,
                     std::vector<LayoutRecord>& layouts) {
    // Records are cut in place, so that only the kinds kept whole are copied.
    std::size_t i = 0;
    while (i < tags.size() && tags[i].code != 0) ++i;
    while (i < tags.size()) {
        const std::string type = tags[i].str();
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 0) ++end;
        object_record(type, Span(tags).subspan(i + 1, end - (i + 1)), objects, layouts);
        i = end;
    }
    end_objects(objects);
}

void end_objects(Objects& objects) {
    objects.entry_names.seal();
}

std::optional<std::string> xrecord_text(const Objects& objects, std::string_view entry_name) {
    // The xrecords are few, and each names its entry by its handle: looked
    // up from them, where a walk over every entry (a drawing of many layouts
    // lists each of them) would read the whole map from memory.
    const auto rec =
        std::find_if(objects.xrecords.begin(), objects.xrecords.end(), [&](const auto& r) {
            const std::string* e = objects.entry_names.find(r.first);
            return e != nullptr && *e == entry_name;
        });
    if (rec == objects.xrecords.end()) return std::nullopt;
    std::string text;
    for (const auto& t : rec->second) {
        if (t.code != 1 && t.code != 3) continue;
        if (text.size() > kXrecordTextLimit) break;
        text += t.str();
    }
    return text;
}

} // namespace zendral_io::dxf_read
