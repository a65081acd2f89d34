// The SDL2 + OpenGL 3.3 + Dear ImGui window shell. The toolkit's own SDL
// platform code is not used: it reads the pointer and keys from SDL directly,
// which would bypass the ordered event list and synthetic input. This file
// turns SDL events into `InputEvent`s and feeds the toolkit from that list.
#include "zendral_ui/shell.hpp"
#include "zendral_ui/shell_events.hpp"
#include "zendral_ui/shell_watch.hpp"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <GL/gl.h>
#include <GL/glext.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "chrome/theme_fonts.hpp"
#include "dialogs/placement.hpp"
#include "dialogs/text_focus.hpp"
#include "gpu/frame_picture.hpp"
#include "gpu/pixel_lines.hpp"
#include "menus/shortcuts.hpp"
#include "platform/window_fit.hpp"
#include "zendral_base/loaded_libraries.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::shell {

namespace {

// The SDL event type `wake` pushes; 0 until the shell registered it.
std::atomic<std::uint32_t> g_wake_event{0};

// What the resting window looks at, and when it looks next (performance
// counter ticks; none: at once).
std::function<Watch()> g_watch;
std::optional<std::uint64_t> g_watch_at;

constexpr double kWheelPoints = 50.0; // one wheel notch
// Frames drawn after one that events caused, without waiting: the toolkit
// lays out what appeared in a frame (a popup, a window sized to its content)
// in the frames that follow it.
constexpr int kSettleFrames = 2;

Modifiers mods_of(std::uint16_t m) {
    Modifiers r;
    r.ctrl = (m & KMOD_CTRL) != 0;
    r.shift = (m & KMOD_SHIFT) != 0;
    r.alt = (m & KMOD_ALT) != 0;
    r.super = (m & KMOD_GUI) != 0;
    return r;
}

Key key_of(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) {
        return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
    }
    if (k >= SDLK_F1 && k <= SDLK_F12) {
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    }
    switch (k) {
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_LEFT:
        return Key::Left;
    case SDLK_RIGHT:
        return Key::Right;
    case SDLK_UP:
        return Key::Up;
    case SDLK_DOWN:
        return Key::Down;
    case SDLK_PAGEUP:
        return Key::PageUp;
    case SDLK_PAGEDOWN:
        return Key::PageDown;
    case SDLK_HOME:
        return Key::Home;
    case SDLK_END:
        return Key::End;
    case SDLK_INSERT:
        return Key::Insert;
    case SDLK_DELETE:
        return Key::Delete;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_SPACE:
        return Key::Space;
    case SDLK_RETURN:
        return Key::Enter;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_KP_ENTER:
        return Key::KeypadEnter;
    default:
        return Key::Other;
    }
}

std::optional<Button> button_of(std::uint8_t b) {
    switch (b) {
    case SDL_BUTTON_LEFT:
        return Button::Primary;
    case SDL_BUTTON_RIGHT:
        return Button::Secondary;
    case SDL_BUTTON_MIDDLE:
        return Button::Middle;
    case SDL_BUTTON_X1:
        return Button::Extra1;
    case SDL_BUTTON_X2:
        return Button::Extra2;
    default:
        return std::nullopt;
    }
}

// The system clipboard's text; empty when it holds none.
std::string sdl_clipboard_text() {
    char* s = SDL_GetClipboardText();
    std::string text = s != nullptr ? s : "";
    SDL_free(s);
    return text;
}

// Appends the events one SDL event stands for.
void translate(const SDL_Event& e, std::uint32_t window_id, std::deque<InputEvent>& out) {
    const Modifiers mods = mods_of(static_cast<std::uint16_t>(SDL_GetModState()));
    switch (e.type) {
    case SDL_QUIT:
        out.push_back(CloseRequested{});
        break;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != window_id) break;
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) out.push_back(CloseRequested{});
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) out.push_back(PointerGone{});
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.push_back(FocusChange{true});
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back(FocusChange{false});
        break;
    case SDL_MOUSEMOTION:
        out.push_back(
            PointerMove{{static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)}});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (auto b = button_of(e.button.button)) {
            out.push_back(
                PointerButton{{static_cast<double>(e.button.x), static_cast<double>(e.button.y)},
                              *b,
                              e.type == SDL_MOUSEBUTTONDOWN,
                              mods,
                              static_cast<std::uint8_t>(1),
                              e.button.timestamp});
        }
        break;
    case SDL_MOUSEWHEEL: {
        const double sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        out.push_back(
            Wheel{{sign * e.wheel.preciseX * kWheelPoints, sign * e.wheel.preciseY * kWheelPoints},
                  mods});
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const KeyEvent key{key_of(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0,
                           mods_of(e.key.keysym.mod)};
        out.push_back(key);
        // A text field edits with these keys itself, through the toolkit's
        // clipboard hooks; elsewhere they are the application's copy, cut
        // and paste.
        if (ImGui::GetCurrentContext() != nullptr && !ImGui::GetIO().WantTextInput) {
            if (auto clip = clipboard_event(key, menus::apple_keys(), sdl_clipboard_text))
                out.push_back(std::move(*clip));
        }
        break;
    }
    case SDL_TEXTINPUT:
        out.push_back(TextInput{e.text.text});
        break;
    case SDL_DROPFILE:
        if (e.drop.file != nullptr) {
            out.push_back(Dropped{e.drop.file});
            SDL_free(e.drop.file);
        }
        break;
    default:
        break;
    }
}

void set_mods(ImGuiIO& io, const Modifiers& m) {
    io.KeyCtrl = m.ctrl;
    io.KeyShift = m.shift;
    io.KeyAlt = m.alt;
    io.KeySuper = m.super;
}

// Makes the coming frame count a press as click number `clicks` of a run:
// the toolkit counts a press as the next click of a run when it comes within
// its double-click time of the one before, measured in frame times, which a
// slow frame stretches. The press is made to look as if the click before
// came at the very moment of the coming frame (its time is advanced by the
// frame's delta when it starts), at this spot.
void repeat_click(ImGuiIO& io, int button, std::uint8_t clicks) {
    io.MouseClickedTime[button] = ImGui::GetTime() + static_cast<double>(io.DeltaTime);
    io.MouseClickedPos[button] = io.MousePos;
    io.MouseClickedLastCount[button] = static_cast<ImU16>(clicks - 1);
}

// Gives the toolkit the state the frame's events leave.
void feed_toolkit(ImGuiIO& io, const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) {
        if (const auto* m = std::get_if<PointerMove>(&e)) {
            io.MousePos = ImVec2(static_cast<float>(m->pos.x), static_cast<float>(m->pos.y));
        } else if (const auto* b = std::get_if<PointerButton>(&e)) {
            io.MousePos = ImVec2(static_cast<float>(b->pos.x), static_cast<float>(b->pos.y));
            const int button = static_cast<int>(b->button);
            io.MouseDown[button] = b->pressed;
            if (b->pressed && b->clicks > 1) repeat_click(io, button, b->clicks);
            set_mods(io, b->mods);
        } else if (std::holds_alternative<PointerGone>(e)) {
            io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        } else if (const auto* w = std::get_if<Wheel>(&e)) {
            io.MouseWheel += static_cast<float>(w->delta.y / kWheelPoints);
            io.MouseWheelH += static_cast<float>(w->delta.x / kWheelPoints);
        } else if (const auto* k = std::get_if<KeyEvent>(&e)) {
            if (k->key != Key::Other) io.KeysDown[static_cast<int>(k->key)] = k->pressed;
            set_mods(io, k->mods);
        } else if (const auto* s = std::get_if<ModifierState>(&e)) {
            set_mods(io, s->mods);
        } else if (const auto* t = std::get_if<TextInput>(&e)) {
            io.AddInputCharactersUTF8(t->text.c_str());
        } else if (const auto* f = std::get_if<FocusChange>(&e)) {
            io.AddFocusEvent(f->focused);
        }
    }
    // Moving through a menu with the keyboard, the toolkit picks with Space
    // alone; Enter picks as well, as it does in every menu.
    const bool enter =
        io.KeysDown[static_cast<int>(Key::Enter)] || io.KeysDown[static_cast<int>(Key::KeypadEnter)];
    if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) != 0 && enter)
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
}

void map_keys(ImGuiIO& io) {
    const auto k = [](Key key) { return static_cast<int>(key); };
    io.KeyMap[ImGuiKey_Tab] = k(Key::Tab);
    io.KeyMap[ImGuiKey_LeftArrow] = k(Key::Left);
    io.KeyMap[ImGuiKey_RightArrow] = k(Key::Right);
    io.KeyMap[ImGuiKey_UpArrow] = k(Key::Up);
    io.KeyMap[ImGuiKey_DownArrow] = k(Key::Down);
    io.KeyMap[ImGuiKey_PageUp] = k(Key::PageUp);
    io.KeyMap[ImGuiKey_PageDown] = k(Key::PageDown);
    io.KeyMap[ImGuiKey_Home] = k(Key::Home);
    io.KeyMap[ImGuiKey_End] = k(Key::End);
    io.KeyMap[ImGuiKey_Insert] = k(Key::Insert);
    io.KeyMap[ImGuiKey_Delete] = k(Key::Delete);
    io.KeyMap[ImGuiKey_Backspace] = k(Key::Backspace);
    io.KeyMap[ImGuiKey_Space] = k(Key::Space);
    io.KeyMap[ImGuiKey_Enter] = k(Key::Enter);
    io.KeyMap[ImGuiKey_Escape] = k(Key::Escape);
    io.KeyMap[ImGuiKey_KeyPadEnter] = k(Key::KeypadEnter);
    io.KeyMap[ImGuiKey_A] = k(Key::A);
    io.KeyMap[ImGuiKey_C] = k(Key::C);
    io.KeyMap[ImGuiKey_V] = k(Key::V);
    io.KeyMap[ImGuiKey_X] = k(Key::X);
    io.KeyMap[ImGuiKey_Y] = k(Key::Y);
    io.KeyMap[ImGuiKey_Z] = k(Key::Z);
}

const char* get_clipboard(void*) {
    static std::string text;
    text = sdl_clipboard_text();
    return text.c_str();
}

void set_clipboard(void*, const char* text) {
    SDL_SetClipboardText(text);
}

// Reads the frame just drawn (the back buffer, before it is shown), the
// frame with that number.
Screenshot read_back(std::uint64_t id, int w, int h, std::uint64_t frame) {
    Screenshot shot;
    shot.id = id;
    shot.width = w;
    shot.height = h;
    shot.frame = frame;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    shot.rgba.resize(raw.size());
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::memcpy(shot.rgba.data() + static_cast<std::size_t>(y) * row,
                    raw.data() + static_cast<std::size_t>(h - 1 - y) * row, row);
    }
    for (std::size_t i = 3; i < shot.rgba.size(); i += 4) shot.rgba[i] = 255;
    return shot;
}

// The system pointer shapes, made on first use and kept while SDL runs.
std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> g_cursors{};
SDL_Cursor* g_shown_cursor = nullptr;
bool g_cursor_hidden = false;

void free_cursors() {
    for (SDL_Cursor*& c : g_cursors) {
        if (c != nullptr) SDL_FreeCursor(c);
        c = nullptr;
    }
    g_shown_cursor = nullptr;
    g_cursor_hidden = false;
}

// Shows the pointer as the frame asks, touching SDL only on a change.
void show_pointer(Frame::PointerLook look) {
    const ImGuiMouseCursor asked = ImGui::GetMouseCursor();
    const bool hide = look == Frame::PointerLook::Hidden ||
                      (look == Frame::PointerLook::Toolkit && asked == ImGuiMouseCursor_None);
    if (hide != g_cursor_hidden) {
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        g_cursor_hidden = hide;
    }
    if (hide) return;
    SDL_SystemCursor shape = SDL_SYSTEM_CURSOR_ARROW;
    if (look == Frame::PointerLook::Crosshair) {
        shape = SDL_SYSTEM_CURSOR_CROSSHAIR;
    } else {
        switch (asked) {
        case ImGuiMouseCursor_TextInput: shape = SDL_SYSTEM_CURSOR_IBEAM; break;
        case ImGuiMouseCursor_ResizeAll: shape = SDL_SYSTEM_CURSOR_SIZEALL; break;
        case ImGuiMouseCursor_ResizeNS: shape = SDL_SYSTEM_CURSOR_SIZENS; break;
        case ImGuiMouseCursor_ResizeEW: shape = SDL_SYSTEM_CURSOR_SIZEWE; break;
        case ImGuiMouseCursor_ResizeNESW: shape = SDL_SYSTEM_CURSOR_SIZENESW; break;
        case ImGuiMouseCursor_ResizeNWSE: shape = SDL_SYSTEM_CURSOR_SIZENWSE; break;
        case ImGuiMouseCursor_Hand: shape = SDL_SYSTEM_CURSOR_HAND; break;
        case ImGuiMouseCursor_NotAllowed: shape = SDL_SYSTEM_CURSOR_NO; break;
        default: break;
        }
    }
    SDL_Cursor*& c = g_cursors[shape];
    if (c == nullptr) c = SDL_CreateSystemCursor(shape);
    if (c != nullptr && c != g_shown_cursor) {
        SDL_SetCursor(c);
        g_shown_cursor = c;
    }
}

// Owns what SDL and the toolkit hand out, released in reverse order.
struct Resources {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    bool imgui = false;
    bool imgui_gl = false;
    ~Resources() {
        free_cursors();
        if (imgui_gl) ImGui_ImplOpenGL3_Shutdown();
        if (imgui) ImGui::DestroyContext();
        if (gl != nullptr) SDL_GL_DeleteContext(gl);
        if (window != nullptr) SDL_DestroyWindow(window);
        g_wake_event.store(0);
        SDL_Quit();
    }
};

// Shows pixels of the back buffer in the window without a swap, where the
// window system offers it (an X display whose GL has
// GLX_MESA_copy_sub_buffer): a frame that draws only a few pixels then
// sends those alone, and the rest of the back buffer is never shown, so no
// copy of the whole frame is kept or laid back.
class PartPresenter {
  public:
    void start() {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::string_view(driver) != "x11") return;
        using Display = void* (*)();
        using Drawable = unsigned long (*)();
        using Extensions = const char* (*)(void*, int);
        const auto display =
            reinterpret_cast<Display>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
        const auto drawable =
            reinterpret_cast<Drawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
        const auto extensions =
            reinterpret_cast<Extensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
        copy_ = reinterpret_cast<Copy>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
        if (display == nullptr || drawable == nullptr || extensions == nullptr ||
            copy_ == nullptr) {
            copy_ = nullptr;
            return;
        }
        display_ = display();
        drawable_ = drawable();
        const char* list = display_ != nullptr ? extensions(display_, 0) : nullptr;
        const std::string_view names = list != nullptr ? list : "";
        bool offered = false;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = std::min(names.find(' ', at), names.size());
            offered = offered || names.substr(at, end - at) == "GLX_MESA_copy_sub_buffer";
            at = end + 1;
        }
        if (!offered || drawable_ == 0) copy_ = nullptr;
    }

    bool ready() const { return copy_ != nullptr; }

    // Shows `box` (rows from the top) of the back buffer.
    void show(const gpu::PixelBox& box, int height) {
        copy_(display_, drawable_, box.x0, height - box.y1, box.x1 - box.x0, box.y1 - box.y0);
    }

  private:
    using Copy = void (*)(void*, unsigned long, int, int, int, int);
    Copy copy_ = nullptr;
    void* display_ = nullptr;
    unsigned long drawable_ = 0;
};

// The last frame drawn, kept in a texture of the window's size, so that a
// frame that changes only a few pixels of it (the caret's blink) lays it back
// and draws those pixels alone instead of the whole window: with a
// rasteriser on the processor a whole frame costs tens of milliseconds of
// every core. The framebuffer functions are looked up from the context
// rather than linked, which the toolkit's renderer does not need.
class KeptFrame {
  public:
    KeptFrame() = default;
    KeptFrame(const KeptFrame&) = delete;
    KeptFrame& operator=(const KeptFrame&) = delete;
    ~KeptFrame() { drop(); }

    // Looks the functions up in the current context; false without them.
    bool start() {
        gen_ =
            reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers"));
        delete_ = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(
            SDL_GL_GetProcAddress("glDeleteFramebuffers"));
        bind_ =
            reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer"));
        attach_ = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(
            SDL_GL_GetProcAddress("glFramebufferTexture2D"));
        status_ = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(
            SDL_GL_GetProcAddress("glCheckFramebufferStatus"));
        blit_ =
            reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer"));
        ready_ = gen_ && delete_ && bind_ && attach_ && status_ && blit_;
        return ready_;
    }

    // Whether it holds the frame shown in a window of this size.
    bool holds(int width, int height) const {
        return valid_ && width == width_ && height == height_;
    }

    // Copies `box` of the frame just drawn (the back buffer) into the kept one,
    // the whole frame when the size changed.
    void keep(int width, int height, const gpu::PixelBox& box) {
        valid_ = false;
        if (!ready_ || width <= 0 || height <= 0) return;
        gpu::PixelBox from = box;
        if (width != width_ || height != height_ || framebuffer_ == 0) {
            if (!make(width, height)) return;
            from = {0, 0, width, height};
        }
        copy(0, framebuffer_, from, height);
        valid_ = true;
    }

    // Lays the kept frame into the back buffer.
    void lay_back() {
        if (!valid_) return;
        copy(framebuffer_, 0, {0, 0, width_, height_}, height_);
    }

  private:
    bool make(int width, int height) {
        drop();
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        gen_(1, &framebuffer_);
        bind_(GL_FRAMEBUFFER, framebuffer_);
        attach_(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
        const bool complete = status_(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        bind_(GL_FRAMEBUFFER, 0);
        if (!complete) {
            drop();
            return false;
        }
        width_ = width;
        height_ = height;
        return true;
    }

    // Copies `box` (rows from the top) from one framebuffer to the same
    // pixels of the other; 0 is the window's back buffer.
    void copy(GLuint from, GLuint to, const gpu::PixelBox& box, int height) {
        bind_(GL_READ_FRAMEBUFFER, from);
        bind_(GL_DRAW_FRAMEBUFFER, to);
        if (from == 0) glReadBuffer(GL_BACK);
        const GLint y0 = height - box.y1;
        const GLint y1 = height - box.y0;
        blit_(box.x0, y0, box.x1, y1, box.x0, y0, box.x1, y1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        bind_(GL_FRAMEBUFFER, 0);
    }

    void drop() {
        valid_ = false;
        width_ = 0;
        height_ = 0;
        if (framebuffer_ != 0 && delete_) delete_(1, &framebuffer_);
        if (texture_ != 0) glDeleteTextures(1, &texture_);
        framebuffer_ = 0;
        texture_ = 0;
    }

    PFNGLGENFRAMEBUFFERSPROC gen_ = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC delete_ = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bind_ = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC attach_ = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC status_ = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit_ = nullptr;
    bool ready_ = false;
    bool valid_ = false;
    GLuint framebuffer_ = 0;
    GLuint texture_ = 0;
    int width_ = 0;
    int height_ = 0;
};

// The GL driver is unloaded when its last context goes and loaded again for
// the next window; what it allocated and kept in its own globals then looks
// leaked from a module that no longer exists, which the leak checker cannot
// name or suppress. One extra reference that is never dropped keeps the
// driver's libraries for the rest of the process (a window's lifetime, in
// the application).
void pin_gl_driver() {
    zendral_base::keep_loaded({"/dri/", "gallium", "LLVM", "mesa", "GLX", "glapi", "libGL",
                               "libdrm", "xcb", "X11"});
}

std::string sdl_error(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// What a modal loop needs of the running window; set while `run` drives it.
struct Live {
    SDL_Window* window = nullptr;
    std::uint32_t window_id = 0;
    std::uint64_t start = 0;
    std::uint64_t freq = 1;
    std::deque<InputEvent>* queue = nullptr; // events the main loop has not taken
    const ShellApp* app = nullptr;
    const ShellOptions* options = nullptr;
    // Shows part of the back buffer without a swap; a modal loop draws the
    // caret's blink through it as the main loop does.
    PartPresenter* presenter = nullptr;
    // When input last came, in either loop (performance counter ticks).
    std::uint64_t last_input = 0;
};
Live* g_live = nullptr;

// Milliseconds since `began`, a reading of the performance counter.
double ms_since(const Live& live, std::uint64_t began);

// Once a frame begun at `began` is handed to the screen: its time, the GL's
// work for it included, becomes the last frame time. A driver may return
// from the swap before its rasteriser is done with the frame; measuring, the
// window waits for that first.
void frame_shown(const Live& live, std::uint64_t began) {
    if (live.options != nullptr && live.options->finish_frames) glFinish();
    gpu::count_frame_ms(ms_since(live, began));
}

// A text field's caret blinks for `caret_blink_seconds` after the last
// input and then stays lit, as the command line's does: a window whose field
// holds the keyboard then rests instead of drawing frames for the caret for
// as long as it stays open. Called before the toolkit's frame, with the
// frame's events; true while the caret blinks.
bool caret_blinks(Live& live, ImGuiIO& io, const std::vector<InputEvent>& events,
                  std::uint64_t now) {
    if (!events.empty()) live.last_input = now;
    const double seconds = live.options != nullptr ? live.options->caret_blink_seconds : 0.0;
    const bool blinking = static_cast<double>(now - live.last_input) <
                          seconds * static_cast<double>(live.freq);
    io.ConfigInputTextCursorBlink = blinking;
    return blinking;
}

// Clears the pixels the frame draws (`part`, or the whole framebuffer of
// `fw` by `fh`) to `colour` and draws `data` over them. The stencil is left
// as it is: only the canvas's clip masks read it, and each clears its own
// pixels of it first (with a rasteriser on the processor the window's
// stencil cleared whole was a sixth of every frame).
void clear_and_render(ImDrawData& data, const std::optional<gpu::PixelBox>& part, int fw, int fh,
                      std::array<float, 3> colour) {
    if (part) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(part->x0, fh - part->y1, part->x1 - part->x0, part->y1 - part->y0);
    }
    glViewport(0, 0, fw, fh);
    glClearColor(colour[0], colour[1], colour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    gpu::set_drawn_box(part);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
    gpu::set_drawn_box(std::nullopt);
}

// Whether the toolkit is fading the window behind a modal popup in or out:
// the fade goes on by the time between frames, so frames must follow until
// it ends, or it stops half way and every later frame (a request answered)
// draws the whole window a shade darker.
bool toolkit_fading() {
    const ImGuiContext* g = ImGui::GetCurrentContext();
    return g != nullptr && g->DimBgRatio > 0.0f && g->DimBgRatio < 1.0f;
}

// Whether `picture` has the canvas paint: a modal loop draws such a frame
// whole every time, since only the main loop follows what the canvas painted.
bool paints_canvas(const gpu::FramePicture& picture) {
    const std::uintptr_t canvas = gpu::canvas_callback_id();
    for (std::size_t l = 0; l < picture.count; ++l) {
        for (const gpu::DrawCommand& c : picture.lists[l].commands)
            if (c.callback == canvas) return true;
    }
    return false;
}

// Frames begun in this process, by every loop: the main loop of each window
// and the modal loops inside it. Only the interface thread counts.
std::uint64_t g_frames = 0;

// Sets the toolkit's input-output record up the way the shell drives it.
void prepare_io(ImGuiIO& io) {
    io.IniFilename = nullptr; // the workspace file keeps the layout
    io.BackendPlatformName = "zendral_sdl2";
    map_keys(io);
    io.GetClipboardTextFn = get_clipboard;
    io.SetClipboardTextFn = set_clipboard;
}

// The frame's raw input: the time, the window's sizes and focus, and the
// events given.
RawInput window_input(const Live& live, std::uint64_t now, std::vector<InputEvent> events, int& fw,
                      int& fh) {
    RawInput raw;
    raw.frame = ++g_frames;
    raw.time = static_cast<double>(now - live.start) / static_cast<double>(live.freq);
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(live.window, &w, &h);
    SDL_GL_GetDrawableSize(live.window, &fw, &fh);
    raw.screen_size = {static_cast<double>(w), static_cast<double>(h)};
    raw.pixels_per_point = w > 0 ? static_cast<float>(fw) / static_cast<float>(w) : 1.0f;
    raw.focused = (SDL_GetWindowFlags(live.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    raw.events = std::move(events);
    return raw;
}

// Defined with the window's start-up below; a resize asked for inside a
// modal loop is fitted to the screen the same way.
void fit_to_display(SDL_Window* window, WindowSize wanted, WindowSize minimum, bool place);

// A size asked for from outside, in whole points: any number may come in, and
// out of range it would not convert.
WindowSize requested_size(std::pair<float, float> size) {
    const auto side = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(v, 1.0f, 65535.0f)) : 1;
    };
    return {side(size.first), side(size.second)};
}

// The toolkit's renderer uploads the font atlas as RGBA, four bytes a texel
// of which only the alpha varies, and keeps that RGBA copy in the atlas
// beside the atlas's own one byte a texel. The texture is made again from
// the one-byte pixels, as one channel read as white with that alpha, and
// the RGBA copy is freed: the same picture, in a quarter of the memory on
// both sides. Called after every upload of the renderer's.
void narrow_font_texture(ImFontAtlas& atlas) {
    if (atlas.TexPixelsRGBA32 == nullptr || atlas.TexPixelsAlpha8 == nullptr ||
        atlas.TexPixelsUseColors || atlas.TexID == ImTextureID{})
        return;
    GLint bound = 0;
    GLint alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(atlas.TexID)));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.TexWidth, atlas.TexHeight, 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas.TexPixelsAlpha8);
    const GLint white_with_alpha[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, white_with_alpha);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    ImGui::MemFree(atlas.TexPixelsRGBA32);
    atlas.TexPixelsRGBA32 = nullptr;
    gpu::picture_changed();
}

} // namespace

ModalEnd modal(const std::function<bool()>& body,
               const std::function<void(RawInput&)>& raw_input_hook) {
    ImGuiContext* main_ctx = ImGui::GetCurrentContext();
    if (g_live == nullptr || main_ctx == nullptr) return ModalEnd::NoWindow;
    Live& live = *g_live;
    ImGuiIO& main_io = ImGui::GetIO();
    ImFontAtlas* atlas = main_io.Fonts;
    const ImTextureID main_texture = atlas->TexID;
    const ImGuiStyle style = ImGui::GetStyle();

    // A context of its own keeps the caller's half-built frame intact; the
    // renderer keeps its state per context, so it needs its own as well.
    ImGuiContext* ctx = ImGui::CreateContext(atlas);
    ImGui::SetCurrentContext(ctx);
    ImGui::GetStyle() = style;
    ImGuiIO& io = ImGui::GetIO();
    prepare_io(io);
    const bool renderer = ImGui_ImplOpenGL3_Init("#version 330 core");

    ModalEnd end = ModalEnd::Done;
    std::deque<InputEvent> pending;
    std::uint64_t last = SDL_GetPerformanceCounter();
    std::optional<double> repaint_after;
    // The first frames lay the window out and give the focus; they run
    // without waiting for input.
    int settling = 3;
    // What the window shows and what this frame would draw: as in the main
    // loop, a frame that would draw what is shown neither clears, draws nor
    // swaps, and one that changes a few pixels (the caret's blink) draws
    // those alone where the display can show part of the back buffer. The
    // first frame, and one after a window event, draws whole.
    gpu::FramePicture shown_picture;
    gpu::FramePicture next_picture;
    bool must_draw = true;
    bool shown_whole = false;
    const auto note_event = [&](const SDL_Event& ev) {
        if (ev.type == SDL_WINDOWEVENT) must_draw = true;
        translate(ev, live.window_id, pending);
    };
    while (renderer) {
        SDL_Event e;
        const bool due = repaint_after && *repaint_after <= 0.0;
        RawInput::Before before = RawInput::Before::Working;
        if (pending.empty() && settling == 0 && !due) {
            // Nothing scheduled: only input, a wake (a request, a file
            // written) or a window event ends the wait. A caller that feeds
            // input of its own (`raw_input_hook`, frame by frame) gets a
            // frame twice a second at least, which it may feed.
            std::optional<double> wait = repaint_after;
            if (raw_input_hook) wait = std::min(wait.value_or(0.5), 0.5);
            const auto waited_from = SDL_GetPerformanceCounter();
            before = wait ? RawInput::Before::Timer : RawInput::Before::Resting;
            const int got =
                wait ? SDL_WaitEventTimeout(
                           &e, std::clamp(static_cast<int>(*wait * 1000.0), 1, 3600000))
                     : SDL_WaitEvent(&e);
            if (got != 0) note_event(e);
            if (repaint_after)
                *repaint_after -= static_cast<double>(SDL_GetPerformanceCounter() - waited_from) /
                                  static_cast<double>(live.freq);
        }
        if (settling > 0) --settling;
        while (SDL_PollEvent(&e) != 0) note_event(e);

        const std::uint64_t now = SDL_GetPerformanceCounter();
        int fw = 0;
        int fh = 0;
        RawInput raw =
            window_input(live, now,
                         std::vector<InputEvent>(std::make_move_iterator(pending.begin()),
                                                 std::make_move_iterator(pending.end())),
                         fw, fh);
        raw.before = before;
        pending.clear();
        if (live.app != nullptr && live.app->modal_input_hook) live.app->modal_input_hook(raw);
        if (raw_input_hook) raw_input_hook(raw);
        // While a field of the dialog is taking the keyboard, keys wait for it.
        auto [taken, rest] = split_frame(std::move(raw.events), text_focus::holding());
        raw.held_back = rest.size();
        for (auto& ev : rest) pending.push_back(std::move(ev));
        const bool close = std::any_of(taken.begin(), taken.end(), [](const InputEvent& ev) {
            return std::holds_alternative<CloseRequested>(ev);
        });
        if (close) {
            end = ModalEnd::Closed;
            break;
        }

        io.DisplaySize =
            ImVec2(static_cast<float>(raw.screen_size.x), static_cast<float>(raw.screen_size.y));
        io.DisplayFramebufferScale = ImVec2(raw.pixels_per_point, raw.pixels_per_point);
        io.DeltaTime =
            std::max(static_cast<float>(now - last) / static_cast<float>(live.freq), 1e-4f);
        last = now;
        feed_toolkit(io, taken);
        const bool blinking = caret_blinks(live, io, taken, now);

        Frame frame;
        raw.events = std::move(taken);
        frame.input = std::move(raw);
        ImGui_ImplOpenGL3_NewFrame(); // the modal's renderer uploads the atlas in its first
        narrow_font_texture(*atlas);
        ImGui::NewFrame();
        if (dialogs::keep_inside_window()) frame.request_repaint();
        if (live.app != nullptr && live.app->modal_logic) live.app->modal_logic(frame);
        const bool done = body();
        text_focus::end_frame();
        ImGui::Render();
        ImDrawData& data = *ImGui::GetDrawData();
        gpu::take_picture(data, fw, fh, next_picture);
        // A screenshot asked for in a modal frame shows that frame (the
        // modal may end before another one is drawn), so that one is drawn.
        const bool whole = must_draw || !frame.screenshots.empty() || paints_canvas(next_picture);
        const bool draw = whole || !gpu::same_picture(shown_picture, next_picture);
        const bool in_part_shown = live.presenter != nullptr && live.presenter->ready();
        const std::optional<gpu::PixelBox> part =
            draw && !whole && shown_whole && in_part_shown
                ? gpu::changed_pixels(shown_picture, next_picture)
                : std::nullopt;
        if (draw) {
            if (part) gpu::clip_to(data, *part);
            const ImVec4 bg = style.Colors[ImGuiCol_WindowBg];
            clear_and_render(data, part, fw, fh, {bg.x, bg.y, bg.z});
            gpu::count_drawn(!part);
            std::swap(shown_picture, next_picture);
            must_draw = false;
        }
        for (std::uint64_t id : frame.screenshots)
            pending.push_back(read_back(id, fw, fh, frame.input.frame));
        if (part) {
            live.presenter->show(*part, fh);
        } else if (draw) {
            SDL_GL_SwapWindow(live.window);
            shown_whole = true;
        }
        if (draw) frame_shown(live, now);
        show_pointer(frame.pointer);

        if (frame.clipboard) SDL_SetClipboardText(frame.clipboard->c_str());
        if (frame.inner_size) {
            WindowSize minimum;
            SDL_GetWindowMinimumSize(live.window, &minimum.width, &minimum.height);
            fit_to_display(live.window, requested_size(*frame.inner_size), minimum, false);
        }
        if (frame.focus) SDL_RaiseWindow(live.window);
        if (frame.close) {
            end = ModalEnd::Closed;
            break;
        }
        if (done) break;
        repaint_after = frame.repaint_after;
        if (!frame.screenshots.empty() || (io.WantTextInput && blinking) ||
            ImGui::IsAnyMouseDown())
            repaint_after = std::min(repaint_after.value_or(0.05), 0.05);
        if (toolkit_fading()) repaint_after = std::min(repaint_after.value_or(0.016), 0.016);
    }

    if (renderer) ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(ctx);
    ImGui::SetCurrentContext(main_ctx);
    // The modal renderer replaced the shared atlas's texture with its own and
    // dropped it on shutdown; the main renderer's texture is still alive.
    atlas->SetTexID(main_texture);
    // The window shows the modal's last frame, not the main loop's.
    gpu::picture_changed();

    // The main loop gets what the modal did not use: the close request first,
    // then releases for what was held down when the modal opened (the modal
    // consumed those releases), then the input that came after.
    std::deque<InputEvent> back;
    if (end == ModalEnd::Closed) back.push_back(CloseRequested{});
    for (int b = 0; b < 5; ++b) {
        if (!main_io.MouseDown[b]) continue;
        back.push_back(PointerButton{
            {main_io.MousePos.x, main_io.MousePos.y}, static_cast<Button>(b), false, {}});
    }
    for (int k = static_cast<int>(Key::Other) + 1; k < static_cast<int>(Key::Count); ++k)
        if (main_io.KeysDown[k]) back.push_back(KeyEvent{static_cast<Key>(k), false, false, {}});
    for (auto& ev : pending) back.push_back(std::move(ev));
    for (auto& ev : *live.queue) back.push_back(std::move(ev));
    *live.queue = std::move(back);
    return renderer ? end : ModalEnd::NoWindow;
}

void watch_between_frames(std::function<Watch()> watch) {
    g_watch = std::move(watch);
    g_watch_at.reset();
}

void wake() {
    const std::uint32_t type = g_wake_event.load();
    if (type == 0) return;
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    SDL_PushEvent(&e);
}

bool events_waiting() {
    if (g_live == nullptr) return false;
    SDL_PumpEvents();
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

namespace {

// How often, and how far apart, a named display is asked again before the
// start fails: about five seconds in all.
constexpr int kDisplayAttempts = 20;
constexpr std::uint32_t kDisplayRetryMs = 250;

// The part of a display that windows may use; none when SDL cannot say.
std::optional<ScreenArea> usable_area(int display) {
    SDL_Rect r{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0)
        return std::nullopt;
    return ScreenArea{r.x, r.y, r.w, r.h};
}

// Gives the window the size asked for, or as much of it as fits the usable
// area of its display with the borders the window manager drew (known once
// the window is shown); `place` centres it there as well.
void fit_to_display(SDL_Window* window, WindowSize wanted, WindowSize minimum, bool place) {
    const std::optional<ScreenArea> area = usable_area(SDL_GetWindowDisplayIndex(window));
    if (!area) {
        SDL_SetWindowSize(window, wanted.width, wanted.height);
        return;
    }
    FrameBorders borders;
    if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) != 0)
        borders = {};
    const WindowFit fit = fit_window(wanted, minimum, *area, borders);
    SDL_SetWindowMinimumSize(window, fit.minimum.width, fit.minimum.height);
    WindowSize now;
    SDL_GetWindowSize(window, &now.width, &now.height);
    if (now != fit.size) SDL_SetWindowSize(window, fit.size.width, fit.size.height);
    WindowPoint at;
    SDL_GetWindowPosition(window, &at.x, &at.y);
    if (place && at != fit.position) SDL_SetWindowPosition(window, fit.position.x, fit.position.y);
}

// Hands the icon's pixels to the window, which keeps a copy of its own; an
// icon of a size its pixels do not fill is not given.
void give_icon(SDL_Window* window, const std::optional<WindowIcon>& icon) {
    if (!icon) return;
    const int w = icon->width;
    const int h = icon->height;
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 ||
        icon->rgba.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u)
        return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(icon->rgba.data()), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// False when SDL fell back to a driver that shows nothing.
bool has_real_video_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view drv = driver != nullptr ? driver : "";
    return !drv.empty() && drv != "offscreen" && drv != "dummy" && drv != "evdev";
}

// Starts SDL on a display that shows something, bakes the interface's fonts
// on a worker meanwhile, and makes the window, its GL context and the
// toolkit's renderer; the error says what could not start.
zendral_base::Result<void, std::string> start_window(const ShellOptions& options, Resources& res,
                                                     ImGuiIO& io,
                                                     std::future<theme::PrebuiltFonts>& prebuilt) {
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS) != 0) {
        return zendral_base::fail(sdl_error("cannot start the window system"));
    }
    // SDL falls back to drivers that draw nowhere when it cannot reach the
    // display; a window nobody can see is not a start. A display server that
    // is named but busy (a loaded machine, a virtual display still starting)
    // can refuse the first connections, so those are tried again for a while.
    const bool display_named =
        std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
    for (int attempt = 1; !has_real_video_driver(); ++attempt) {
        if (!display_named || attempt > kDisplayAttempts) {
            return zendral_base::fail(std::string(
                display_named ? "no display available (the display named by DISPLAY refused the "
                                "connection); run on a desktop, or under a virtual display"
                              : "no display available (DISPLAY is not set); run on a desktop, or "
                                "under a virtual display with xvfb-run -a"));
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Delay(kDisplayRetryMs);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return zendral_base::fail(sdl_error("cannot start the window system"));
    }
    // Started once the window system is up: starting it may fork a helper
    // (the session bus's launcher), and a child forked while another thread
    // holds an allocator lock can hang before it runs its program.
    prebuilt = std::async(std::launch::async, [atlas = io.Fonts]() -> theme::PrebuiltFonts {
        try {
            return theme::prebuild_latin_fonts(*atlas);
        } catch (...) {
            atlas->Clear(); // as the toolkit made it; the first frame builds
            return {};
        }
    });
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // The window opens centred on the first display and no larger than what
    // that display leaves to windows; once shown, it is fitted again with
    // its borders on the display it landed on.
    const WindowSize wanted{options.width, options.height};
    const WindowSize minimum{options.min_width, options.min_height};
    const std::optional<ScreenArea> first = usable_area(0);
    const WindowFit fit = fit_window(wanted, minimum, first.value_or(ScreenArea{}));
    res.window = SDL_CreateWindow(
        options.title.c_str(), first ? fit.position.x : SDL_WINDOWPOS_CENTERED,
        first ? fit.position.y : SDL_WINDOWPOS_CENTERED, fit.size.width, fit.size.height,
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (res.window == nullptr) return zendral_base::fail(sdl_error("cannot open the window"));
    SDL_SetWindowMinimumSize(res.window, fit.minimum.width, fit.minimum.height);
    fit_to_display(res.window, wanted, minimum, true);
    res.gl = SDL_GL_CreateContext(res.window);
    if (res.gl == nullptr) return zendral_base::fail(sdl_error("cannot create the OpenGL context"));
    SDL_GL_MakeCurrent(res.window, res.gl);
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);

    theme::offer_prebuilt_fonts(prebuilt.get());
    if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
        return zendral_base::fail(std::string("cannot start the OpenGL renderer"));
    }
    res.imgui_gl = true;
    pin_gl_driver();
    SDL_StartTextInput();
    return {};
}

// What the main loop carries from one frame to the next.
struct LoopState {
    std::uint64_t last = 0;      // when the frame before began
    std::uint64_t last_save = 0; // when the app last stored
    std::optional<double> repaint_after = 0.0;
    std::vector<std::uint64_t> shots; // asked for in the frame before
    bool icon_given = false;
    bool rested = false; // `first_rest` was called
    bool laid_out = false; // `laid_out` was called
    std::uint64_t frames_run = 0;
    int settle = 0;
    // What the window shows (the last frame drawn) and what this frame would
    // draw; a frame that would draw what is shown neither clears, draws nor
    // swaps. A window event (exposed, resized, shown again) draws in any case:
    // the window system may have lost what was shown.
    gpu::FramePicture shown_picture;
    gpu::FramePicture next_picture;
    bool must_draw = true;
    // Dropped before the context (`res`) goes.
    KeptFrame kept;
    gpu::PixelLineDrawer pixel_lines;
    PartPresenter presenter;
    // Whether the window shows the last frame drawn, which a frame drawn in
    // part draws over.
    bool shown_whole = false;
    // Whether the frame before left its drawing to this one.
    bool drawing_left = false;
    // Whether a text field's caret blinks in this frame (`caret_blinks`).
    bool caret_blinking = false;
};

// The start's work kept off its path: the icon, the app's first rest and its
// laid-out window. `settling`: input waits or the layout asks for frames.
void finish_start_when_idle(const ShellOptions& options, const Live& live, LoopState& loop,
                            bool busy, bool settling) {
    const ShellApp& app = *live.app;
    // The icon waits for the first moment with nothing to do, or for a
    // second of frames that never gave one: its megabyte of pixels is
    // decoded and sent to the display server off the start's path.
    if (!loop.icon_given && loop.frames_run > 0 &&
        (!busy || SDL_GetPerformanceCounter() - live.start >= live.freq)) {
        loop.icon_given = true;
        if (options.icon) give_icon(live.window, options.icon());
        // What the start freed (the icon's pixels and their copy for the
        // display server, what the first frames built and dropped) goes
        // back to the system rather than staying in an idle window's heap.
        malloc_trim(0);
    }
    if (!loop.rested && loop.frames_run > 0 && !busy) {
        loop.rested = true;
        if (app.first_rest) app.first_rest();
    }
    // Last, so that what the laid-out window lets in (the control channel's
    // first request) does not wait for the icon or the first rest when they
    // come in the same moment.
    if (!loop.laid_out && loop.frames_run > 0 &&
        (!settling || SDL_GetPerformanceCounter() - live.start >= live.freq)) {
        loop.laid_out = true;
        if (app.laid_out) app.laid_out();
    }
}

// How the wait before a frame ended.
struct Waited {
    bool frame = true;  // a frame is due; otherwise the loop waits again
    bool woken = false; // an event came in
    RawInput::Before before = RawInput::Before::Working;
};

// Waits, when there is nothing to do, for an event (input, the control
// channel, a background result waking the loop), a repaint that is due, the
// next store of the preferences or the next look of the watch; a store, or a
// look that found nothing, needs no frame.
Waited wait_for_work(const ShellOptions& options, const Live& live, LoopState& loop, bool busy) {
    const ShellApp& app = *live.app;
    const std::uint64_t freq = live.freq;
    Waited waited;
    if (busy) return waited;
    SDL_Event e;
    waited.before = loop.repaint_after ? RawInput::Before::Timer : RawInput::Before::Resting;
    const std::uint64_t waited_from = SDL_GetPerformanceCounter();
    const double since_save =
        static_cast<double>(waited_from - loop.last_save) / static_cast<double>(freq);
    std::optional<double> wait = loop.repaint_after;
    if (app.save) {
        const double save_in = std::max(options.save_interval - since_save, 0.0);
        wait = std::min(wait.value_or(save_in), save_in);
    }
    if (g_watch) {
        const double watch_in =
            g_watch_at && *g_watch_at > waited_from
                ? static_cast<double>(*g_watch_at - waited_from) / static_cast<double>(freq)
                : 0.0;
        wait = std::min(wait.value_or(watch_in), watch_in);
    }
    const int got = wait ? SDL_WaitEventTimeout(
                               &e, std::max(static_cast<int>(std::min(*wait, 3600.0) * 1000.0), 1))
                         : SDL_WaitEvent(&e);
    if (got != 0) {
        waited.woken = true;
        if (e.type == SDL_WINDOWEVENT) loop.must_draw = true;
        translate(e, live.window_id, *live.queue);
    }
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (loop.repaint_after) {
        *loop.repaint_after -= static_cast<double>(now - waited_from) / static_cast<double>(freq);
    }
    if (!waited.woken && !(loop.repaint_after && *loop.repaint_after <= 1e-3)) {
        // A store or a look came due: they need no frame unless the
        // look found something.
        if (app.save && static_cast<double>(now - loop.last_save) / static_cast<double>(freq) >=
                            options.save_interval) {
            loop.last_save = now;
            app.save();
        }
        bool news = false;
        if (g_watch && (!g_watch_at || *g_watch_at <= now)) {
            const Watch look = g_watch();
            news = look.frame;
            g_watch_at.reset();
            if (look.again) {
                g_watch_at =
                    now + static_cast<std::uint64_t>(std::clamp(*look.again, 1e-3, 3600.0) *
                                                     static_cast<double>(freq));
            } else {
                g_watch = nullptr;
            }
        }
        if (!news) waited.frame = false;
    }
    return waited;
}

// A frame begun: its input, when it began and the drawable's size in pixels.
struct FrameIn {
    Frame frame;
    std::uint64_t now = 0;
    int fw = 0;
    int fh = 0;
};

// Takes the events waiting, makes the frame's input of them and feeds the
// toolkit; while a text field is taking the keyboard, keys wait for it.
FrameIn take_input(Live& live, LoopState& loop, ImGuiIO& io, const Waited& waited) {
    const ShellApp& app = *live.app;
    std::deque<InputEvent>& queue = *live.queue;
    bool woken = waited.woken;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        woken = true;
        if (e.type == SDL_WINDOWEVENT) loop.must_draw = true;
        translate(e, live.window_id, queue);
    }
    if (!queue.empty()) woken = true;
    loop.settle = woken ? kSettleFrames : std::max(loop.settle - 1, 0);

    FrameIn in;
    in.now = SDL_GetPerformanceCounter();
    const std::uint64_t now = in.now;
    RawInput raw = window_input(live, now,
                                std::vector<InputEvent>(std::make_move_iterator(queue.begin()),
                                                        std::make_move_iterator(queue.end())),
                                in.fw, in.fh);
    queue.clear();
    raw.before = waited.before;
    const int w = static_cast<int>(raw.screen_size.x);
    const int h = static_cast<int>(raw.screen_size.y);
    if (app.raw_input_hook) app.raw_input_hook(raw);
    auto [taken, rest] = split_frame(std::move(raw.events), text_focus::holding());
    raw.events = std::move(taken);
    raw.held_back = rest.size();
    for (auto& ev : rest) queue.push_back(std::move(ev));

    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    io.DisplayFramebufferScale = ImVec2(raw.pixels_per_point, raw.pixels_per_point);
    io.DeltaTime =
        std::max(static_cast<float>(now - loop.last) / static_cast<float>(live.freq), 1e-4f);
    loop.last = now;
    feed_toolkit(io, raw.events);
    loop.caret_blinking = caret_blinks(live, io, raw.events, now);

    Frame& frame = in.frame;
    frame.input = std::move(raw);
    for (const InputEvent& ev : frame.input.events) {
        if (std::holds_alternative<CloseRequested>(ev)) frame.close_requested = true;
    }
    return in;
}

double ms_since(const Live& live, std::uint64_t began) {
    return static_cast<double>(SDL_GetPerformanceCounter() - began) * 1000.0 /
           static_cast<double>(live.freq);
}

// The app's frame: fonts installed since the last one, the app's logic and
// its interface, laid out by the toolkit; gives how long the logic took.
double run_app_frame(const Live& live, ImGuiIO& io, Frame& frame, std::uint64_t now) {
    const ShellApp& app = *live.app;
    // Fonts installed since the last frame: the atlas is rebuilt and its
    // texture made again before the toolkit's next frame. Before the
    // first frame the renderer has made no texture yet; it makes one
    // from the rebuilt atlas with its other objects.
    const bool uploaded = io.Fonts->TexID != ImTextureID{}; // building clears it
    if (theme::apply_pending_fonts()) {
        // The new atlas's texture may get the name of the old one.
        gpu::picture_changed();
        if (uploaded) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
    }
    ImGui_ImplOpenGL3_NewFrame(); // the first one uploads the atlas
    narrow_font_texture(*io.Fonts);
    ImGui::NewFrame();
    if (dialogs::keep_inside_window()) frame.request_repaint();
    if (app.logic) app.logic(frame);
    const double logic_ms = ms_since(live, now);
    if (app.ui) app.ui(frame);
    text_focus::end_frame();
    ImGui::Render();
    return logic_ms;
}

// Sets the pixels of a fill by clearing them, in the renderer's pass in place
// of the fill's triangles (`gpu::fills_as_clears`); the renderer sets its
// own scissor again for the command after.
void clear_fill(const ImDrawList*, const ImDrawCmd* cmd) {
    const gpu::SolidFill fill = gpu::fill_of(*cmd);
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) return;
    const int fb_h = gpu::framebuffer_of(*data)[1];
    GLfloat was[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, was);
    glEnable(GL_SCISSOR_TEST);
    glScissor(fill.box.x0, fb_h - fill.box.y1, fill.box.x1 - fill.box.x0,
              fill.box.y1 - fill.box.y0);
    glClearColor(static_cast<float>(fill.rgb[0]) / 255.0f, static_cast<float>(fill.rgb[1]) / 255.0f,
                 static_cast<float>(fill.rgb[2]) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(was[0], was[1], was[2], was[3]);
}

// What a frame drew: whether it drew, and the part it drew when not all.
struct Drawn {
    bool draw = false;
    std::optional<gpu::PixelBox> part;
};

// Draws the frame where it would show something new: the whole window, only
// the pixels that changed, or nothing yet when a slow edit leaves its drawing
// to the next frame.
Drawn draw_frame(const ShellOptions& options, const Live& live, LoopState& loop, const FrameIn& in,
                 double logic_ms) {
    const Frame& frame = in.frame;
    const int fw = in.fw;
    const int fh = in.fh;
    Drawn drawn;
    // Most frames (the settle frames, a request answered) draw the
    // picture already on screen, and with a rasteriser on the processor
    // drawing is nearly all a frame costs: only a frame that would show
    // something else is drawn. The toolkit's pass (`run_app_frame`) runs
    // all the same. A screenshot due reads this frame, so that one is drawn.
    gpu::take_picture(*ImGui::GetDrawData(), fw, fh, loop.next_picture);
    const bool whole = loop.must_draw || !loop.shots.empty() || !gpu::canvas_paints_as_before();
    drawn.draw = whole || !gpu::same_picture(loop.shown_picture, loop.next_picture);
    const double before_draw_ms = ms_since(live, in.now);
    gpu::canvas_frame_before(options.slow_frames_draw_later ? before_draw_ms : 0.0);
    // A frame that differs from the one shown in a few pixels only (the
    // caret's blink, twice a second for a while after every input) lays
    // the kept frame back and draws those pixels alone: a truly idle
    // window's cost, not a whole window drawn again on every core.
    drawn.part = drawn.draw && !whole && loop.shown_whole &&
                         (loop.presenter.ready() || loop.kept.holds(fw, fh))
                     ? gpu::changed_pixels(loop.shown_picture, loop.next_picture)
                     : std::nullopt;
    const std::optional<gpu::PixelBox>& part = drawn.part;
    // A frame whose commands edited something, took `slow_frame_ms` (a
    // command that changed a million objects) and would draw the whole
    // window leaves its drawing to the next frame, which follows at once
    // and draws what changed since the frame shown: with a rasteriser on
    // the processor drawing the window is a good part of a frame, and the
    // window answers requests and input in between. Never twice in a row,
    // so that every other frame is drawn however slow the machine; a
    // screenshot due reads this frame, so that one is drawn. A frame slow
    // in its interface alone is drawn (left undrawn, such frames made a
    // picture of the window now and then disagree with what the frame
    // said it showed), and so is one that edited nothing and was slow
    // only because the machine is busy: a picture spread over frames
    // shows its progress in every frame that answers a question.
    if (options.slow_frames_draw_later && frame.edited && drawn.draw && !part &&
        loop.shots.empty() && !loop.drawing_left && logic_ms >= options.slow_frame_ms) {
        drawn.draw = false;
        loop.drawing_left = true;
        loop.settle = std::max(loop.settle, 1);
    } else {
        loop.drawing_left = false;
    }
    if (drawn.draw) {
        ImDrawData& data = *ImGui::GetDrawData();
        if (part) {
            if (!loop.presenter.ready()) loop.kept.lay_back();
            gpu::clip_to(data, *part);
        }
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        gpu::fills_as_clears(data, reinterpret_cast<std::uintptr_t>(atlas.TexID),
                             {atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y}, &clear_fill,
                             options.clear_fills_from);
        gpu::leave_out_covered_clears(data, &clear_fill);
        const std::array<std::uint8_t, 3> first =
            gpu::take_first_clear(data, &clear_fill, part.value_or(gpu::PixelBox{0, 0, fw, fh}));
        // After the clears are settled, which read the triangles of the
        // commands that these callbacks take the place of. A whole frame
        // clears the corner that the drawer's first call draws its probe
        // into.
        if (options.pixel_lines_from > 0 && loop.pixel_lines.ready(!part)) {
            gpu::pixel_rects_as_lines(data, reinterpret_cast<std::uintptr_t>(atlas.TexID),
                                      {atlas.TexUvWhitePixel.x, atlas.TexUvWhitePixel.y},
                                      loop.pixel_lines.ties(), &gpu::PixelLineDrawer::draw,
                                      &loop.pixel_lines, options.pixel_lines_from);
        }
        clear_and_render(data, part, fw, fh,
                         {first[0] / 255.0f, first[1] / 255.0f, first[2] / 255.0f});
        gpu::canvas_painted();
        if (!loop.presenter.ready())
            loop.kept.keep(fw, fh, part.value_or(gpu::PixelBox{0, 0, fw, fh}));
        gpu::count_drawn(!part);
        std::swap(loop.shown_picture, loop.next_picture);
        loop.must_draw = false;
    }
    return drawn;
}

// Reads the screenshots the frame before asked for, shows what was drawn
// (the changed part alone, or a swap) and tells the app the frame is shown.
void present(const Live& live, LoopState& loop, FrameIn& in, const Drawn& drawn) {
    const ShellApp& app = *live.app;
    Frame& frame = in.frame;
    // Asked for in the frame before: this frame shows what those
    // requests did.
    for (std::uint64_t id : loop.shots)
        live.queue->push_back(read_back(id, in.fw, in.fh, frame.input.frame));
    loop.shots = std::move(frame.screenshots);
    if (drawn.part && loop.presenter.ready()) {
        loop.presenter.show(*drawn.part, in.fh);
    } else if (drawn.draw) {
        SDL_GL_SwapWindow(live.window);
        loop.shown_whole = true;
    }
    if (drawn.draw) frame_shown(live, in.now);
    ++loop.frames_run;
    show_pointer(frame.pointer);
    if (app.after_frame && !loop.drawing_left) app.after_frame(); // once it is shown
}

// Carries out what the frame asked of the window; true when the window is
// to close.
bool answer_requests(const ShellOptions& options, const Live& live, const Frame& frame) {
    const ShellApp& app = *live.app;
    if (frame.clipboard) SDL_SetClipboardText(frame.clipboard->c_str());
    if (frame.inner_size) {
        fit_to_display(live.window, requested_size(*frame.inner_size),
                       {options.min_width, options.min_height}, false);
    }
    if (frame.focus) SDL_RaiseWindow(live.window);
    const bool quit = app.quit && app.quit();
    return frame.close || quit || (frame.close_requested && !frame.cancel_close);
}

// Stores what is due, and decides when the next frame runs: at once for a
// screenshot due, soon while typing or while a button is held.
void plan_next_frame(const ShellOptions& options, const Live& live, LoopState& loop,
                     const ImGuiIO& io, const Frame& frame) {
    const ShellApp& app = *live.app;
    const std::uint64_t after = SDL_GetPerformanceCounter();
    if (app.save && static_cast<double>(after - loop.last_save) / static_cast<double>(live.freq) >=
                        options.save_interval) {
        loop.last_save = after;
        app.save();
    }
    // A screenshot is read after the next frame is drawn, so it shows a
    // frame that had the request's effects.
    loop.repaint_after = frame.repaint_after;
    if (!loop.shots.empty()) loop.repaint_after = 0.0;
    if ((io.WantTextInput && loop.caret_blinking) || ImGui::IsAnyMouseDown()) {
        loop.repaint_after = std::min(loop.repaint_after.value_or(0.05), 0.05);
    }
    if (toolkit_fading()) loop.repaint_after = std::min(loop.repaint_after.value_or(0.016), 0.016);
}

} // namespace

zendral_base::Result<void, std::string>
run(const ShellOptions& options, const std::function<ShellApp(const CreationContext&)>& create) {
    // `res` shuts the toolkit and SDL down on every return (SDL_Quit after a
    // failed SDL_Init does nothing).
    Resources res;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    res.imgui = true;
    ImGuiIO& io = ImGui::GetIO();
    prepare_io(io);
    // The fonts of a Latin interface are baked on a worker thread while the
    // window and its GL context are made, which leaves this thread waiting on
    // the display and the GL driver for most of that time; the first frame
    // keeps the atlas when the interface asks for that set. The toolkit is
    // not touched here until the worker is done. Declared after `res`, so
    // that every return waits for the worker before the toolkit goes.
    std::future<theme::PrebuiltFonts> prebuilt;
    if (auto started = start_window(options, res, io, prebuilt); !started) return started;

    g_wake_event.store(SDL_RegisterEvents(1));
    const std::uint32_t window_id = SDL_GetWindowID(res.window);

    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    const std::uint64_t start = SDL_GetPerformanceCounter();
    std::deque<InputEvent> queue; // events not yet given to a frame
    Live live{res.window, window_id, start, freq, &queue};
    live.options = &options;
    live.last_input = start;
    g_live = &live;
    struct Unset {
        ~Unset() { g_live = nullptr; }
    } unset;

    ShellApp app = create(CreationContext{true});
    live.app = &app;

    LoopState loop;
    loop.last = SDL_GetPerformanceCounter();
    loop.last_save = loop.last;
    loop.presenter.start();
    if (!loop.presenter.ready()) loop.kept.start();
    live.presenter = &loop.presenter;

    for (;;) {
        // Something to do: events not yet given to a frame, frames to settle
        // the layout, or a repaint that is due. An idle window draws nothing.
        const bool settling = !queue.empty() || loop.settle > 0;
        const bool busy = settling || (loop.repaint_after && *loop.repaint_after <= 0.0);
        finish_start_when_idle(options, live, loop, busy, settling);
        const Waited waited = wait_for_work(options, live, loop, busy);
        if (!waited.frame) continue;
        FrameIn in = take_input(live, loop, io, waited);
        const double logic_ms = run_app_frame(live, io, in.frame, in.now);
        const Drawn drawn = draw_frame(options, live, loop, in, logic_ms);
        present(live, loop, in, drawn);
        if (answer_requests(options, live, in.frame)) break;
        plan_next_frame(options, live, loop, io, in.frame);
    }
    if (app.save) app.save();
    g_watch = nullptr;
    return {};
}

} // namespace zendral_ui::shell
