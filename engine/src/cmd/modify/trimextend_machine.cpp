// The typed TRIM and EXTEND: objects picked one by one, fences and crossing
// windows, the edge choice, the Quick/Standard, projection and implied edge
// extension options, erasing (TRIM only), and an undo list of its own that
// steps back one operation at a time while the command runs.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cmd/draw/curves.hpp"
#include "cmd/modify/trimextend.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::trimextend {

using zendral_base::fail;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::HVal;
using zendral_geom::Vec2;

namespace {

// Point prompts take coordinates or Enter. Keywords are not listed here; each prompt adds its own
// with kw().
constexpr Accept kPointEnter{.point = true, .enter = true};
// The edge and erase prompts must accept whole selections, which reach input() as
// Input::Selection.
constexpr Accept kPickObjects{.point = true, .select = true, .enter = true};
// Option prompts take typed text as well as keywords, so option_input() has to read both forms.
constexpr Accept kTextEnter{.text = true, .enter = true};

// Words at the edge and erase selections that name no way of selecting.

// A header variable of the current drawing as an integer, or the default.
std::int64_t header_int(const Session& s, std::string_view name, std::int64_t fallback) {
    // The fallback covers two cases alike: a state that cannot be read and a variable the header
    // lacks. Callers therefore never see an error from a read.
    auto state = s.state();
    if (!state) return fallback;
    return (*state)->drawing->header.i64(name, fallback);
}

// Any nonzero value means Quick, and so does a missing variable, because the fallback is 1.
bool quick_of(const Session& s) {
    return header_int(s, "TRIMEXTENDMODE", 1) != 0;
}

// Unlike reads, a write can fail, and the error goes back to the caller. Nothing is added to the
// command's undo list here, so option changes are not steps that Undo takes back.
EngineResult<void> write_int(Session& s, std::string_view name, std::int64_t value) {
    auto drawing = s.doc_mut();
    if (!drawing) return fail(drawing.error());
    (*drawing)->header.set(name, HVal::Int{value});
    return {};
}

EntityKind segment_line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0.0}, {b.x, b.y, 0.0}}};
}

// One machine serves both commands; `extending` picks the direction. `stage` says which question
// is open, and input() routes each answer by it. Pick is the hub: the other stages return to it,
// directly or through Edges, and Enter there is the only way to finish.
class TrimM final : public Interactive {
  public:
    struct Pick {};
    // Collects handles until Enter, which copies them to `edges`. Until then the previous choice
    // stays in `edges` untouched.
    struct Edges {
        std::vector<Handle> chosen;
    };
    // Points in the order they were given; fewer than two at Enter means no operation is run.
    struct Fence {
        std::vector<Vec2> points;
    };
    // `first` is empty when the window was asked for by keyword, and already filled when a click
    // on empty space started it.
    struct Crossing {
        std::optional<Vec2> first;
    };
    struct Mode {};
    struct Projection {};
    struct EdgeMode {};
    // Handles gathered for removal; nothing is erased before Enter.
    struct Erase {
        std::vector<Handle> chosen;
    };
    using Stage = std::variant<Pick, Edges, Fence, Crossing, Mode, Projection, EdgeMode, Erase>;

    // Assigning a new stage destroys the data of the old one. Code holding a pointer into the
    // current alternative must copy or move out what it needs before the assignment.
    Stage stage = Pick{};
    // The drawing before each operation of this run, oldest first.
    std::vector<DrawingPtr> undo;
    // Absent: every visible entity of the space is an edge.
    std::optional<std::vector<Handle>> edges;
    // Set once by the constructor; it chooses wording and keywords and is passed on to every trim,
    // fence and crossing operation.
    bool extending = false;

    explicit TrimM(bool extend) : extending(extend) {}

    std::string name() const override { return extending ? "EXTEND" : "TRIM"; }

    EngineResult<Step> begin(Session& s) override {
        s.set_selection({});
        // Values other than 0 and 2 are shown as UCS, so a PROJMODE of 5 reads as UCS here
        // although the header keeps the 5.
        const std::int64_t proj = header_int(s, "PROJMODE", 1);
        const std::string projection = proj == 0 ? "None" : proj == 2 ? "View" : "UCS";
        const std::string edge = header_int(s, "EDGEMODE", 0) != 0 ? "Extend" : "None";
        const bool quick = quick_of(s);
        s.echo(UserText("Current settings: Projection={projection}, Edge={edge}, Mode={mode}",
                        {{"projection", projection}, {"edge", edge}, {"mode", quick ? "Quick" : "Standard"}}));
        // Standard asks for edges first. Quick stays at Pick with `edges` absent, so the first
        // click can already trim.
        if (!quick) select_edges(s);
        return Step::Continue;
    }

    Prompt prompt(const Session& s) override {
        if (std::holds_alternative<Pick>(stage)) {
            // These spellings, capitals included, are the strings pick_input() compares with.
            // Change one here and the matching branch there stops working.
            std::vector<std::string> kw = {extending ? "Boundary edges" : "cuTting edges", "Fence",
                                           "Crossing", "mOde", "Project"};
            // Edge is offered in Standard only, since edge_set() ignores EDGEMODE in Quick.
            if (!quick_of(s)) kw.push_back("Edge");
            if (!extending) kw.push_back("eRase");
            kw.push_back("Undo");
            return Prompt::make(extending ? "Select object to extend or shift-select to trim"
                                          : "Select object to trim or shift-select to extend",
                                kPointEnter)
                .kw(std::move(kw));
        }
        if (std::holds_alternative<Edges>(stage)) {
            // The default "select all" is what an Enter without a selection does: `edges` becomes
            // absent, which stands for every visible entity.
            return Prompt::make("Select objects or", kPickObjects).with_default("select all");
        }
        if (const auto* f = std::get_if<Fence>(&stage)) {
            if (f->points.empty()) return Prompt::make("Specify first fence point", kPointEnter);
            // Undo appears only once there is a point to take back. It removes a fence point, not
            // a finished operation.
            Prompt p = Prompt::make("Specify next fence point", kPointEnter).kw({"Undo"});
            p.base = f->points.back();
            return p;
        }
        if (const auto* c = std::get_if<Crossing>(&stage)) {
            return Prompt::make(c->first ? "Specify opposite corner" : "Specify first corner",
                                kPointEnter);
        }
        if (std::holds_alternative<Mode>(stage)) {
            return Prompt::make(extending ? "Enter an extend mode option"
                                          : "Enter a trim mode option",
                                kTextEnter)
                .kw({"Quick", "Standard"})
                .with_default(quick_of(s) ? "Quick" : "Standard");
        }
        if (std::holds_alternative<Projection>(stage)) {
            const std::int64_t proj = header_int(s, "PROJMODE", 1);
            return Prompt::make("Enter a projection option", kTextEnter)
                .kw({"None", "Ucs", "View"})
                .with_default(proj == 0   ? "None"
                              : proj == 2 ? "View"
                                          : "Ucs");
        }
        if (std::holds_alternative<EdgeMode>(stage)) {
            return Prompt::make("Enter an implied edge extension mode", kTextEnter)
                .kw({"Extend", "No extend"})
                .with_default(header_int(s, "EDGEMODE", 0) != 0 ? "Extend" : "No extend");
        }
        // Erase is the one stage left at this point.
        return Prompt::make("Select objects to erase or", kPickObjects).with_default("exit");
    }

    // Sends the answer to the handler of the open stage. Input that doesn't fit returns an error
    // and leaves the stage as it was, so the same question stays open.
    EngineResult<Step> input(Session& s, Input in) override {
        if (std::holds_alternative<Pick>(stage)) return pick_input(s, in);
        if (auto* e = std::get_if<Edges>(&stage)) {
            if (auto* sel = std::get_if<Input::Selection>(&in.v)) {
                // Several selections add up. The session selection is then set to the whole list,
                // not just to the latest addition.
                add_new(e->chosen, sel->handles);
                s.set_selection(e->chosen);
            } else if (std::holds_alternative<Input::Enter>(in.v)) {
                s.set_selection({});
                // An empty choice must become nullopt rather than an empty list, because only the
                // absent value means every visible entity.
                edges = e->chosen.empty() ? std::nullopt
                                          : std::optional<std::vector<Handle>>(e->chosen);
                stage = Pick{};
            } else {
                return fail(EngineError::message(UserText("*Invalid selection*")));
            }
            return Step::Continue;
        }
        if (auto* f = std::get_if<Fence>(&stage)) {
            if (auto* p = std::get_if<Input::Point>(&in.v)) {
                f->points.push_back(p->p);
            } else if (is_keyword(in, "Undo")) {
                if (!f->points.empty()) f->points.pop_back();
            } else if (std::holds_alternative<Input::Enter>(in.v)) {
                // Moved out first, because the next assignment destroys the Fence that `f` points
                // to.
                const std::vector<Vec2> points = std::move(f->points);
                stage = Pick{};
                // A fence needs at least one segment, so Enter after zero or one point just
                // returns to Pick without an undo entry.
                if (points.size() >= 2) {
                    // A failed operation is echoed instead of returned, and the command goes on
                    // from Pick.
                    echo_failure(s, step(s, [&](const EdgeSet& set, bool quick) {
                                     return fence(s, points, extending, set, quick);
                                 }));
                }
            } else {
                return unfit();
            }
            return Step::Continue;
        }
        if (auto* c = std::get_if<Crossing>(&stage)) {
            if (auto* p = std::get_if<Input::Point>(&in.v)) {
                if (!c->first) {
                    c->first = p->p;
                    return Step::Continue;
                }
                // Copied before the stage changes, since `c` points into it. `p` belongs to the
                // input and stays valid for the lambda.
                const Vec2 first = *c->first;
                stage = Pick{};
                echo_failure(s, step(s, [&](const EdgeSet& set, bool quick) {
                                 return crossing(s, extending, set, quick, first, p->p);
                             }));
            } else if (std::holds_alternative<Input::Enter>(in.v)) {
                stage = Pick{};
            } else {
                return unfit();
            }
            return Step::Continue;
        }
        if (auto* e = std::get_if<Erase>(&stage)) {
            if (auto* sel = std::get_if<Input::Selection>(&in.v)) {
                add_new(e->chosen, sel->handles);
                s.set_selection(e->chosen);
                return Step::Continue;
            }
            if (std::holds_alternative<Input::Enter>(in.v)) {
                // Taken out of the stage before Pick replaces it; `e` must not be used afterwards.
                const std::vector<Handle> chosen = std::move(e->chosen);
                stage = Pick{};
                return erase(s, chosen);
            }
            return fail(EngineError::message(UserText("*Invalid selection*")));
        }
        return option_input(s, in);
    }

    // Builds temporary entities for the open fence or window; the drawing is not touched. Stages
    // without a point so far return an empty list.
    std::vector<zendral_model::Entity> preview(const Session& s, Vec2 cursor) override {
        std::vector<EntityKind> kinds;
        if (const auto* f = std::get_if<Fence>(&stage); f && !f->points.empty()) {
            // Three fence points give two fixed segments, and the line after the loop adds a third
            // from the last point to the cursor.
            for (std::size_t i = 0; i + 1 < f->points.size(); ++i)
                kinds.push_back(segment_line(f->points[i], f->points[i + 1]));
            kinds.push_back(segment_line(f->points.back(), cursor));
        } else if (const auto* c = std::get_if<Crossing>(&stage); c && c->first) {
            // The two opposite corners give four vertices: first corner (0,0) and cursor (4,3)
            // yield (0,0), (4,0), (4,3), (0,3), closed back to the start.
            const Vec2 a = *c->first;
            zendral_model::LwPolyline window;
            for (Vec2 p : {a, Vec2{cursor.x, a.y}, cursor, Vec2{a.x, cursor.y}})
                window.vertices.push_back(zendral_geom::PolyVertex::make(p));
            window.closed = true;
            kinds.push_back(EntityKind{std::move(window)});
        }
        std::vector<zendral_model::Entity> out;
        if (kinds.empty()) return out;
        const zendral_model::Common common = s.current_common();
        for (EntityKind& kind : kinds)
            out.push_back(zendral_model::Entity{{}, common, std::move(kind)});
        return out;
    }

  private:
    static EngineResult<Step> unfit() {
        return fail(EngineError::message(point_or_keyword_required()));
    }

    static bool is_keyword(const Input& in, std::string_view word) {
        const auto* k = std::get_if<Input::Keyword>(&in.v);
        return k != nullptr && k->text == word;
    }

    // Keeps first-seen order and skips duplicates: {1, 2} plus {2, 3} gives {1, 2, 3}.
    static void add_new(std::vector<Handle>& list, const std::vector<Handle>& more) {
        for (Handle h : more)
            if (std::find(list.begin(), list.end(), h) == list.end()) list.push_back(h);
    }

    static void echo_failure(Session& s, const EngineResult<void>& r) {
        if (!r) s.echo_text(r.error());
    }

    // Built anew for each operation, so a mode changed between two picks counts from the next one.
    // Implied extension needs both Standard and a nonzero EDGEMODE.
    EdgeSet edge_set(const Session& s) const {
        const bool quick = quick_of(s);
        return EdgeSet{edges, !quick && header_int(s, "EDGEMODE", 0) != 0};
    }

    void select_edges(Session& s) {
        s.echo(extending ? UserText("Select boundary edges ...")
                         : UserText("Select cutting edges ..."));
        s.set_selection({});
        stage = Edges{};
    }

    // One operation as one entry of the undo list.
    template <class Op>
    EngineResult<void> step(Session& s, Op&& op) {
        auto before = s.state();
        if (!before) return fail(before.error());
        // Holding this pointer keeps the old drawing alive. The check below relies on a write to a
        // shared drawing producing a new one, so that differing pointers mean something changed.
        DrawingPtr snapshot = (*before)->drawing;
        auto result = op(edge_set(s), quick_of(s));
        auto after = s.state();
        if (!after) return fail(after.error());
        // Recorded before the result is checked: an operation that changed something and then
        // failed can still be undone, while one that changed nothing leaves no entry. A crossing
        // that alters five objects is a single entry.
        if ((*after)->drawing != snapshot) undo.push_back(std::move(snapshot));
        if (!result) return fail(result.error());
        return {};
    }

    EngineResult<Step> pick_input(Session& s, const Input& in) {
        if (auto* p = std::get_if<Input::Point>(&in.v)) {
            if (!s.has_document()) return fail(EngineError::no_document());
            // A hit runs the operation at once on that object, with the click point passed along;
            // the stage stays Pick for the next one.
            if (auto hit = curves::pick_at(s, p->p)) {
                echo_failure(s, step(s, [&](const EdgeSet& set, bool quick) {
                                 return apply(s, *hit, extending, set, quick, p->p);
                             }));
            } else {
                // A click on nothing starts an implied crossing window.
                stage = Crossing{p->p};
            }
            return Step::Continue;
        }
        // The single place where the command ends.
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        const auto* k = std::get_if<Input::Keyword>(&in.v);
        if (k == nullptr) return unfit();
        const std::string& word = k->text;
        if (word == "cuTting edges" || word == "Boundary edges") {
            select_edges(s);
        } else if (word == "Fence") {
            stage = Fence{};
        } else if (word == "Crossing") {
            stage = Crossing{};
        } else if (word == "mOde") {
            stage = Mode{};
        } else if (word == "Project") {
            stage = Projection{};
        } else if (word == "Edge") {
            stage = EdgeMode{};
        } else if (word == "eRase") {
            // Drops whatever was selected so that the erase list and the session selection both
            // start empty.
            s.set_selection({});
            stage = Erase{};
        } else if (word == "Undo") {
            return undo_last(s);
        } else {
            return unfit();
        }
        return Step::Continue;
    }

    // The drawing goes back to its state before the last operation; header
    // variables changed since then (the modes among them) stay as they are.
    EngineResult<Step> undo_last(Session& s) {
        if (undo.empty()) {
            s.echo(UserText("Nothing to undo."));
            return Step::Continue;
        }
        // Access is obtained before the list is touched, so a failure here loses no undo entry.
        auto doc = s.state_mut();
        if (!doc) return fail(doc.error());
        DrawingPtr snapshot = std::move(undo.back());
        undo.pop_back();
        // Copied while the current drawing is still in place. If PROJMODE was changed after a
        // trim, Undo brings the geometry back and this copy keeps the new PROJMODE.
        zendral_model::Header header = (*doc)->drawing->header;
        (*doc)->drawing = std::move(snapshot);
        // The restored drawing is made writable only when the headers differ; otherwise the
        // snapshot is put back as it is.
        if ((*doc)->drawing->header != header)
            zendral_model::make_mut((*doc)->drawing).header = std::move(header);
        return Step::Continue;
    }

    EngineResult<Step> erase(Session& s, const std::vector<Handle>& chosen) {
        s.set_selection({});
        auto state = s.state();
        if (!state) return fail(state.error());
        const zendral_model::Drawing& drawing = *(*state)->drawing;
        // Objects on locked layers stay, without a word.
        std::vector<Handle> removable;
        for (Handle h : chosen) {
            const zendral_model::EntityPtr* e = drawing.entity(h);
            // A handle that no longer resolves to an entity is skipped, not treated as an error.
            if (!e) continue;
            const zendral_model::Layer* layer = drawing.layer((*e)->common.layer);
            // An entity whose layer cannot be found counts as unlocked and is removed.
            if (layer == nullptr || !layer->locked) removable.push_back(h);
        }
        // Leaving here avoids an undo entry that would restore an identical drawing.
        if (removable.empty()) return Step::Continue;
        // Must be taken before doc_mut(), while the drawing still holds the objects. It is pushed
        // only once write access has succeeded, and the whole selection is undone in one step.
        DrawingPtr snapshot = (*state)->drawing;
        auto writable = s.doc_mut();
        if (!writable) return fail(writable.error());
        for (Handle h : removable) (*writable)->remove_entity(h);
        undo.push_back(std::move(snapshot));
        return Step::Continue;
    }

    // The Mode, Projection and EdgeMode prompts: the first letter decides;
    // Enter applies the value in force as if it had been chosen.
    EngineResult<Step> option_input(Session& s, const Input& in) {
        std::string text;
        if (const auto* k = std::get_if<Input::Keyword>(&in.v)) {
            text = k->text;
        } else if (const auto* t = std::get_if<Input::Text>(&in.v)) {
            text = t->text;
        } else if (!std::holds_alternative<Input::Enter>(in.v)) {
            return fail(EngineError::message(UserText("Invalid option keyword.")));
        }
        // A view into `text`, which therefore has to stay alive and unchanged while `word` is in
        // use.
        const std::string_view word = zendral_base::utf8::trim(text);
        char first = 0;
        // Enter and blank text both land here. In Mode, a stored 0 becomes 's' and so opens the
        // edge selection again, just as typing Standard would.
        if (word.empty()) {
            if (std::holds_alternative<Mode>(stage)) {
                first = header_int(s, "TRIMEXTENDMODE", 1) == 0 ? 's' : 'q';
            } else if (std::holds_alternative<Projection>(stage)) {
                // PROJMODE is written back as it was read.
                const std::int64_t proj = header_int(s, "PROJMODE", 1);
                // Going through a letter would turn an unusual value such as 5 into 1; writing the
                // number itself keeps it.
                if (auto r = write_int(s, "PROJMODE", proj); !r) return fail(r.error());
                stage = Pick{};
                return Step::Continue;
            } else {
                first = header_int(s, "EDGEMODE", 0) != 0 ? 'e' : 'n';
            }
        } else {
            // The cast to unsigned char matters: std::tolower is undefined for negative values,
            // which a non-ASCII byte can give where char is signed.
            first = static_cast<char>(std::tolower(static_cast<unsigned char>(word.front())));
        }

        // The stage moves to Pick only after the write succeeds; on failure the option prompt
        // remains open.
        const auto set = [&](std::string_view name, std::int64_t value) -> EngineResult<Step> {
            if (auto r = write_int(s, name, value); !r) return fail(r.error());
            stage = Pick{};
            return Step::Continue;
        };
        if (std::holds_alternative<Mode>(stage)) {
            if (first == 'q') {
                // Quick works with every visible entity, so edges chosen earlier are dropped.
                edges.reset();
                return set("TRIMEXTENDMODE", 1);
            }
            if (first == 's') {
                // Doesn't use `set`, because Standard continues with the edge selection instead of
                // returning to Pick.
                if (auto r = write_int(s, "TRIMEXTENDMODE", 0); !r) return fail(r.error());
                select_edges(s);
                return Step::Continue;
            }
        } else if (std::holds_alternative<Projection>(stage)) {
            if (first == 'n') return set("PROJMODE", 0);
            if (first == 'u') return set("PROJMODE", 1);
            if (first == 'v') return set("PROJMODE", 2);
        } else {
            // Only EdgeMode can reach this branch, since input() has already handled the other
            // stages. "No extend" is matched by its 'n'.
            if (first == 'e') return set("EDGEMODE", 1);
            if (first == 'n') return set("EDGEMODE", 0);
        }
        // A letter that fits no option of the open prompt changes nothing, and the prompt can be
        // answered again.
        return fail(EngineError::message(UserText("Invalid option keyword.")));
    }
};

} // namespace

// Creating the machine needs no document; the settings are first read in begin().
EngineResult<std::unique_ptr<Interactive>> start_trim(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TrimM>(false));
}

EngineResult<std::unique_ptr<Interactive>> start_extend(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<TrimM>(true));
}

} // namespace zendral_engine::cmd::trimextend
