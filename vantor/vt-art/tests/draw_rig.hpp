// A GUI toolkit context without a window, and a draw list to paint into, so
// the painters' output (vertices, colours) can be read back.
#pragma once

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "zendral_ui/chrome/theme.hpp"

namespace vt_art_test {

// Swaps in its own ImGui context and theme for its lifetime, then puts back the ones it found.
// Rigs that overlap have to end in reverse order of creation, or a later one would restore a
// context that is already destroyed.
class DrawRig {
  public:
    explicit DrawRig(zendral_ui::theme::Theme theme = zendral_ui::theme::Theme::Dark,
                     ImVec2 display = ImVec2(1000.0f, 700.0f))
        : old_theme_(zendral_ui::theme::ACTIVE) {
        zendral_ui::theme::ACTIVE = theme;
        previous_ = ImGui::GetCurrentContext();
        ctx_ = ImGui::CreateContext();
        // CreateContext leaves an already current context in place, so a nested rig has to switch
        // explicitly.
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int w = 0;
        int h = 0;
        // Asking for the pixels builds the font atlas, which has to exist before NewFrame when no
        // renderer backend supplies it.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        ImGui::NewFrame();
        list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        list_->_ResetForNewFrame();
        list_->PushClipRectFullScreen();
        list_->PushTextureID(io.Fonts->TexID);
    }
    ~DrawRig() {
        // The list points into the context's shared data, so it has to go before the context does.
        list_.reset();
        ImGui::EndFrame();
        ImGui::DestroyContext(ctx_);
        ImGui::SetCurrentContext(previous_);
        zendral_ui::theme::ACTIVE = old_theme_;
    }
    DrawRig(const DrawRig&) = delete;
    DrawRig& operator=(const DrawRig&) = delete;

    ImDrawList& list() { return *list_; }
    int vertices() const { return list_->VtxBuffer.Size; }
    // The greatest alpha of any vertex painted so far (0 when none).
    std::uint8_t max_alpha() const {
        std::uint8_t a = 0;
        for (const ImDrawVert& v : list_->VtxBuffer) {
            a = std::max(a, static_cast<std::uint8_t>(v.col >> IM_COL32_A_SHIFT));
        }
        return a;
    }
    // The reset empties the clip and texture stacks as well, so both base entries are pushed
    // again, as in the constructor.
    void clear() {
        list_->_ResetForNewFrame();
        list_->PushClipRectFullScreen();
        list_->PushTextureID(ImGui::GetIO().Fonts->TexID);
    }

  private:
    zendral_ui::theme::Theme old_theme_;
    ImGuiContext* previous_ = nullptr;
    ImGuiContext* ctx_ = nullptr;
    std::unique_ptr<ImDrawList> list_;
};

} // namespace vt_art_test
