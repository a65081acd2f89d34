// Drawing one entity: the render context that says where its coordinates go
// and what "by block" means at this level of block nesting, the resolution of
// its common properties (layer, colour, linetype, lineweight, linetype scale,
// visibility, transparency), and the per-kind drawing behind it.
//
//   Ctx ctx = Ctx::top(drawing, e.handle);
//   entity(builder, ctx, e);   // hidden, cancelled or invisible: nothing
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_model/block_walk.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/named_table.hpp"
#include "zendral_model/styles.hpp"
#include "zendral_render/display_list.hpp"

namespace zendral_model {
struct Drawing;
struct Entity;
struct Insert;
struct PlotStyleTable;
struct Space;
} // namespace zendral_model

namespace zendral_render {

using zendral_model::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Linetype;
using zendral_model::Lineweight;

using LayerColors = std::vector<std::pair<std::string, Color>>;

// The layer settings of one paper-space viewport, by layer name with ASCII
// letters folded: made once per viewport, read for every entity drawn in it.
struct ViewportLayers {
    zendral_model::FoldedSet frozen;
    zendral_model::FoldedMap<Color> colors; // the first colour given for a name

    static ViewportLayers make(const std::vector<std::string>& frozen, const LayerColors& colors);
};

struct Ctx {
    std::optional<std::size_t> inherited_style; // named plot style of the enclosing reference
    std::string inherited_linetype = "Continuous";
    std::optional<std::string> inherited_layer; // what layer "0" stands for
    const Drawing* drawing = nullptr;
    // Layers frozen in, and layer colours of, the paper-space viewport being
    // drawn; null for none. Shared, so nested contexts copy them cheaply.
    std::shared_ptr<const ViewportLayers> viewport_layers;
    Mat3 transform;          // entity coordinates to output coordinates
    std::uint64_t depth = 0; // block nesting depth
    // The blocks entered on the way here (references, dimension blocks); a
    // block on it is not entered again, which cuts cycles of blocks.
    zendral_model::BlockChain chain;
    Handle handle; // tags every primitive; 0 inside viewport contents
    double ltscale_factor = 1.0;
    Lineweight inherited_lineweight = Lineweight::default_weight();
    Color inherited_color = Color::Index{7};
    std::uint8_t inherited_transparency = 0;

    // The context of an entity drawn directly in a space or a free list.
    static Ctx top(const Drawing& drawing, Handle handle);

    // The colour of a layer: the viewport's overrides first, then the
    // drawing's layer table (ASCII case ignored); none when neither has it.
    std::optional<Color> layer_color(std::string_view layer) const;
    // √|det| of the transform's linear part, at least 1e-12: drawing units to
    // output units.
    double scale() const;
};

// An entity's common properties as drawn.
struct Resolved {
    // The effective linetype record; null for a continuous line (a linetype
    // not in the drawing, or one without elements). Points into the drawing.
    const Linetype* linetype = nullptr;
    double ltscale = 1.0;
    float width = 0.0f; // millimetres
    Ink ink;
    bool visible = true;
    std::uint8_t layer_transparency = 0;
};

// Draws one entity: nothing when it is a hidden object or the build was
// cancelled; the named plot style set for it; layer indices recorded while
// plotting.
void entity(Builder& b, const Ctx& ctx, const Entity& e);

// The effective properties of an entity drawn in `ctx`.
Resolved resolve_common(const Ctx& ctx, const Common& c, bool plotting);

// The context of a block reference's contents: `local` maps block coordinates
// to the reference's own coordinates.
Ctx sub_ctx(const Ctx& parent, const Entity& reference, const Mat3& local);

// The text style of that name (ASCII case ignored), else "Standard" on the
// built-in stroke font.
zendral_model::TextStyle text_style(const Drawing& drawing, std::string_view name);

// The plot-style table a build of the space applies: the options' own, else
// (paper space, not plotting) the one the layout's page setup shows.
std::shared_ptr<const zendral_model::PlotStyleTable> style_table(const Drawing& drawing,
                                                               const zendral_model::Space& space,
                                                               const Options& options,
                                                               bool plotting);

// The per-kind drawing of one entity (after `entity`'s checks).
void entity_parts(Builder& b, const Ctx& ctx, const Entity& e);

// A block reference: its block's entities through the placement (as an
// array when asked), then its attributes.
void insert(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Insert& ins,
            const Ink& ink);

// The work block references cost in one build: block contents drawn entity
// by entity, block contents copied from an earlier reference of the same
// block, and block entities drawn one by one (these three while drawings are
// shared); instances left out for lying outside the options' window, and for
// being placed where an instance of the same drawing was drawn already (within
// the chord tolerance); references drawn as their box (an array as the
// outlines of the rows it left out) once the budget ran out.
struct InsertStats {
    std::uint64_t drawn = 0;
    std::uint64_t replayed = 0;
    std::uint64_t entities = 0;
    std::uint64_t culled = 0;
    std::uint64_t coincident = 0;
    std::uint64_t boxed = 0;
};
InsertStats insert_stats(const Builder& b);

// The cycles of blocks the build's walks have met (made on first use).
zendral_model::BlockCycles& block_cycles(Builder& b);

// The block-expansion budget of one build, in units (one per array instance,
// one per entity drawn inside an instance or a dimension block).
inline constexpr std::uint64_t kInsertBudget = 2'000'000;
// What block contents may put in one build's list, in primitives and
// vertices: an array of a million copies of a small block would otherwise
// hold a million copies of its drawing. Once it is spent, the references
// still to come stand in as their outlines (see insert.cpp).
inline constexpr std::uint64_t kHeldBudget = 3'000'000;
// Block references and dimension blocks nested this deep are not expanded.
inline constexpr std::uint64_t kMaxDepth = 16;

} // namespace zendral_render
