// The VPORT, LTYPE and LAYER tables of the TABLES section.

#include "dxf/write/tables.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "zendral_base/utf8.hpp"
#include "zendral_color/color.hpp"

namespace zendral_io::dxf_write {

using zendral_base::utf8::ascii_iequal;
using zendral_base::utf8::ascii_upper;

namespace {

bool is_active(std::string_view name) {
    return ascii_iequal(name, "*Active");
}

bool finite2(zendral_geom::Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A two-coordinate pair, or `fallback` for both when either is not finite.
void pair_or(W& w, std::int32_t code, zendral_geom::Vec2 v, double fallback) {
    if (finite2(v)) {
        w.p2(code, v.x, v.y);
    } else {
        w.p2(code, fallback, fallback);
    }
}

// A header point whose x and y are finite and pass `ok`.
template <class Ok>
std::optional<zendral_geom::Vec2> header_point(const zendral_model::Header& header,
                                               std::string_view name, Ok ok) {
    const zendral_model::HVal* v = header.get(name);
    if (!v) return std::nullopt;
    const auto* p = std::get_if<zendral_model::HVal::Point>(&v->value);
    if (!p) return std::nullopt;
    const zendral_geom::Vec2 xy{p->value.x, p->value.y};
    if (!finite2(xy) || !ok(xy.x) || !ok(xy.y)) return std::nullopt;
    return xy;
}

double snap_angle(const zendral_model::Header& header) {
    const zendral_model::HVal* v = header.get("SNAPANG");
    if (!v) return 0.0;
    const std::optional<double> a = v->as_f64(); // a point gives none
    return a && std::isfinite(*a) ? *a : 0.0;
}

void vport_record(W& w, const zendral_model::Header& header, const std::string& owner,
                  const VportEntry& e) {
    record_head(w, "VPORT", owner, "AcDbViewportTableRecord");
    w.s(2, e.name);
    w.i(70, 0);
    pair_or(w, 10, e.tile.lowerLeft, 0.0);
    pair_or(w, 11, e.tile.upperRight, 1.0);
    pair_or(w, 12, e.tile.center, 0.0);
    const auto any = [](double) { return true; };
    const auto base = header_point(header, "SNAPBASE", any).value_or(zendral_geom::Vec2{0.0, 0.0});
    w.p2(13, base.x, base.y);
    const auto snap = header_point(header, "SNAPUNIT", [](double c) {
                          return c > 0.0;
                      }).value_or(zendral_geom::Vec2{0.5, 0.5});
    w.p2(14, snap.x, snap.y);
    const auto grid = header_point(header, "GRIDUNIT", [](double c) {
                          return c >= 0.0;
                      }).value_or(zendral_geom::Vec2{0.5, 0.5});
    w.p2(15, grid.x, grid.y);
    w.p(16, {0.0, 0.0, 1.0});
    w.p(17, {0.0, 0.0, 0.0});
    const auto positive = [](double v) { return std::isfinite(v) && v > 0.0 ? v : 1.0; };
    w.f(40, positive(e.tile.height));
    w.f(41, positive(e.tile.aspect));
    w.f(42, 50.0);
    w.f(50, snap_angle(header));
}

void ltype_record(W& w, Ctx& ctx, const std::string& owner, const zendral_model::Linetype& lt,
                  TablesState& state) {
    const std::string handle = record_head(w, "LTYPE", owner, "AcDbLinetypeTableRecord");
    const std::string key = ascii_upper(lt.name);
    ctx.linetypes.try_emplace(key, handle);
    state.linetype_handles.try_emplace(key, handle);

    w.s(2, lt.name);
    w.i(70, lt.name.find('|') != std::string::npos ? 48 : 0);
    w.s(3, lt.description);
    w.i(72, 65);
    w.i(73, static_cast<std::int64_t>(lt.elements.size()));
    double total = 0.0;
    for (const auto& e : lt.elements) total += std::abs(e.length);
    w.f(40, total);

    for (const auto& e : lt.elements) {
        w.f(49, e.length);
        const bool text = e.text.has_value();
        const bool shape = !text && e.shape.has_value();
        if (!text && !shape) {
            w.i(74, 0);
            continue;
        }
        // Bit 1 of the element flags: the rotation is measured from the x axis.
        const std::int64_t flags = e.absoluteRotation ? 1 : 0;
        w.i(74, (text ? 2 : 4) | flags);
        w.i(75, shape ? *e.shape : 0);
        state.pending_styles.push_back({e.style, w.tags.size(), shape});
        w.s(340, "0");
        w.f(46, e.scale);
        w.f(50, e.rotation);
        w.f(44, e.offsetX);
        w.f(45, e.offsetY);
        if (text) w.s(9, *e.text);
    }
}

std::int64_t layer_color_index(const zendral_color::Color& c) {
    return std::clamp<std::int64_t>(c.to_aci(), 1, 255);
}

std::int64_t lineweight_code(zendral_model::Lineweight lw) {
    using Kind = zendral_model::Lineweight::Kind;
    switch (lw.kind) {
    case Kind::ByLayer:
        return -1;
    case Kind::ByBlock:
        return -2;
    case Kind::Default:
        return -3;
    case Kind::Mm100:
        break;
    }
    return std::min<std::int64_t>(lw.mm100, 211);
}

void layer_record(W& w, const std::string& owner, const zendral_model::Layer& l) {
    const std::string handle = record_head(w, "LAYER", owner, "AcDbLayerTableRecord");
    w.layer_handles[ascii_upper(l.name)] = handle;

    w.s(2, l.name);
    std::int64_t flags = l.name.find('|') != std::string::npos ? 48 : 0;
    if (l.frozen) flags += 1;
    if (l.vpFreezeNew) flags += 2;
    if (l.locked) flags += 4;
    w.i(70, flags);
    const std::int64_t index = layer_color_index(l.color);
    w.i(62, l.on ? index : -index);
    if (const auto* t = std::get_if<zendral_color::Color::True>(&l.color.value))
        w.i(420, t->rgb.r * 65536 + t->rgb.g * 256 + t->rgb.b);
    w.s(6, l.linetype);
    if (!l.plot) w.i(290, 0);
    w.i(370, lineweight_code(l.lineweight));

    const auto& styles = w.plot_style_handles;
    auto ps = styles.find(ascii_upper(zendral_base::utf8::trim(l.plotStyle)));
    if (ps == styles.end()) ps = styles.find("NORMAL");
    if (ps != styles.end()) w.s(390, ps->second);

    if (l.transparency != 0) {
        const std::int64_t alpha = (100 - std::min<std::int64_t>(l.transparency, 90)) * 255 / 100;
        w.s(1001, "AcCmTransparency");
        w.i(1071, alpha + 0x02000000);
    }
    if (!l.description.empty()) {
        w.s(1001, "AcAecLayerStandard");
        w.s(1000, "");
        w.s(1000, cut_utf8(l.description, 255));
    }
}

} // namespace

std::string_view cut_utf8(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text;
    std::size_t end = max_bytes;
    // Step back over continuation bytes to the start of the character that
    // the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::vector<VportEntry> vport_entries(const std::vector<zendral_model::VportConfig>& configs,
                                      const zendral_geom::Bounds2& model_extents) {
    std::vector<VportEntry> out;
    const auto current = std::find_if(configs.begin(), configs.end(), [](const auto& c) {
        return is_active(c.name) && c.tiles.size() > 1;
    });
    if (current != configs.end()) {
        for (const auto& t : current->tiles) out.push_back({"*Active", t});
    } else {
        zendral_model::VportTile tile;
        tile.lowerLeft = {0.0, 0.0};
        tile.upperRight = {1.0, 1.0};
        tile.aspect = 1.6;
        if (model_extents.is_valid()) {
            tile.center = {(model_extents.min.x + model_extents.max.x) / 2.0,
                           (model_extents.min.y + model_extents.max.y) / 2.0};
            tile.height = std::max((model_extents.max.y - model_extents.min.y) * 1.1, 1e-6);
        } else {
            tile.center = {6.0, 4.5};
            tile.height = 9.0;
        }
        out.push_back({"*Active", tile});
    }
    for (const auto& c : configs) {
        if (c.name.empty() || is_active(c.name)) continue;
        for (const auto& t : c.tiles) out.push_back({c.name, t});
    }
    return out;
}

void begin_tables(W& w) {
    w.s(0, "SECTION");
    w.s(2, "TABLES");
}

void write_vport_table(W& w, const zendral_model::Header& header,
                       const std::vector<zendral_model::VportConfig>& configs,
                       const zendral_geom::Bounds2& model_extents) {
    const std::vector<VportEntry> entries = vport_entries(configs, model_extents);
    const std::string owner = table_head(w, "VPORT", static_cast<std::int64_t>(entries.size()));
    for (const auto& e : entries) vport_record(w, header, owner, e);
    w.s(0, "ENDTAB");
}

void write_ltype_table(W& w, Ctx& ctx, const std::vector<zendral_model::Linetype>& linetypes,
                       TablesState& state) {
    const std::string owner = table_head(w, "LTYPE", static_cast<std::int64_t>(linetypes.size()));
    for (const auto& lt : linetypes) ltype_record(w, ctx, owner, lt, state);
    w.s(0, "ENDTAB");
}

void write_layer_table(W& w, const std::vector<zendral_model::Layer>& layers) {
    const std::string owner = table_head(w, "LAYER", static_cast<std::int64_t>(layers.size()));
    for (const auto& l : layers) layer_record(w, owner, l);
    w.s(0, "ENDTAB");
}

} // namespace zendral_io::dxf_write
