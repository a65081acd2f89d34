/*
 * Turns hatch pattern choices into swatches, shows them as a clickable grid and hands a chosen
 * name to the waiting command. grid fetches the library's choices, takes their swatches from a
 * per-thread cache, then filters, lays out and paints them. menu puts that grid in a scroll area,
 * while prompt_picker gives it a window with a search field and sends the pick to the session. A
 * pick is returned only in the frame of the click.
 */
#include "palettes/patterns.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <utility>

#include "../chrome/chrome_paint.hpp"
#include "../dialogs/memory.hpp"
#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/hatch/hatch_patfile.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_render/hatch.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::palettes::patterns {

namespace {

namespace utf8 = zendral_base::utf8;
using chrome::detail::col;

constexpr float kSquareRounding = 3.0f;
constexpr float kInset = 3.0f;
constexpr float kNameSize = 11.5f;
constexpr float kDotRadius = 0.7f;
constexpr const char* kFilterId = "hatch_pattern_filter";
// Counted in bytes; the edit buffer has one more for the closing zero.
constexpr std::size_t kMaxFilter = 256;

using Key = std::vector<std::pair<std::string, std::size_t>>;

// The cache: the key list the swatches were made for, and the swatches.
struct Cache {
    Key key;
    // Starts as an empty list rather than null: an empty choice list equals the initial empty key
    // and gets this list back.
    SwatchList list = std::make_shared<const std::vector<Swatch>>();
};
// One cache per thread, so no lock is needed around it.
thread_local Cache t_cache;

// Order counts: the same patterns in another order make a different key.
Key key_of(const std::vector<PatternChoice>& choices) {
    Key key;
    key.reserve(choices.size());
    for (const PatternChoice& c : choices) key.emplace_back(c.name, c.lines.size());
    return key;
}

void paint(const Swatch& s, ImVec2 lo, bool selected, bool hovered) {
    const theme::Tokens t = theme::Tokens::get();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The width serves for both sides: a 56-point square in a 72-point cell leaves 16 points below
    // for the name.
    const ImVec2 square_hi(lo.x + kCellWidth, lo.y + kCellWidth);
    dl->AddRectFilled(lo, square_hi, col(t.field_bg), kSquareRounding);

    const ImVec2 a(lo.x + kInset, lo.y + kInset);
    const ImVec2 b(square_hi.x - kInset, square_hi.y - kInset);
    const float w = b.x - a.x;
    const float h = b.y - a.y;
    const ImU32 ink = col(t.text);
    if (s.solid) {
        dl->AddRectFilled(a, b, ink, 1.0f);
    } else {
        // Cleared and refilled for each line, which reuses its memory.
        std::vector<ImVec2> points;
        for (const auto& line : s.sample) {
            points.clear();
            // Sample y runs up and screen y runs down, so y is taken off the bottom edge. With the
            // cell at (100, 100) the drawing area spans 103 to 153, and the point (0.5, 0.25)
            // lands at (128, 140.5).
            for (const zendral_geom::Vec2 p : line)
                points.emplace_back(a.x + static_cast<float>(p.x) * w,
                                    b.y - static_cast<float>(p.y) * h);
            // A polyline needs two points to show anything, so a single one is drawn as a filled
            // dot; an empty line draws nothing.
            if (points.size() == 1)
                dl->AddCircleFilled(points[0], kDotRadius, ink);
            else if (points.size() > 1)
                dl->AddPolyline(points.data(), static_cast<int>(points.size()), ink, 0, 1.0f);
        }
    }
    const ImU32 outline = col(selected || hovered ? t.accent : t.border);
    dl->AddRect(lo, square_hi, outline, kSquareRounding, 0, selected ? 2.0f : 1.0f);

    ImFont* font = ImGui::GetFont();
    const char* begin = s.name.data();
    const char* end = begin + s.name.size();
    const ImVec2 size = font->CalcTextSizeA(kNameSize, FLT_MAX, 0.0f, begin, end);
    // A name wider than the cell gets a negative offset, -12 for 80 points, so the clip rectangle
    // cuts it evenly on both sides.
    const ImVec2 at(lo.x + (kCellWidth - size.x) * 0.5f, square_hi.y + 2.0f);
    const ImVec4 clip(lo.x, lo.y, lo.x + kCellWidth, lo.y + kCellHeight);
    dl->AddText(font, kNameSize, at, col(selected ? t.accent : t.text_dim), begin, end, 0.0f,
                &clip);
}

} // namespace

Swatch swatch(const PatternChoice& choice) {
    Swatch s;
    s.name = choice.name;
    s.description = choice.description;
    s.solid = choice.lines.empty();
    // A side of one: the pieces come in the unit square itself.
    for (auto& piece : zendral_render::hatch::pattern_swatch(choice.lines, 1.0))
        s.sample.push_back(std::move(piece));
    return s;
}

SwatchList swatches(const std::vector<PatternChoice>& choices) {
    Key key = key_of(choices);
    Cache& cache = t_cache;
    if (key == cache.key) return cache.list;
    // A new vector each time, because earlier callers may still share the old one.
    auto list = std::make_shared<std::vector<Swatch>>();
    list->reserve(choices.size());
    for (const PatternChoice& c : choices) list->push_back(swatch(c));
    // Key and list are replaced only after all swatches are made, so an exception on the way
    // leaves the old pair matching.
    cache.key = std::move(key);
    cache.list = std::move(list);
    return cache.list;
}

std::vector<std::string> names() {
    return zendral_engine::cmd::hatch::patfile::names();
}

bool passes(const Swatch& s, std::string_view filter) {
    // " Ansi " becomes "ansi" and so finds "ANSI31".
    const std::string f = utf8::ascii_lower(utf8::trim(filter));
    if (f.empty()) return true;
    return utf8::ascii_lower(s.name).find(f) != std::string::npos ||
           utf8::ascii_lower(s.description).find(f) != std::string::npos;
}

std::optional<std::string> grid(std::string_view selected, std::string_view filter) {
    // Holding the shared pointer keeps the swatches alive for the whole loop.
    const SwatchList list = swatches(zendral_engine::cmd::hatch::patfile::pattern_choices());
    std::optional<std::string> picked;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kCellSpacing, kCellSpacing));
    // At least one cell wide, however narrow the window.
    const float avail = std::max(kCellWidth, ImGui::GetContentRegionAvail().x);
    float row = 0.0f; // width taken in the current row
    for (std::size_t i = 0; i < list->size(); ++i) {
        const Swatch& s = (*list)[i];
        if (!passes(s, filter)) continue;
        // With 200 points available a row grows 56, 118, 180; a fourth cell would need 242 and
        // starts a new row. A row of 0 marks the first cell, which must not join the item before
        // the grid.
        if (row > 0.0f && row + kCellSpacing + kCellWidth <= avail) {
            ImGui::SameLine();
            row += kCellSpacing + kCellWidth;
        } else {
            row = kCellWidth;
        }
        // The id comes from the place in the full list, not among the filtered cells, so a swatch
        // keeps its id as the filter changes.
        ImGui::PushID(static_cast<int>(i));
        const bool clicked = ImGui::InvisibleButton("##swatch", ImVec2(kCellWidth, kCellHeight));
        ImGui::PopID();
        const bool is_selected = utf8::ascii_iequal(s.name, selected);
        control::record_last_item(s.name, "swatch", is_selected);
        const bool hovered = ImGui::IsItemHovered();
        // Cells scrolled out of sight keep their layout, and with it the scroll height, but are
        // not painted.
        if (ImGui::IsItemVisible()) paint(s, ImGui::GetItemRectMin(), is_selected, hovered);
        if (hovered) {
            const std::string tip =
                s.description.empty() ? s.name : s.name + "\n" + s.description;
            ImGui::BeginTooltip();
            ImGui::TextUnformatted(tip.c_str());
            ImGui::EndTooltip();
        }
        if (clicked) picked = s.name;
    }
    ImGui::PopStyleVar();
    return picked;
}

std::optional<std::string> menu(std::string_view selected) {
    std::optional<std::string> picked;
    ImGui::PushID("pattern_menu");
    if (ImGui::BeginChild("patterns", ImVec2(kMenuWidth, kMenuMaxHeight), false))
        picked = grid(selected, "");
    // EndChild is due whatever BeginChild returned.
    ImGui::EndChild();
    ImGui::PopID();
    return picked;
}

void prompt_picker(CadApp& app) {
    const std::optional<zendral_engine::Prompt> prompt = app.session.current_prompt();
    if (!prompt || !prompt->pattern) return;

    // Hashed from the bare string, without the id stack, so each frame finds the same stored
    // filter.
    const ImGuiID memory_id = ImHashStr(kFilterId);
    std::string filter;
    if (const std::string* kept = dialogs::memory::find<std::string>(memory_id)) filter = *kept;

    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(ImVec2(vp->WorkPos.x + vp->WorkSize.x - 640.0f, vp->WorkPos.y + 120.0f),
                            ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(322.0f, 430.0f), ImGuiCond_FirstUseEver);
    // The toolkit takes the window's id from the part after "###", so the translated title can
    // change without losing its position and size.
    const std::string title = std::string(i18n::t("Hatch Pattern")) + "###Hatch Pattern";
    std::optional<std::string> picked;
    if (ImGui::Begin(i18n::shown(title).c_str(), nullptr, ImGuiWindowFlags_None)) {
        char buffer[kMaxFilter + 1];
        // A longer stored filter is cut to 256 bytes for the buffer.
        const std::size_t n = std::min(filter.size(), kMaxFilter);
        filter.copy(buffer, n);
        buffer[n] = '\0';
        ImGui::SetNextItemWidth(-FLT_MIN);
        const std::string hint(i18n::t("Search for pattern"));
        if (ImGui::InputTextWithHint("##hatch_pattern_filter", i18n::shown(hint).c_str(), buffer,
                                     sizeof buffer))
            filter = buffer;
        control::record_last_item("Search for pattern", "field", std::nullopt);
        if (filter.empty()) control::record_last_hint(hint, i18n::shown(hint));
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        if (ImGui::BeginChild("hatch_pattern_grid", ImVec2(0.0f, 0.0f), false))
            picked = grid(*prompt->pattern, filter);
        ImGui::EndChild();
    }
    // End is due even when Begin returned false for a collapsed window.
    ImGui::End();
    // Stored before the pick is handled, so the filter is still there at the next pattern prompt.
    dialogs::memory::put(memory_id, filter);

    if (!picked) return;
    // Drops text half typed on the command line, since the pick answers the prompt instead.
    app.cmdline.buffer.clear();
    const zendral_engine::Input in{zendral_engine::Input::Text{*picked}};
    // A refused name is not fatal: its error goes to the session's echo.
    if (auto r = app.session.input(in); !r) app.session.echo(r.error());
}

} // namespace zendral_ui::palettes::patterns
