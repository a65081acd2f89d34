// The block editor's canvas overlay.
#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "../chrome/chrome_paint.hpp"
#include "canvas/canvas_blockedit.hpp"
#include "canvas_paint.hpp"
#include "i18n/rtl.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"

namespace zendral_ui::canvas::blockedit {

namespace {

using chrome::detail::tr;
using zendral_engine::DocState;

// Adding 0.5 before the truncating cast rounds to the nearest whole number: 255 gives 30.6 + 0.5 =
// 31.1 and so 31, while 4 gives 0.98 and so 0.
std::uint8_t twelve_percent(std::uint8_t v) {
    return static_cast<std::uint8_t>(std::min(255.0, v * 0.12 + 0.5));
}

// The unsaved-changes mark; drawn as a disc when the font has no glyph for it.
void unsaved_mark(Color32 warning) {
    const ImFont* font = ImGui::GetFont();
    // The no-fallback lookup returns null for a missing glyph instead of the font's replacement
    // character, which would otherwise be drawn in place of the disc.
    if (font != nullptr && font->FindGlyphNoFallback(0x25CF) != nullptr) {
        ImGui::TextColored(chrome::detail::col_vec(warning), "\u25CF");
    } else {
        const float size = ImGui::GetTextLineHeight();
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // Shapes on the draw list are not items, so this reserves the space and gives the hover
        // test below something to refer to. The position is read first because Dummy moves the
        // cursor.
        ImGui::Dummy(ImVec2(size, size));
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(at.x + size / 2, at.y + size / 2),
                                                    size * 0.3f, chrome::detail::col(warning));
    }
    // Refers to whichever item was submitted last, the glyph or the Dummy, so both branches share
    // the tooltip.
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::shown(tr("Unsaved changes")).c_str());
}

std::optional<Choice> show_bar(const Bar& bar, const Rect& canvas, const theme::Tokens& t) {
    std::optional<Choice> chosen;
    if (begin_bar("zendral-block-editor-bar", bar_anchor(canvas), Vec2{0.5, 0.0}, t.overlay_bg,
                  t.accent, 0)) {
        ImGui::TextColored(chrome::detail::col_vec(t.accent), "%s",
                           i18n::shown(tr("Block Editor")).c_str());
        ImGui::SameLine();
        ImGui::TextColored(chrome::detail::col_vec(t.text), "%s", bar.block.c_str());
        if (bar.unsaved) {
            ImGui::SameLine();
            unsaved_mark(t.warning);
        }
        ImGui::SameLine();
        ImGui::TextColored(chrome::detail::col_vec(t.text_muted), "|");

        ImGui::SameLine();
        // A disabled button never reports a click, so bsave can't be chosen while nothing is
        // unsaved. Each BeginDisabled needs its EndDisabled before the next button, or the
        // disabled state would spread to it.
        ImGui::BeginDisabled(!bar.save_enabled());
        if (ImGui::Button((i18n::shown(tr("Save Block")) + "##zd_bedit_save").c_str()))
            chosen = Choice{"bsave", false};
        ImGui::EndDisabled();
        ImGui::SameLine();
        ImGui::BeginDisabled(!bar.save_as_enabled());
        if (ImGui::Button((i18n::shown(tr("Save Block As")) + "##zd_bedit_saveas").c_str()))
            chosen = Choice{"bsaveas", true};
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button((i18n::shown(tr("Close Block Editor")) + "##zd_bedit_close").c_str()))
            chosen = Choice{"bclose", true};
    }
    // Called whether or not begin_bar returned true, so it stays outside the block.
    end_bar();
    return chosen;
}

} // namespace

// Alpha is scaled along with the colours because the channels are premultiplied; scaling alpha
// alone would leave colours too strong for their coverage.
Color32 tint(Color32 accent) {
    return {twelve_percent(accent.r), twelve_percent(accent.g), twelve_percent(accent.b),
            twelve_percent(accent.a)};
}

std::optional<Vec2> origin_mark(const ViewMap& view, const Rect& canvas) {
    const Vec2 at = view.to_screen({0.0, 0.0});
    constexpr double kGrow = 16.0;
    // Written as a negated inside test so that a NaN coordinate, for which every comparison is
    // false, is rejected too. With min_x at 100, a point at 84 is kept and one at 83 is dropped.
    if (!(at.x >= canvas.min_x - kGrow && at.x <= canvas.max_x + kGrow &&
          at.y >= canvas.min_y - kGrow && at.y <= canvas.max_y + kGrow))
        return std::nullopt;
    return at;
}

void mark(Shapes& out, Vec2 at, Color32 color) {
    out.push_back(canvas::Circle{at, 6.0f, 1.5f, color, false});
    out.push_back(Segment{{at.x - 12.0, at.y}, {at.x + 12.0, at.y}, 1.5f, color});
    out.push_back(Segment{{at.x, at.y - 12.0}, {at.x, at.y + 12.0}, 1.5f, color});
}

bool Bar::save_as_enabled() const {
    return block != zendral_engine::kCurrentDrawing;
}

std::optional<Bar> bar_of(const zendral_engine::Session& session) {
    // Must come before the indexing below, which relies on a current document.
    if (!session.has_document()) return std::nullopt;
    const DocState& doc = session.docs[session.current];
    if (!doc.block_edit) return std::nullopt;
    // The unsaved flag is worked out on each call by comparing the drawing with the baseline; the
    // overlay keeps no flag of its own that could go stale.
    return Bar{doc.block_edit->block_name, doc.drawing != doc.block_edit->baseline};
}

Vec2 bar_anchor(const Rect& canvas) {
    return {canvas.center().x, canvas.min_y + 8.0};
}

void perform(CadApp& app, const Choice& choice) {
    if (choice.start)
        app.start(choice.command);
    else
        (void)app.run(choice.command, nlohmann::json::object());
}

void wash(const CadApp& app, Shapes& out, const Rect& canvas) {
    if (!bar_of(app.session)) return;
    out.push_back(FilledRect{{canvas.min_x, canvas.min_y},
                             {canvas.max_x, canvas.max_y},
                             tint(theme::Tokens::get().accent)});
}

void paint(CadApp& app, ImDrawList* dl, const ViewMap& view, const Rect& canvas) {
    const std::optional<Bar> bar = bar_of(app.session);
    if (!bar) return;
    const theme::Tokens t = theme::Tokens::get();
    // An origin outside the grown canvas skips only the mark; the bar is still shown.
    if (const std::optional<Vec2> at = origin_mark(view, canvas)) {
        Shapes shapes;
        mark(shapes, *at, t.accent);
        canvas::paint(dl, shapes);
    }
    // The command runs after the bar is drawn: it may close the editor.
    if (const std::optional<Choice> chosen = show_bar(*bar, canvas, t)) perform(app, *chosen);
}

} // namespace zendral_ui::canvas::blockedit
