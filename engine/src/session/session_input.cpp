// Typed input and input routing: typed text becomes an input (point-modifier
// words, transparent commands, Lisp, keywords, points, distances, text), and
// every input is routed to a pending Lisp request, the point-modifier queue,
// the selection rules of a "Select objects" prompt or the running command.
// Clicks while no command runs select directly.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/input/units.hpp"

namespace zendral_engine {

namespace utf8 = zendral_base::utf8;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_geom::Vec2;
using Kind = PointModifier::Kind;

namespace {

UserText selection_not_available() {
    return UserText("Object selection is not available yet.");
}
UserText invalid_point() {
    return UserText("Invalid point.");
}

// Directions shorter than this count as no direction.
constexpr double kTiny = 1e-9;

// A "Select objects" prompt, or the prompt of a selection mode that stands in
// for one: the selection rules apply to both.
bool is_selection_prompt(const Session& s, const std::optional<Prompt>& p) {
    if (!p || p->own_selection) return false;
    return p->accept.select || (s.select_mode && *p == s.select_mode->prompt());
}

// Text at a selection prompt that names a set of objects.
bool is_selection_word(std::string_view text) {
    for (std::string_view w : {"l", "p", "all", "last", "previous"})
        if (utf8::ascii_iequal(text, w)) return true;
    return false;
}

// The direction angle of an angle override "<a" (or "<<a", "<<<a"): the
// angle text after one "<", read like the angle of a typed polar point.
std::optional<double> override_angle(std::string_view word, const units::AngleSettings& angles) {
    std::string_view angle = word.substr(1);
    if (angle.starts_with('<')) return angles.direction("<" + std::string(angle));
    return angles.direction(angle);
}

// The set followed by more; repeats go when the selection is stored.
std::vector<Handle> with(std::vector<Handle> set, const std::vector<Handle>& more) {
    set.insert(set.end(), more.begin(), more.end());
    return set;
}

std::vector<Handle> without(std::vector<Handle> set, const std::vector<Handle>& gone) {
    std::erase_if(set,
                  [&](Handle h) { return std::find(gone.begin(), gone.end(), h) != gone.end(); });
    return set;
}

// "Angle Override: " and the angle text after the "<" characters.
void echo_angle_override(Session& s, std::string_view word) {
    const std::size_t at = word.find_first_not_of('<');
    s.echo(UserText("Angle Override: {angle}",
                     {{"angle", std::string(word.substr(std::min(at, word.size())))}}));
}

std::pair<Vec2, Vec2> corners(Vec2 a, Vec2 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

} // namespace

// --- Typed text ---

namespace {

EngineResult<void> feed_modifier_point(Session& s, Vec2 point) {
    if (s.aids.modifier_point) return s.aids.modifier_point(s, point);
    // Nothing queues modifiers without the machinery; a queue filled from
    // elsewhere is dropped rather than half applied.
    s.point_mods.clear();
    return s.input(Input{Input::Point{point}});
}

// A point-modifier word typed at a point prompt, or none.
std::optional<PointModifier> modifier_word(const Session& s, std::string_view word,
                                           const Prompt& prompt) {
    // Without the modifier machinery no word is a modifier.
    if (!s.aids.parse_modifier || !s.aids.modifier_point) return std::nullopt;
    if (word.starts_with('<')) {
        const auto angle = override_angle(word, s.angle_settings());
        if (!angle) return std::nullopt;
        PointModifier m;
        m.kind = Kind::AngleOverride;
        m.first = prompt.base.value_or(s.last_point);
        m.direction = Vec2{std::cos(*angle), std::sin(*angle)};
        return m;
    }
    return s.aids.parse_modifier(word);
}

// Typed text at the prompt in force. `lisp` is clear for the value of a Lisp
// expression typed again: its text is not evaluated once more, so a string
// that reads as the same expression cannot loop.
EngineResult<void> typed_text(Session& s, std::string_view text, bool lisp) {
    const std::optional<Prompt> prompt = s.current_prompt();
    if (!prompt) return {};
    const std::string x(utf8::trim(text));
    if (x.empty()) return s.input(Input{Input::Enter{}});
    const units::AngleSettings angles = s.angle_settings();

    // Point-modifier words, and what a distance means while a tracking or an
    // angle-override modifier waits.
    const bool selecting = is_selection_prompt(s, prompt);
    if (prompt->accept.point && !selecting && !prompt->message.starts_with("Select")) {
        const std::string_view word =
            std::string_view(x).substr(std::min(x.find_first_not_of("_'"), x.size()));
        if (!prompt->match_keyword(x)) {
            if (auto modifier = modifier_word(s, word, *prompt)) {
                const bool replaces = modifier->kind == Kind::Snap && !s.point_mods.empty() &&
                                      s.point_mods.back().kind == Kind::Snap;
                if (replaces) {
                    s.point_mods.back() = std::move(*modifier);
                } else if (s.point_mods.size() >= kMaxPointMods) {
                    s.echo(UserText("Too many point modifiers."));
                } else {
                    if (modifier->kind == Kind::AngleOverride) echo_angle_override(s, word);
                    s.point_mods.push_back(std::move(*modifier));
                }
                return {};
            }
        }
        if (!s.point_mods.empty()) {
            const PointModifier last = s.point_mods.back();
            const bool is_point = parse_point_with(x, angles, s.last_point).has_value();
            const std::optional<double> distance =
                is_point ? std::nullopt : units::parse_distance(x);
            if (last.kind == Kind::Tracking && last.first && distance) {
                // Along the axis the cursor leans to from the tracking point.
                const Vec2 from = *last.first;
                const Vec2 d = s.cursor - from;
                Vec2 step{*distance, 0.0};
                if (d.len() > kTiny) {
                    step = std::abs(d.x) >= std::abs(d.y)
                               ? Vec2{std::copysign(*distance, d.x), 0.0}
                               : Vec2{0.0, std::copysign(*distance, d.y)};
                }
                return feed_modifier_point(s, from + step);
            }
            if (last.kind == Kind::AngleOverride && (is_point || distance)) {
                s.point_mods.pop_back();
                if (distance) {
                    return feed_modifier_point(s, last.first.value_or(s.last_point) +
                                                      last.direction * *distance);
                }
            }
        }
    }

    if (x.starts_with('\'')) return s.start(x);

    // A Lisp expression typed at a prompt gives its value as the input.
    if (lisp && (x.starts_with('(') || (x.size() >= 2 && x.starts_with('!'))) &&
        !prompt->accept.text && !(s.lisp.request_prompt && s.lisp.request_prompt(s)) &&
        !(s.lisp.busy && s.lisp.busy(s))) {
        if (!s.lisp.eval) {
            s.echo(UserText("Lisp is not available yet."));
            return {};
        }
        const std::string_view program = x.starts_with('!') ? std::string_view(x).substr(1) : x;
        auto value = s.lisp.eval(s, program, false, true);
        if (!value) {
            s.echo_text(value.error());
            return {};
        }
        if (value->point) return s.input(Input{Input::Point{*value->point}});
        if (value->typed) return typed_text(s, *value->typed, false);
        if (value->other) s.echo(UserText("Invalid input: {value}", {{"value", *value->other}}));
        return {};
    }

    // Selection words are not the prompt's keywords.
    const bool word = selecting && is_selection_word(x);
    if (!word) {
        std::optional<std::string> keyword = prompt->match_keyword(x);
        if (!keyword && x.starts_with('_')) keyword = prompt->match_keyword(x.substr(1));
        // A number the prompt takes wins over a keyword that reads the same.
        if (keyword && !(prompt->accept.number && units::parse_distance(x))) {
            return s.input(Input{Input::Keyword{std::move(*keyword)}});
        }
    }

    if (prompt->accept.point && !word) {
        if (auto p = parse_point_with(x, angles, s.last_point)) {
            s.typed_polar = parse_polar_text(x, angles);
            return s.input(Input{Input::Point{*p}});
        }
        if (const auto distance = units::parse_distance(x); distance && !prompt->accept.number) {
            // Along the last track, while it still runs through the cursor.
            const auto& track = s.tracker.last_track;
            const auto alignment =
                track && track->point.dist(s.cursor) <= 1e-9 ? track->along() : std::nullopt;
            if (alignment) {
                return s.input(
                    Input{Input::Point{alignment->first + alignment->second * *distance}});
            }
            if (prompt->base) {
                // Direct distance entry: towards the cursor, held to the ortho
                // axes when ortho is on and the prompt does not ignore it.
                Vec2 toward = s.cursor;
                if (s.settings.orthomode && !prompt->no_ortho && s.aids.constrain) {
                    toward = s.aids.constrain(s, *prompt->base, s.cursor);
                }
                Vec2 direction = toward - *prompt->base;
                const double length = direction.len();
                direction = length < kTiny ? Vec2{1.0, 0.0} : direction / length;
                return s.input(Input{Input::Point{*prompt->base + direction * *distance}});
            }
        }
    }
    return s.input(Input{Input::Text{x}});
}

std::vector<Handle> with_group_mates(const Session& s, std::vector<Handle> handles) {
    if (!s.aids.expand_groups) return handles;
    return s.aids.expand_groups(s, std::move(handles));
}

// What a selection mode in progress makes of an input: none when consumed.
EngineResult<std::optional<Input>> mode_rules(Session& s, Input in) {
    using Out = EngineResult<std::optional<Input>>;
    select::SelectMode mode = std::move(*s.select_mode);
    s.select_mode.reset();

    if (mode.kind == select::SelectKind::Group) {
        const std::string* name = nullptr;
        if (auto* k = std::get_if<Input::Keyword>(&in.v)) name = &k->text;
        if (auto* t = std::get_if<Input::Text>(&in.v)) name = &t->text;
        if (name != nullptr) {
            if (!s.aids.select_group) {
                s.echo(selection_not_available());
                return Out(std::nullopt);
            }
            const std::string trimmed(utf8::trim(*name));
            if (auto members = s.aids.select_group(s, trimmed)) {
                return Out(Input{Input::Selection{std::move(*members)}});
            }
            s.echo(UserText("No group named \"{name}\".", {{"name", trimmed}}));
            return Out(std::nullopt);
        }
        if (std::holds_alternative<Input::Enter>(in.v)) return Out(std::nullopt);
        if (std::holds_alternative<Input::Cancel>(in.v)) return Out(std::move(in));
        s.echo(UserText("Invalid group name.")); // a point or a selection
        s.select_mode = std::move(mode);
        return Out(std::nullopt);
    }

    // Window, crossing, box, fence and polygons collect points.
    const auto finish = [&s](const select::SelectMode& done) -> Out {
        using select::SelectKind;
        const bool tool = done.kind == SelectKind::Fence ? bool(s.aids.select_fence)
                          : done.kind == SelectKind::WPolygon || done.kind == SelectKind::CPolygon
                              ? bool(s.aids.select_polygon)
                              : bool(s.aids.select_window);
        if (!tool) {
            s.echo(selection_not_available());
            return Out(std::nullopt);
        }
        // Too few points select nothing; the mode ends all the same.
        if (auto handles = done.select(s)) return Out(Input{Input::Selection{std::move(*handles)}});
        return Out(std::nullopt);
    };
    if (auto* p = std::get_if<Input::Point>(&in.v)) {
        if (mode.push(p->p)) return finish(mode);
        s.select_mode = std::move(mode);
        return Out(std::nullopt);
    }
    if (std::holds_alternative<Input::Enter>(in.v)) return finish(mode);
    if (std::holds_alternative<Input::Selection>(in.v) ||
        std::holds_alternative<Input::Cancel>(in.v)) {
        return Out(std::move(in));
    }
    if (auto* k = std::get_if<Input::Keyword>(&in.v); k && k->text == "Undo") {
        if (!mode.points.empty()) mode.points.pop_back();
    } else {
        s.echo(invalid_point()); // other keywords, text, deferred snaps
    }
    s.select_mode = std::move(mode);
    return Out(std::nullopt);
}

// The selection rules of a "Select objects" prompt: none when the input is
// consumed, else the input to feed (a selection, or the input unchanged).
EngineResult<std::optional<Input>> selection_rules(Session& s, Input in, const Prompt& prompt) {
    using Out = EngineResult<std::optional<Input>>;
    if (s.select_mode) return mode_rules(s, std::move(in));

    const std::string* text = nullptr;
    if (auto* k = std::get_if<Input::Keyword>(&in.v)) text = &k->text;
    if (auto* t = std::get_if<Input::Text>(&in.v)) text = &t->text;
    if (text != nullptr) {
        if (auto mode = select::SelectMode::from_keyword(*text)) {
            s.select_mode = std::move(*mode);
            s.window_corner.reset();
            return Out(std::nullopt);
        }
    }

    if (auto* t = std::get_if<Input::Text>(&in.v)) {
        const std::string_view word = utf8::trim(t->text);
        const bool own_keyword =
            std::any_of(prompt.keywords.begin(), prompt.keywords.end(),
                        [&](const std::string& k) { return utf8::ascii_iequal(word, k); });
        if (own_keyword) return Out(std::move(in));
        for (std::string_view option : {"m", "au", "auto", "multiple"})
            if (utf8::ascii_iequal(word, option)) return Out(std::nullopt);
        if (utf8::ascii_iequal(word, "si") || utf8::ascii_iequal(word, "single")) {
            s.single_select = true;
            return Out(std::nullopt);
        }
        if (!is_selection_word(word)) return Out(std::move(in));
        auto doc = s.state();
        if (!doc) return fail(doc.error());
        std::vector<Handle> handles;
        if (utf8::ascii_iequal(word, "p") || utf8::ascii_iequal(word, "previous")) {
            handles = (*doc)->previous_selection;
        } else if (const zendral_model::EntityStore* store = (*doc)->drawing->space(s.space())) {
            // Objects hidden by HIDEOBJECTS or ISOLATEOBJECTS cannot be selected.
            const zendral_model::Drawing& drawing = *(*doc)->drawing;
            std::vector<Handle> all = store->handles();
            std::erase_if(all, [&](Handle h) { return drawing.is_hidden_object(h); });
            if (utf8::ascii_iequal(word, "all")) {
                handles = std::move(all);
            } else if (!all.empty()) {
                handles = {all.back()};
            }
        }
        return Out(Input{Input::Selection{with_group_mates(s, std::move(handles))}});
    }

    if (auto* p = std::get_if<Input::Point>(&in.v)) {
        if (s.window_corner) {
            const Vec2 corner = s.window_corner->first;
            s.window_corner.reset();
            if (!s.aids.select_window) {
                s.echo(selection_not_available());
                return Out(std::nullopt);
            }
            const auto [lo, hi] = corners(corner, p->p);
            return Out(Input{Input::Selection{
                with_group_mates(s, s.aids.select_window(s, lo, hi, p->p.x < corner.x))}});
        }
        if (!s.aids.pick) {
            s.echo(selection_not_available());
            return Out(std::nullopt);
        }
        const double tolerance = s.pixel_size() * std::max(s.settings.pickbox, 1.0) * 1.5;
        if (auto hit = s.aids.pick(s, p->p, tolerance)) {
            return Out(Input{Input::Selection{with_group_mates(s, {*hit})}});
        }
        s.window_corner = std::pair{p->p, true};
        return Out(std::nullopt);
    }
    if (std::holds_alternative<Input::Cancel>(in.v)) s.window_corner.reset();
    return Out(std::move(in));
}

// Routing without the final step of `Session::input`.
EngineResult<void> route(Session& s, Input in) {
    // A pending Lisp input request takes the input and nothing else does.
    if (s.lisp.request_prompt && s.lisp.request_prompt(s)) {
        if (std::holds_alternative<Input::Cancel>(in.v)) {
            s.echo(UserText("*Cancel*"));
            if (s.lisp.raise) s.lisp.raise(s, "Function cancelled");
        } else if (s.lisp.offer) {
            s.lisp.offer(s, in);
        }
        return {};
    }

    if (!s.running) {
        if (std::holds_alternative<Input::Enter>(in.v) && s.last_command) {
            const std::string again = *s.last_command;
            return s.start(again);
        }
        return {};
    }

    // Queued point modifiers.
    while (!s.point_mods.empty()) {
        const bool pointlike = std::holds_alternative<Input::Point>(in.v) ||
                               std::holds_alternative<Input::Deferred>(in.v);
        if (s.point_mods.back().kind == Kind::AngleOverride && !pointlike) {
            s.point_mods.pop_back();
            continue;
        }
        if (auto* p = std::get_if<Input::Point>(&in.v)) return feed_modifier_point(s, p->p);
        if (auto* d = std::get_if<Input::Deferred>(&in.v)) {
            if (s.point_mods.size() == 1 && s.point_mods.front().kind == Kind::Snap) {
                s.point_mods.clear();
                break;
            }
            return feed_modifier_point(s, d->pick);
        }
        if (std::holds_alternative<Input::Enter>(in.v)) {
            const PointModifier& last = s.point_mods.back();
            if (last.kind == Kind::Tracking && last.first) {
                const Vec2 tracked = *last.first;
                s.point_mods.pop_back();
                return feed_modifier_point(s, tracked);
            }
            s.point_mods.clear();
            return {};
        }
        if (std::holds_alternative<Input::Cancel>(in.v)) {
            s.point_mods.clear();
            break;
        }
        s.echo(invalid_point()); // a keyword, text or selection
        return {};
    }

    const std::optional<Prompt> prompt = s.current_prompt();
    if (auto* d = std::get_if<Input::Deferred>(&in.v); d && !(prompt && prompt->deferred_snap)) {
        in = Input{Input::Point{d->pick}};
    }

    if (is_selection_prompt(s, prompt)) {
        auto ruled = selection_rules(s, std::move(in), *prompt);
        if (!ruled) return fail(ruled.error());
        if (!*ruled) return {};
        in = std::move(**ruled);
    }

    const auto* selected = std::get_if<Input::Selection>(&in.v);
    const bool picked_some = selected != nullptr && !selected->handles.empty();
    if (auto fed = s.feed(std::move(in)); !fed) return fed;

    // The single option ends the selection with the first objects found.
    if (s.single_select && picked_some) {
        s.single_select = false;
        if (is_selection_prompt(s, s.current_prompt())) return s.feed(Input{Input::Enter{}});
    }
    return {};
}

} // namespace

EngineResult<void> Session::typed(std::string_view text) {
    return typed_text(*this, text, true);
}

EngineResult<void> Session::input(Input in) {
    started_by_word.reset(); // the command has been given something
    EngineResult<void> result = route(*this, std::move(in));
    // A Lisp program waiting for its command to take an input goes on now.
    if (lisp.resume) lisp.resume(*this);
    return result;
}

// --- Clicks from the canvas ---

EngineResult<void> Session::idle_click(Vec2 point, bool shift) {
    const auto corner = std::exchange(window_corner, std::nullopt);
    if (!has_document()) return fail(EngineError::no_document());
    const std::vector<Handle> current_selection = selection();
    const bool add = settings.pickadd;

    std::vector<Handle> next;
    if (!corner) {
        if (!aids.pick) {
            echo(selection_not_available());
            return {};
        }
        const double tolerance = std::max(settings.pickbox, 1.0) * docs[current].view().height /
                                 std::max(canvas_size.y, 1.0) * 1.5;
        const std::optional<Handle> hit = aids.pick(*this, point, tolerance);
        if (!hit) {
            window_corner = std::pair{point, false};
            return {};
        }
        const std::vector<Handle> them = with_group_mates(*this, {*hit});
        const bool selected = std::find(current_selection.begin(), current_selection.end(), *hit) !=
                              current_selection.end();
        if (!add && !shift) {
            next = them;
        } else if (!add) {
            next = selected ? without(current_selection, them) : with(current_selection, them);
        } else if (!shift) {
            next = selected ? current_selection : with(current_selection, them);
        } else {
            next = without(current_selection, them);
        }
    } else {
        if (!aids.select_window) {
            echo(selection_not_available());
            return {};
        }
        const auto [lo, hi] = corners(corner->first, point);
        const std::vector<Handle> them =
            with_group_mates(*this, aids.select_window(*this, lo, hi, point.x < corner->first.x));
        if (!add && !shift) {
            next = them;
        } else if (add && shift) {
            next = without(current_selection, them);
        } else {
            next = with(current_selection, them);
        }
    }
    set_selection(std::move(next));
    return {};
}

EngineResult<void> Session::input_snapped(SnappedClick click) {
    // A snap hit is kept only when nothing but object-snap overrides waits:
    // any other modifier turns the clicked point into something else.
    const bool keep = std::all_of(point_mods.begin(), point_mods.end(), [](const auto& m) {
        return m.kind == Kind::Snap && m.snap != 0;
    });
    std::optional<SnapHit> saved = std::exchange(input_snap, keep ? click.hit : std::nullopt);
    // A deferred hit goes to the command as the curve it waits on.
    Input in = click.hit && click.hit->deferred ? Input{*click.hit->deferred}
               : std::holds_alternative<Input::Point>(click.input.v)
                   ? Input{Input::Point{click.point}}
                   : std::move(click.input);
    EngineResult<void> result = input(std::move(in));
    input_snap = std::move(saved);
    return result;
}

} // namespace zendral_engine
