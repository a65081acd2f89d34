// Import, export, publish and the Plot Preview window: the file dialogs in
// front of the exchange commands, and the preview image rendered once per
// opening of the window and kept in the toolkit context until it closes.
#include "plot/exchange.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <png.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "gpu/frame_picture.hpp"
#include "platform/clipboard.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/file/file.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_ui/control/control.hpp"

namespace zendral_ui::exchange {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::JsonBox;

// The image width in pixels asked of the `preview` command. It is larger than the widest image
// shown, so the picture is scaled down on screen.
constexpr std::uint32_t kPreviewWidth = 1600;
constexpr float kPreviewMaxImageWidth = 760.0f;
constexpr float kPreviewMaxImageHeight = 540.0f;
constexpr float kPreviewButtonGap = 4.0f;
constexpr const char* kPreviewPlotNowFlag = "plot_now";
constexpr const char* kPreviewCaptionDot = " \xC2\xB7 "; // " · "

// --- What a toolkit context holds ---

// "zd_plot_preview_from_plot" and "zd_plot_preview" of one context.
struct PreviewHeld {
    // Set while the window was opened by preview_plot. It decides which command renders the
    // picture and whether close goes back to the Plot dialog.
    std::optional<FromPlot> request;
    // The last rendering, an image or an error text, reused each frame until PREVIEW_GEN moves on
    // or the window closes.
    std::optional<Preview> preview;
    // A preview closed during a frame: that frame's draw data still names
    // its texture, so it stays until the next frame begins, after the
    // renderer drew the old one (the driver refuses a deleted texture).
    std::vector<Preview> retired;
};

// A std::map keeps its entries in place when others are added or erased, so the references handed
// out by preview_held stay valid until the context's own entry goes.
std::map<const ImGuiContext*, PreviewHeld>& preview_memory() {
    static std::map<const ImGuiContext*, PreviewHeld> held;
    return held;
}

// The context's holdings, made on first use; they go when the context shuts
// down, textures included.
PreviewHeld& preview_held() {
    ImGuiContext* context = ImGui::GetCurrentContext();
    auto [at, made] = preview_memory().try_emplace(context);
    // `made` is true only for a new entry, so the hooks are added once per context. Without a
    // context the key is null, and the entry gets no hooks.
    if (made && context != nullptr) {
        ImGuiContextHook hook;
        hook.Type = ImGuiContextHookType_Shutdown;
        hook.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) { preview_memory().erase(ctx); };
        ImGui::AddContextHook(context, &hook);
        ImGuiContextHook next_frame;
        next_frame.Type = ImGuiContextHookType_NewFramePre;
        next_frame.Callback = [](ImGuiContext* ctx, ImGuiContextHook*) {
            // Looks the entry up instead of calling preview_held, which would create one.
            const auto held = preview_memory().find(ctx);
            if (held != preview_memory().end()) held->second.retired.clear();
        };
        ImGui::AddContextHook(context, &next_frame);
    }
    return at->second;
}

// For callers that only look: it neither makes an entry nor installs hooks.
const PreviewHeld* preview_held_if_any() {
    const auto at = preview_memory().find(ImGui::GetCurrentContext());
    return at == preview_memory().end() ? nullptr : &at->second;
}

// The flag lives in the same toolkit storage as the clipboard's values. Outside a toolkit frame
// there is no such storage and the call does nothing.
void preview_set_plot_now(bool on) {
    if (ImGuiStorage* store = clipboard::storage()) store->SetBool(ImHashStr(kPreviewPlotNowFlag), on);
}

// --- Files ---

// The message when the dialog a command needs is missing, put into the
// history as well.
RunResult exchange_no_dialog(CadApp& app, std::string_view word, std::string_view example) {
    std::string text = std::string(word) +
                       ": there is no file dialog here; run it with parameters, e.g. " +
                       std::string(example);
    app.session.echo(text);
    return fail(std::move(text));
}

// A success without a result, so that a cancelled dialog is not reported as an error.
RunResult exchange_nothing_ran() {
    return RunResult(JsonBox());
}

RunResult exchange_import(CadApp& app) {
    if (!app.services.open_dialog)
        return exchange_no_dialog(app, "IMPORT", R"(import {"path": "parts.dxf"})");
    const std::optional<std::string> path = app.ask_open();
    if (!path) return exchange_nothing_ran();
    return app.run("import", json{{"path", *path}});
}

// Runs `command` with the chosen path and returns its result. The suggested file is the drawing's
// name with `extension`, so house.dwg is offered as house.pdf for PUBLISH. `word` and `example`
// serve only the message given when there is no dialog.
RunResult exchange_write(CadApp& app, std::string_view command, std::string_view word,
                     std::string_view example, std::string_view extension) {
    if (!app.services.save_dialog) return exchange_no_dialog(app, word, example);
    auto written = save_through_dialog(app, drawing_name(app) + std::string(extension), command);
    if (!written) return exchange_nothing_ran();
    return RunResult(std::move(*written));
}

// --- Rendering a preview ---

struct PreviewPixels {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha
};

zendral_base::Result<PreviewPixels, std::string> preview_decode_png(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const auto failed = [&image]() -> zendral_base::Result<PreviewPixels, std::string> {
        // The message lies inside `image`, so it is copied out before the image is released.
        std::string text = image.message;
        png_image_free(&image);
        return fail(text.empty() ? std::string("the image could not be read") : text);
    };
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return failed();
    // The read above has only taken the header. The format must be set before PNG_IMAGE_SIZE is
    // used, because that depends on it: with four bytes per pixel, 1600 by 1000 pixels need
    // 6,400,000 bytes.
    image.format = PNG_FORMAT_RGBA;
    PreviewPixels out;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without gaps, which is the layout the texture upload
    // expects.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr)) return failed();
    return out;
}

// Gives an empty string when the value is no object, lacks the key or holds something other than a
// string there.
std::string preview_text(const json& value, const char* key) {
    if (!value.is_object()) return {};
    const auto at = value.find(key);
    return at != value.end() && at->is_string() ? at->get<std::string>() : std::string();
}

// The preview for the current generation: the held one, or a new one from
// the Plot dialog's `plot` or else the `preview` command.
const Preview& preview_render(CadApp& app) {
    PreviewHeld& h = preview_held();
    const std::uint32_t generation = PREVIEW_GEN.load();
    // A failed rendering is held as its error text under the same generation, so a failing command
    // is not run again every frame. Only a new generation tries again.
    if (h.preview && h.preview->generation == generation) return *h.preview;

    std::string caption;
    // The preview shows in this frame: its picture is made here and now.
    const zendral_engine::writes::Inline now(app.session);
    // With a request the Plot dialog's own parameters are plotted, so the picture shows what that
    // dialog would produce; otherwise the current settings of the `preview` command apply.
    zendral_engine::EngineResult<zendral_engine::JsonValue> result =
        h.request ? app.session.execute("plot", h.request->params.get())
                  : app.session.execute("preview", json{{"width", kPreviewWidth}});
    Preview preview{generation, std::string()};
    if (!result) {
        preview.shown = result.error().user_text();
    } else {
        const json& value = result->get();
        if (h.request) {
            caption = h.request->caption;
        } else {
            // For layout "Layout1" on paper "A4" with landscape set, the caption reads "Layout1 ·
            // A4 · landscape".
            caption = preview_text(value, "layout") + kPreviewCaptionDot + preview_text(value, "paper");
            if (value.is_object() && value.value("landscape", json()) == json(true))
                caption += std::string(kPreviewCaptionDot) + "landscape";
        }
        const auto data = value.is_object() ? value.find("data") : value.end();
        std::optional<std::string> bytes;
        // The type is tested first because get_ref throws on a value that is not a string. Absent
        // data, data of another type and text that does not decode all leave `bytes` empty and
        // share one message.
        if (data != value.end() && data->is_string())
            bytes = zendral_engine::cmd::file::base64_decode(data->get_ref<const std::string&>());
        if (!bytes) {
            preview.shown = std::string("the preview has no image");
        } else if (auto image = preview_decode_png(*bytes); !image) {
            preview.shown = image.error();
        } else {
            // The pixels are handed to GL here, so the decoded buffer may go at the end of this
            // block. The size is kept beside the texture because the window needs it for the
            // layout, even if no GL context was there to make a texture.
            preview.shown = PreviewImage{Texture(image->rgba.data(), image->width, image->height),
                                         image->width, image->height, std::move(caption)};
        }
    }
    h.preview = std::move(preview);
    return *h.preview;
}

bool preview_gl_current() {
    return SDL_GL_GetCurrentContext() != nullptr;
}

} // namespace

// --- Texture ---

Texture::Texture(const std::uint8_t* rgba, std::uint32_t width, std::uint32_t height) {
    // Without a current GL context no texture is made, and the object owns nothing to delete.
    if (!preview_gl_current()) return;
    // The binding in force is remembered and put back after the upload, so GL code that runs later
    // finds the texture it had bound.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint made = 0;
    glGenTextures(1, &made);
    glBindTexture(GL_TEXTURE_2D, made);
    // There are no mipmaps, and GL's default minifying filter needs them; without this line the
    // texture would be incomplete and not show its pixels.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Unpack settings are global to the context and may hold another upload's values. The rows are
    // packed, and at four bytes per pixel they meet an alignment of 4 at any width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    name_ = made;
    // The name may be that of a texture dropped before, with other pixels.
    gpu::picture_changed();
}

// Leaves 0 behind, so that only one object deletes the texture.
Texture::Texture(Texture&& other) noexcept : name_(std::exchange(other.name_, 0)) {}

Texture& Texture::operator=(Texture&& other) noexcept {
    if (this != &other) {
        // `gone` takes over the old texture and deletes it at the end of the block, once the new
        // name is in place.
        Texture gone(std::move(*this));
        name_ = std::exchange(other.name_, 0);
    }
    return *this;
}

// GL deletes by name in whichever context is current, so a texture should be dropped while the
// context it was made in is current.
Texture::~Texture() {
    // Without the context the texture went with it.
    if (name_ != 0 && preview_gl_current()) {
        const GLuint name = name_;
        glDeleteTextures(1, &name);
    }
}

// --- Files ---

std::string drawing_name(const CadApp& app) {
    const auto& s = app.session;
    // Also covers a session without any drawing, where the list is empty.
    if (s.current >= s.docs.size()) return "Drawing";
    const zendral_engine::DocState& doc = s.docs[s.current];
    // An untitled drawing is known by its shown name, so "Drawing1" plots
    // as "Drawing1-Layout1.pdf".
    const std::filesystem::path file =
        std::filesystem::path(doc.path ? *doc.path : doc.name).filename();
    // "." and ".." name folders; a leading dot does not start an extension.
    if (file == "." || file == "..") return "Drawing";
    // Only the last extension goes: "house.v2.dwg" gives "house.v2". Bytes that are not UTF-8 are
    // replaced, since the name ends up in the suggestion of a dialog.
    std::string name = zendral_base::utf8::lossy(file.stem().string());
    return name.empty() ? std::string("Drawing") : name;
}

std::optional<JsonBox> save_through_dialog(CadApp& app, std::string_view suggested,
                                           std::string_view command) {
    std::optional<JsonBox> written;
    // None tells the dialog that the file was written; a text is the error to show. The lambda
    // refers to locals of this function, so it may be called only while ask_save is running.
    const auto save = [&](const std::string& path) -> std::optional<std::string> {
        // The run puts a failure into the history; the dialog shows it too.
        RunResult r = app.run(command, json{{"path", path}});
        if (!r) return r.error();
        written = std::move(*r);
        return std::nullopt;
    };
    // Cancelled, perhaps after failed attempts that the history shows.
    if (!app.ask_save(suggested, save)) return std::nullopt;
    return written;
}

// None means that the name is not handled here. The preview commands render nothing themselves:
// they raise the generation and open the window, which renders when it is next drawn.
std::optional<RunResult> route(CadApp& app, std::string_view name) {
    if (name == "import" || name == "imp") return exchange_import(app);
    if (name == "preview" || name == "pre") {
        ++PREVIEW_GEN;
        app.ui_state.dialog = "preview";
        return exchange_nothing_ran();
    }
    if (name == "publish") return exchange_write(app, "publish", "PUBLISH", "publish {}", ".pdf");
    if (name == "export" || name == "exp")
        return exchange_write(app, "export", "EXPORT", R"(export {"format": "svg"})", ".svg");
    return std::nullopt;
}

// --- The Plot Preview window ---

void preview_plot(CadApp& app, const json& params, std::string caption) {
    // Raising the generation discards the held picture even if the window is already open, so the
    // new parameters are rendered.
    ++PREVIEW_GEN;
    preview_held().request = FromPlot{std::move(caption), JsonBox(params)};
    app.ui_state.dialog = "preview";
}

float image_scale(std::uint32_t width, std::uint32_t height, float room_width,
                  float room_height) {
    // An image without a size has no ratio to work out, and dividing by it must be avoided.
    if (width == 0 || height == 0) return 1.0f;
    const float w = std::max(1.0f, std::min(kPreviewMaxImageWidth, room_width));
    const float h = std::max(1.0f, std::min(kPreviewMaxImageHeight, room_height));
    // The tighter side decides, and the 1 keeps small images from being enlarged. A 1600 by 1000
    // image in a room of 1200 by 900 is limited to 760 by 540: 540/1000 = 0.54 and 760/1600 =
    // 0.475, so it is shown at 760 by 475.
    return std::min({h / static_cast<float>(height), w / static_cast<float>(width), 1.0f});
}

void dialog(CadApp& app, bool& open) {
    // Refers to the held preview, which close moves away; it must not be used after the call to
    // close at the end.
    const Preview& preview = preview_render(app);

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(
        ImVec2(vp->WorkPos.x + vp->WorkSize.x * 0.5f, vp->WorkPos.y + vp->WorkSize.y * 0.5f),
        ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    bool print = false;
    bool closed = false;
    if (ImGui::Begin("Plot Preview###zd_plot_preview", &open,
                     ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                         ImGuiWindowFlags_NoSavedSettings)) {
        if (const auto* error = std::get_if<std::string>(&preview.shown)) {
            ImGui::TextUnformatted(error->c_str());
            control::record_last_item(*error, "text", std::nullopt);
        } else {
            const auto& image = std::get<PreviewImage>(preview.shown);
            ImGui::TextUnformatted(image.caption.c_str());
            control::record_last_item(image.caption, "text", std::nullopt);
            // The window keeps to the main window: its title bar, caption,
            // buttons and padding take the rest.
            const ImGuiStyle& style = ImGui::GetStyle();
            const float chrome_w = 2.0f * (style.WindowPadding.x + style.DisplaySafeAreaPadding.x);
            const float chrome_h = 2.0f * (style.WindowPadding.y + style.DisplaySafeAreaPadding.y) +
                                   2.0f * ImGui::GetFrameHeightWithSpacing() +
                                   ImGui::GetTextLineHeightWithSpacing() + kPreviewButtonGap +
                                   style.ItemSpacing.y;
            const float k = image_scale(image.width, image.height, vp->WorkSize.x - chrome_w,
                                        vp->WorkSize.y - chrome_h);
            // An item of its own, so that the control channel tells the
            // image from the caption.
            ImGui::InvisibleButton("zd_plot_preview_image",
                                   ImVec2(static_cast<float>(image.width) * k,
                                          static_cast<float>(image.height) * k));
            // This only records the texture's name; the renderer uses it after the frame's windows
            // are done. Drawing into the list adds no item, so the rectangle and the record below
            // still belong to the invisible button.
            ImGui::GetWindowDrawList()->AddImage(
                reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image.texture.name())),
                ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
            control::record_last_item("plot-preview", "image", std::nullopt);
        }
        ImGui::Dummy(ImVec2(0.0f, kPreviewButtonGap));
        if (ImGui::Button("Print...")) print = true;
        control::record_last_item("Print...", "button", std::nullopt);
        ImGui::SameLine();
        if (ImGui::Button("Close")) closed = true;
        control::record_last_item("Close", "button", std::nullopt);
    }
    ImGui::End();
    // The title bar's close button has cleared `open` in Begin already. All three ways out
    // therefore meet in one call to close, with `print` set only by its own button.
    if (print || closed) open = false;
    if (!open) close(app, print);
}

void close(CadApp& app, bool print) {
    PreviewHeld& h = preview_held();
    // Read before the reset below, as it chooses where the window returns to.
    const bool from_plot = h.request.has_value();
    h.request.reset();
    if (h.preview) h.retired.push_back(std::move(*h.preview));
    // Moving the content out leaves the optional filled with an emptied preview, so it is reset as
    // well; otherwise the next opening could take that for a picture.
    h.preview.reset();
    if (from_plot) {
        // Written for both answers, so closing without printing clears a flag left from an earlier
        // time.
        preview_set_plot_now(print);
        app.ui_state.dialog = "plot";
        return;
    }
    // Another dialog may have been asked for meanwhile; only the preview's own entry is cleared.
    if (app.ui_state.dialog == "preview") app.ui_state.dialog.reset();
    if (print) app.start("plot");
}

// Null while nothing is held. The pointer leads into the context's entry and is good only until
// the preview is rendered anew or closed.
const Preview* held_preview() {
    const PreviewHeld* h = preview_held_if_any();
    return h != nullptr && h->preview ? &*h->preview : nullptr;
}

const FromPlot* held_request() {
    const PreviewHeld* h = preview_held_if_any();
    return h != nullptr && h->request ? &*h->request : nullptr;
}

} // namespace zendral_ui::exchange
