/*
 * Resolves plot styles for inks. Styler::make pairs a table with one linetype override per style;
 * style_index then picks an entry, and apply and linetype read the table and the overrides at that
 * same index. For a named table the caller first gets the index from named_index and passes it on;
 * other kinds ignore it and choose by colour. Without an entry, ink, width and linetype stay as
 * they were.
 */
#include "zendral_render/plotstyle.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/library.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render::plotstyle {

namespace {

namespace utf8 = zendral_base::utf8;
using zendral_model::PlotStyle;
using zendral_model::PlotStyleKind;

// Caps a style's lineweight before apply divides it by 100, so a style's width is at most 2.11.
constexpr std::uint16_t kMaxLineweight = 211;

// The first style of that name, ASCII case ignored.
std::optional<std::size_t> find_style(const zendral_model::PlotStyleTable& t, std::string_view name) {
    return t.styles.index_of(name);
}

const Linetype* find_linetype(const std::vector<Linetype>& lts, std::string_view name) {
    for (const Linetype& lt : lts) {
        if (utf8::ascii_iequal(lt.name, name)) return &lt;
    }
    return nullptr;
}

// Weighted luminance: pure red gives 0.2126 * 255, rounded to 54.
std::uint8_t grey_of(zendral_color::Rgb c) {
    const double y = std::min((0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0, 1.0);
    return static_cast<std::uint8_t>(std::clamp(std::round(y * 255.0), 0.0, 255.0));
}

// Fades a channel towards 255: k = 100 keeps it, k = 0 gives 255, and c = 100 with k = 50 gives
// 255 - 77 = 178. k must not exceed 100, or the unsigned subtraction could wrap.
std::uint8_t screened(std::uint8_t c, unsigned k) {
    return static_cast<std::uint8_t>(255u - (255u - c) * k / 100u);
}

} // namespace

std::optional<Styler> Styler::make(const zendral_model::Drawing& drawing,
                                   std::shared_ptr<const zendral_model::PlotStyleTable> table) {
    if (!table) return std::nullopt;
    Styler s;
    s.overrides.reserve(table->styles.size());
    // The standard linetypes only when a style names one the drawing lacks.
    std::optional<std::vector<Linetype>> standard;
    // Each pass appends exactly one override, even for a style without a linetype; skipping one
    // would shift later styles onto the wrong entry.
    for (const PlotStyle& style : table->styles) {
        if (!style.linetype) {
            s.overrides.emplace_back(KeepLinetype{});
            continue;
        }
        const std::string& name = *style.linetype;
        if (utf8::ascii_iequal(name, "solid") || utf8::ascii_iequal(name, "continuous")) {
            s.overrides.emplace_back(Continuous{});
            continue;
        }
        const Linetype* found = drawing.linetype(name);
        if (!found) {
            if (!standard) standard = zendral_model::library::standard_linetypes_for(drawing);
            found = find_linetype(*standard, name);
        }
        if (!found) {
            s.overrides.emplace_back(KeepLinetype{});
        } else if (found->elements.empty()) {
            s.overrides.emplace_back(Continuous{});
        } else {
            s.overrides.emplace_back(*found);
        }
    }
    // Moved last, because the loop above still reads through the pointer.
    s.table = std::move(table);
    return s;
}

std::optional<std::size_t> Styler::named_index(const Ctx& ctx, const zendral_model::Common& c) const {
    if (!table || table->kind != PlotStyleKind::named) return std::nullopt;
    // May itself be empty when the table has no such style; every fallback below then yields no
    // style.
    const std::optional<std::size_t> normal = find_style(*table, "Normal");

    const std::string_view name = utf8::trim(c.plotStyle.get());
    if (utf8::ascii_iequal(name, "ByBlock"))
        return ctx.inherited_style ? ctx.inherited_style : normal;
    // An explicit name missing from the table falls back to Normal, not to the layer's style.
    if (!name.empty() && !utf8::ascii_iequal(name, "ByLayer")) {
        const auto found = find_style(*table, name);
        return found ? found : normal;
    }

    // By layer: layer "0" inside a block reference stands for the reference's layer.
    const std::string& layer_name =
        c.layer == "0" && ctx.inherited_layer ? *ctx.inherited_layer : c.layer;
    const zendral_model::Layer* layer = ctx.drawing ? ctx.drawing->layer(layer_name) : nullptr;
    if (!layer) return normal;
    const auto found = find_style(*table, utf8::trim(layer->plotStyle));
    return found ? found : normal;
}

std::optional<std::size_t> Styler::style_index(const Ink& ink,
                                               std::optional<std::size_t> named) const {
    if (!table) return std::nullopt;
    std::optional<std::size_t> index;
    if (table->kind == PlotStyleKind::named) {
        index = named;
    } else {
        // Colour tables are indexed from zero, so index 7 reads entry 6; an ink with aci 0 is
        // matched by its rgb first.
        const std::uint8_t aci = ink.aci != 0 ? ink.aci : zendral_color::nearest_aci(ink.rgb);
        index = static_cast<std::size_t>(aci) - 1;
    }
    if (!index || *index >= table->styles.size()) return std::nullopt;
    return index;
}

const PlotStyle* Styler::style_for(const Ink& ink, std::optional<std::size_t> named) const {
    const auto i = style_index(ink, named);
    return i ? &table->styles[*i] : nullptr;
}

std::pair<Ink, float> Styler::apply(const Ink& ink, std::optional<std::size_t> named,
                                    bool lineweights, float width) const {
    const PlotStyle* s = style_for(ink, named);
    if (!s) return {ink, width};
    if (lineweights && s->lineweight) {
        width = static_cast<float>(std::min(*s->lineweight, kMaxLineweight)) / 100.0f;
    }
    // Returned untouched so that a foreground ink keeps its fg flag.
    if (!s->color && !s->grayscale && s->screening >= 100) return {ink, width};

    // Foreground ink counts as black here, and the result clears fg, fixing the colour. Grey comes
    // before screening: red becomes 54, then 155 at 50 percent.
    zendral_color::Rgb c = s->color ? *s->color : ink.fg ? zendral_color::Rgb{0, 0, 0} : ink.rgb;
    if (s->grayscale) {
        const std::uint8_t y = grey_of(c);
        c = {y, y, y};
    }
    const unsigned k = std::min<unsigned>(s->screening, 100u);
    c = {screened(c.r, k), screened(c.g, k), screened(c.b, k)};
    return {Ink{false, c, ink.aci}, width};
}

LinetypeOverride Styler::linetype(const Ink& ink, std::optional<std::size_t> named) const {
    const auto i = style_index(ink, named);
    if (!i || *i >= overrides.size()) return KeepLinetype{};
    return overrides[*i];
}

} // namespace zendral_render::plotstyle
