// The typed VPCLIP: asks for a viewport (unless one is selected or active),
// then for the clipping object, a polygon drawn point by point, or the
// deletion of the clip, and hands the answer to the "vpclip" runner. Every
// change goes through that runner, so the checks are the same as from JSON
// and a refused clip leaves nothing behind.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/draw/curves.hpp"
#include "cmd/layout/layout_polygon.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_place.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::layout::viewports {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_model::Handle;
using zendral_model::Viewport;
namespace utf8 = zendral_base::utf8;

// Runs typed VPCLIP as a small state machine whose whole memory is the variant step_: choosing a
// viewport, choosing its boundary, or drawing a polygon. The starter makes an empty machine, begin
// may skip the first step when a viewport is already known, and input then passes each answer to
// the method for the current step. The steps only gather handles and points; the drawing changes
// when one of them calls run_vpclip with JSON arguments. After a refused polygon or deletion the
// machine returns to choosing a viewport.
constexpr Accept kVpclipPick{.point = true, .enter = true};

class VpclipM final : public Interactive {
  public:
    std::string name() const override { return "VPCLIP"; }

    Prompt prompt(const Session& session) override {
        return std::visit(zendral_base::Overloaded{
                              [](const AtViewport&) {
                                  return Prompt::make("Select viewport to clip", kVpclipPick);
                              },
                              [&](const AtBoundary& b) {
                                  std::vector<std::string> keywords{"Polygonal"};
                                  // Looked up afresh for each prompt, so Delete is offered only
                                  // while the viewport has a clip.
                                  if (linked(session, b.viewport)) keywords.emplace_back("Delete");
                                  return Prompt::make("Select clipping object", kVpclipPick)
                                      .kw(std::move(keywords))
                                      .with_default("Polygonal");
                              },
                              [](const AtPolygon& p) { return p.polygon.prompt(); },
                          },
                          step_);
    }

    // Needs a current layout, since the viewports searched are those of its paper space. A missing
    // document and the Model tab get the same message, and the command ends as Done, not as an
    // error.
    EngineResult<Step> begin(Session& session) override {
        auto state = session.state_mut();
        if (!state || !(*state)->layout) {
            session.echo(UserText("** Command not allowed in Model Tab ** (switch to a layout first)"));
            return Step::Done;
        }
        DocState& doc = **state;
        const auto chosen =
            viewports_in(*doc.drawing, zendral_model::Space::paper(*doc.layout), doc.selection);
        std::optional<Handle> target;
        // The selection wins over the active viewport, and of several selected viewports the first
        // one returned is taken. An active viewport with id 1 is not accepted, so in that case the
        // command asks.
        if (!chosen.empty()) {
            target = chosen.front();
        } else if (auto active = doc.active_viewport_data(); active && active->second.id != 1) {
            target = active->first;
        }
        if (target) {
            // Back in paper space, where the boundary is picked.
            doc.active_viewport.reset();
            step_ = AtBoundary{*target};
        }
        return Step::Continue;
    }

    EngineResult<Step> input(Session& session, Input in) override {
        if (std::holds_alternative<Input::Cancel>(in.v)) return Step::Cancelled;
        if (auto* at = std::get_if<AtViewport>(&step_)) return choose_viewport(session, *at, in);
        if (auto* at = std::get_if<AtBoundary>(&step_)) {
            // Copied out because choose_boundary may assign step_, which destroys the object that
            // at points to.
            const Handle viewport = at->viewport;
            return choose_boundary(session, viewport, in);
        }
        // Only the polygon step is left here; std::get would throw for a new step not handled
        // above.
        return draw_polygon(session, std::get<AtPolygon>(step_), in);
    }

    std::vector<zendral_model::Entity> preview(const Session& session,
                                               zendral_geom::Vec2 cursor) override {
        const auto* at = std::get_if<AtPolygon>(&step_);
        if (at == nullptr) return {};
        std::vector<zendral_model::Entity> shapes = at->polygon.preview(cursor);
        // Gives the preview the current entity properties, the same ones add_boundary puts on a
        // finished polyline.
        for (auto& e : shapes) e.common = session.current_common();
        return shapes;
    }

  private:
    struct AtViewport {};
    struct AtBoundary {
        Handle viewport;
    };
    struct AtPolygon {
        Handle viewport;
        PolygonInput polygon;
    };
    // Starts as its first alternative, AtViewport, so a machine for which begin finds no target
    // asks for a viewport.
    std::variant<AtViewport, AtBoundary, AtPolygon> step_;

    // Whether the viewport names a boundary (any handle, itself included);
    // false when it cannot be found.
    static bool linked(const Session& session, Handle viewport) {
        auto state = session.state();
        if (!state) return false;
        const auto* e = (*state)->drawing->entity(viewport);
        const Viewport* vp = e != nullptr ? (*e)->kind.get<Viewport>() : nullptr;
        return vp != nullptr && vp->clip.has_value();
    }

    // A point takes the topmost viewport under it, a selection its first viewport. A miss is
    // reported and asked again, Enter ends the command with nothing changed, and keywords or text
    // are ignored.
    EngineResult<Step> choose_viewport(Session& session, AtViewport, const Input& in) {
        std::optional<Handle> found;
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            found = viewport_at(session, p->p);
        } else if (const auto* sel = std::get_if<Input::Selection>(&in.v)) {
            auto state = session.state();
            if (state && (*state)->layout) {
                const auto chosen =
                    viewports_in(*(*state)->drawing, zendral_model::Space::paper(*(*state)->layout),
                                 sel->handles);
                if (!chosen.empty()) found = chosen.front();
            }
        } else if (std::holds_alternative<Input::Enter>(in.v)) {
            return Step::Done;
        } else {
            return Step::Continue;
        }
        if (!found) {
            session.echo(UserText("No viewport found there."));
            return Step::Continue;
        }
        step_ = AtBoundary{*found};
        return Step::Continue;
    }

    EngineResult<Step> choose_boundary(Session& session, Handle viewport, const Input& in) {
        if (const auto* p = std::get_if<Input::Point>(&in.v)) {
            const auto picked = curves::pick_at(session, p->p);
            if (!picked) {
                session.echo(UserText("No object found."));
                return Step::Continue;
            }
            return clip_by(session, viewport, *picked);
        }
        if (const auto* sel = std::get_if<Input::Selection>(&in.v)) {
            // None or several objects are passed over without a message, and the same prompt
            // stays.
            if (sel->handles.size() != 1) return Step::Continue;
            return clip_by(session, viewport, sel->handles.front());
        }
        // Enter must do what the prompt shows as its default, Polygonal.
        if (std::holds_alternative<Input::Enter>(in.v)) {
            step_ = AtPolygon{viewport, {}};
            return Step::Continue;
        }
        std::optional<std::string> word;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) word = k->text;
        if (const auto* t = std::get_if<Input::Text>(&in.v)) word = t->text;
        if (!word) return Step::Continue;
        // Deletion is taken in these forms even when the prompt does not
        // offer it; the runner then says why it cannot be done.
        const std::string w = utf8::ascii_lower(utf8::trim(*word));
        // The word is trimmed and lowercased first, so " D " deletes, but "del" matches nothing
        // and reaches the error below.
        if (w == "d" || w == "delete") return delete_clip(session, viewport);
        if (w == "p" || w == "polygonal") {
            step_ = AtPolygon{viewport, {}};
            return Step::Continue;
        }
        return fail(EngineError::message(UserText("Requires a point or option keyword.")));
    }

    // The polygon's answer has three outcomes: an error, which keeps the points step; an empty
    // value, meaning more input is needed; or the finished vertices.
    EngineResult<Step> draw_polygon(Session& session, AtPolygon& at, const Input& in) {
        auto answer = at.polygon.input(in);
        if (!answer) return fail(answer.error());
        if (!*answer) return Step::Continue;
        const Handle viewport = at.viewport;
        // A triangle of straight sides (0,0), (4,0), (4,3) for viewport 2A goes out as those three
        // points, three bulges of 0 and the handle "2A".
        auto done = run_vpclip(session, with(points_json(**answer), "handle", viewport.hex()));
        if (!done) {
            // Assigning step_ destroys the polygon that at refers to, so at must not be used after
            // this line.
            step_ = AtViewport{};
            return fail(done.error());
        }
        return Step::Done;
    }

    // A failure keeps asking for the boundary of the same viewport.
    static EngineResult<Step> clip_by(Session& session, Handle viewport, Handle object) {
        auto done = run_vpclip(session, json{{"handle", viewport.hex()}, {"object", object.hex()}});
        if (!done) return fail(done.error());
        return Step::Done;
    }

    EngineResult<Step> delete_clip(Session& session, Handle viewport) {
        auto done = run_vpclip(session, json{{"handle", viewport.hex()}, {"delete", true}});
        if (!done) {
            step_ = AtViewport{};
            return fail(done.error());
        }
        session.echo(UserText("Clipping boundary deleted."));
        return Step::Done;
    }
};

} // namespace

// The session is not looked at here; begin makes the layout check and picks up the selection.
EngineResult<std::unique_ptr<Interactive>> start_vpclip(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<VpclipM>());
}

} // namespace zendral_engine::cmd::layout::viewports
