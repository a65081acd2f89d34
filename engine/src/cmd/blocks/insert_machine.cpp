/*
 * Asks INSERT's questions one at a time and places the block once the answers are complete.
 * `prompt` words the question for `f.state`; `input` hands each answer to `step`, which stores it
 * in `f` and moves the state on. A block name goes through `block_name` to `choose`, directly or
 * after `choose_file` has defined the block from a drawing file, and that must happen before the
 * insertion point is asked. From there `advance` looks for the next missing answer (scale,
 * rotation, attribute values) and calls `place` when none is left. `preview` reads the same fields
 * but changes nothing.
 */
#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/blocks/blocks.hpp"
#include "cmd/blocks/insert.hpp"
#include "cmd/blocks/insert_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/blocks/block_define.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::blocks {

using zendral_base::fail;
using zendral_geom::Vec2;
using zendral_model::Entity;
using zendral_model::EntityKind;
namespace utf8 = zendral_base::utf8;

namespace {

// A corner closer than this to the insertion point's level on either axis
// would give a vanishing scale factor.
constexpr double kLevelTolerance = 1e-12;

// This and the next three helpers split an input by its variant alternative. An input holds one
// alternative, so at most one of them succeeds for it; the returned pointers point into `in` and
// must not outlive it.
const Vec2* insert_input_point(const Input& in) {
    const auto* p = std::get_if<Input::Point>(&in.v);
    return p ? &p->p : nullptr;
}
const std::string* insert_input_text(const Input& in) {
    const auto* t = std::get_if<Input::Text>(&in.v);
    return t ? &t->text : nullptr;
}
const std::string* insert_input_keyword(const Input& in) {
    const auto* k = std::get_if<Input::Keyword>(&in.v);
    return k ? &k->text : nullptr;
}
bool insert_input_enter(const Input& in) {
    return std::holds_alternative<Input::Enter>(in.v);
}

// The angle of a vector in [0, 2π); 0 when it has none.
double insert_direction(Vec2 v) {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    double a = std::atan2(v.y, v.x);
    // Only a NaN coordinate gets here: the zero vector already has the finite angle 0 from
    // `atan2`.
    if (!std::isfinite(a)) return 0.0;
    a = std::fmod(a, kTurn);
    // `atan2` gives negative angles below the x axis: (0, -1) is -π/2 and becomes 3π/2.
    if (a < 0.0) a += kTurn;
    // A tiny negative angle such as -1e-20 plus a full turn rounds to the turn itself, so it is
    // sent to 0 to keep the upper end of the range open.
    return a >= kTurn ? 0.0 : a;
}

// Reads the text by the session's angle settings. Unreadable text is an error, after which `input`
// leaves the rotation question standing.
EngineResult<double> typed_angle(const Session& session, const std::string& text) {
    if (std::optional<double> a = session.angle_settings().direction(text)) return *a;
    return fail(EngineError::message(UserText("Requires an angle.")));
}

// Null when there is no document state or no such block. The pointer is borrowed from the
// drawing's shared block, so it must not be kept across a change of the drawing.
const zendral_model::Block* insert_block_named(const Session& session, const std::string& name) {
    auto state = session.state();
    if (!state) return nullptr;
    const std::shared_ptr<const zendral_model::Block>* found = (*state)->drawing->block(name);
    return found ? found->get() : nullptr;
}

} // namespace

Prompt InsertM::prompt(const Session& session) {
    const std::optional<Vec2> from = f.insertion;
    switch (f.state) {
    case State::BlockName: {
        Prompt p = Prompt::make("Enter block name", {.text = true, .enter = true}).kw({"?"});
        if (auto state = session.state()) {
            // The default shown here is only text; on Enter, `step` reads INSNAME from the header
            // again.
            std::string last = (*state)->drawing->header.str("INSNAME", "");
            if (!last.empty()) p = std::move(p).with_default(std::move(last));
        }
        return p;
    }
    case State::Redefine: {
        const std::string name = f.pending ? f.pending->name : std::string();
        return Prompt::filled(kRedefineBlock, {{"name", name}}, {.enter = true})
            .kw({"Yes", "No"})
            .with_default("N");
    }
    case State::InsertionPoint:
        return Prompt::make("Specify insertion point", {.point = true, .enter = true})
            .kw({"Basepoint", "Scale", "Rotate"});
    case State::BasePoint:
        return Prompt::make("Specify base point", {.point = true, .enter = true});
    case State::UniformScale:
        return Prompt::make("Specify scale factor for XYZ axes", {.number = true, .enter = true})
            .with_default("1");
    case State::RotationFirst:
        return Prompt::make("Specify rotation angle", {.number = true, .enter = true})
            .with_default("0");
    case State::XScale: {
        Prompt p = Prompt::make("Enter X scale factor, specify opposite corner",
                                {.point = true, .number = true, .enter = true})
                       .kw({"Corner"})
                       .with_default("1");
        // The corner is measured from the insertion point, so that point goes along with the
        // question.
        p.base = from;
        return p;
    }
    case State::Corner: {
        Prompt p = Prompt::make("Specify opposite corner", {.point = true, .enter = true});
        p.base = from;
        return p;
    }
    case State::YScale:
        // The default is a phrase, not a number: on Enter `step` copies the X factor instead of
        // parsing anything.
        return Prompt::make("Enter Y scale factor", {.number = true, .enter = true})
            .with_default("use X scale factor");
    case State::Rotation: {
        Prompt p =
            Prompt::make("Specify rotation angle", {.point = true, .number = true, .enter = true})
                .with_default("0");
        p.base = from;
        return p;
    }
    case State::Attribute: {
        // `advance` leaves this state once all definitions are answered; the check keeps the index
        // below in range regardless.
        if (f.asked >= f.attdefs.size()) {
            return Prompt::make("Enter attribute value", {.text = true, .enter = true});
        }
        const AttDef& def = f.attdefs[f.asked];
        return Prompt::make(def.prompt.empty() ? std::string("Enter attribute value") : def.prompt,
                            {.text = true, .enter = true})
            .with_default(def.fallback);
    }
    }
    return Prompt::make("Enter block name", {.text = true, .enter = true});
}

EngineResult<Step> InsertM::input(Session& session, Input in) {
    // A failed input leaves the questions where they were.
    Fields saved = f;
    // Cleared before each step, because a flag left over from an earlier restart would stop the
    // next failed input from restoring its answers.
    restarted_ = false;
    EngineResult<Step> result = step(session, in);
    // Undoes whatever the step had already written, such as a raised `asked` count, so the same
    // question comes again. After a restart `f` is already blank, and `saved` would bring back the
    // name of a block that has been rolled back.
    if (!result && !restarted_) f = std::move(saved);
    return result;
}

EngineResult<Step> InsertM::step(Session& session, const Input& in) {
    const Vec2* point = insert_input_point(in);
    const std::string* text = insert_input_text(in);
    const std::string* keyword = insert_input_keyword(in);
    const bool enter = insert_input_enter(in);

    switch (f.state) {
    case State::BlockName: {
        // The question mark may arrive as a keyword or as plain text, so both are checked before
        // the text is taken for a block name.
        const bool list = (keyword && *keyword == "?") || (text && utf8::trim(*text) == "?");
        if (list) {
            auto state = session.state();
            if (!state) return fail(state.error());
            std::string names;
            for (const auto& [name, block] : (*state)->drawing->blocks) {
                if (block->anonymous || name.starts_with('*')) continue;
                if (!names.empty()) names += ", ";
                names += name;
            }
            session.echo(UserText("Defined blocks: {names}", {{"names", names}}));
            return Step::Continue;
        }
        if (text) return block_name(session, *text);
        if (enter) {
            auto state = session.state();
            if (!state) return fail(state.error());
            // Enter takes the same path as typed text, so a remembered block that no longer exists
            // is reported and the name is asked again.
            return block_name(session, (*state)->drawing->header.str("INSNAME", ""));
        }
        return Step::Continue;
    }
    case State::Redefine: {
        if (!keyword && !text && !enter) return Step::Continue;
        // Copied out before `pending` is cleared, since both branches below still need the
        // request.
        const insert_file::FileRef ref = f.pending.value_or(insert_file::FileRef{});
        f.pending.reset();
        const std::string answer = utf8::ascii_lower(utf8::trim(keyword ? *keyword
                                                                : text  ? *text
                                                                        : std::string()));
        // Only an answer starting with "y" in either case replaces the block. Enter, "No" or any
        // other text goes on with the existing block and leaves the file unread.
        if (answer.starts_with('y')) return choose_file(session, ref);
        return choose(session, ref.name);
    }
    case State::InsertionPoint:
        if (point) {
            f.insertion = *point;
            return advance(session);
        }
        // The three keywords only switch the question. Each answer brings the state back here, and
        // `advance` later skips a scale or rotation given this way.
        if (keyword && *keyword == "Basepoint") f.state = State::BasePoint;
        if (keyword && *keyword == "Scale") f.state = State::UniformScale;
        if (keyword && *keyword == "Rotate") f.state = State::RotationFirst;
        return Step::Continue;
    case State::BasePoint:
        if (point) {
            f.base = *point;
            f.state = State::InsertionPoint;
        }
        return Step::Continue;
    case State::UniformScale: {
        double factor = 1.0;
        if (text) {
            auto typed = nonzero(*text);
            if (!typed) return fail(typed.error());
            factor = *typed;
        } else if (!enter) {
            return Step::Continue;
        }
        f.scale = std::pair{factor, factor};
        // This state is entered in two ways. Through the Scale keyword there is no insertion point
        // yet, so that question returns; when exploding, `advance` comes here after the point is
        // known and the run goes on to the rotation.
        if (f.insertion) return advance(session);
        f.state = State::InsertionPoint;
        return Step::Continue;
    }
    case State::RotationFirst: {
        double angle = 0.0;
        if (text) {
            auto typed = typed_angle(session, *text);
            if (!typed) return fail(typed.error());
            angle = *typed;
        } else if (!enter) {
            return Step::Continue;
        }
        f.rotation = angle;
        f.state = State::InsertionPoint;
        return Step::Continue;
    }
    case State::XScale:
        // A point here already serves as the opposite corner and settles both factors, without the
        // Corner keyword.
        if (point) return corner(session, *point);
        if (keyword && *keyword == "Corner") {
            f.state = State::Corner;
            return Step::Continue;
        }
        if (text) {
            auto typed = nonzero(*text);
            if (!typed) return fail(typed.error());
            // Held apart from `f.scale`, which `advance` takes as complete once it is set; the
            // pair is formed only when Y is known.
            f.x_scale = *typed;
            f.state = State::YScale;
        } else if (enter) {
            f.x_scale = 1.0;
            f.state = State::YScale;
        }
        return Step::Continue;
    case State::Corner:
        if (point) return corner(session, *point);
        return Step::Continue;
    case State::YScale: {
        const double x = f.x_scale.value_or(1.0);
        // Enter keeps Y equal to X: X 2 and Enter give (2, 2), while X 2 and a typed -1 give (2,
        // -1).
        double y = x;
        if (text) {
            auto typed = nonzero(*text);
            if (!typed) return fail(typed.error());
            y = *typed;
        } else if (!enter) {
            return Step::Continue;
        }
        f.scale = std::pair{x, y};
        return advance(session);
    }
    case State::Rotation: {
        double angle = 0.0;
        if (point) {
            // The angle runs from the insertion point to the picked point: from (1, 1) to (1, 3)
            // the vector is (0, 2), giving π/2. Picking the insertion point itself gives 0.
            angle = insert_direction(*point - f.insertion.value_or(*point));
        } else if (text) {
            auto typed = typed_angle(session, *text);
            if (!typed) return fail(typed.error());
            angle = *typed;
        }
        f.rotation = angle;
        return advance(session);
    }
    case State::Attribute: {
        if (f.asked < f.attdefs.size()) {
            // The reference points into `f.attdefs`, which must stay unchanged until the answer is
            // stored. Input without text takes the definition's own value.
            const AttDef& def = f.attdefs[f.asked];
            // Two definitions with one tag share the later answer.
            f.values[def.tag] = text ? *text : def.fallback;
            ++f.asked;
        }
        return advance(session);
    }
    }
    return Step::Continue;
}

EngineResult<Step> InsertM::block_name(Session& session, const std::string& typed) {
    std::string_view name = utf8::trim(typed);
    // Set anew for each typed name, so a star from an earlier attempt does not linger. "* gate"
    // gives `explode` and the name "gate", trimmed once more after the star.
    f.explode = name.starts_with('*');
    if (f.explode) name = utf8::trim(name.substr(1));
    std::optional<insert_file::FileRef> ref = insert_file::file_ref(session, name);
    if (!ref) return choose(session, std::string(name));
    // Nothing is read or defined yet: the request waits in `pending` until the Redefine question
    // is answered.
    if (ref->ask_redefine(session)) {
        f.pending = std::move(*ref);
        f.state = State::Redefine;
        return Step::Continue;
    }
    return choose_file(session, *ref);
}

EngineResult<Step> InsertM::choose(Session& session, const std::string& name) {
    auto state = session.state();
    if (!state) return fail(state.error());
    const std::shared_ptr<const zendral_model::Block>* found = (*state)->drawing->block(name);
    if (found == nullptr) {
        session.echo(block_not_found(name));
        // An unknown name is echoed and not returned as an error, because `input` would then
        // restore the previous state, which may be Redefine, instead of asking for a name.
        f.state = State::BlockName;
        return Step::Continue;
    }
    const zendral_model::Block& def = **found;
    f.attdefs.clear();
    // Exploding leaves no reference to carry attribute values, so none are asked; constant
    // attributes are skipped because their value is fixed.
    if (!f.explode) {
        for (const zendral_model::EntityPtr& e : def.entities.iter()) {
            const auto* a = e->kind.get<zendral_model::Attrib>();
            if (a == nullptr || a->constant) continue;
            f.attdefs.push_back(AttDef{a->tag, a->prompt, a->text.value});
        }
    }
    // The name is copied in the drawing's own spelling, before `remember_inserted` edits the
    // document that `def` belongs to.
    const std::string stored = def.name;
    // The next INSERT offers this block on Enter.
    if (auto remembered = remember_inserted(session, stored); !remembered)
        return fail(remembered.error());
    f.block = stored;
    // Values and counter start over together with `attdefs`; a stale counter would skip questions
    // of the new block.
    f.values.clear();
    f.asked = 0;
    f.state = State::InsertionPoint;
    return Step::Continue;
}

EngineResult<Step> InsertM::choose_file(Session& session, const insert_file::FileRef& ref) {
    auto state = session.state();
    if (!state) return fail(state.error());
    // The drawing and its document id are taken before `define` changes anything, so that `place`
    // can return to exactly this state.
    const DrawingPtr before = (*state)->drawing;
    const std::uint64_t doc = (*state)->id;
    auto defined = ref.define(session);
    if (!defined) {
        session.echo(defined.error());
        f.state = State::BlockName;
        return Step::Continue;
    }
    // The first snapshot is kept, so a rollback reaches back to before any file was brought in by
    // this run.
    if (!f.before_file) {
        f.before_file = before;
        f.file_doc = doc;
    }
    // The name given back by `define` is used, since an existing block keeps its letter case and
    // may differ from `ref.name`.
    return choose(session, *defined);
}

// The offsets from the insertion point become the two factors: from (2, 3) to (5, 1) gives X 3 and
// Y -2, the negative one mirroring the block. Without an insertion point both offsets are 0 and
// the call fails.
EngineResult<Step> InsertM::corner(Session& session, Vec2 at) {
    const Vec2 from = f.insertion.value_or(at);
    const double dx = at.x - from.x;
    const double dy = at.y - from.y;
    if (std::abs(dx) < kLevelTolerance || std::abs(dy) < kLevelTolerance) {
        return fail(EngineError::message(UserText("The corner must not be level with the insertion point.")));
    }
    f.scale = std::pair{dx, dy};
    return advance(session);
}

// Called after an answer that may complete the set; it looks at what is stored, not at the state
// it came from. With a scale given early, the insertion point leads straight to the rotation. An
// exploded block is asked for one uniform factor instead of separate X and Y.
EngineResult<Step> InsertM::advance(Session& session) {
    if (!f.scale) {
        f.state = f.explode ? State::UniformScale : State::XScale;
        return Step::Continue;
    }
    if (!f.rotation) {
        f.state = State::Rotation;
        return Step::Continue;
    }
    if (f.asked < f.attdefs.size()) {
        f.state = State::Attribute;
        return Step::Continue;
    }
    return place(session);
}

EngineResult<Step> InsertM::place(Session& session) {
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [tag, value] : f.values) values[tag] = value;
    const Vec2 at = f.insertion.value_or(Vec2{0.0, 0.0});
    const std::pair<double, double> scale = f.scale.value_or(std::pair{1.0, 1.0});
    const double rotation = f.rotation.value_or(0.0);

    // Placing and exploding form one unit: if the explode step fails, the reference just made is
    // withdrawn too.
    auto placed = all_or_nothing(session, [&]() -> EngineResult<void> {
        auto made = insert_with(session, f.block.value_or(std::string()), f.base, values, at,
                                scale.first, scale.second, rotation);
        if (!made) return fail(made.error());
        if (f.explode) {
            auto pieces = insert_file::explode_insert(session, *made);
            if (!pieces) return fail(pieces.error());
        }
        return {};
    });
    if (placed) return Step::Done;

    if (f.before_file) {
        // The block this run defined from a file goes with the reference that
        // could not be placed; the block name is asked again.
        session.roll_back(f.file_doc, f.before_file, session.selection());
        // Reset only after the rollback, which still reads the snapshot and document id from `f`.
        // `restarted_` then tells `input` to keep the blank fields.
        f = Fields{};
        restarted_ = true;
    }
    return fail(placed.error());
}

// Builds a temporary reference from the answers so far, with `c` standing in for the one being
// picked. It is empty until a block is chosen, or when the drawing no longer has it.
std::vector<Entity> InsertM::preview(const Session& session, Vec2 c) {
    if (!f.block) return {};
    const zendral_model::Block* def = insert_block_named(session, *f.block);
    if (def == nullptr) return {};

    zendral_model::Insert ref;
    if (f.state == State::BasePoint) {
        // The block as it lies in its own coordinates: the picked point is a
        // point of the block.
        ref = insert_entity(*def, std::nullopt, def->base.xy(), 1.0, 1.0, 0.0);
    } else {
        const Vec2 at = f.insertion.value_or(c);
        std::pair<double, double> scale{1.0, 1.0};
        if (f.scale) {
            scale = *f.scale;
        } else if ((f.state == State::XScale || f.state == State::Corner) && f.insertion) {
            const Vec2 off = c - *f.insertion;
            // Uses the same tolerance as `corner`, but shows the block at factor 1 where `corner`
            // would refuse the point.
            if (std::abs(off.x) >= kLevelTolerance && std::abs(off.y) >= kLevelTolerance) {
                scale = {off.x, off.y};
            }
        } else if (f.x_scale) {
            // While Y is being asked, X is shown for both axes, which is what Enter would give.
            scale = {*f.x_scale, *f.x_scale};
        }
        double rotation = 0.0;
        if (f.rotation) {
            rotation = *f.rotation;
        } else if (f.state == State::Rotation && f.insertion) {
            rotation = insert_direction(c - *f.insertion);
        }
        ref = insert_entity(*def, f.base, at, scale.first, scale.second, rotation);
    }
    std::vector<Entity> out;
    out.push_back(Entity{{}, session.current_common(), EntityKind{std::move(ref)}});
    return out;
}

EngineResult<void> remember_inserted(Session& session, const std::string& stored) {
    auto state = session.state();
    if (!state) return fail(state.error());
    // Setting the same name again would count as a change of the drawing.
    const zendral_model::HVal* last = (*state)->drawing->header.get("INSNAME");
    // A missing INSNAME or one that is not a string leaves this null and is then overwritten.
    const auto* last_text = last ? std::get_if<zendral_model::HVal::Str>(&last->value) : nullptr;
    // Compared exactly, letter case included. The return must come before `doc_mut`, which is the
    // request to change the document.
    if (last_text != nullptr && last_text->value == stored) return {};
    auto d = session.doc_mut();
    if (!d) return fail(d.error());
    (*d)->header.set("INSNAME", zendral_model::HVal::Str{stored});
    return {};
}

EngineResult<std::unique_ptr<Interactive>> start_insert(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<InsertM>());
}

} // namespace zendral_engine::cmd::blocks
