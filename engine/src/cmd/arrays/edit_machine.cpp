// The typed ARRAYEDIT: the array picked, then one option after another, each
// accepted value rebuilding the array at once.
#include "cmd/arrays/edit_machine.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cmd/arrays/source_edit.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::array::edit {

using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::PolarArray;
using zendral_model::RectArray;
using Stage = EditM::Stage;

namespace {


EngineError em_message(UserText said) {
    return EngineError::message(std::move(said));
}

// The tests run in this order so that each pointer is checked before it is followed. The result
// does not own the drawing; the steps below fetch it anew each time instead of keeping it.
const Drawing* em_drawing(const Session& session) {
    auto state = session.state();
    if (!state || !*state || !(*state)->drawing) return nullptr;
    return (*state)->drawing.get();
}

// A real default as the array prompts show it: four decimals.
std::string em_real(double v) {
    char text[64];
    // Adding 0.0 turns a negative zero into a plain one, so the prompt shows 0.0000 and not
    // -0.0000.
    std::snprintf(text, sizeof text, "%.4f", v + 0.0);
    return text;
}

// The values the prompts show and the counts the steps check, read from the
// array's parameters; without an array, ones, zeros, a full turn and a
// rotating rectangular layout.
struct EmCurrent {
    // Decides how first is read and which options the prompt offers.
    bool polar = false;
    std::uint64_t first = 1; // columns, or items around a polar array
    std::uint64_t rows = 1;
    std::uint64_t levels = 1;
    double col_spacing = 0.0;
    double row_spacing = 0.0;
    double level_spacing = 0.0;
    double row_elevation = 0.0;
    double fill = 360.0;
    // Worked out from the fill angle and item count in em_current; the array itself stores only
    // the fill.
    double between = 0.0;
    bool rotate = true;
};

// Levels are common to both kinds and are read first; the rest comes from whichever layout the
// parameters hold. Fields the layout lacks keep their defaults, such as the column spacing of a
// polar array.
EmCurrent em_current(const std::optional<ArrayParams>& p) {
    EmCurrent c;
    if (!p) return c;
    c.levels = p->levels;
    c.level_spacing = p->level_spacing;
    if (const auto* r = std::get_if<RectArray>(&p->kind)) {
        c.first = r->cols;
        c.rows = r->rows;
        c.col_spacing = r->col_spacing;
        c.row_spacing = r->row_spacing;
        c.row_elevation = r->row_elevation;
    } else if (const auto* polar = std::get_if<PolarArray>(&p->kind)) {
        c.polar = true;
        c.first = polar->items;
        c.rows = polar->rows;
        c.row_spacing = polar->row_spacing;
        c.row_elevation = polar->row_elevation;
        c.fill = polar->fill;
        c.rotate = polar->rotate;
        // With fewer than two items there is no gap to measure, and one item would otherwise
        // divide by zero.
        if (polar->items >= 2) {
            // A full turn in either direction counts, so -360 does too. There the last gap closes
            // back on the first item: 6 items over 360 are 60 apart. A part turn has items at both
            // ends, so 4 items over 180 are also 60 apart.
            const bool full = std::abs(std::abs(polar->fill) - 360.0) < 1e-9;
            c.between = polar->fill / static_cast<double>(full ? polar->items : polar->items - 1);
        } else {
            c.between = polar->fill;
        }
    }
    return c;
}

// (count − 1) × spacing, a count of 0 taken as 1.
double em_total(std::uint64_t count, double spacing) {
    // Five columns 10 apart span 40. Testing for 0 first keeps the unsigned subtraction from
    // wrapping to a huge number.
    return static_cast<double>(count == 0 ? 0 : count - 1) * spacing;
}

// The spacing that spreads `count` items over a total distance.
double em_from_total(std::uint64_t count, double total) {
    // Undoes em_total: 40 over five items gives 10. For a count of 0 or 1 the divisor is held at
    // 1, so the total comes back unchanged.
    return total / static_cast<double>(std::max<std::uint64_t>(count == 0 ? 0 : count - 1, 1));
}

// Clamps instead of dropping high bits: 4294967296 becomes 4294967295, where a bare cast would
// give 0.
std::uint32_t em_narrow(std::uint64_t v) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
}

Prompt em_prompt(const char* message, Accept accept) {
    // Every prompt of this command takes Enter, either for its default or to leave the stage. The
    // flags were passed by value, so the caller's set is untouched.
    accept.enter = true;
    return Prompt::make(message, accept);
}

// The stage a spacing stage goes on to once its value is in.
Stage em_after_spacing(Stage s) {
    // Only rows have an elevation to ask for next; columns and levels go straight back to the
    // options.
    switch (s) {
    case Stage::RowSpacing:
    case Stage::TotalRows:
        return Stage::RowElevation;
    default:
        return Stage::Options;
    }
}

} // namespace

EngineResult<Step> EditM::begin(Session& session) {
    // Refused while a source edit is open: the command ends with the message.
    if (auto refused = refuse_while_editing(session); !refused) {
        // A missing document is passed on as a failure, whereas any other refusal is only echoed
        // and the command ends normally.
        if (std::holds_alternative<EngineError::NoDocument>(refused.error().v))
            return fail(refused.error());
        session.echo(refused.error());
        return Step::Done;
    }
    const std::vector<Handle> selected = session.selection();
    const Drawing* d = em_drawing(session);
    // A single selected array is taken at once and the select stage is skipped. With two or more
    // objects selected the user is asked, even if one of them is an array.
    if (d != nullptr && selected.size() == 1) {
        const zendral_model::EntityPtr* e = d->entity(selected.front());
        if (e != nullptr && d->array_params(**e)) {
            array = selected.front();
            stage = Stage::Options;
        }
    }
    return Step::Continue;
}

// Follows the handle to its reference, then to the block, then to the parameters stored there; a
// break anywhere gives nothing. The result is a copy, so editing it does not touch the array:
// edits go through change.
std::optional<ArrayParams> EditM::params(const Session& session) const {
    const Drawing* d = em_drawing(session);
    if (d == nullptr || !array) return std::nullopt;
    const zendral_model::EntityPtr* e = d->entity(*array);
    if (e == nullptr) return std::nullopt;
    const auto* ins = (*e)->kind.get<zendral_model::Insert>();
    if (ins == nullptr) return std::nullopt;
    const auto* block = d->block(ins->block);
    if (block == nullptr || !(*block)->array) return std::nullopt;
    return *(*block)->array;
}

// The highest value one count may take, where product is the other counts multiplied together.
// With maxarray at 100000, a product of 10 and a source of 4 objects, the limit is 100000 / 40 =
// 2500.
std::uint64_t EditM::max_for(const Session& session, std::uint64_t product) const {
    std::uint64_t objects = 1;
    if (const std::optional<ArrayParams> p = params(session)) {
        const Drawing* d = em_drawing(session);
        if (const auto* src = d ? d->block(p->source) : nullptr)
            objects = std::max<std::uint64_t>((*src)->entities.size(), 1);
    }
    // Both factors are at least 1, so the division below cannot be by zero even when a count is 0
    // or the source is empty.
    const std::uint64_t per = saturating_times(std::max<std::uint64_t>(product, 1), objects);
    // At least 1 is allowed even when the other counts already use up the limit.
    return std::max<std::uint64_t>(session.settings.maxarray / per, 1);
}

// Has three outcomes: an error to show, an empty value that makes the caller ask again, or a
// distance. Typed values may be negative, but a picked point gives a length and so never is.
EngineResult<std::optional<double>> EditM::distance(const Session& session, const Input& in,
                                                    double current) const {
    std::optional<double> value;
    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        if (!array) return fail(em_message(UserText("No array selected.")));
        const Drawing* d = em_drawing(session);
        if (d == nullptr) return fail(EngineError::no_document());
        auto view = array_of(*d, *array);
        if (!view) return fail(view.error());
        const Mat3 p = placement(*view);
        // The flat case is sorted out first, so inverse is asked only for a placement with a
        // usable determinant.
        const std::optional<Mat3> inverse = zero_scale(p) ? std::nullopt : p.inverse();
        if (!inverse) return fail(em_message(UserText("Requires a nonzero distance.")));
        // Spacings are stored in the array's own coordinates, so the pick is carried back through
        // the placement and measured from the origin there. With the reference scaled by 2, a pick
        // 20 units from where that origin lands gives 10.
        const Vec2 q = inverse->apply(point->p);
        value = std::hypot(q.x, q.y);
    } else if (const auto* text = std::get_if<Input::Text>(&in.v)) {
        value = units::parse_distance(text->text);
        if (!value) return std::optional<double>();
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        // Returns before the nonzero test below, so Enter can keep a current spacing of 0.
        return std::optional<double>(current);
    } else {
        return std::optional<double>();
    }
    if (!std::isfinite(*value) || std::abs(*value) <= 1e-12) return fail(em_message(UserText("Requires a nonzero distance.")));
    return value;
}

// The common path for edits to the parameters. modify works on a copy, and if it fails nothing is
// rebuilt and the array stays as it was.
EngineResult<void> EditM::change(Session& session, const Modification& modify) const {
    if (!array) return fail(em_message(UserText("No array selected.")));
    const Drawing* d = em_drawing(session);
    if (d == nullptr) return fail(EngineError::no_document());
    auto view = array_of(*d, *array);
    if (!view) return fail(view.error());
    ArrayParams p = view->params;
    if (auto done = modify(p); !done) return fail(done.error());
    // Callers move to the next stage only after this succeeds, so a failed rebuild leaves the same
    // prompt standing.
    return rebuild(session, *array, std::move(p));
}

// Reads the array afresh on each call, so the defaults follow the last rebuild.
Prompt EditM::prompt(const Session& session) {
    const EmCurrent c = em_current(params(session));
    const Accept numbers{.number = true};
    // Distances may also be shown by a point, which EditM::distance measures; counts and angles
    // get no point flag.
    const Accept distances{.point = true, .number = true};
    const Accept points{.point = true};
    switch (stage) {
    case Stage::SelectArray:
        return em_prompt("Select array", {.point = true, .select = true});
    case Stage::Options:
        // These keywords are more than display: options accepts only what this prompt lists, so a
        // polar array is never offered Columns and a rectangular one never Items.
        if (c.polar)
            return em_prompt("Enter an option", {})
                .kw({"Source", "REPlace", "Base point", "Items", "Angle between", "Fill angle",
                     "Rows", "Levels", "ROTate items", "RESet", "eXit"})
                .with_default("eXit");
        return em_prompt("Enter an option", {})
            .kw({"Source", "REPlace", "Base point", "Rows", "Columns", "Levels", "RESet", "eXit"})
            .with_default("eXit");
    case Stage::BasePoint:
        return em_prompt("Specify base point", points).kw({"Key point"}).with_default("centroid");
    case Stage::Columns:
        return em_prompt("Enter the number of columns", numbers)
            .with_default(std::to_string(c.first));
    case Stage::ColumnSpacing:
        return em_prompt("Specify the distance between columns", distances)
            .kw({"Total"})
            .with_default(em_real(c.col_spacing));
    case Stage::TotalColumns:
        // The total is derived from the stored spacing: 4 columns 2.5 apart show 7.5000.
        return em_prompt("Specify the distance between the first and last column", distances)
            .with_default(em_real(em_total(c.first, c.col_spacing)));
    case Stage::Rows:
        return em_prompt("Enter the number of rows", numbers).with_default(std::to_string(c.rows));
    case Stage::RowSpacing:
        return em_prompt("Specify the distance between rows", distances)
            .kw({"Total"})
            .with_default(em_real(c.row_spacing));
    case Stage::TotalRows:
        return em_prompt("Specify the distance between the first and last row", distances)
            .with_default(em_real(em_total(c.rows, c.row_spacing)));
    case Stage::RowElevation:
        return em_prompt("Specify the incrementing elevation between rows", numbers)
            .with_default(em_real(c.row_elevation));
    case Stage::Levels:
        return em_prompt("Enter the number of levels", numbers)
            .with_default(std::to_string(c.levels));
    case Stage::LevelSpacing:
        return em_prompt("Specify the distance between levels", distances)
            .kw({"Total"})
            .with_default(em_real(c.level_spacing));
    case Stage::TotalLevels:
        return em_prompt("Specify the distance between the first and last level", distances)
            .with_default(em_real(em_total(c.levels, c.level_spacing)));
    case Stage::Items:
        return em_prompt("Enter number of items in array", numbers)
            .with_default(std::to_string(c.first));
    case Stage::AngleBetween:
        return em_prompt("Specify the angle between items", numbers)
            .with_default(em_real(c.polar ? c.between : 0.0));
    case Stage::FillAngle:
        return em_prompt("Specify the angle to fill (+=ccw, -=cw)", numbers)
            .with_default(em_real(c.polar ? c.fill : 360.0));
    case Stage::RotateItems:
        // "No" appears only for a polar array that keeps its items unturned; otherwise the default
        // is "Yes".
        return em_prompt("Rotate arrayed items?", {})
            .kw({"Yes", "No"})
            .with_default(c.polar && !c.rotate ? "No" : "Yes");
    case Stage::ReplacementObjects:
        return em_prompt("Select replacement objects", {.point = true, .select = true});
    case Stage::ReplacementBase:
        return em_prompt("Select base point of replacement objects", points)
            .kw({"Key point"})
            .with_default("centroid");
    case Stage::ItemToReplace:
        // The keyword swaps the source of the whole array instead of a single item; pick_step
        // handles both.
        return em_prompt("Select an item in array to replace", points).kw({"Source objects"});
    case Stage::SourceItem:
        return em_prompt("Select item in array", points);
    }
    // Reached only by a stage value that none of the cases returns for.
    return em_prompt("Enter an option", {});
}

// Sends each input to the handler of the current stage. A handler that returns an error leaves the
// stage alone, so the same question can be answered again.
EngineResult<Step> EditM::input(Session& session, Input in) {
    // Before an array is picked a cancel simply ends the command; from then on it is reported as
    // cancelled.
    if (std::holds_alternative<Input::Cancel>(in.v))
        return stage == Stage::SelectArray ? Step::Done : Step::Cancelled;
    if (stage == Stage::SelectArray) {
        if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
        const auto* sel = std::get_if<Input::Selection>(&in.v);
        // Anything but a selection, a bare point included, keeps the prompt open.
        if (sel == nullptr) return Step::Continue;
        const Drawing* d = em_drawing(session);
        if (d == nullptr) return fail(EngineError::no_document());
        // The first array among the handles is taken and the others are ignored. The error comes
        // only if none of them is an array.
        for (Handle h : sel->handles) {
            const zendral_model::EntityPtr* e = d->entity(h);
            if (e != nullptr && d->array_params(**e)) {
                array = h;
                stage = Stage::Options;
                return Step::Continue;
            }
        }
        return fail(em_message(UserText("The object is not an associative array.")));
    }
    // Handled ahead of the switch because the selection phase interprets the raw input itself,
    // Enter included.
    if (stage == Stage::ReplacementObjects) return replacement_step(session, in);
    // The handlers below use *array without testing it again, so this check has to come first.
    if (!array) return fail(em_message(UserText("No array selected.")));

    switch (stage) {
    case Stage::Options:
        return options(session, in);
    case Stage::BasePoint:
    case Stage::ReplacementBase:
        return base_point(session, in);
    case Stage::Columns:
    case Stage::Rows:
    case Stage::Levels:
    case Stage::Items:
        return count_step(session, in);
    case Stage::ColumnSpacing:
    case Stage::TotalColumns:
    case Stage::RowSpacing:
    case Stage::TotalRows:
    case Stage::LevelSpacing:
    case Stage::TotalLevels:
        return spacing_step(session, in);
    case Stage::RowElevation: {
        // Enter keeps the present elevation and skips the rebuild.
        if (std::holds_alternative<Input::Enter>(in.v)) {
            stage = Stage::Options;
            return Step::Continue;
        }
        const auto* text = std::get_if<Input::Text>(&in.v);
        if (text == nullptr) return Step::Continue;
        const std::optional<double> v = units::parse_distance(text->text);
        // Zero is a valid elevation, which is why this does not go through EditM::distance with
        // its nonzero test.
        if (!v || !std::isfinite(*v)) return fail(em_message(UserText("Requires a number.")));
        auto done = change(session, [&](ArrayParams& p) -> EngineResult<void> {
            // The parameters hold one layout or the other, so just one of these two assignments
            // takes effect.
            if (auto* r = std::get_if<RectArray>(&p.kind)) r->row_elevation = *v;
            if (auto* polar = std::get_if<PolarArray>(&p.kind)) polar->row_elevation = *v;
            return {};
        });
        if (!done) return fail(done.error());
        stage = Stage::Options;
        return Step::Continue;
    }
    case Stage::AngleBetween:
    case Stage::FillAngle:
        return angle_step(session, in);
    case Stage::RotateItems: {
        const std::optional<ArrayParams> p = params(session);
        // The current setting is passed as the fallback answer; when the parameters cannot be read
        // it is true.
        const YesNo answer = yes_no(in, em_current(p).rotate);
        if (answer == YesNo::Invalid) return fail(em_message(UserText("Requires Yes or No.")));
        auto done = change(session, [&](ArrayParams& q) -> EngineResult<void> {
            if (auto* polar = std::get_if<PolarArray>(&q.kind))
                polar->rotate = answer == YesNo::Yes;
            return {};
        });
        if (!done) return fail(done.error());
        stage = Stage::Options;
        return Step::Continue;
    }
    case Stage::ItemToReplace:
    case Stage::SourceItem:
        return pick_step(session, in);
    // Both stages have returned before the switch, so these labels only complete the list.
    case Stage::SelectArray:
    case Stage::ReplacementObjects:
        break;
    }
    return Step::Continue;
}

// Only keywords shown for the current kind of array pass, and the text must match exactly,
// capitals included.
EngineResult<Step> EditM::options(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) return Step::Done;
    const auto* kw = std::get_if<Input::Keyword>(&in.v);
    const Prompt shown = prompt(session);
    if (kw == nullptr ||
        std::find(shown.keywords.begin(), shown.keywords.end(), kw->text) == shown.keywords.end())
        return fail(em_message(UserText("Invalid option keyword.")));
    const std::string& k = kw->text;
    if (k == "eXit") return Step::Done;
    if (k == "RESet") {
        // Empties only the list of single replaced items. Counts and spacings stay, and so does a
        // source block swapped in through "Source objects".
        auto done = change(session, [](ArrayParams& p) -> EngineResult<void> {
            p.replaced.clear();
            return {};
        });
        if (!done) return fail(done.error());
        session.echo(UserText("Replaced items were restored."));
        return Step::Continue;
    }
    if (k == "REPlace") {
        // Starts a fresh selection, so objects chosen in an earlier round are not carried into
        // this one.
        replacement = machines::SelectPhase{};
        replacing.clear();
        stage = Stage::ReplacementObjects;
        return Step::Continue;
    }
    // Each word must be spelled as in the prompt's keyword list, or the lookup below misses it.
    // The table serves both kinds of array; the check above has already dropped words that do not
    // fit.
    static const std::pair<const char*, Stage> kSteps[] = {
        {"Columns", Stage::Columns},
        {"Rows", Stage::Rows},
        {"Levels", Stage::Levels},
        {"Items", Stage::Items},
        {"Angle between", Stage::AngleBetween},
        {"Fill angle", Stage::FillAngle},
        {"ROTate items", Stage::RotateItems},
        {"Base point", Stage::BasePoint},
        {"Source", Stage::SourceItem},
    };
    for (const auto& [word, next] : kSteps)
        if (k == word) {
            stage = next;
            return Step::Continue;
        }
    return fail(em_message(UserText("Invalid option keyword.")));
}

// Serves two stages: moving the array's own base point, and setting the base of the objects that
// will replace items.
EngineResult<Step> EditM::base_point(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Keyword>(in.v)) {
        session.echo(UserText("Key points are not available yet; specify a point."));
        return Step::Continue;
    }
    const Drawing* d = em_drawing(session);
    if (d == nullptr) return fail(EngineError::no_document());
    // Each path that gets past the branches below has filled this in; Enter for the array's own
    // base point finishes inside its branch.
    std::optional<Vec2> at;
    if (const auto* point = std::get_if<Input::Point>(&in.v)) {
        at = point->p;
    } else if (std::holds_alternative<Input::Enter>(in.v)) {
        if (stage == Stage::ReplacementBase) {
            at = centroid(*d, replacing);
        } else {
            // The centre of the source objects where item [0, 0, 0] draws them.
            auto view = array_of(*d, *array);
            if (!view) return fail(view.error());
            const auto* src = d->block(view->params.source);
            if (src == nullptr) return fail(em_message(UserText("The array's source block is missing.")));
            zendral_geom::Bounds2 box;
            for (const zendral_model::EntityPtr& e : (*src)->entities)
                box.merge(zendral_model::extents::entity_bounds(*d, *e, 0));
            // A source with nothing to measure counts as centred on a default point instead of
            // using the centre of an empty box.
            const Vec2 c = box.is_empty() ? Vec2{} : box.center();
            // Items are placed by the source's base point, so it is subtracted first: a centre of
            // (7, 3) with base (5, 1) becomes (2, 2) before the placement is applied.
            const Vec2 p = placement(*view).apply({c.x - (*src)->base.x, c.y - (*src)->base.y});
            // If the placed point overflows, the base point stays where it was and the command
            // still returns to the options.
            if (p.is_finite()) {
                if (auto moved = rebase(session, *array, p); !moved) return fail(moved.error());
            }
            stage = Stage::Options;
            return Step::Continue;
        }
    } else {
        return Step::Continue;
    }
    if (stage == Stage::ReplacementBase) {
        // The new block is made before the stage moves on, so the item prompt is reached only with
        // a replacement block in hand.
        auto made = block_from(session, *array, replacing, *at);
        if (!made) return fail(made.error());
        replacement_block = *made;
        stage = Stage::ItemToReplace;
        return Step::Continue;
    }
    // A base point change goes through rebase, not change, since it needs a point and not edited
    // parameters.
    if (auto moved = rebase(session, *array, *at); !moved) return fail(moved.error());
    stage = Stage::Options;
    return Step::Continue;
}

// Handles columns, rows, levels and items alike. The count being edited is left out of the
// product: with 3 levels and 4 rows, the limit for columns is worked out from 12.
EngineResult<Step> EditM::count_step(Session& session, const Input& in) {
    const EmCurrent c = em_current(params(session));
    // These starting values suit both Columns and Items, which share the first field; rows and
    // levels override them below.
    std::uint64_t current = c.first;
    std::uint64_t product = saturating_times(c.levels, c.rows);
    if (stage == Stage::Rows) {
        current = c.rows;
        product = saturating_times(c.levels, c.first);
    } else if (stage == Stage::Levels) {
        current = c.levels;
        product = saturating_times(c.rows, c.first);
    }
    auto read = count(in, current, max_for(session, product));
    if (!read) return fail(read.error());
    // An empty result means the input was no answer, so the question is repeated without a
    // rebuild.
    if (!*read) return Step::Continue;
    const std::uint32_t v = em_narrow(**read);
    const Stage at = stage;
    auto done = change(session, [&](ArrayParams& p) -> EngineResult<void> {
        if (at == Stage::Levels) {
            p.levels = v;
        } else if (auto* r = std::get_if<RectArray>(&p.kind)) {
            (at == Stage::Rows ? r->rows : r->cols) = v;
        } else if (auto* polar = std::get_if<PolarArray>(&p.kind)) {
            (at == Stage::Rows ? polar->rows : polar->items) = v;
        }
        return {};
    });
    if (!done) return fail(done.error());
    switch (at) {
    case Stage::Columns:
        stage = Stage::ColumnSpacing;
        break;
    case Stage::Rows:
        stage = Stage::RowSpacing;
        break;
    case Stage::Levels:
        stage = Stage::LevelSpacing;
        break;
    // Items ask for no spacing afterwards, because a polar array spreads them over its fill angle.
    default:
        stage = Stage::Options;
        break;
    }
    return Step::Continue;
}

EngineResult<Step> EditM::spacing_step(Session& session, const Input& in) {
    const bool total =
        stage == Stage::TotalColumns || stage == Stage::TotalRows || stage == Stage::TotalLevels;
    // Total only switches to the matching question and changes nothing in the array. The total
    // prompts offer no keyword; one arriving there gets an empty distance, and the prompt repeats.
    if (!total && std::holds_alternative<Input::Keyword>(in.v)) {
        stage = stage == Stage::ColumnSpacing ? Stage::TotalColumns
                : stage == Stage::RowSpacing  ? Stage::TotalRows
                                              : Stage::TotalLevels;
        return Step::Continue;
    }
    const EmCurrent c = em_current(params(session));
    const bool cols = stage == Stage::ColumnSpacing || stage == Stage::TotalColumns;
    const bool rows = stage == Stage::RowSpacing || stage == Stage::TotalRows;
    // When the stage is neither about columns nor rows it is about levels; the count and the
    // assignment below follow the same rule.
    const double spacing = cols ? c.col_spacing : rows ? c.row_spacing : c.level_spacing;
    const std::uint64_t n = cols ? c.first : rows ? c.rows : c.levels;
    // The fallback for Enter is the number the prompt displayed: the full span for a total,
    // otherwise the single spacing.
    auto read = distance(session, in, total ? em_total(n, spacing) : spacing);
    if (!read) return fail(read.error());
    if (!*read) return Step::Continue;
    // Only the spacing is stored, so a total is divided up first: 40 over 5 rows is stored as 10.
    const double v = total ? em_from_total(n, **read) : **read;
    auto done = change(session, [&](ArrayParams& p) -> EngineResult<void> {
        if (!cols && !rows) {
            p.level_spacing = v;
        } else if (auto* r = std::get_if<RectArray>(&p.kind)) {
            (cols ? r->col_spacing : r->row_spacing) = v;
        } else if (auto* polar = std::get_if<PolarArray>(&p.kind)) {
            // A polar layout has no column spacing, so a column value leaves it alone.
            if (rows) polar->row_spacing = v;
        }
        return {};
    });
    if (!done) return fail(done.error());
    // Works out the next stage from the current one, so it must run before anything else alters
    // stage.
    stage = em_after_spacing(stage);
    return Step::Continue;
}

EngineResult<Step> EditM::angle_step(Session& session, const Input& in) {
    // Enter goes back without a rebuild, so the fill angle is not recomputed from the rounded
    // number on screen.
    if (std::holds_alternative<Input::Enter>(in.v)) {
        stage = Stage::Options;
        return Step::Continue;
    }
    const EmCurrent c = em_current(params(session));
    const bool fill = stage == Stage::FillAngle;
    auto read = angle(in, session.angle_settings(), fill ? c.fill : c.between);
    if (!read) return fail(read.error());
    if (!*read) return Step::Continue;
    const double v = **read;
    auto done = change(session, [&](ArrayParams& p) -> EngineResult<void> {
        auto* polar = std::get_if<PolarArray>(&p.kind);
        if (polar == nullptr) return {};
        // Both questions end up in the fill angle: a typed angle between items is first converted
        // using the current item count. An angle that is refused makes change stop before the
        // rebuild.
        auto f = fill ? fill_angle(v) : fill_from_between(polar->items, v);
        if (!f) return fail(f.error());
        polar->fill = *f;
        return {};
    });
    if (!done) return fail(done.error());
    stage = Stage::Options;
    return Step::Continue;
}

// Passes each input to the selection phase and moves on only when that reports a result; while
// picking goes on, the stage stays.
EngineResult<Step> EditM::replacement_step(Session& session, const Input& in) {
    const machines::SelectOutcome out = replacement.feed(session, in);
    if (const auto* chosen = std::get_if<machines::SelectOutcome::Selected>(&out.v)) {
        // The handles are kept here because the session's selection is emptied next; base_point
        // later builds the replacement block from them.
        replacing = chosen->handles;
        session.set_selection({});
        stage = Stage::ReplacementBase;
    } else if (std::holds_alternative<machines::SelectOutcome::Empty>(out.v)) {
        stage = Stage::Options;
    }
    return Step::Continue;
}

// Shared by replacing items and by opening a source. Enter leaves either one for the options.
EngineResult<Step> EditM::pick_step(Session& session, const Input& in) {
    if (std::holds_alternative<Input::Enter>(in.v)) {
        stage = Stage::Options;
        return Step::Continue;
    }
    const bool replacing_item = stage == Stage::ItemToReplace;
    if (replacing_item && std::holds_alternative<Input::Keyword>(in.v)) {
        if (!replacement_block) return fail(em_message(UserText("No replacement objects.")));
        const std::string block = *replacement_block;
        auto done = change(session, [&](ArrayParams& p) -> EngineResult<void> {
            // Changes what the items without an entry of their own show; those in the replaced
            // list keep their block.
            p.source = block;
            return {};
        });
        if (!done) return fail(done.error());
        stage = Stage::Options;
        return Step::Continue;
    }
    const auto* point = std::get_if<Input::Point>(&in.v);
    if (point == nullptr) return Step::Continue;
    // Checked before the search, because the block name is read through this optional further
    // down.
    if (replacing_item && !replacement_block) return fail(em_message(UserText("No replacement objects.")));
    const Drawing* d = em_drawing(session);
    if (d == nullptr) return fail(EngineError::no_document());
    // Turns the pick box from pixels into drawing units: a box of 3 at 0.5 units per pixel reaches
    // 1.5 units beyond each item's box.
    const double tolerance = session.settings.pickbox * session.pixel_size();
    const std::optional<Address> at = item_at(*d, *array, point->p, tolerance);
    if (!at) return fail(em_message(UserText("No array item there; select an item of the array.")));
    // For the source stage the pick only says which item to open; the command ends once the source
    // edit has started.
    if (!replacing_item) {
        auto opened = open_source(session, *array, at->i, at->j, at->level);
        if (!opened) return fail(opened.error());
        return Step::Done;
    }
    const std::string block = *replacement_block;
    auto done = change(session, [&](ArrayParams& p) -> EngineResult<void> {
        // Appends without looking for an older entry. Replacing the same item twice leaves two
        // entries, and the later one wins when arredit_replacements reads the list.
        p.replaced.push_back({at->i, at->j, at->level, block});
        return {};
    });
    if (!done) return fail(done.error());
    // The stage does not change, so more items can be replaced with the same block until Enter is
    // given.
    return Step::Continue;
}

// The session is not needed here: EditM::begin looks at the selection and any open source edit
// when the command starts.
EngineResult<std::unique_ptr<Interactive>> start_arrayedit(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<EditM>());
}

} // namespace zendral_engine::cmd::array::edit
