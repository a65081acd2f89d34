// The command-line panel painted with the toolkit, and the command line's
// view of the application object.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "canvas/dyninput.hpp"
#include "canvas/grip_dyn.hpp"
#include "dialogs/hatchdlg.hpp"
#include "i18n/rtl.hpp"
#include "menus/context_menu.hpp"
#include "menus/shortcut_menus.hpp"
#include "plot/exchange.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/chrome/theme.hpp"
#include "zendral_ui/cmdline/cmdline.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui::cmdline {

namespace utf8 = zendral_base::utf8;

namespace {

constexpr float kText = 12.5f;  // prompt, typed text, suggestion labels
constexpr float kSmall = 11.5f; // history lines, suggestion titles
constexpr float kMono = 12.0f;  // the ">_" mark
constexpr double kRowHeight = 16.0; // one history row

std::string tr(std::string_view text) {
    return std::string(i18n::t(text));
}

ImU32 col(Color32 c) {
    return IM_COL32(c.r, c.g, c.b, c.a);
}

ImVec2 v(double x, double y) {
    return ImVec2(static_cast<float>(x), static_cast<float>(y));
}

float text_width(float size, std::string_view text) {
    return ImGui::GetFont()
        ->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size())
        .x;
}

// Text with its left edge at x, vertically centred on cy.
void text_at(ImDrawList* dl, float size, double x, double cy, ImU32 c, std::string_view text) {
    dl->AddText(ImGui::GetFont(), size, v(x, cy - size / 2.0), c, text.data(),
                text.data() + text.size());
}

void fill(ImDrawList* dl, Rect r, ImU32 c, float rounding) {
    dl->AddRectFilled(v(r.left, r.top), v(r.right, r.bottom), c, rounding);
}

// A 1-point outline just inside the rectangle.
void outline(ImDrawList* dl, Rect r, ImU32 c, float rounding) {
    dl->AddRect(v(r.left + 0.5, r.top + 0.5), v(r.right - 0.5, r.bottom - 0.5), c, rounding, 0,
                1.0f);
}

// An interactive rectangle, placed only when it has an area.
struct Placed {
    bool placed = false;
    bool released = false; // the button was released over it
};

Placed place(const char* id, Rect r, ImGuiButtonFlags flags = 0) {
    if (!(r.right > r.left) || !(r.bottom > r.top)) return {};
    ImGui::SetCursorScreenPos(v(r.left, r.top));
    return {true, ImGui::InvisibleButton(id, v(r.right - r.left, r.bottom - r.top), flags)};
}

// The history chevron in a 14 × 14 square centred on c, pointing up or down.
// Drawn here until the icon set paints it.
void chevron(ImDrawList* dl, Vec2 c, bool up, ImU32 ink) {
    const double dy = up ? -2.5 : 2.5;
    const ImVec2 points[3] = {v(c.x - 4.5, c.y - dy), v(c.x, c.y + dy), v(c.x + 4.5, c.y - dy)};
    dl->AddPolyline(points, 3, ink, 0, 1.5f);
}

// Lists the bar, the prompt line drawn in it and the typed text for the
// control channel. The line counts as cut off where it runs under the history
// toggle or out of the bar; where it is too long for the bar it scrolls
// across, so its start passing the bar's left edge cuts nothing off.
struct BarRecord {
    Rect bar;
    double from = 0.0; // the left end of the line, left of the bar when scrolled
    double to = 0.0;   // the right end of the line
    bool scrolled = false;
    std::string shown{}; // the line as drawn
    std::optional<std::pair<double, double>> typed{}; // where the typed text lies
    std::string_view typed_text{};
};

void record_bar(const BarRecord& b) {
    const auto rect = [](double l, double t, double r, double bottom) {
        return control::WidgetRect{static_cast<float>(l), static_cast<float>(t),
                                   static_cast<float>(r), static_cast<float>(bottom)};
    };
    const Rect& bar = b.bar;
    control::WidgetRegion region = control::current_region();
    control::record_widget(region,
                           {ImGui::GetID("cmdline_bar"), rect(bar.left, bar.top, bar.right, bar.bottom)},
                           "Command line", "field", std::nullopt);
    if (b.shown.empty()) return;
    region.clip = rect(bar.left + 30.0, bar.top, bar.right - 26.0, bar.bottom);
    region.scrolls_x = b.scrolled;
    region.slack = 1.0f;
    control::record_widget(
        region, {ImGui::GetID("cmdline_prompt"), rect(b.from, bar.top + 3.0, b.to, bar.bottom - 3.0)},
        b.shown, "text", std::nullopt);
    if (!b.typed || b.typed_text.empty()) return;
    region.scrolls_x = false;
    control::record_widget(region,
                           {ImGui::GetID("cmdline_typed"),
                            rect(b.typed->first, bar.top + 3.0, b.typed->second, bar.bottom - 3.0)},
                           b.typed_text, "text", std::nullopt);
}

Rect clip_to_window(Rect r, ImDrawList* dl) {
    const ImVec2 lo = dl->GetClipRectMin();
    const ImVec2 hi = dl->GetClipRectMax();
    return Rect{std::max<double>(r.left, lo.x), std::max<double>(r.top, lo.y),
                std::min<double>(r.right, hi.x), std::min<double>(r.bottom, hi.y)};
}

bool was_click(const ImGuiIO& io, int button) {
    const float threshold = io.MouseDragThreshold;
    return io.MouseReleased[button] && io.MouseDragMaxDistanceSqr[button] < threshold * threshold;
}

// A history line shows at most this many of its characters (over its rows);
// the history keeps longer lines, the window lists them whole.
constexpr std::size_t kMaxRowChars = 2048;

// The width of one character in the history's text size.
double history_advance(char32_t c) {
    const ImFont* font = ImGui::GetFont();
    return font->GetCharAdvance(static_cast<ImWchar>(c <= 0xFFFF ? c : 0xFFFD)) * kSmall /
           font->FontSize;
}

// A history line as its rows show it: the pieces of its text, wrapped to the
// room, and for a line the history cut the note, at the end of the last row
// or, where it does not fit there, on a row of its own.
struct LineRows {
    std::vector<std::string_view> rows; // slices of the line, in reading order
    std::optional<std::string_view> note;
    bool note_apart = false;
    std::size_t count() const { return rows.size() + (note_apart ? 1 : 0); }
};

LineRows line_rows(std::string_view line, double room) {
    const std::optional<std::size_t> note = zendral_engine::history_cut_note(line);
    const std::string_view body =
        utf8::first_chars(line.substr(0, note.value_or(line.size())), kMaxRowChars);
    LineRows out;
    out.rows = wrap_rows(body, room, history_advance);
    if (note) {
        out.note = line.substr(*note);
        const double used = text_width(kSmall, out.rows.back());
        out.note_apart =
            !out.rows.back().empty() && used + text_width(kSmall, i18n::shown(*out.note)) > room;
    }
    return out;
}

// Rows `first` to `last` (not included) of a history line, the first of them
// with its top at `top` and its text centred `mid` below that, from x to
// `right`. Each row reads as a paragraph of its own, laid from the left edge,
// or from the right edge where the line reads right to left; the note of a
// cut line stands at the end of its row in reading order (the right end, or
// the left end of a right-to-left line) and is listed among the frame's
// texts.
void history_rows(ImDrawList* dl, double x, double top, double mid, double right, ImU32 c,
                  std::string_view line, const LineRows& shown, std::size_t first,
                  std::size_t last) {
    // The line's direction, not each row's: a row of a right-to-left line
    // that holds only a path or a number goes on from the right as well.
    const bool rtl = std::any_of(shown.rows.begin(), shown.rows.end(),
                                 [](std::string_view row) { return i18n::right_to_left(row); });
    for (std::size_t r = first; r < last && r < shown.rows.size(); ++r) {
        const double cy = top + kRowHeight * static_cast<double>(r - first) + mid;
        const std::string drawn = i18n::shown(shown.rows[r]);
        text_at(dl, kSmall, rtl ? right - text_width(kSmall, drawn) : x, cy, c, drawn);
    }
    if (!shown.note) return;
    const std::size_t row = shown.note_apart ? shown.rows.size() : shown.rows.size() - 1;
    if (row < first || row >= last) return;
    const double cy = top + kRowHeight * static_cast<double>(row - first) + mid;
    const std::string drawn = i18n::shown(*shown.note);
    const double width = text_width(kSmall, drawn);
    // A note wider than the room starts at the left edge and is cut at the
    // right one.
    const double tail_x = rtl ? x : std::max(x, right - width);
    text_at(dl, kSmall, tail_x, cy, c, drawn);
    const ImVec2 lo = dl->GetClipRectMin();
    const ImVec2 hi = dl->GetClipRectMax();
    control::WidgetRegion region;
    region.clip = {lo.x, lo.y, hi.x, hi.y};
    control::WidgetItem item;
    item.id = ImGui::GetID(static_cast<const void*>(line.data()));
    item.rect = {static_cast<float>(tail_x), static_cast<float>(cy - kRowHeight / 2.0),
                 static_cast<float>(tail_x + std::max(std::min(width, right - x), 1.0)),
                 static_cast<float>(cy + kRowHeight / 2.0)};
    control::record_widget(region, item, *shown.note, "text", std::nullopt);
}

void history_window(ImDrawList* dl, const theme::Tokens& tk, Rect window,
                    const std::vector<std::string>& history) {
    fill(dl, window, col(tk.overlay_bg), 3.0f);
    outline(dl, window, col(tk.border), 3.0f);
    const Rect inner{window.left + 8.0, window.top + 3.0, window.right - 8.0, window.bottom - 3.0};
    if (!(inner.right > inner.left) || !(inner.bottom > inner.top)) return;
    ImGui::SetCursorScreenPos(v(inner.left, inner.top));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    if (ImGui::BeginChild("cmd_history", v(inner.right - inner.left, inner.bottom - inner.top),
                          false)) {
        ImDrawList* child = ImGui::GetWindowDrawList();
        // The scroll bar takes its room from the start, so that the rows
        // wrap alike with and without it.
        const float width =
            std::max(ImGui::GetContentRegionAvail().x - ImGui::GetStyle().ScrollbarSize, 1.0f);
        const ImVec2 origin = ImGui::GetCursorScreenPos();
        const float view_top = ImGui::GetWindowPos().y;
        const float view_bottom = view_top + ImGui::GetWindowHeight();
        // Every line's rows are counted, for the height of the list; only
        // the lines in view are drawn.
        double y = origin.y;
        for (const std::string& line : history) {
            const LineRows rows = line_rows(line, width);
            const double h = kRowHeight * static_cast<double>(rows.count());
            if (y + h >= view_top && y <= view_bottom)
                history_rows(child, origin.x, y, kRowHeight / 2.0, origin.x + width,
                             col(tk.text_dim), line, rows, 0, rows.count());
            y += h;
        }
        ImGui::Dummy(ImVec2(width, static_cast<float>(std::max(y - origin.y, 1.0))));
        // Follow new lines while the view is at the end.
        if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

} // namespace

CaretBlink caret_blink(double time, double since, double length) {
    const double age = std::max(time - since, 0.0);
    if (age >= length) return {};
    // Lit for the first half of every second from the input on, so that the
    // caret shows at once where the user typed or pointed.
    const double half = std::floor(2.0 * age);
    const bool lit = static_cast<long long>(half) % 2 == 0;
    const double change = std::min((half + 1.0) * 0.5, length);
    return {lit, std::max(change - age, 1e-3)};
}

Env env(CadApp& app) {
    Env e{.session = app.session, .line = app.cmdline};
    e.history_lines = app.ui_state.historyLines;
    e.mac = ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().ConfigMacOSXBehaviors;
    e.window_selecting = app.session.window_corner.has_value();
    e.route = [&app](std::string_view line) { route_line(app, line); };
    e.route_at_blank = [&app](std::string_view line) { (void)app.run_cmdline(line, true); };
    e.enter_idle = [&app] { (void)app.run_cmdline("", true); };
    e.start = [&app](std::string_view id) { app.start(id); };
    e.run = [&app](std::string_view id, const nlohmann::json& args) { run(app, id, args); };

    e.note_input = [&app](std::string_view text) { context_menu::note_input(app, text); };
    if (ImGui::GetCurrentContext() != nullptr)
        e.line_rows = [](std::string_view line, double room) {
            return line_rows(line, room).count();
        };

    // What the canvas knows, and the boxes it draws next to the cursor.
    e.grip_hot = !app.canvas.hot_grips.empty();
    e.snap_result = app.canvas.pending_snap.has_value();
    e.world_cursor = app.canvas.cursor;
    e.cycle_snap = [&app] { app.canvas.tab_pressed = true; };
    e.grip_tab = [&app] { return grip_dyn::tab(app); };
    e.grip_submit = [&app] { return grip_dyn::submit(app); };
    e.holds_enter = [&app] { return hatchdlg::holds_enter(app); };
    e.dyn.first_only = [](std::string_view text, const DynFrame& frame) {
        const auto p = dyninput::parse(text, frame);
        return p && p->state == dyninput::Parsed::State::FirstOnly;
    };
    e.dyn.can_lock_second = [](std::string_view text, const DynFrame& frame) {
        return dyninput::can_lock_second(text, frame);
    };
    e.dyn.complete = [](std::string_view text, const DynFrame& frame, Vec2 cursor,
                        Vec2 last) -> std::optional<std::string> {
        const auto p = dyninput::parse(text, frame);
        if (!p || p->state != dyninput::Parsed::State::Both) return std::nullopt;
        return dyninput::complete(*p, frame, cursor, last);
    };
    return e;
}

void route_line(CadApp& app, std::string_view line) {
    (void)app.run_cmdline(line);
}

void run(CadApp& app, std::string_view id, const nlohmann::json& args) {
    (void)app.run(id, args);
}

void keyboard(CadApp& app, const Frame& frame) {
    Env e = env(app);
    // The Plot dialog is modal: while it (or the preview it opened) is up,
    // typing is its, never a command's.
    const bool plotting = app.ui_state.dialog == "plot" ||
                          (app.ui_state.dialog == "preview" && exchange::held_request() != nullptr);
    // The close, recovery and replace prompts ask a question of their own: a key
    // pressed while they are up answers it or nothing, and an Enter here
    // would start the last command behind them.
    const bool asking =
        app.closing.has_value() || !app.recovery.empty() || app.replace_asked.has_value();
    const bool wants = plotting || asking ||
                       (ImGui::GetCurrentContext() != nullptr && ImGui::GetIO().WantTextInput);
    keyboard(e, frame.input.events, wants);
}

void submit(CadApp& app) {
    Env e = env(app);
    submit(e);
}

void tab(CadApp& app) {
    Env e = env(app);
    tab(e);
}

void pick_option(CadApp& app, std::string_view keyword) {
    Env e = env(app);
    pick_option(e, keyword);
}

std::optional<DynFrame> dyn_frame(CadApp& app) {
    return dyn_frame(env(app));
}

bool takes_pointer(CadApp& app, Rect canvas, Vec2 point) {
    const Zones z = zones(env(app), bar_rect(canvas), canvas.top, canvas.bottom);
    return z.hit.contains(point) || (z.window && z.window->contains(point));
}

double panel_top(CadApp& app, Rect canvas) {
    const Rect bar = bar_rect(canvas);
    const Zones z = zones(env(app), bar, canvas.top, canvas.bottom);
    return z.lines ? std::min(z.lines->top, bar.top) : bar.top;
}

void show(CadApp& app, Rect canvas) {
    Env e = env(app);
    CmdLine& line = app.cmdline;
    zendral_engine::Session& session = app.session;
    const ImGuiIO& io = ImGui::GetIO();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const theme::Tokens tk = theme::Tokens::get();
    const ImVec2 saved_cursor = ImGui::GetCursorScreenPos();

    const Rect bar = bar_rect(canvas);
    const double x0 = bar.left;
    const double x1 = bar.right;
    const double y0 = bar.top;
    const double y1 = bar.bottom;
    const double cy = (y0 + y1) / 2.0;
    const Vec2 pointer{io.MousePos.x, io.MousePos.y};
    Zones z = zones(e, bar, canvas.top, canvas.bottom);

    // The panel's own area; keyword chips and suggestion rows placed later
    // take the pointer over it.
    ImGuiButtonFlags area_flags =
        ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight;
    area_flags |= ImGuiButtonFlags_AllowItemOverlap;
    const Placed area = place("cmdline", clip_to_window(z.hit, dl), area_flags);
    bool hovered = false;
    bool dragging = false;
    if (area.placed) {
        ImGui::SetItemAllowOverlap();
        hovered = ImGui::IsItemHovered();
        dragging = ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left);
    }

    // Pointer shape.
    if (line.resize_drag) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
    } else if (hovered) {
        if (!line.history_expanded && z.resize.contains(pointer)) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNS);
        } else if (z.toggle.contains(pointer) || (z.lines && z.lines->contains(pointer))) {
            ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        }
    }

    // Resizing the inline history by dragging the strip above it.
    if (dragging) {
        const Vec2 press{io.MouseClickedPos[0].x, io.MouseClickedPos[0].y};
        if (!line.resize_drag && !line.history_expanded && z.resize.contains(press)) {
            line.resize_drag = std::pair{
                press.y,
                std::min({e.history_lines, fitting_rows(bar, canvas.top), kMaxInlineLines})};
        }
        if (line.resize_drag) {
            const std::uint64_t count = dragged_lines(*line.resize_drag, pointer.y);
            if (count != app.ui_state.historyLines) {
                run(app, "ui.cmdline.lines", nlohmann::json{{"lines", count}});
                e.history_lines = app.ui_state.historyLines;
            }
        }
    } else {
        line.resize_drag.reset();
    }

    // A click on the toggle or on the inline lines opens or closes the window.
    if (area.released && was_click(io, ImGuiMouseButton_Left) &&
        (z.toggle.contains(pointer) || (z.lines && z.lines->contains(pointer)))) {
        run(app, "ui.toggle.history", nlohmann::json::object());
    }

    // The panel's right-click menu (the area is still the last item).
    if (area.placed) {
        shortcut_menus::attach(app, "zd_cmdline_menu", shortcut_menus::command_line_entries);
    }

    z = zones(e, bar, canvas.top, canvas.bottom);

    if (z.window) {
        history_window(dl, tk, *z.window, session.history);
    } else if (z.lines) {
        // The newest rows: the newest lines, wrapped inside the panel; the
        // oldest of them may show only its last rows.
        const auto n = static_cast<std::size_t>(inline_lines(e, bar, canvas.top));
        const double room = history_room(bar);
        fill(dl, *z.lines, col(tk.backdrop), 3.0f);
        std::size_t below = 0; // rows drawn under the line
        for (std::size_t i = session.history.size(); i-- > 0 && below < n;) {
            const std::string& text = session.history[i];
            const LineRows rows = line_rows(text, room);
            const std::size_t count = rows.count();
            const std::size_t first = below + count > n ? below + count - n : 0;
            const double top = y0 - 3.0 - 16.0 * static_cast<double>(below + count - first);
            history_rows(dl, x0 + 8.0, top, kSmall / 2.0, x1 - 8.0, col(tk.text_dim), text, rows,
                         first, count);
            below += count - first;
        }
    }

    // The bar.
    fill(dl, bar, col(tk.overlay_bg), 3.0f);
    outline(dl, bar, col(tk.overlay_border), 3.0f);
    text_at(dl, kMono, x0 + 8.0, cy, col(tk.text_dim), ">_");

    // The prompt line and the typed text. A line longer than the room before
    // the history toggle scrolls so that its end, the typed text and the
    // caret stay in view; a Lisp prompt may hold millions of characters, and
    // each piece is measured and drawn only as far as a history row shows.
    // In a right-to-left language the line reads from the right.
    const double left = x0 + 30.0;
    const double right = x1 - 26.0;
    struct Laid {
        const Piece* piece;
        std::string drawn;  // as the toolkit draws it
        std::string listed; // as the control channel lists it
        double width;
    };
    const std::vector<Piece> pieces = prompt_line(e);
    const bool rtl = reads_right_to_left(pieces);
    std::vector<Laid> laid;
    laid.reserve(pieces.size());
    std::vector<double> widths;
    widths.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        // The last piece is the typed text, drawn as typed.
        const bool typed = i + 1 == pieces.size();
        std::string drawn(
            utf8::first_chars(typed ? piece.text : piece_drawn(piece, rtl), kMaxRowChars));
        std::string listed = piece.translate
                                 ? piece_text(piece)
                                 : std::string(utf8::first_chars(piece.text, kMaxRowChars));
        const double w = text_width(kText, drawn);
        widths.push_back(w);
        laid.push_back(Laid{&piece, std::move(drawn), std::move(listed), w});
    }
    const LineLayout layout = lay_out(pieces, widths, left, right, rtl);
    std::optional<std::string> picked;
    BarRecord record{.bar = bar, .from = layout.from, .scrolled = layout.scroll > 0.0};
    // The clip reaches a few points past the room on either side: the caret
    // at either end then lies inside it, and a blink draws only the caret's
    // pixels again (a clip edge inside the blink's pixels draws the window
    // whole).
    dl->PushClipRect(v(left - 4.0, y0), v(right + 4.0, y1), true);
    for (std::size_t i = 0; i < laid.size(); ++i) {
        const Laid& l = laid[i];
        const Piece& piece = *l.piece;
        const double x = layout.at[i];
        const bool in_view = x + l.width >= left && x <= right;
        if (piece.advance) record.shown += l.listed;
        ImU32 ink = col(tk.text);
        if (piece.ink == Ink::Muted) ink = col(tk.text_muted);
        if (piece.ink == Ink::Keyword) ink = col(tk.keyword);
        if (piece.keyword && in_view) {
            ImGui::PushID("kw");
            ImGui::PushID(static_cast<int>(*piece.keyword));
            // Only the part of a chip inside the bar takes the pointer.
            const Rect chip{std::max(x, left), y0 + 3.0, std::min(x + l.width, right), y0 + 21.0};
            const Placed placed = place("chip", chip);
            if (placed.released && was_click(io, ImGuiMouseButton_Left)) picked = piece.text;
            if (placed.placed && ImGui::IsItemHovered()) {
                fill(dl, chip, col(tk.keyword_hover), 2.0f);
            }
            ImGui::PopID();
            ImGui::PopID();
        }
        if (in_view) text_at(dl, kText, x, cy, ink, l.drawn);
        // The last piece is the typed text.
        if (i + 1 == laid.size()) {
            record.typed = std::pair{x, x + l.width};
            record.typed_text = line.buffer;
        }
    }
    dl->PopClipRect();
    record.to = layout.to;
    const double x = layout.caret;
    if (picked) {
        // A refused keyword leaves the buffer as it is; the error is dropped.
        (void)session.input(zendral_engine::Input{zendral_engine::Input::Keyword{*picked}});
    }

    // The caret blinks once a second for a while after the last input. Dark,
    // it keeps its shape with no colour, so that a blink changes only the
    // colour of a few vertices and the window draws only the caret's pixels
    // again, not the canvas and everything else.
    const int caret_from = dl->VtxBuffer.Size;
    dl->AddLine(v(x + 1.0, y0 + 5.0), v(x + 1.0, y1 - 5.0), col(tk.text), 1.0f);
    if (!caret_blink(ImGui::GetTime(), line.blink_from, line.blink_seconds).lit) {
        for (int i = caret_from; i < dl->VtxBuffer.Size; ++i) dl->VtxBuffer[i].col = 0;
    }

    chevron(dl, Vec2{x1 - 14.0, cy}, !line.history_expanded, col(tk.icon_ink));
    record_bar(record);

    // The commands the typed word may mean.
    if (idle(session)) {
        const std::vector<Suggestion> found = suggestions(line.buffer);
        if (!found.empty()) {
            const double s = suggestions_top(bar, z, found.size());
            const Rect box{x0 + 24.0, s, x1, s + 20.0 * static_cast<double>(found.size())};
            fill(dl, box, col(tk.list_bg), 3.0f);
            outline(dl, box, col(tk.overlay_border), 3.0f);
            std::optional<std::string> start;
            for (std::size_t i = 0; i < found.size(); ++i) {
                const double top = s + 20.0 * static_cast<double>(i);
                ImGui::PushID("sug");
                ImGui::PushID(static_cast<int>(i));
                const bool clicked = place("row", Rect{x0 + 24.0, top, x1, top + 20.0}).released;
                const bool row_hovered = ImGui::IsItemHovered();
                ImGui::PopID();
                ImGui::PopID();
                const Rect back{x0 + 25.0, top + 1.0, x1 - 1.0, top + 19.0};
                if (row_hovered) {
                    fill(dl, back, col(tk.keyword_hover), 2.0f);
                } else if (i == 0) {
                    fill(dl, back, col(tk.list_first_bg), 2.0f);
                }
                text_at(dl, kText, x0 + 32.0, top + 10.0, col(tk.text), found[i].label);
                const std::string title = i18n::shown(tr(found[i].title));
                text_at(dl, kSmall, x1 - 8.0 - text_width(kSmall, title), top + 10.0,
                        col(tk.text_muted), title);
                if (clicked && was_click(io, ImGuiMouseButton_Left)) {
                    start = utf8::ascii_lower(found[i].name);
                }
            }
            if (start) {
                line.buffer.clear();
                e.start(*start);
            }
        }
    }

    ImGui::SetCursorScreenPos(saved_cursor);
}

} // namespace zendral_ui::cmdline
