// Pictures for the control channel: the headless render of the drawing
// (`ui.render`) and the file of a captured window (`ui.screenshot`).
#include <fcntl.h>
#include <png.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "control_internal.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/json_box.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_render/picture.hpp"
#include "zendral_render/raster.hpp"
#include "zendral_render/space.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::control {

using nlohmann::json;
namespace fs = std::filesystem;

namespace detail {

namespace {

// A side in pixels, clamped to 16..8192 and truncated.
std::uint32_t side(double v) {
    if (std::isnan(v)) v = 16.0;
    return static_cast<std::uint32_t>(std::clamp(v, 16.0, 8192.0));
}

// A size as given, for the window view: clamped at 0 and the 32-bit maximum.
std::optional<std::uint32_t> given_side(const json& params, const char* key) {
    const auto v = number_param(params, key);
    if (!v) return std::nullopt;
    if (std::isnan(*v)) return 0u;
    return static_cast<std::uint32_t>(std::clamp(*v, 0.0, 4294967295.0));
}

} // namespace

namespace {

// What a render draws, taken on the interface thread when it is asked: the
// drawing as it was then (a snapshot that later edits do not touch), the
// space, the options and the view.
struct RenderAsk {
    std::shared_ptr<const zendral_model::Drawing> drawing;
    zendral_model::Space space;
    zendral_render::Options opts;
    std::optional<std::uint32_t> given_width;
    std::optional<std::uint32_t> given_height;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool fit = true;
    zendral_engine::View shown; // the drawing's view, for a render not fitted
    std::optional<std::string> path;
};

// Draws the picture, writes it where asked and gives the reply's result.
Reply render_now(const RenderAsk& ask) {
    const zendral_model::Drawing& drawing = *ask.drawing;
    const zendral_render::Options& opts = ask.opts;
    const zendral_render::raster::RasterOptions style{1.0f, 0.0f, {33, 40, 48}, true};
    std::optional<std::vector<std::uint8_t>> png;
    zendral_render::raster::View view;
    const auto picture_png = [&](const zendral_render::Picture& picture) {
        view = picture.view;
        png = zendral_render::raster::render_png(picture.list, view, style);
    };
    if (opts.window) {
        picture_png(
            zendral_render::build_picture(drawing, ask.space, opts,
                                          zendral_render::raster::View::of_window(
                                              *opts.window, ask.given_width, ask.given_height)));
    } else if (ask.fit) {
        // Painted as it is drawn, a few chunks at a time: a drawing of many
        // long curves never holds its whole tessellation.
        std::optional<zendral_render::PicturePng> fitted = zendral_render::render_fitted_png(
            drawing, ask.space, opts,
            [&](const zendral_geom::Bounds2& drawn) {
                return zendral_render::raster::View::fit(drawn, ask.width, ask.height, 0.05);
            },
            style);
        if (fitted) {
            view = fitted->view;
            png = std::move(fitted->png);
        }
    } else {
        zendral_render::raster::View shown;
        shown.center = ask.shown.center;
        shown.scale = static_cast<double>(ask.height) / std::max(ask.shown.height, 1e-12);
        shown.width = ask.width;
        shown.height = ask.height;
        picture_png(zendral_render::build_picture(drawing, ask.space, opts, shown));
    }
    if (!png) return zendral_base::fail(std::string("render failed"));

    if (ask.path) {
        // Written as a save is: never into a FIFO or a device, never half.
        const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
        auto written = zendral_base::disk::replace_file(*ask.path, bytes);
        if (!written) return zendral_base::fail(std::move(written.error()));
    }
    return render_reply(*png, view.width, view.height, ask.path);
}

zendral_base::JsonBox reply_of(const Reply& r) {
    return r ? ok(*r) : err(r.error());
}

// A render running on a thread of its own. The thread holds only `ended`;
// the interface side holds the thread, which ends before this goes.
struct RenderRun {
    struct Ended {
        std::atomic<bool> done{false};
        std::optional<zendral_base::JsonBox> reply;
        // Told when `done` is set, for a caller waiting without a window.
        std::mutex mutex;
        std::condition_variable ended;
    };
    std::shared_ptr<Ended> ended = std::make_shared<Ended>();
    std::jthread thread;
};

} // namespace

ControlOutcome render(CadApp& app, const json& params) {
    // A bad path fails before anything is drawn.
    auto path = path_param(params);
    if (!path) return err(path.error());
    if (*path) {
        if (auto bad = not_png(**path)) return err(*bad);
    }
    auto state = app.session.state();
    if (!state) return err("no drawing");
    const zendral_engine::DocState& doc = **state;

    RenderAsk ask;
    ask.drawing = doc.drawing;
    // Built for the view it is seen through, as the canvas builds its list:
    // what the picture cannot show is not laid out.
    ask.space = app.session.space();
    ask.path = *path;
    if (const auto window = render_window(params)) {
        ask.opts.window = zendral_geom::Bounds2{{window->first[0], window->first[1]},
                                                {window->second[0], window->second[1]}};
        ask.given_width = given_side(params, "width");
        ask.given_height = given_side(params, "height");
    }
    // The chord tolerance is the picture's own (see picture_options).
    ask.opts.min_pattern = 0.0;
    ask.opts.text = true;
    ask.opts.fill = true;
    ask.opts.lineweights = false;
    ask.opts.transparency = app.session.settings.transparencyDisplay;
    ask.width = side(number_param(params, "width").value_or(1600.0));
    ask.height = side(number_param(params, "height").value_or(1000.0));
    ask.fit = flag_param(params, "fit").value_or(true);
    ask.shown = doc.view();

    // Drawn off the interface thread, as the exports are: the window goes on
    // answering, and the reply goes once the picture is written. A render of
    // a drawing being edited meanwhile, or asked while another runs, draws
    // the drawing as it was when asked.
    auto run = std::make_shared<RenderRun>();
    try {
        run->thread = std::jthread([ended = run->ended, ask]() {
            ::pthread_setname_np(::pthread_self(), "zendral-render");
            Reply r = zendral_base::fail(std::string("render failed"));
            try {
                r = render_now(ask);
            } catch (const std::exception& e) {
                r = zendral_base::fail(std::string("render failed: ") + e.what());
            }
            ended->reply = reply_of(r);
            {
                const std::lock_guard<std::mutex> lock(ended->mutex);
                ended->done.store(true, std::memory_order_release);
            }
            ended->ended.notify_all();
            shell::wake();
        });
    } catch (const std::system_error&) {
        // No thread to be had: drawn here and now instead.
        return reply_of(render_now(ask));
    }
    return DeferredReply{[run](CadApp&) -> std::optional<zendral_base::JsonBox> {
                             if (!run->ended->done.load(std::memory_order_acquire))
                                 return std::nullopt;
                             return std::move(run->ended->reply);
                         },
                         {},
                         [ended = run->ended](std::chrono::steady_clock::time_point deadline) {
                             std::unique_lock<std::mutex> lock(ended->mutex);
                             ended->ended.wait_until(lock, deadline, [&] {
                                 return ended->done.load(std::memory_order_acquire);
                             });
                         }};
}

} // namespace detail

std::optional<std::pair<std::array<double, 2>, std::array<double, 2>>>
render_window(const json& params) {
    if (!params.is_object()) return std::nullopt;
    const auto it = params.find("window");
    if (it == params.end() || !it->is_array() || it->size() != 2) return std::nullopt;
    std::array<std::array<double, 2>, 2> c{};
    for (std::size_t i = 0; i < 2; ++i) {
        const json& corner = (*it)[i];
        if (!corner.is_array() || corner.size() != 2) return std::nullopt;
        for (std::size_t k = 0; k < 2; ++k) {
            if (!corner[k].is_number()) return std::nullopt;
            c[i][k] = corner[k].get<double>();
            if (!std::isfinite(c[i][k])) return std::nullopt;
        }
    }
    if (c[0][0] == c[1][0] || c[0][1] == c[1][1]) return std::nullopt;
    return std::pair{std::array{std::min(c[0][0], c[1][0]), std::min(c[0][1], c[1][1])},
                     std::array{std::max(c[0][0], c[1][0]), std::max(c[0][1], c[1][1])}};
}

json render_reply(const std::vector<std::uint8_t>& png, std::uint32_t width, std::uint32_t height,
                  const std::optional<std::string>& path) {
    json out = {{"bytes", png.size()},
                {"height", height},
                {"pngBase64", zendral_engine::cmd::file::base64_encode(std::string_view(
                                  reinterpret_cast<const char*>(png.data()), png.size()))},
                {"width", width}};
    if (path) out["path"] = *path;
    return out;
}

namespace {

void png_fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void png_warn(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng leaves through longjmp.
bool write_png(std::FILE* f, const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_warn);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = std::size_t{w} * 4;
    for (std::uint32_t y = 0; y < h; ++y) png_write_row(png, rgba + stride * y);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string os_error(const std::string& what, int code) {
    return "cannot write " + what + ": " + std::strerror(code);
}

// A new file in a new folder that only this user can enter, so nobody can
// put a file or a link in its place beforehand.
zendral_base::Result<std::pair<std::string, std::FILE*>, std::string> private_shot_file() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    std::string folder = (tmp / "zendral-shot-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) return zendral_base::fail(os_error(folder, errno));
    std::string path = (fs::path(folder) / "zendral-shot.png").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return zendral_base::fail(os_error(path, errno));
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        const int code = errno;
        ::close(fd);
        return zendral_base::fail(os_error(path, code));
    }
    return std::pair{zendral_base::utf8::lossy(path), f};
}

} // namespace

zendral_base::JsonBox save_screenshot(const Screenshot& shot,
                                      const std::optional<std::string>& path) {
    if (shot.width <= 0 || shot.height <= 0) return err("bad image");
    const auto w = static_cast<std::uint64_t>(shot.width);
    const auto h = static_cast<std::uint64_t>(shot.height);
    if (w > std::numeric_limits<std::uint64_t>::max() / 4 / h || w * h * 4 > shot.rgba.size()) {
        return err("bad image");
    }
    if (w > 0x7fffffffu || h > 0x7fffffffu) return err("bad image");

    const auto reply = [&](const std::string& target) {
        return zendral_base::JsonBox(
            json{{"ok", true},
                 {"result", {{"height", shot.height}, {"path", target}, {"width", shot.width}}}});
    };
    if (path) {
        if (path->find('\0') != std::string::npos)
            return err("`path` must not contain a NUL character");
        if (auto bad = detail::not_png(*path)) return err(*bad);
        // Encoded in memory and written as a save is, so a FIFO or a device
        // at the path is refused instead of blocking or being written into.
        char* data = nullptr;
        std::size_t size = 0;
        std::FILE* mem = open_memstream(&data, &size);
        if (mem == nullptr) return err(os_error(*path, errno));
        const bool encoded = write_png(mem, shot.rgba.data(), static_cast<std::uint32_t>(w),
                                       static_cast<std::uint32_t>(h));
        const bool closed = std::fclose(mem) == 0;
        const std::string png(data != nullptr ? data : "", data != nullptr ? size : 0);
        std::free(data);
        if (!encoded || !closed) return err("cannot write " + *path + ": the PNG encoder failed");
        auto written = zendral_base::disk::replace_file(*path, png);
        if (!written) return err("cannot write " + *path + ": " + written.error());
        return reply(*path);
    }
    auto made = private_shot_file();
    if (!made) return err(made.error());
    const std::string target = made->first;
    std::FILE* f = made->second;
    const bool encoded = write_png(f, shot.rgba.data(), static_cast<std::uint32_t>(w),
                                   static_cast<std::uint32_t>(h));
    const int code = errno;
    const bool closed = std::fclose(f) == 0;
    if (!encoded) return err("cannot write " + target + ": the PNG encoder failed");
    if (!closed) return err(os_error(target, code));
    return reply(target);
}

} // namespace zendral_ui::control
