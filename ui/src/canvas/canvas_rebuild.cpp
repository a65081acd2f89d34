// The background build of the canvas's main list: one detached
// "zendral-regen" thread per job, a channel that carries at most one result
// back, and a shared cancel flag that the renderer checks between entities.
#include "zendral_ui/canvas/canvas_rebuild.hpp"

#include <pthread.h>

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "zendral_base/log.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/canvas/canvas.hpp"

namespace zendral_ui::canvas::rebuild {

namespace {

constexpr const char* kLogTarget = "zendral_ui::canvas";

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

bool cancelled(const RebuildRequest& request) {
    return request.options.cancel && request.options.cancel->load(std::memory_order_relaxed);
}

// The body of a regen thread. The sending end is gone before the repaint is
// asked for, so the poll that follows sees either the result or the end.
void thread_main(RebuildRequest request, zendral_base::Sender<Built> results,
                 const std::function<void()>& wake) {
    pthread_setname_np(pthread_self(), "zendral-regen");
    bool repaint = false;
    {
        zendral_base::Sender<Built> tx = std::move(results);
        try {
            if (std::optional<Built> built = run(request)) {
                tx.send(std::move(*built)); // dropped when the job is gone
                repaint = true;
            }
        } catch (...) {
            // A failure of the work: no result; the canvas sees the sending
            // end gone and builds on the interface thread.
            repaint = true;
        }
        // The snapshot goes with the thread's last use of it.
        request = RebuildRequest{};
    }
    if (repaint && wake) {
        try {
            wake();
        } catch (...) {
            // Nothing to repaint for; the canvas polls at its next frame.
        }
    }
}

} // namespace

Job::Job(std::optional<zendral_geom::Bounds2> rect, zendral_base::Receiver<Built> results,
         const ListKey& key, std::shared_ptr<std::atomic<bool>> cancel)
    : rect_(rect), results_(std::move(results)), key_(key), cancel_(std::move(cancel)) {}

Job& Job::operator=(Job&& other) noexcept {
    if (this == &other) return *this;
    cancel();
    rect_ = other.rect_;
    results_ = std::move(other.results_);
    received_ = std::exchange(other.received_, std::nullopt);
    key_ = other.key_;
    cancel_ = std::move(other.cancel_);
    return *this;
}

Job::~Job() { cancel(); }

void Job::cancel() const {
    if (cancel_) cancel_->store(true);
}

PollOutcome Job::poll() {
    zendral_base::Received<Built> r =
        received_ ? std::move(*std::exchange(received_, std::nullopt)) : results_.try_recv();
    switch (r.state) {
    case zendral_base::RecvState::Value:
        return Done{std::make_unique<Built>(std::move(*r.value))};
    case zendral_base::RecvState::Empty:
        return Pending{};
    case zendral_base::RecvState::Disconnected:
        break;
    }
    return Failed{};
}

bool Job::wait(std::chrono::milliseconds timeout) {
    if (received_) return true;
    zendral_base::Received<Built> r = results_.recv_for(timeout);
    if (r.state == zendral_base::RecvState::Empty) return false;
    received_ = std::move(r);
    return true;
}

bool Job::serves(const ListKey& key, const zendral_geom::Bounds2& visible) const {
    if (!(key_ == key)) return false;
    if (!rect_) return true;
    if (!(visible.min.x <= visible.max.x && visible.min.y <= visible.max.y)) return false;
    return visible.min.x >= rect_->min.x && visible.max.x <= rect_->max.x &&
           visible.min.y >= rect_->min.y && visible.max.y <= rect_->max.y;
}

std::optional<Job> spawn(RebuildRequest request, const ListKey& key,
                         std::optional<zendral_geom::Bounds2> rect, std::function<void()> wake) {
    auto [tx, rx] = zendral_base::channel<Built>();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    request.options.cancel = cancel;
    try {
        std::thread(thread_main, std::move(request), std::move(tx), std::move(wake)).detach();
    } catch (const std::system_error& e) {
        zendral_base::log::warn(kLogTarget, "canvas: could not start a regen thread (" +
                                                e.code().message() +
                                                "); rebuilding on the UI thread");
        return std::nullopt;
    }
    return Job(rect, std::move(rx), key, std::move(cancel));
}

std::optional<Built> run(const RebuildRequest& request) {
    if (!request.drawing) throw std::invalid_argument("no drawing to build");
    const auto start = std::chrono::steady_clock::now();
    const zendral_model::Space space = request.space ? zendral_model::Space::paper(*request.space)
                                                     : zendral_model::Space::model();
    Built built;
    built.list = zendral_render::build_space(*request.drawing, space, request.options, false);
    if (cancelled(request)) return std::nullopt;
    built.list_ms = ms_since(start);
    built.boxes = prim_boxes(built.list);
    if (!request.mesh) return built;

    const MeshRequest& m = *request.mesh;
    const auto mesh_start = std::chrono::steady_clock::now();
    BuiltMesh mesh;
    mesh.origin = gpu::mesh_origin(built.list.bounds, m.view_center, m.visible_height);
    mesh.background = built.list.sheet ? m.paper_background : m.model_background;
    mesh.show_lineweights = m.show_lineweights;
    mesh.mesh = gpu::build_mesh_parallel(built.list, mesh.background, mesh.show_lineweights,
                                         mesh.origin, request.mesh_detail);
    if (cancelled(request)) return std::nullopt;
    for (std::size_t i = 0; i < built.list.prims.size(); ++i) {
        if (built.list.prims[i].kind <= zendral_render::kRay) {
            mesh.infinite.push_back(static_cast<std::uint32_t>(i));
        }
    }
    mesh.mesh_ms = ms_since(mesh_start);
    built.mesh = std::move(mesh);
    return built;
}

} // namespace zendral_ui::canvas::rebuild
