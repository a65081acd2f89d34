// The plot-style styler: the plot style that governs an entity (by colour in a
// colour-dependent table, by plot style name in a named table) rewrites the
// ink and pen width of what is drawn and may impose a linetype.
//
//   auto s = plotstyle::Styler::make(drawing, table);
//   auto [ink2, w2] = s->apply(ink, s->named_index(ctx, e.common), true, w);
//
// A styler is immutable once made and shared by every builder of a build.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/plot_style.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Common;
struct Drawing;
} // namespace zendral_model

namespace zendral_render::plotstyle {

// What a style does to an entity's linetype.
struct KeepLinetype {
    friend bool operator==(const KeepLinetype&, const KeepLinetype&) = default;
};
struct Continuous {
    friend bool operator==(const Continuous&, const Continuous&) = default;
};
using LinetypeOverride = std::variant<KeepLinetype, Continuous, zendral_model::Linetype>;

struct Styler {
    std::shared_ptr<const zendral_model::PlotStyleTable> table;
    std::vector<LinetypeOverride> overrides; // one per style, in table order

    // A styler for the table (its linetype overrides resolved against the
    // drawing's linetypes, then the standard ones); none without a table.
    static std::optional<Styler> make(const zendral_model::Drawing& drawing,
                                      std::shared_ptr<const zendral_model::PlotStyleTable> table);

    // The index of the named style that governs the entity; none for a
    // colour-dependent table (and for a named table without "Normal").
    std::optional<std::size_t> named_index(const Ctx& ctx, const zendral_model::Common& c) const;
    // The style that governs an ink: the named index in a named table, the
    // ink's palette index (its nearest one for a true colour) in a
    // colour-dependent one; null for none.
    const zendral_model::PlotStyle* style_for(const Ink& ink, std::optional<std::size_t> named) const;
    std::optional<std::size_t> style_index(const Ink& ink, std::optional<std::size_t> named) const;
    // The styled ink and pen width.
    std::pair<Ink, float> apply(const Ink& ink, std::optional<std::size_t> named, bool lineweights,
                                float width) const;
    LinetypeOverride linetype(const Ink& ink, std::optional<std::size_t> named) const;
};

} // namespace zendral_render::plotstyle
