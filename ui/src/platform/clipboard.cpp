#include "platform/clipboard.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>

#include "zendral_base/siphash.hpp"
#include "zendral_engine/cmd/edit/clipboard.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::clipboard {

namespace {

// The toolkit's storage holds pointer-sized values; the serial and the hash
// are kept there as such.
static_assert(sizeof(void*) >= sizeof(std::uint64_t));

constexpr const char* kSerialId = "zd_clipboard_serial";
constexpr const char* kTextId = "zd_clipboard_text";

// The storage answers a default for a missing key; whether the key was ever
// set is read from its sorted pairs.
std::optional<std::uint64_t> stored(const ImGuiStorage& store, const char* name) {
    const ImGuiID key = ImHashStr(name);
    const auto* at = std::lower_bound(
        store.Data.begin(), store.Data.end(), key,
        [](const ImGuiStorage::ImGuiStoragePair& p, ImGuiID k) { return p.key < k; });
    if (at == store.Data.end() || at->key != key) return std::nullopt;
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(at->val_p));
}

void store_value(ImGuiStorage& store, const char* name, std::uint64_t value) {
    store.SetVoidPtr(ImHashStr(name), reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
}

// Shift as the frame leaves it: the last of its events that carries the
// modifier keys decides; a frame without one keeps the toolkit's state.
bool frame_shift(const std::vector<InputEvent>& events) {
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (const auto* k = std::get_if<KeyEvent>(&*it)) return k->mods.shift;
        if (const auto* m = std::get_if<ModifierState>(&*it)) return m->mods.shift;
        if (const auto* b = std::get_if<PointerButton>(&*it)) return b->mods.shift;
    }
    return ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().KeyShift;
}

} // namespace

ImGuiStorage* storage() {
    if (ImGui::GetCurrentContext() == nullptr) return nullptr;
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->IsFallbackWindow) return &w->StateStorage;
    return nullptr;
}

EngineClipboard engine_clipboard(CadApp& app) {
    zendral_engine::Session& session = app.session;
    return EngineClipboard{
        [&session] { return zendral_engine::cmd::clipboard::system_text(session); },
        [&session](std::string_view text) {
            return zendral_engine::cmd::clipboard::load_system_text(session, text);
        },
        [&session]() -> std::optional<ClipState> {
            if (!session.clip_source) return std::nullopt;
            return ClipState{session.clip_source->doc.has_value(), session.clip_source->serial};
        },
        [](std::string_view text) { return zendral_engine::cmd::clipboard::is_drawing_text(text); },
    };
}

std::uint64_t hash(std::string_view text) {
    std::string flat;
    flat.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        flat.push_back(text[i]);
    }
    return zendral_base::SipHasher().text(flat).finish();
}

std::vector<std::string> shortcut_commands(const EngineClipboard& engine, ImGuiStorage& store,
                                           const std::vector<InputEvent>& events, bool shift) {
    std::vector<std::string> commands;
    for (const InputEvent& e : events) {
        if (std::holds_alternative<Copy>(e)) {
            commands.emplace_back(shift ? "copybase" : "copyclip");
        } else if (std::holds_alternative<Cut>(e)) {
            commands.emplace_back("cutclip");
        } else if (const auto* paste = std::get_if<Paste>(&e)) {
            // Text this application put there (or loaded already) is what the
            // engine holds, with the drawing it came from; reloading it would
            // forget that.
            const std::uint64_t h = hash(paste->text);
            if (stored(store, kTextId) != h && engine.load) {
                if (engine.load(paste->text)) {
                    store_value(store, kTextId, h);
                } else if (engine.is_drawing && engine.is_drawing(paste->text)) {
                    // A drawing text that could not be read pastes nothing;
                    // the engine has said why in the history.
                    continue;
                }
            }
            commands.emplace_back(shift ? "pasteblock" : "pasteclip");
        }
    }
    return commands;
}

void mirror(const EngineClipboard& engine, ImGuiStorage& store, Frame& frame) {
    const std::optional<ClipState> clip = engine.state ? engine.state() : std::nullopt;
    // A clipboard loaded from the pasteboard came from there; writing it back
    // would replace the other program's text with our rendering of it.
    if (!clip || !clip->from_drawing) return;
    if (stored(store, kSerialId) == clip->serial) return;
    // The serial is taken even when the text is refused, so a clipboard too
    // large for text is not asked again every frame.
    store_value(store, kSerialId, clip->serial);
    std::optional<std::string> text = engine.text ? engine.text() : std::nullopt;
    if (!text) return;
    store_value(store, kTextId, hash(*text));
    frame.clipboard = std::move(*text);
}

std::vector<std::string> shortcut_commands(CadApp& app, const Frame& frame) {
    const std::vector<InputEvent>& events = frame.input.events;
    const bool any = std::any_of(events.begin(), events.end(), [](const InputEvent& e) {
        return std::holds_alternative<Copy>(e) || std::holds_alternative<Cut>(e) ||
               std::holds_alternative<Paste>(e);
    });
    if (!any) return {};
    ImGuiStorage scratch;
    ImGuiStorage* store = storage();
    return shortcut_commands(engine_clipboard(app), store != nullptr ? *store : scratch, events,
                             frame_shift(events));
}

void mirror(CadApp& app, Frame& frame) {
    if (ImGuiStorage* store = storage()) mirror(engine_clipboard(app), *store, frame);
}

} // namespace zendral_ui::clipboard
