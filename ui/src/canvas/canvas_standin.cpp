// The stand-in list of a large model space: drawn first when a drawing
// comes on screen, so that the user sees it within a frame while the full
// list is built on a regen thread.
//
// It is built on every core, in chunks of entities each drawn into a list
// of its own and joined in drawing order. Lines and straight polylines,
// which make up most of a large drawing, are written straight into the list
// as thin lines in their resolved colour, without linetypes or lineweights;
// their layer's look is worked out once per chunk rather than per entity.
// Texts are left out (shaping them is the costliest part of a full build).
// Every other kind goes through the renderer as in the full list. What is
// hidden in the full list (frozen or off layers, invisible entities, hidden
// objects) is hidden here too. Its GPU mesh is made on every core as well.
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_render/context.hpp"
#include "zendral_ui/canvas/canvas_rebuild.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_ui::canvas::rebuild {

namespace {

using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::KindId;

constexpr std::size_t kStandInChunk = 1024;
// Layer looks kept per chunk; past this the rest are resolved one by one.
constexpr std::size_t kLookCache = 64;

// How entities of one layer and colour look at the top level of model space.
struct Look {
    const std::string* layer = nullptr; // the first entity's, alive while the drawing is
    std::size_t layer_hash = 0;
    zendral_model::Color color;
    zendral_render::Resolved resolved;
};

class Looks {
  public:
    explicit Looks(const zendral_model::Drawing& drawing)
        : top_(zendral_render::Ctx::top(drawing, {})) {}

    // The resolved look of an entity's layer and colour, its own visibility
    // aside.
    zendral_render::Resolved of(const zendral_model::Common& c) {
        // Layer names are told apart by their hash first: comparing the
        // name with each look's was most of the stand-in's time in a
        // drawing of many layers.
        const std::size_t hash = std::hash<std::string>{}(c.layer);
        for (const Look& l : looks_) {
            if (l.layer_hash == hash && l.color == c.color && *l.layer == c.layer) {
                return l.resolved;
            }
        }
        zendral_model::Common probe;
        probe.layer = c.layer;
        probe.color = c.color;
        const zendral_render::Resolved r = zendral_render::resolve_common(top_, probe, false);
        if (looks_.size() < kLookCache) looks_.push_back(Look{&c.layer, hash, c.color, r});
        return r;
    }

  private:
    zendral_render::Ctx top_;
    std::vector<Look> looks_;
};

// A polyline without arcs or widths: its vertices drawn as straight lines.
bool straight(const zendral_model::LwPolyline& p) {
    return p.const_width == 0.0 &&
           std::all_of(p.vertices.begin(), p.vertices.end(), [](const zendral_geom::PolyVertex& v) {
               return v.bulge == 0.0 && v.start_width == 0.0 && v.end_width == 0.0;
           });
}

// Draws one entity into the chunk's builder: the quick way when it is a
// plain line or straight polyline, else through the renderer.
void draw_stand_in(zendral_render::Builder& b, zendral_render::Ctx& ctx, Looks& looks,
                   std::vector<Vec2>& pts, const zendral_model::Drawing& drawing, const Entity& e) {
    if (drawing.is_hidden_object(e.handle)) return;
    ctx.handle = e.handle;
    const KindId kind = e.kind.id();
    const bool quick = (kind == KindId::Line || kind == KindId::LwPolyline) &&
                       e.common.annoScales.empty() && !zendral_model::entity_plane_map(e);
    if (!quick) {
        zendral_render::entity(b, ctx, e);
        return;
    }
    pts.clear();
    if (const auto* line = e.kind.get<zendral_model::Line>()) {
        pts.push_back({line->a.x, line->a.y});
        pts.push_back({line->b.x, line->b.y});
    } else if (const auto* poly = e.kind.get<zendral_model::LwPolyline>()) {
        if (!straight(*poly)) {
            zendral_render::entity(b, ctx, e);
            return;
        }
        for (const zendral_geom::PolyVertex& v : poly->vertices) pts.push_back(v.p);
        if (poly->closed && pts.size() > 2) pts.push_back(pts.front());
    }
    if (!e.common.visible) return;
    const zendral_render::Resolved r = looks.of(e.common);
    if (!r.visible) return;
    b.polyline(ctx, r.ink, pts, 0.0f);
}

} // namespace

namespace {

// The stand-in drawn chunk by chunk, each chunk a list of its own.
std::vector<zendral_render::DisplayList> chunk_lists(const zendral_model::Drawing& drawing,
                                                     const zendral_render::Options& options) {
    std::vector<const Entity*> entities;
    entities.reserve(drawing.model.size());
    for (const auto& e : drawing.model.iter()) entities.push_back(e.get());

    zendral_render::Options opts = options;
    opts.text = false;
    opts.lineweights = false;
    opts.cancel.reset();

    const std::size_t chunks = (entities.size() + kStandInChunk - 1) / kStandInChunk;
    std::vector<zendral_render::DisplayList> lists(chunks);
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, chunks, 1), [&](const tbb::blocked_range<std::size_t>& r) {
            Looks looks(drawing);
            std::vector<Vec2> pts;
            // One builder for the worker's chunks, its arrays keeping their
            // capacity; each chunk is copied out at its size, which touches
            // far less fresh memory than growing new arrays per chunk.
            zendral_render::Builder b(opts);
            zendral_render::Ctx ctx = zendral_render::Ctx::top(drawing, {});
            for (std::size_t c = r.begin(); c != r.end(); ++c) {
                zendral_render::DisplayList& l = b.list;
                l.prims.clear();
                l.points.clear();
                l.tris.clear();
                l.layers.clear();
                l.texts.clear();
                l.pens.clear();
                l.bounds = zendral_geom::Bounds2::empty();
                l.inserts = 0;
                l.held = 0;
                const std::size_t end = std::min(entities.size(), (c + 1) * kStandInChunk);
                for (std::size_t i = c * kStandInChunk; i < end; ++i) {
                    draw_stand_in(b, ctx, looks, pts, drawing, *entities[i]);
                }
                lists[c] = l;
            }
        });
    return lists;
}

// The chunk lists joined in order; they are emptied.
zendral_render::DisplayList join(std::vector<zendral_render::DisplayList>& lists) {
    zendral_render::DisplayList out;
    zendral_render::append_all(out, lists);
    return out;
}

} // namespace

zendral_render::DisplayList stand_in(const zendral_model::Drawing& drawing,
                                     const zendral_render::Options& options) {
    std::vector<zendral_render::DisplayList> lists = chunk_lists(drawing, options);
    return join(lists);
}

Built stand_in_built(const zendral_model::Drawing& drawing, const zendral_render::Options& options,
                     const std::optional<MeshRequest>& mesh, const gpu::MeshDetail& detail) {
    const auto start = std::chrono::steady_clock::now();
    const auto ms_since = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t)
            .count();
    };
    Built built;
    built.list = stand_in(drawing, options);
    built.list_ms = ms_since(start);
    if (!mesh) return built;
    const auto mesh_start = std::chrono::steady_clock::now();
    BuiltMesh m;
    m.origin = gpu::mesh_origin(built.list.bounds, mesh->view_center, mesh->visible_height);
    m.background = mesh->model_background;
    m.show_lineweights = mesh->show_lineweights;
    m.mesh = gpu::build_mesh_parallel(built.list, m.background, m.show_lineweights, m.origin,
                                      detail);
    for (std::size_t i = 0; i < built.list.prims.size(); ++i) {
        if (built.list.prims[i].kind <= zendral_render::kRay) {
            m.infinite.push_back(static_cast<std::uint32_t>(i));
        }
    }
    m.mesh_ms = ms_since(mesh_start);
    built.mesh = std::move(m);
    return built;
}

} // namespace zendral_ui::canvas::rebuild
