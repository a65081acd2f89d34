// The command line's layout, its prompt line, the dynamic-input frame and the
// routes from the command line into the session.
#include "zendral_ui/cmdline/cmdline.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "i18n/rtl.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_ui/i18n/i18n.hpp"

namespace zendral_ui {

namespace dyninput {

std::optional<OptionsMenu> OptionsMenu::open(const std::vector<std::string>& keywords) {
    if (keywords.empty()) return std::nullopt;
    return OptionsMenu{keywords, 0};
}

} // namespace dyninput

namespace cmdline {

namespace utf8 = zendral_base::utf8;
using zendral_engine::Session;

namespace {

constexpr double kBarHeight = 24.0;
constexpr double kBarGap = 10.0; // between the bar and the canvas bottom
constexpr double kRow = 16.0;    // one history line
constexpr double kSuggestRow = 20.0;

// Whether a character joins a prompt piece to its neighbours: a space, or a
// bracket of the options or the default.
bool joining(char c) {
    return c == ' ' || c == '[' || c == ']' || c == '<' || c == '>';
}

// A piece cut into the spaces and brackets at its start, its words, and
// the spaces and brackets at its end.
struct Edged {
    std::string_view lead, words, trail;
};

Edged edged(std::string_view text) {
    std::size_t from = 0;
    while (from < text.size() && joining(text[from])) ++from;
    std::size_t to = text.size();
    while (to > from && joining(text[to - 1])) --to;
    return {text.substr(0, from), text.substr(from, to - from), text.substr(to)};
}

// A translated prompt piece as the toolkit must draw it when the pieces of
// the prompt line follow each other left to right: the spaces and brackets
// at a piece's edges stay where they are; the words between them read in the
// interface language's order.
std::string piece_shown(std::string_view text) {
    const Edged e = edged(text);
    return std::string(e.lead) + i18n::shown(e.words) + std::string(e.trail);
}

char mirrored(char c) {
    switch (c) {
    case '[':
        return ']';
    case ']':
        return '[';
    case '<':
        return '>';
    case '>':
        return '<';
    default:
        return c;
    }
}

// The spaces and brackets at one edge of a piece as they stand at the other
// edge in a right-to-left line: in reverse order, each bracket mirrored.
std::string flipped(std::string_view edge) {
    std::string out;
    for (auto c = edge.rbegin(); c != edge.rend(); ++c) out += mirrored(*c);
    return out;
}

// A piece as the toolkit must draw it when the pieces follow each other from
// the right: what leads it in reading order stands at its right end, so its
// edges change places and their brackets turn to face what they enclose;
// the words between them read right to left when they are translated, and
// stay as they are (a command's name, a default, a separator) when not.
std::string piece_shown_rtl(std::string_view text, bool translated) {
    const Edged e = edged(text);
    return flipped(e.trail) + (translated ? i18n::shown(e.words) : std::string(e.words)) +
           flipped(e.lead);
}

} // namespace

bool idle(const Session& session) {
    if (session.running) return false;
    return !(session.lisp.request_prompt && session.lisp.request_prompt(session).has_value());
}

Rect bar_rect(Rect canvas) {
    // As wide as the canvas less a margin on each side, up to 760 points:
    // between docked palettes the canvas is narrow, and prompts are long.
    const double w = canvas.right - canvas.left;
    const double width = std::min(760.0, std::max(w - 8.0, 0.0));
    const double cx = (canvas.left + canvas.right) / 2.0;
    const double top = canvas.bottom - kBarHeight - kBarGap;
    return Rect{cx - width / 2.0, top, cx + width / 2.0, top + kBarHeight};
}

std::uint64_t fitting_rows(Rect bar, double canvas_top) {
    return static_cast<std::uint64_t>(std::floor(std::max(bar.top - canvas_top - 8.0, 0.0) / kRow));
}

double history_room(Rect bar) {
    return std::max(bar.right - bar.left - 16.0, 0.0);
}

namespace {

// The rows the newest history lines fill, counted back from the newest
// until `enough` (or the history's start).
std::uint64_t filled_rows(const Env& env, double room, std::uint64_t enough) {
    const std::vector<std::string>& history = env.session.history;
    std::uint64_t rows = 0;
    for (std::size_t i = history.size(); i-- > 0 && rows < enough;)
        rows += env.line_rows ? std::max<std::size_t>(env.line_rows(history[i], room), 1) : 1;
    return rows;
}

} // namespace

std::uint64_t inline_lines(const Env& env, Rect bar, double canvas_top) {
    const std::uint64_t wanted =
        std::min({env.history_lines, fitting_rows(bar, canvas_top), kMaxInlineLines});
    return std::min(wanted, filled_rows(env, history_room(bar), wanted));
}

std::vector<std::string_view> wrap_rows(std::string_view line, double room,
                                        const std::function<double(char32_t)>& advance) {
    std::vector<std::string_view> rows;
    std::size_t start = 0;
    while (true) {
        // A row after a break starts at the next word.
        if (!rows.empty())
            while (start < line.size() && line[start] == ' ') ++start;
        if (start >= line.size()) break;
        double width = 0.0;
        std::size_t pos = start;
        std::size_t blank = std::string_view::npos; // the last blank inside the row
        bool full = false;
        while (pos < line.size()) {
            std::size_t next = pos;
            const char32_t c = utf8::decode(line, next);
            if (c == U' ') blank = pos;
            const double a = advance(c);
            if (pos > start && width + a > room) {
                full = true;
                break;
            }
            width += a;
            pos = next;
        }
        if (!full) {
            rows.push_back(line.substr(start));
            break;
        }
        const std::size_t end =
            line[pos] == ' ' || blank == std::string_view::npos || blank <= start ? pos : blank;
        // The blanks before the break end no row either.
        std::size_t shown = end;
        while (shown > start + 1 && line[shown - 1] == ' ') --shown;
        rows.push_back(line.substr(start, shown - start));
        start = end;
    }
    if (rows.empty()) rows.push_back(line.substr(0, 0));
    return rows;
}

double suggestions_top(Rect bar, const Zones& zones, std::size_t count) {
    return bar.top - 6.0 - kSuggestRow * static_cast<double>(count) - zones.suggest_offset;
}

Zones zones(const Env& env, Rect bar, double canvas_top, double canvas_bottom) {
    const double x0 = bar.left;
    const double x1 = bar.right;
    const double y0 = bar.top;
    const double cy = (bar.top + bar.bottom) / 2.0;

    Zones z;
    double t = y0; // the top of what stands above the bar
    if (env.line.history_expanded) {
        // As high as the history's rows, as far as half the canvas allows.
        const double most = std::max((canvas_bottom - canvas_top) / 2.0, 48.0);
        const auto enough = static_cast<std::uint64_t>(std::ceil(most / kRow));
        const double n = static_cast<double>(
            std::max<std::uint64_t>(filled_rows(env, history_room(bar) - 16.0, enough), 3));
        const double h = std::min(kRow * n + 4.0, most);
        z.window = Rect{x0, y0 - h - 4.0, x1, y0 - 2.0};
        t = y0 - h - 4.0;
    } else {
        const std::uint64_t n = inline_lines(env, bar, canvas_top);
        if (n > 0) {
            const double p = kRow * static_cast<double>(std::min(n, kMaxInlineLines));
            z.lines = Rect{x0, y0 - p - 4.0, x1, y0 - 2.0};
            z.suggest_offset = p + 6.0;
            t = y0 - p - 4.0;
        }
    }
    z.resize = Rect{x0, t - 3.0, x1, t + 3.0};
    z.toggle = Rect{x1 - 26.0, cy - 11.0, x1 - 2.0, cy + 11.0};

    double top = std::min(y0, t - 3.0);
    if (idle(env.session)) {
        const std::size_t count = suggestions(env.line.buffer).size();
        if (count > 0) top = std::min(top, suggestions_top(bar, z, count));
    }
    z.hit = Rect{x0, top, x1, bar.bottom};
    return z;
}

std::uint64_t dragged_lines(std::pair<double, std::uint64_t> drag, double pointer_y) {
    // std::round takes halves away from zero.
    const double count =
        static_cast<double>(drag.second) + std::round((drag.first - pointer_y) / kRow);
    return static_cast<std::uint64_t>(std::clamp(count, 0.0, static_cast<double>(kMaxInlineLines)));
}

std::vector<Piece> prompt_line(const Env& env) {
    const Session& s = env.session;
    std::vector<Piece> out;
    const std::optional<zendral_engine::Prompt> prompt = s.current_prompt();
    if (!prompt) {
        if (env.line.buffer.empty()) {
            out.push_back(Piece{
                .text = "Type a command", .ink = Ink::Muted, .translate = true, .advance = false});
        }
    } else {
        if (s.running && s.running->name != "grip") {
            out.push_back(
                Piece{.text = utf8::ascii_upper(s.running->name) + " ", .ink = Ink::Muted});
        }
        if (prompt->raw) {
            std::string shown = prompt->display();
            const bool spaced = !shown.empty() && shown.back() == ' ';
            out.push_back(Piece{.text = std::move(shown), .pad = spaced ? 0.0 : 4.0});
        } else {
            Piece message = message_piece(*prompt);
            const bool translated = i18n::t(message.text) != message.text;
            out.push_back(std::move(message));
            if (!prompt->keywords.empty()) {
                if (prompt->message.empty()) {
                    out.push_back(Piece{.text = " ["});
                } else {
                    // The joining word is in the message's language: a
                    // message the catalog lacks stays English, and so does
                    // its "or", rather than mixing two languages in one line.
                    out.push_back(Piece{.text = " or [", .translate = translated});
                }
                for (std::size_t i = 0; i < prompt->keywords.size(); ++i) {
                    if (i > 0) out.push_back(Piece{.text = "/"});
                    out.push_back(
                        Piece{.text = prompt->keywords[i], .ink = Ink::Keyword, .keyword = i});
                }
                out.push_back(Piece{.text = "]"});
            }
            if (prompt->default_) out.push_back(Piece{.text = " <" + *prompt->default_ + ">"});
            out.push_back(Piece{.text = ": "});
        }
    }
    out.push_back(Piece{.text = env.line.buffer});
    return out;
}

Piece message_piece(const zendral_engine::Prompt& prompt) {
    // A message that holds values is looked up by its template; the values
    // go in as they are. Line breaks around a message start its history
    // line afresh; the bar's one line shows none, and a catalog's key has
    // none.
    Piece message{.text = std::string(line_breaks_trimmed(prompt.message)), .translate = true};
    if (prompt.templated()) {
        message.text = std::string(line_breaks_trimmed(prompt.templ));
        message.values = prompt.values;
    }
    return message;
}

std::string piece_text(const Piece& piece) {
    if (!piece.translate) return piece.text;
    if (piece.values.empty()) return std::string(i18n::t(piece.text));
    std::vector<i18n::Arg> args;
    args.reserve(piece.values.size());
    for (const auto& [name, value] : piece.values) args.emplace_back(name, value);
    return i18n::format(piece.text, args);
}

std::string_view line_breaks_trimmed(std::string_view text) {
    const auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    while (!text.empty() && is_break(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_break(text.back())) text.remove_suffix(1);
    return text;
}

bool reads_right_to_left(const std::vector<Piece>& pieces) {
    if (!i18n::right_to_left()) return false;
    // The first translated piece that takes room is the prompt's message;
    // the placeholder of the idle line takes none.
    for (const Piece& piece : pieces)
        if (piece.translate && piece.advance) return piece_text(piece) != piece.text;
    return false;
}

std::string piece_drawn(const Piece& piece, bool right_to_left) {
    const std::string text = piece_text(piece);
    if (!right_to_left) return piece.translate ? piece_shown(text) : text;
    // A keyword is part of a left-to-right run.
    if (piece.keyword) return text;
    return piece_shown_rtl(text, piece.translate);
}

LineLayout lay_out(const std::vector<Piece>& pieces, const std::vector<double>& widths, double left,
                   double right, bool right_to_left) {
    LineLayout out;
    out.at.assign(pieces.size(), 0.0);
    const auto advance = [&](std::size_t i) {
        return pieces[i].advance ? widths[i] + pieces[i].pad : 0.0;
    };
    double length = 0.0;
    for (std::size_t i = 0; i < pieces.size(); ++i) length += advance(i);
    // Two points at the end keep the caret inside the room.
    out.scroll = std::max(length + 2.0 - (right - left), 0.0);
    if (!right_to_left) {
        double x = left - out.scroll;
        out.from = x;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            out.at[i] = x;
            x += advance(i);
        }
        out.to = x;
        out.caret = x;
        return out;
    }
    // From the right edge leftwards in reading order; the keywords and the
    // slashes between them are one left-to-right run, in their own order.
    // A line too long for the room scrolls the other way, so that its end,
    // the typed text and the caret, stays in view at the left.
    double x = right + out.scroll;
    out.to = x;
    for (std::size_t i = 0; i < pieces.size();) {
        std::size_t end = i + 1;
        if (pieces[i].keyword)
            while (end < pieces.size() && (pieces[end].keyword || (pieces[end].text == "/" &&
                                                                   end + 1 < pieces.size() &&
                                                                   pieces[end + 1].keyword)))
                ++end;
        double run = 0.0;
        for (std::size_t j = i; j < end; ++j) run += advance(j);
        x -= run;
        double at = x;
        for (std::size_t j = i; j < end; ++j) {
            out.at[j] = at;
            at += advance(j);
        }
        i = end;
    }
    out.from = x;
    // The caret follows the typed text, the last piece: at its right end, as
    // the typed text reads left to right.
    out.caret = pieces.empty() ? x : out.at.back() + widths.back();
    return out;
}

std::optional<DynFrame> dyn_frame(const Env& env) {
    const Session& s = env.session;
    if (!s.settings.dynmode || env.window_selecting) return std::nullopt;
    const std::optional<zendral_engine::Prompt> prompt = s.current_prompt();
    if (!prompt || !prompt->accept.point || prompt->accept.select) return std::nullopt;
    if (prompt->message.starts_with("Select")) return std::nullopt;
    return DynFrame{prompt->base, s.settings.dynpiCartesian, s.settings.dynpiAbsolute};
}

void capture_tab(std::vector<InputEvent>& events) {
    std::vector<InputEvent> out;
    out.reserve(events.size());
    for (InputEvent& e : events) {
        if (const auto* k = std::get_if<KeyEvent>(&e); k && k->key == Key::Tab) {
            if (k->pressed) out.emplace_back(TextInput{"\t"});
            continue;
        }
        out.push_back(std::move(e));
    }
    events = std::move(out);
}

void send_line(Session& session, std::string_view line) {
    if (auto r = session.cmdline(line); !r) session.echo(r.error());
}

std::optional<nlohmann::json> ui_command(CmdLine& line, std::uint64_t& history_lines,
                                         std::string_view id, const nlohmann::json& args) {
    if (id == "ui.toggle.history") {
        const auto on = args.is_object() ? args.find("on") : args.end();
        if (args.is_object() && on != args.end() && on->is_boolean()) {
            line.history_expanded = on->get<bool>();
        } else {
            line.history_expanded = !line.history_expanded;
        }
        return nlohmann::json{{"on", line.history_expanded}};
    }
    if (id == "ui.cmdline.lines") {
        // Only a whole, non-negative JSON number counts; anything else keeps
        // the value and answers it.
        if (args.is_object()) {
            const auto lines = args.find("lines");
            if (lines != args.end() && lines->is_number_integer() &&
                (lines->is_number_unsigned() || lines->get<std::int64_t>() >= 0)) {
                history_lines = std::min(lines->get<std::uint64_t>(), kMaxInlineLines);
            }
        }
        return nlohmann::json{{"lines", history_lines}};
    }
    return std::nullopt;
}

} // namespace cmdline
} // namespace zendral_ui
