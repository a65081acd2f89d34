// The background build of the canvas's main list: a detached
// "zendral-regen" thread per job (one done with its job waits for the next),
// a channel that carries at most one result back, and a shared cancel flag
// that the renderer checks between entities.
#include "zendral_ui/canvas/canvas_rebuild.hpp"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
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

// The body of a job on a regen thread. The sending end is gone before the
// repaint is asked for, so the poll that follows sees either the result or
// the end.
void build_job(RebuildRequest request, zendral_base::Sender<Built> results,
               const std::function<void()>& wake) {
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

// A job handed to a regen thread.
struct Work {
    RebuildRequest request;
    zendral_base::Sender<Built> results;
    std::function<void()> wake;
};

// A regen thread waiting for its next job: starting a thread takes a good
// part of a small drawing's first frame, so a thread that is done parks here
// when no other does (and ends otherwise), and the next job goes to it.
struct Parked {
    std::mutex mutex;
    std::condition_variable handed;
    bool waiting = false;     // a thread waits for `work`
    std::optional<Work> work; // the job given to it
};

// Shared with the threads, which keep it past the end of the process's
// statics while they wait.
const std::shared_ptr<Parked>& parked() {
    static const std::shared_ptr<Parked> kParked = std::make_shared<Parked>();
    return kParked;
}

void regen_thread(std::shared_ptr<Parked> park, std::optional<Work> work) {
    pthread_setname_np(pthread_self(), "zendral-regen");
    for (;;) {
        if (work) {
            build_job(std::move(work->request), std::move(work->results), work->wake);
            work.reset();
        }
        std::unique_lock lock(park->mutex);
        if (park->waiting) return;
        park->waiting = true;
        park->handed.wait(lock, [&] { return park->work.has_value(); });
        work = std::exchange(park->work, std::nullopt);
    }
}

// Gives the job to the parked thread; false, with the job left as it was,
// when none waits.
bool hand_to_parked(std::optional<Work>& work) {
    Parked& park = *parked();
    {
        const std::lock_guard lock(park.mutex);
        if (!park.waiting || park.work) return false;
        park.waiting = false;
        park.work = std::exchange(work, std::nullopt);
    }
    park.handed.notify_one();
    return true;
}

} // namespace

void keep_thread_ready() {
    try {
        std::thread(regen_thread, parked(), std::nullopt).detach();
    } catch (const std::system_error&) {
        // The first job starts its own thread.
    }
}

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
    std::optional<Work> work = Work{std::move(request), std::move(tx), std::move(wake)};
    try {
        if (!hand_to_parked(work)) std::thread(regen_thread, parked(), std::move(work)).detach();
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
