// The typed MVIEW: asks for corners, a count and arrangement, a configuration
// to restore, an object or polygon to clip by, or viewports to switch, and
// hands the answers to the JSON routines, so that the checks and the undo
// step are the same as from JSON. The steps before the last change nothing.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/layout/layout_polygon.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_create.hpp"
#include "cmd/layout/vp_place.hpp"
#include "cmd/view/vports.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::layout::viewports {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Handle;
namespace utf8 = zendral_base::utf8;

EngineError mv_point_or_keyword() {
    return EngineError::message(UserText("Requires a point or option keyword."));
}

EngineError mv_invalid_keyword() {
    return EngineError::message(UserText("Invalid option keyword."));
}

// Shared by the polygon and the picked object, each of which makes exactly one viewport, so no
// count is given.
UserText mv_clipped() {
    return UserText("Viewport created, zoomed to the model extents.");
}
// Enter is let through at the point prompts and each step gives it its own meaning: Fit at a first
// corner, the end of the list when picking viewports, and nothing at an opposite corner.
constexpr Accept kMvPointAccept{.point = true, .enter = true};
// A configuration name is quoted by at most this many characters.
constexpr std::size_t kMvQuotedName = 64;

// A keyword or typed text, trimmed, letter case kept; none for other inputs.
std::optional<std::string> mv_typed(const Input& in) {
    if (const auto* k = std::get_if<Input::Keyword>(&in.v)) return std::string(utf8::trim(k->text));
    if (const auto* t = std::get_if<Input::Text>(&in.v)) return std::string(utf8::trim(t->text));
    return std::nullopt;
}

// Lowering the letters lets "Fit", "FIT" and "fit" compare equal. Inputs that are neither keyword
// nor text stay none, which callers use to tell a wrong word from, say, a selection.
std::optional<std::string> mv_word(const Input& in) {
    if (auto t = mv_typed(in)) return utf8::ascii_lower(*t);
    return std::nullopt;
}

// The pointer aims into `in` and is null for inputs other than points.
const Vec2* mv_point(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p ? &p->p : nullptr;
}

bool mv_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

// The corners may come in any order: (8, 2) and (3, 6) give min (3, 2) and max (8, 6).
Bounds2 mv_span(Vec2 a, Vec2 b) {
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// `args` with "p1" and "p2" at the rectangle's lower-left and upper-right.
json mv_with_rect(json args, const std::optional<Bounds2>& rect) {
    // Without a rectangle the arguments carry neither corner, which is how the Fit choice is
    // passed on.
    if (rect) {
        args["p1"] = json::array({rect->min.x, rect->min.y});
        args["p2"] = json::array({rect->max.x, rect->max.y});
    }
    return args;
}

zendral_model::Entity mv_outline(const Session& session, const Bounds2& r) {
    zendral_model::LwPolyline pl;
    // Runs from the lower-left corner through lower-right and upper-right to upper-left. The
    // closed flag supplies the fourth edge, so the first corner is not repeated.
    pl.vertices = {
        zendral_geom::PolyVertex::make(r.min), zendral_geom::PolyVertex::make({r.max.x, r.min.y}),
        zendral_geom::PolyVertex::make(r.max), zendral_geom::PolyVertex::make({r.min.x, r.max.y})};
    pl.closed = true;
    // Takes the session's current common properties. The outline is only returned from preview()
    // and is not added to the drawing here.
    return {{}, session.current_common(), zendral_model::EntityKind{std::move(pl)}};
}

// How many handles a result lists under "viewports".
std::size_t mv_made(const JsonValue& result) {
    const json& r = result.get();
    // A result that is not an object starts at end() and so counts as 0, as does a missing or
    // non-array "viewports". The tests below must keep this order, since `it` may be read only
    // when it is not end().
    const auto it = r.is_object() ? r.find("viewports") : r.end();
    return it != r.end() && it->is_array() ? it->size() : 0;
}

json mv_hex_list(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

// The last viewport of the current space, other than the sheet itself, that
// holds the sheet point; viewports that are off count, so that they can be
// picked to switch them on.
std::optional<Handle> any_viewport_at(const Session& session, Vec2 point) {
    auto doc = session.state();
    if (!doc || !(*doc)->drawing) return std::nullopt;
    const zendral_model::Drawing& d = *(*doc)->drawing;
    const auto* store = d.space(session.space());
    if (store == nullptr) return std::nullopt;
    std::optional<Handle> found;
    for (const auto& e : *store) {
        const auto* vp = e->kind.get<zendral_model::Viewport>();
        // The loop does not stop at the first hit: a later one overwrites `found`, so where
        // viewports overlap, the later one in the space's order is picked.
        if (vp != nullptr && vp->id != 1 && contains(d, e->handle, *vp, point)) found = e->handle;
    }
    return found;
}

} // namespace

namespace stage {
// Each step is a type holding only what that step needs, so replacing the stage also discards the
// answers of the step left behind.
struct Corner {};
// Reached only after the user has typed a count of 2 or 3.
struct Arrangement {};
struct OppositeCorner {
    // Sheet point of the first corner. It is also the prompt's base point and the fixed corner of
    // the preview.
    Vec2 first;
};
struct PolygonPoints {
    PolygonInput polygon;
};
struct ClipObject {};
// Comes before the picking, so that PickViewports already knows which lock value to set.
struct LockChoice {};
struct ConfigName {};
struct RestoreCorner {
    // Already found among the configurations by config_name(), so the corner steps do not check it
    // again.
    std::string name;
};
struct RestoreOpposite {
    std::string name;
    Vec2 first;
};
enum class PickKind { On, Off, Lock };
struct PickViewports {
    // In the order picked and without repeats, whether they came from points or selections.
    std::vector<Handle> handles;
    bool lock = false; // the lock value, for PickKind::Lock
    PickKind kind = PickKind::On;
};
} // namespace stage

// The step MVIEW is at, with what it has gathered so far.
using Stage =
    std::variant<stage::Corner, stage::Arrangement, stage::OppositeCorner, stage::PolygonPoints,
                 stage::ClipObject, stage::LockChoice, stage::ConfigName, stage::RestoreCorner,
                 stage::RestoreOpposite, stage::PickViewports>;

// A state machine: prompt(), input() and preview() each visit `stage_`, and input() either moves
// to another stage or calls a routine that makes the change and ends with Done. `count_` and
// `arrangement_` sit outside the stage because they are chosen before the corners and must survive
// the moves between Corner, Arrangement and OppositeCorner.
class MviewM final : public Interactive {
  public:
    // `count` presets the number of viewports, `options` says whether the first prompt takes more
    // than a point or Fit, and `stage` lets a command start past the first corner.
    MviewM(unsigned count, bool options, Stage stage)
        : stage_(std::move(stage)), count_(count), options_(options) {}

    std::string name() const override { return "MVIEW"; }

    EngineResult<Step> begin(Session& session) override {
        auto doc = session.state_mut();
        if (!doc) return fail(doc.error());
        // Checked before the active viewport is dropped, so running the command on the Model tab
        // leaves the state as it was.
        if (!(*doc)->layout) {
            session.echo(
                UserText("** Command not allowed in Model Tab ** (switch to a layout first)"));
            return Step::Done;
        }
        // The command works on the sheet: leave the viewport the user worked
        // through (or forget one that no longer exists).
        (*doc)->active_viewport.reset();
        return Step::Continue;
    }

    Prompt prompt(const Session&) override {
        using namespace stage;
        return std::visit(
            zendral_base::Overloaded{
                [&](const Corner&) {
                    // The full list of options is shown only while the count is 1. Once 2, 3 or 4
                    // is chosen the same stage asks for the first corner of the area, with Fit as
                    // the only keyword.
                    if (options_ && count_ == 1)
                        return Prompt::make("Specify corner of viewport", kMvPointAccept)
                            .kw({"ON", "OFF", "Fit", "Lock", "Object", "Polygonal", "Restore", "2",
                                 "3", "4"})
                            .with_default("Fit");
                    return Prompt::make("Specify first corner", kMvPointAccept)
                        .kw({"Fit"})
                        .with_default("Fit");
                },
                [&](const Arrangement&) {
                    // Two viewports can only be split one way or the other; the larger list is for
                    // three, where one of them takes a side. arrangement() checks the answer
                    // against matching lists.
                    if (count_ == 2)
                        return Prompt::make("Enter viewport arrangement", {.enter = true})
                            .kw({"Horizontal", "Vertical"})
                            .with_default("Vertical");
                    return Prompt::make("Enter viewport arrangement", {.enter = true})
                        .kw({"Horizontal", "Vertical", "Above", "Below", "Left", "Right"})
                        .with_default("Right");
                },
                [](const OppositeCorner& o) {
                    Prompt p = Prompt::make("Specify opposite corner", kMvPointAccept);
                    p.base = o.first;
                    return p;
                },
                [](const PolygonPoints& p) { return p.polygon.prompt(); },
                [](const ClipObject&) {
                    return Prompt::make("Select object to clip viewport", kMvPointAccept);
                },
                [](const LockChoice&) {
                    // Has no default: Enter is refused here, so a lock value must be chosen.
                    return Prompt::make("Lock the view of viewports?", {.enter = true})
                        .kw({"ON", "OFF"});
                },
                [](const ConfigName&) {
                    return Prompt::make("Enter viewport configuration name",
                                        {.text = true, .enter = true})
                        .kw({"?"})
                        .with_default("*Active");
                },
                [](const RestoreCorner&) {
                    return Prompt::make("Specify first corner", kMvPointAccept)
                        .kw({"Fit"})
                        .with_default("Fit");
                },
                [](const RestoreOpposite& r) {
                    Prompt p = Prompt::make("Specify opposite corner", kMvPointAccept);
                    p.base = r.first;
                    return p;
                },
                [](const PickViewports&) {
                    return Prompt::make("Select viewports", kMvPointAccept);
                },
            },
            stage_);
    }

    EngineResult<Step> input(Session& session, Input in) override {
        using namespace stage;
        // The answers so far live only in this object, so leaving needs no undo. The viewport left
        // in begin() is not entered again.
        if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
        // The handlers get references into `stage_`. Assigning a new stage destroys what they
        // refer to, so a handler must read or copy its data first and not touch the reference
        // afterwards.
        return std::visit(zendral_base::Overloaded{
                              [&](Corner&) { return corner(session, in); },
                              [&](Arrangement&) { return arrangement(in); },
                              [&](OppositeCorner& o) -> EngineResult<Step> {
                                  if (const Vec2* p = mv_point(in))
                                      return create(session, mv_span(o.first, *p));
                                  // Enter, words and selections are passed over, and the prompt
                                  // for the opposite corner comes again.
                                  return Step::Continue;
                              },
                              [&](PolygonPoints& p) { return polygon(session, p, in); },
                              [&](ClipObject&) { return clip_object(session, in); },
                              [&](LockChoice&) -> EngineResult<Step> {
                                  const auto w = mv_word(in);
                                  // An empty optional equals neither word, so Enter or a point
                                  // falls through to the refusal.
                                  if (w == "on" || w == "off") {
                                      stage_ = PickViewports{{}, *w == "on", PickKind::Lock};
                                      return Step::Continue;
                                  }
                                  return fail(mv_invalid_keyword());
                              },
                              [&](ConfigName&) { return config_name(session, in); },
                              [&](RestoreCorner& r) -> EngineResult<Step> {
                                  if (const Vec2* p = mv_point(in)) {
                                      // The new stage is built completely, with its own copy of
                                      // the name, before the assignment ends the life of `r`.
                                      stage_ = RestoreOpposite{r.name, *p};
                                      return Step::Continue;
                                  }
                                  const auto w = mv_word(in);
                                  if (mv_enter(in) || w == "f" || w == "fit")
                                      return restore(session, r.name, std::nullopt);
                                  // A word that means nothing here is an error, while an input
                                  // without a word, such as a selection, just repeats the
                                  // question.
                                  if (w) return fail(mv_point_or_keyword());
                                  return Step::Continue;
                              },
                              [&](RestoreOpposite& r) -> EngineResult<Step> {
                                  if (const Vec2* p = mv_point(in))
                                      return restore(session, r.name, mv_span(r.first, *p));
                                  return Step::Continue;
                              },
                              [&](PickViewports& p) { return pick(session, p, in); },
                          },
                          stage_);
    }

    std::vector<zendral_model::Entity> preview(const Session& session, Vec2 cursor) override {
        std::vector<zendral_model::Entity> out;
        if (const auto* o = std::get_if<stage::OppositeCorner>(&stage_)) {
            // Uses the same count and arrangement that create() hands over. After "3" and an
            // arrangement, split is asked for three rectangles and each one is outlined.
            for (const Bounds2& r :
                 split(mv_span(o->first, cursor), static_cast<int>(count_), arrangement_))
                out.push_back(mv_outline(session, r));
        } else if (const auto* p = std::get_if<stage::PolygonPoints>(&stage_)) {
            out = p->polygon.preview(cursor);
            // The polygon helper does not know the session, so the current common properties are
            // filled in afterwards.
            for (auto& e : out) e.common = session.current_common();
        } else if (const auto* r = std::get_if<stage::RestoreOpposite>(&stage_)) {
            // The stage holds only the name, so the tiles are looked up on each call. If the
            // configuration has gone in the meantime, nothing is drawn.
            const auto tiles = view::vports::config_tiles(session, r->name);
            if (!tiles) return out;
            const Bounds2 rect = mv_span(r->first, cursor);
            // At most kMostRestoredTiles outlines are made, which bounds the work per cursor
            // position for a large configuration.
            const std::size_t n = std::min(tiles->size(), kMostRestoredTiles);
            for (std::size_t i = 0; i < n; ++i)
                if (const auto box = tile_rect((*tiles)[i], rect))
                    out.push_back(mv_outline(session, *box));
        }
        return out;
    }

  private:
    Stage stage_;
    // Goes from 1 to the typed 2, 3 or 4 in corner(), or is preset by the start function. It is
    // not set back when a creation is refused.
    unsigned count_ = 1;
    // False for the commands with a preset count, whose first corner takes just a point or Fit.
    bool options_ = true;
    // The lower-case word as typed, short or long, such as "v" or "vertical". Empty when Enter was
    // pressed or the question was never asked; it is then passed on empty.
    std::string arrangement_;

    EngineResult<Step> corner(Session& session, const Input& in) {
        using namespace stage;
        if (const Vec2* p = mv_point(in)) {
            stage_ = OppositeCorner{*p};
            return Step::Continue;
        }
        const auto w = mv_word(in);
        // Enter means Fit, as the prompt's default says. This is tested before `options_`, so Fit
        // works for the preset counts as well.
        if (mv_enter(in) || w == "f" || w == "fit") return create(session, std::nullopt);
        if (!w) return Step::Continue; // a selection: ask again
        const auto refuse = [] { return fail(mv_point_or_keyword()); };
        // From here on the words are options or counts, which the commands with a preset count do
        // not take.
        if (!options_) return refuse();
        if (*w == "2" || *w == "3" || *w == "4") {
            // The digit's distance from '0' is the count, so "3" gives 3. The test above lets only
            // these three digits through.
            count_ = static_cast<unsigned>((*w)[0] - '0');
            // Four viewports need no arrangement, so the stage stays Corner and the next prompt
            // asks for the area at once.
            if (count_ != 4) stage_ = Arrangement{};
        } else if (*w == "on") {
            // The lock value is a placeholder here; pick() reads it only for PickKind::Lock.
            stage_ = PickViewports{{}, false, PickKind::On};
        } else if (*w == "off") {
            stage_ = PickViewports{{}, false, PickKind::Off};
        } else if (*w == "l" || *w == "lock") {
            stage_ = LockChoice{};
        } else if (*w == "o" || *w == "object") {
            stage_ = ClipObject{};
        } else if (*w == "p" || *w == "polygonal") {
            stage_ = PolygonPoints{};
        } else if (*w == "r" || *w == "restore") {
            stage_ = ConfigName{};
        } else {
            return refuse();
        }
        return Step::Continue;
    }

    EngineResult<Step> arrangement(const Input& in) {
        static constexpr std::string_view kTwo[] = {"h", "v", "horizontal", "vertical"};
        static constexpr std::string_view kThree[] = {"h",     "v",     "a",          "b",
                                                      "l",     "r",     "horizontal", "vertical",
                                                      "above", "below", "left",       "right"};
        std::string chosen;
        if (!mv_enter(in)) {
            const auto w = mv_word(in);
            const auto accepted = [&](auto& list) {
                // `w` is tested first because a point or a selection has no word to compare.
                return w && std::find(std::begin(list), std::end(list), *w) != std::end(list);
            };
            // "above" is accepted for three viewports and refused for two. The stage does not
            // change on a refusal, so the question is asked again.
            if (!(count_ == 2 ? accepted(kTwo) : accepted(kThree)))
                return fail(mv_invalid_keyword());
            chosen = *w;
        }
        arrangement_ = std::move(chosen);
        // Back to the first corner. As `count_` is no longer 1, the prompt now offers only Fit
        // besides a point.
        stage_ = stage::Corner{};
        return Step::Continue;
    }

    EngineResult<Step> polygon(Session& session, stage::PolygonPoints& p, const Input& in) {
        auto got = p.polygon.input(in);
        // The stage is kept, so an input the polygon cannot use does not cost the points given so
        // far.
        if (!got) return fail(got.error());
        // A success without a value means that the polygon is not finished yet. Only a finished
        // one goes on to the routine below.
        if (!*got) return Step::Continue;
        // The first star opens the result and the second the optional inside it, both of which
        // were checked above.
        auto made = mview_polygonal(session, points_json(**got));
        if (!made) {
            // Destroys the polygon that `p` refers to, so `p` must not be used after this.
            stage_ = stage::Corner{};
            return fail(made.error());
        }
        session.echo(mv_clipped());
        return Step::Done;
    }

    EngineResult<Step> clip_object(Session& session, const Input& in) {
        if (const Vec2* p = mv_point(in)) {
            const auto picked = curves::pick_at(session, *p);
            if (!picked) {
                session.echo(UserText("No object found."));
                // The stage is unchanged, so the user can try another point.
                return Step::Continue;
            }
            auto made = mview_object(session, json{{"object", picked->hex()}});
            if (!made) return fail(made.error());
            session.echo(mv_clipped());
            return Step::Done;
        }
        if (const auto* sel = std::get_if<Input::Selection>(&in.v);
            sel && sel->handles.size() == 1) {
            auto made = mview_object(session, json{{"object", sel->handles.front().hex()}});
            if (!made) {
                stage_ = stage::Corner{};
                return fail(made.error());
            }
            return Step::Done;
        }
        return Step::Continue;
    }

    EngineResult<Step> config_name(Session& session, const Input& in) {
        std::string name;
        if (mv_enter(in)) {
            name = "*Active";
        } else if (auto typed = mv_typed(in); typed && !typed->empty()) {
            name = std::move(*typed);
        } else {
            return Step::Continue;
        }
        if (name == "?") {
            const std::vector<std::string> names = view::vports::config_names(session);
            std::string line;
            // Joins the names on one line: "A" and "B" give "A, B". Listing does not leave the
            // step, so a name can be typed next.
            for (const std::string& n : names) line += (line.empty() ? "" : ", ") + n;
            if (names.empty())
                session.echo(UserText("No saved viewport configurations."));
            else
                session.echo(std::move(line));
            return Step::Continue;
        }
        // Looked up before any corner is asked for, so a mistyped name is reported at once and can
        // be typed again at the same prompt.
        if (!view::vports::config_tiles(session, name))
            return fail(EngineError::message(
                UserText("Could not find viewport configuration \"{name}\".",
                         {{"name", std::string(utf8::first_chars(name, kMvQuotedName))}})));
        stage_ = stage::RestoreCorner{std::move(name)};
        return Step::Continue;
    }

    EngineResult<Step> pick(Session& session, stage::PickViewports& p, const Input& in) {
        if (mv_enter(in)) {
            // Enter with nothing picked ends the command without calling a routine.
            if (p.handles.empty()) return Step::Done;
            // On and Off share one routine and differ in its last argument, while Lock has its own
            // and sends the value chosen at LockChoice.
            EngineResult<JsonValue> done =
                p.kind == stage::PickKind::Lock
                    ? mview_lock(session,
                                 json{{"handles", mv_hex_list(p.handles)}, {"locked", p.lock}})
                    : mview_on(session, json{{"handles", mv_hex_list(p.handles)}},
                               p.kind == stage::PickKind::On);
            if (!done) {
                // This ends the life of `p` and its handles. The error is still readable because
                // `done` is a separate object.
                stage_ = stage::Corner{};
                return fail(done.error());
            }
            return Step::Done;
        }
        std::vector<Handle> found;
        if (const auto* sel = std::get_if<Input::Selection>(&in.v)) {
            auto doc = session.state();
            if (doc && (*doc)->drawing)
                found = viewports_in(*(*doc)->drawing, session.space(), sel->handles);
        } else if (const Vec2* at = mv_point(in)) {
            if (const auto h = any_viewport_at(session, *at)) found.push_back(*h);
        }
        const std::size_t before = p.handles.size();
        for (Handle h : found)
            if (std::find(p.handles.begin(), p.handles.end(), h) == p.handles.end())
                p.handles.push_back(h);
        if (p.handles.size() > before)
            session.echo(
                UserText("{n} viewport(s) selected.", {{"n", std::to_string(p.handles.size())}}));
        else
            session.echo(UserText("No viewport found there."));
        return Step::Continue;
    }

    EngineResult<Step> create(Session& session, const std::optional<Bounds2>& rect) {
        const json args =
            mv_with_rect(json{{"count", count_}, {"arrangement", arrangement_}}, rect);
        auto made = layout::mview(session, args, count_, "mview");
        if (!made) {
            // Returns to the first corner with count and arrangement kept, so after a refusal only
            // the area has to be given again.
            stage_ = stage::Corner{};
            return fail(made.error());
        }
        session.echo(UserText("{n} viewport(s) created, zoomed to the model extents.",
                              {{"n", std::to_string(mv_made(*made))}}));
        return Step::Done;
    }

    EngineResult<Step> restore(Session& session, const std::string& name,
                               const std::optional<Bounds2>& rect) {
        const json args = mv_with_rect(json{{"option", "restore"}, {"name", name}}, rect);
        auto made = mview_restore(session, args);
        if (!made) {
            // `name` refers into the stage that this assignment destroys, so it must not be read
            // after it. The success message below may use it because that path leaves `stage_`
            // untouched.
            stage_ = stage::Corner{};
            return fail(made.error());
        }
        session.echo(UserText("{n} viewport(s) restored from \"{name}\".",
                              {{"n", std::to_string(mv_made(*made))}, {"name", name}}));
        return Step::Done;
    }
};

} // namespace zendral_engine::cmd::layout::viewports

namespace zendral_engine::cmd::layout {

namespace {

using viewports::MviewM;
using viewports::Stage;

EngineResult<std::unique_ptr<Interactive>> mv_start(unsigned count, bool options, Stage stage) {
    return std::unique_ptr<Interactive>(std::make_unique<MviewM>(count, options, std::move(stage)));
}

// On a layout tab the numbered rows make paper viewports, elsewhere tiles.
EngineResult<std::unique_ptr<Interactive>> mv_by_tab(const Session& session,
                                                     std::optional<unsigned> count) {
    const bool layout_tab =
        session.has_document() && session.docs[session.current].layout.has_value();
    if (!layout_tab) {
        std::optional<std::size_t> preset;
        // Copied by hand because the tile command takes an optional of another integer type; no
        // count stays no count.
        if (count) preset = *count;
        return view::vports::vports_machine(preset);
    }
    if (!count) return mv_start(1, true, viewports::stage::Corner{});
    // A preset 2 or 3 starts at the corner without asking for an arrangement, so an empty one is
    // handed to the creation routine.
    return mv_start(*count, false, viewports::stage::Corner{});
}

} // namespace

EngineResult<std::unique_ptr<Interactive>> start_mview(const Session&) {
    // Does not look at the tab, unlike the numbered commands: on the Model tab the machine starts
    // and begin() ends it with a message.
    return mv_start(1, true, viewports::stage::Corner{});
}
EngineResult<std::unique_ptr<Interactive>> start_mview_polygonal(const Session&) {
    // Starts at the polygon with the options enabled, so if the polygon is refused the user lands
    // at the full first prompt of MVIEW.
    return mv_start(1, true, viewports::stage::PolygonPoints{});
}
EngineResult<std::unique_ptr<Interactive>> start_vports(const Session& session) {
    return mv_by_tab(session, std::nullopt);
}
EngineResult<std::unique_ptr<Interactive>> start_vports_1(const Session& session) {
    // Not the same as passing no count: on a layout tab a preset 1 turns the option keywords off
    // and leaves a point or Fit.
    return mv_by_tab(session, 1);
}
EngineResult<std::unique_ptr<Interactive>> start_vports_2(const Session& session) {
    return mv_by_tab(session, 2);
}
EngineResult<std::unique_ptr<Interactive>> start_vports_3(const Session& session) {
    return mv_by_tab(session, 3);
}
EngineResult<std::unique_ptr<Interactive>> start_vports_4(const Session& session) {
    return mv_by_tab(session, 4);
}

} // namespace zendral_engine::cmd::layout
