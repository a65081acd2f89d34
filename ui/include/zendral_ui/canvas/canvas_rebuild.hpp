// Building the canvas's main display list on a thread of its own, so that a
// view-only change never blocks the interface: the old list stays on screen
// while a "zendral-regen" thread builds the new one from a frozen snapshot of
// the drawing (the document's shared copy-on-write pointer).
//
//   auto job = rebuild::spawn(std::move(request), key, area, shell::wake);
//   // every frame:
//   auto out = job->poll();
//   if (auto* done = std::get_if<rebuild::Done>(&out)) use(std::move(*done->built));
//
// Dropping a job cancels it: its thread stops at the next entity and sends
// nothing.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zendral_base/channel.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_render/display_list.hpp"
#include "zendral_ui/gpu/gpu_mesh.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_ui::canvas {

// What a main list was built from; a list is kept while its key holds.
struct ListKey {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    std::uintptr_t drawing = 0; // identity of the drawing snapshot
    std::int32_t level = 0;     // level of detail of the main view
    std::int32_t finest = 0;    // finest level over the visible views
    bool lwdisplay = false;
    bool transparency = false;
    std::uint64_t space = 0; // key of the shown space and active viewport

    friend bool operator==(const ListKey&, const ListKey&) = default;
};

namespace rebuild {

using Rgb = std::array<std::uint8_t, 3>;

// The mesh wanted with the list. There is no device handle: a GL context
// belongs to one thread, so the mesh always comes back not uploaded and the
// paint callback uploads it on the interface thread.
struct MeshRequest {
    zendral_geom::Vec2 view_center;  // world units
    double visible_height = 0.0;     // world units: canvas height in points / scale
    Rgb model_background{};
    Rgb paper_background{};
    bool show_lineweights = false;
};

// Everything the thread needs, moved into it.
struct RebuildRequest {
    zendral_render::Options options; // spawn puts the job's cancel flag here
    std::optional<std::string> space; // layout name; none: model space
    std::optional<MeshRequest> mesh;  // none: no mesh (the canvas draws without the GPU)
    gpu::MeshDetail mesh_detail;      // how far the mesh is simplified for the screen
    std::shared_ptr<const zendral_model::Drawing> drawing;
};

// The main mesh built with the list, and what it was built with, so that the
// canvas can tell which mesh it is.
struct BuiltMesh {
    gpu::MeshData mesh; // not uploaded
    std::vector<std::uint32_t> infinite; // construction lines and rays of the list, in order
    zendral_geom::Vec2 origin;
    double mesh_ms = 0.0;
    bool show_lineweights = false;
    Rgb background{};
};

// A finished list build.
struct Built {
    zendral_render::DisplayList list;
    double list_ms = 0.0;
    std::optional<BuiltMesh> mesh; // present when a mesh was asked for
    // The world box of each of the list's primitives (`prim_boxes`), worked
    // out beside the frame: an edit shown over the picture looks them up,
    // and for a million primitives they take the interface thread from a
    // few to a hundred milliseconds. Empty when the list came without them.
    std::vector<zendral_geom::Bounds2> boxes;
};

struct Pending {};
struct Done {
    std::unique_ptr<Built> built;
};
struct Failed {};
using PollOutcome = std::variant<Pending, Done, Failed>;

// A background build in flight.
class Job {
  public:
    Job(std::optional<zendral_geom::Bounds2> rect, zendral_base::Receiver<Built> results,
        const ListKey& key, std::shared_ptr<std::atomic<bool>> cancel);
    Job(Job&&) noexcept = default;
    Job& operator=(Job&& other) noexcept;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    // Sets the cancel flag before the receiving end goes.
    ~Job();

    // Done with the result, Pending while the thread works, Failed when the
    // thread ended without a result (a failure or a cancellation).
    PollOutcome poll();
    // Waits up to `timeout` for the thread to end, with or without a result,
    // which the next `poll` then gives; false when the time ran out.
    bool wait(std::chrono::milliseconds timeout);
    // Whether the job was started for `key` and covers `visible`.
    bool serves(const ListKey& key, const zendral_geom::Bounds2& visible) const;

    const ListKey& key() const { return key_; }
    const std::optional<zendral_geom::Bounds2>& rect() const { return rect_; }

  private:
    void cancel() const;

    std::optional<zendral_geom::Bounds2> rect_; // none: the whole space
    zendral_base::Receiver<Built> results_;
    // What `wait` received and `poll` has not given yet.
    std::optional<zendral_base::Received<Built>> received_;
    ListKey key_;
    std::shared_ptr<std::atomic<bool>> cancel_;
};

// Starts a "zendral-regen" thread for the request; `wake` asks the interface
// for a frame once a result is there (or the work failed). None, with a
// warning logged, when no thread could be started.
std::optional<Job> spawn(RebuildRequest request, const ListKey& key,
                         std::optional<zendral_geom::Bounds2> rect, std::function<void()> wake);

// The thread's work, on the calling thread: none when the request's cancel
// flag was set by the time the list or its mesh was built. Throws when there
// is no drawing or the build fails.
std::optional<Built> run(const RebuildRequest& request);

// A stand-in for the main list of a large model space, built in a fraction
// of the full build's time on every core and shown until the full list is
// there: lines and straight polylines as thin lines in their colours, no
// texts, no linetypes or lineweights, the rest as the renderer draws it;
// hidden entities stay hidden. Only the canvas shows it: picks, snaps,
// exports and plots never read the canvas's list.
zendral_render::DisplayList stand_in(const zendral_model::Drawing& drawing,
                                     const zendral_render::Options& options);
// The stand-in with its main mesh when `mesh` asks for one (meshed on every
// core with `detail`, not uploaded), as a background build brings them.
Built stand_in_built(const zendral_model::Drawing& drawing, const zendral_render::Options& options,
                     const std::optional<MeshRequest>& mesh, const gpu::MeshDetail& detail);

} // namespace rebuild
} // namespace zendral_ui::canvas
