// Whether a frame drew a text, and where: its glyphs, one after another at
// the spacing the font gives them, somewhere in the frame's draw lists. It
// tells the order a label reached the toolkit in, whatever size it was drawn
// at.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendral_ui::test {

// Builds the current context's fonts anew: the toolkit's default font with
// the Arabic letters of `font_file` merged in, so that each letter has a
// glyph of its own (the default font alone draws every one as its fallback
// glyph). Before the context's first frame; false when the file cannot be
// read.
inline bool add_arabic_glyphs(const std::filesystem::path& font_file) {
    static const ImWchar kArabic[] = {0x0600, 0x06FF, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF, 0};
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    atlas.AddFontDefault();
    ImFontConfig merged;
    merged.MergeMode = true;
    const std::string path = font_file.string();
    if (atlas.AddFontFromFileTTF(path.c_str(), 13.0f, &merged, kArabic) == nullptr) return false;
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    return true;
}

struct GlyphAt {
    float u = 0.0f;
    float v = 0.0f;
    float x = 0.0f; // left edge at size 1, from the text's start
    float y = 0.0f; // top edge at size 1, from the text's top
};

// The glyphs the toolkit draws for `text` in `font`, as its text layout
// places them on one line, and how far the line advances.
struct Glyphs {
    std::vector<GlyphAt> visible;
    float advance = 0.0f; // at size 1
};

inline Glyphs glyphs_of(const ImFont& font, std::string_view text) {
    Glyphs out;
    float& pen = out.advance;
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s < end) {
        unsigned int c = 0;
        s += ImTextCharFromUtf8(&c, s, end);
        if (c == 0) break;
        const ImFontGlyph* g = font.FindGlyph(static_cast<ImWchar>(c));
        if (g == nullptr) continue;
        if (g->Visible) out.visible.push_back({g->U0, g->V0, pen + g->X0, g->Y0});
        pen += g->AdvanceX;
    }
    return out;
}

// Where a text was drawn: the run of its pen from where it starts to where
// its advance ends, and the top of its line.
struct Span {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
};

// Where one draw list holds the glyphs as consecutive quads, spaced in
// proportion to `want`, at the first such place. At least two glyphs tell
// the size they were drawn at.
inline std::optional<Span> held_at(const ImDrawList& list, const Glyphs& glyphs) {
    const std::vector<GlyphAt>& want = glyphs.visible;
    const int n = static_cast<int>(want.size());
    if (n == 0) return std::nullopt;
    const ImVector<ImDrawVert>& vtx = list.VtxBuffer;
    const float span = want.back().x - want.front().x;
    for (int i = 0; i + 4 * (n - 1) < vtx.Size; ++i) {
        const auto uv_at = [&](int k) {
            const ImVec2 uv = vtx[i + 4 * k].uv;
            return uv.x == want[static_cast<std::size_t>(k)].u &&
                   uv.y == want[static_cast<std::size_t>(k)].v;
        };
        if (!uv_at(0) || !uv_at(n - 1)) continue;
        const float x0 = vtx[i].pos.x;
        const float scale = span > 0.0f ? (vtx[i + 4 * (n - 1)].pos.x - x0) / span : 0.0f;
        bool all = true;
        for (int k = 1; k < n - 1 && all; ++k) {
            const float at = x0 + (want[static_cast<std::size_t>(k)].x - want.front().x) * scale;
            all = uv_at(k) && std::fabs(vtx[i + 4 * k].pos.x - at) < 0.5f;
        }
        if (!all) continue;
        // The first quad's corner is its glyph's offset from the pen's start.
        const float left = x0 - want.front().x * scale;
        return Span{left, left + glyphs.advance * scale, vtx[i].pos.y - want.front().y * scale};
    }
    return std::nullopt;
}

// Where the last rendered frame drew `text` in one of the atlas's fonts, at
// the first place it did.
inline std::optional<Span> drawn_at(std::string_view text) {
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr || !data->Valid) return std::nullopt;
    for (const ImFont* font : ImGui::GetIO().Fonts->Fonts) {
        const Glyphs want = glyphs_of(*font, text);
        for (int i = 0; i < data->CmdListsCount; ++i)
            if (std::optional<Span> at = held_at(*data->CmdLists[i], want)) return at;
    }
    return std::nullopt;
}

// Whether the last rendered frame drew `text` in one of the atlas's fonts.
inline bool drawn(std::string_view text) {
    return drawn_at(text).has_value();
}

} // namespace zendral_ui::test
