// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include <memory>

#include "cmd/constraints/autoconstrain.hpp"
#include "cmd/constraints/bars.hpp"
#include "cmd/constraints/dimensional.hpp"
#include "cmd/constraints/errors.hpp"
#include "cmd/constraints/geometric.hpp"
#include "cmd/constraints/inspect.hpp"
#include "cmd/constraints/parameters.hpp"
#include "cmd/constraints/settings.hpp"

namespace zendral_engine::rows {

namespace {

namespace cc = cmd::constraints;
using zendral_model::ConstraintType;

// One runner and one starter per kind, so that each row carries its own.
template <ConstraintType T>
EngineResult<JsonValue> gc_run(Session& session, const nlohmann::json& args) {
    // The kind travels in the template argument because a runner is handed only the session and
    // the JSON arguments. gc_run<ConstraintType::parallel> therefore passes parallel to run_gc
    // whatever the arguments contain.
    return cc::run_gc(session, args, zendral_model::ConstraintKind{T});
}
// The interactive counterpart of gc_run. The session parameter is unnamed because the kind alone
// decides what start_gc is given.
template <ConstraintType T>
EngineResult<std::unique_ptr<Interactive>> gc_start(const Session&) {
    return cc::start_gc(zendral_model::ConstraintKind{T});
}
// Same scheme as gc_run for the dimensional kinds, except that run_dc takes the DcKind itself,
// with no wrapper object around it.
template <cc::DcKind F>
EngineResult<JsonValue> dc_run(Session& session, const nlohmann::json& args) {
    return cc::run_dc(session, args, F);
}
// Ignores the session like gc_start; F is all that start_dc receives.
template <cc::DcKind F>
EngineResult<std::unique_ptr<Interactive>> dc_start(const Session&) {
    return cc::start_dc(F);
}

// Completes a geometric row by attaching both entry points from one T, so the typed-argument path
// and the interactive path of a row cannot end up with different kinds. The spec comes by value
// and is moved on, which lets a row be built in place as a temporary.
template <ConstraintType T>
CommandSpec gc(CommandSpec spec) {
    return wired(std::move(spec), &gc_run<T>, &gc_start<T>);
}
// The dimensional twin of gc. T and F are different enum types, so passing a geometric kind here,
// or a DcKind to gc, fails to compile.
template <cc::DcKind F>
CommandSpec dc(CommandSpec spec) {
    return wired(std::move(spec), &dc_run<F>, &dc_start<F>);
}

} // namespace

// Builds the rows in one braced list, whose order is the table order, so moving an entry moves the
// command. The one-letter strings are the argument summaries, kept apart because several rows
// share one. They are views of string literals, which live as long as the program, so a row may
// hold on to them after this function returns.
Rows constraints_specs() {
    // For geomconstraint, the one geometric row whose kind comes from the arguments. The names
    // listed here match the kinds given their own gc row below; a new kind needs both.
    const std::string_view a = "{type: "
                               "coincident|collinear|concentric|fix|parallel|perpendicular|"
                               "horizontal|vertical|tangent|smooth|symmetric|"
                               "equal, h1, p1?, h2?, p2?, h3?, p3?}";
    // Shared by the gc rows. It has no type key, since the row already fixes the kind. The raw
    // literal lets the quoted point names stand without escapes.
    const std::string_view b =
        R"~({h1, p1?, h2?, p2?, h3?, p3?} (h = handle; p = "start"/"end"/"mid"/"center"/"v<i>"/"seg<i>"/"object" or a pick point [x, y]))~";
    // For autoconstrain; each key is optional, so an empty object is a valid call by this summary.
    const std::string_view c = "{handles?, tolerance?, angleTolerance? (degrees), types?: [names]}";
    // Shared by constraintbar and dcdisplay. The modes showall and hideall also exist as separate
    // rows, which take no arguments and so can be run straight from a menu.
    const std::string_view d = "{mode?: show|hide|showall|hideall, handles?}";
    // For dimconstraint. Its types correspond to the dc rows below, and the bar between expr and
    // value marks them as alternatives.
    const std::string_view e = "{type: linear|aligned|horizontal|vertical|angular|radius|diameter, "
                               "h1, p1?, h2?, p2?, expr? | value?, name?}";
    // The dimconstraint arguments without the type, for the dc rows, where the template argument
    // supplies it.
    const std::string_view f = "{h1, p1?, h2?, p2?, expr? | value?, name?}";
    // For delconstraint: either object handles or constraint numbers select what goes.
    const std::string_view g = "{handles? | ids?: [n]}";
    // For parameters, where the keys present choose the action: none lists, a name with expr or
    // value sets, and delete removes.
    const std::string_view h = "{} lists; {name, expr | value, description?} sets (new name = user "
                               "parameter) and re-solves; {delete: name}";
    // These are the same keys that run_constraintsettings reads. That function skips unknown keys
    // without an error, so a key misspelt here would mislead callers silently.
    const std::string_view i = "{infer?, distanceTolerance?, angleTolerance?, autoTypes?: [names], "
                               "barsVisible?, barTransparency?, "
                               "dimsVisible?}";
    // Here the value is the number 0 or 1, whereas the infer key of constraintsettings must be a
    // JSON boolean.
    const std::string_view j = "{value?: 0|1} sets CONSTRAINTINFER (no value: reports it)";
    // For constraints.inspect, which takes no arguments; the text after the arrow describes the
    // result instead.
    const std::string_view k = "{} → constraints, glyph anchors, parameters, settings, dof";
    // For constraints.dof. With no handles it falls back to the selection, then to the constrained
    // objects, so an empty call still has a subject.
    const std::string_view l = "{handles? | handle?} (default: the selection, else every "
                               "constrained object) → {dof, status: "
                               "unconstrained|under|fully|over|unknown, redundant, constraints, "
                               "objects: [{handle, type, params, dof, "
                               "status}], message}";
    // Two patterns hold throughout the list. A row marked machine() is wired with a starter as
    // well as a runner, and a row without the mark has a runner only; keep the two together when
    // adding one. An empty brace pair in second place means the row has no menu path, as for
    // geomconstraint or dclinear, which are still reachable by name. The last two rows only
    // report, hence no_undo(); after_command is told not to run its upkeep for commands that are
    // not undoable.
    return {
        wired(row<"geomconstraint">("Geometric Constraint", {}, a).alias({"gcon"}).machine(),
              &cc::run_geomconstraint, &cc::start_geomconstraint),
        gc<ConstraintType::coincident>(
            row<"gccoincident">("Coincident",
                                {"Tools", "Parametric", "Geometric Constraints", "Coincident"}, b)
                .machine()),
        gc<ConstraintType::perpendicular>(
            row<"gcperpendicular">(
                "Perpendicular", {"Tools", "Parametric", "Geometric Constraints", "Perpendicular"},
                b)
                .machine()),
        gc<ConstraintType::parallel>(
            row<"gcparallel">("Parallel",
                              {"Tools", "Parametric", "Geometric Constraints", "Parallel"}, b)
                .machine()),
        gc<ConstraintType::tangent>(
            row<"gctangent">("Tangent", {"Tools", "Parametric", "Geometric Constraints", "Tangent"},
                             b)
                .machine()),
        gc<ConstraintType::horizontal>(
            row<"gchorizontal">("Horizontal",
                                {"Tools", "Parametric", "Geometric Constraints", "Horizontal"}, b)
                .machine()),
        gc<ConstraintType::vertical>(
            row<"gcvertical">("Vertical",
                              {"Tools", "Parametric", "Geometric Constraints", "Vertical"}, b)
                .machine()),
        gc<ConstraintType::collinear>(
            row<"gccollinear">("Collinear",
                               {"Tools", "Parametric", "Geometric Constraints", "Collinear"}, b)
                .machine()),
        gc<ConstraintType::concentric>(
            row<"gcconcentric">("Concentric",
                                {"Tools", "Parametric", "Geometric Constraints", "Concentric"}, b)
                .machine()),
        gc<ConstraintType::smooth>(
            row<"gcsmooth">("Smooth", {"Tools", "Parametric", "Geometric Constraints", "Smooth"}, b)
                .machine()),
        gc<ConstraintType::symmetric>(
            row<"gcsymmetric">("Symmetric",
                               {"Tools", "Parametric", "Geometric Constraints", "Symmetric"}, b)
                .machine()),
        gc<ConstraintType::equal>(
            row<"gcequal">("Equal", {"Tools", "Parametric", "Geometric Constraints", "Equal"}, b)
                .machine()),
        gc<ConstraintType::fix>(
            row<"gcfix">("Fix", {"Tools", "Parametric", "Geometric Constraints", "Fix"}, b)
                .machine()),
        wired(row<"autoconstrain">("AutoConstrain", {"Tools", "Parametric", "AutoConstrain"}, c)
                  .machine(),
              &cc::run_autoconstrain, &cc::start_autoconstrain),
        wired(row<"constraintbar">("Constraint Bars",
                                   {"Tools", "Parametric", "Constraint Bars", "Select Objects"}, d)
                  .machine(),
              &cc::run_constraintbar, &cc::start_constraintbar),
        wired(row<"constraintbar.showall">("Show All Constraint Bars",
                                           {"Tools", "Parametric", "Constraint Bars", "Show All"},
                                           ""),
              &cc::run_constraintbar_showall),
        wired(row<"constraintbar.hideall">("Hide All Constraint Bars",
                                           {"Tools", "Parametric", "Constraint Bars", "Hide All"},
                                           ""),
              &cc::run_constraintbar_hideall),
        wired(row<"dimconstraint">("Dimensional Constraint", {}, e).alias({"dcon"}).machine(),
              &cc::run_dimconstraint, &cc::start_dimconstraint),
        dc<cc::DcKind::Aligned>(
            row<"dcaligned">("Aligned",
                             {"Tools", "Parametric", "Dimensional Constraints", "Aligned"}, f)
                .machine()),
        dc<cc::DcKind::Horizontal>(
            row<"dchorizontal">("Horizontal",
                                {"Tools", "Parametric", "Dimensional Constraints", "Horizontal"}, f)
                .machine()),
        dc<cc::DcKind::Vertical>(
            row<"dcvertical">("Vertical",
                              {"Tools", "Parametric", "Dimensional Constraints", "Vertical"}, f)
                .machine()),
        dc<cc::DcKind::Angular>(
            row<"dcangular">("Angular",
                             {"Tools", "Parametric", "Dimensional Constraints", "Angular"}, f)
                .machine()),
        dc<cc::DcKind::Radius>(
            row<"dcradius">("Radius", {"Tools", "Parametric", "Dimensional Constraints", "Radius"},
                            f)
                .machine()),
        dc<cc::DcKind::Diameter>(
            row<"dcdiameter">("Diameter",
                              {"Tools", "Parametric", "Dimensional Constraints", "Diameter"}, f)
                .machine()),
        dc<cc::DcKind::Linear>(row<"dclinear">("Linear", {}, f).machine()),
        wired(row<"dcdisplay">("Dynamic Dimensions",
                               {"Tools", "Parametric", "Dynamic Dimensions", "Select Objects"}, d)
                  .machine(),
              &cc::run_dcdisplay, &cc::start_dcdisplay),
        wired(row<"dcdisplay.showall">("Show All Dynamic Dimensions",
                                       {"Tools", "Parametric", "Dynamic Dimensions", "Show All"},
                                       ""),
              &cc::run_dcdisplay_showall),
        wired(row<"dcdisplay.hideall">("Hide All Dynamic Dimensions",
                                       {"Tools", "Parametric", "Dynamic Dimensions", "Hide All"},
                                       ""),
              &cc::run_dcdisplay_hideall),
        wired(row<"delconstraint">("Delete Constraints",
                                   {"Tools", "Parametric", "Delete Constraints"}, g)
                  .machine(),
              &cc::run_delconstraint, &cc::start_delconstraint),
        wired(row<"parameters">("Parameters Manager", {"Tools", "Parametric", "Parameters Manager"},
                                h)
                  .alias({"par", "parametersclose"}),
              &cc::run_parameters),
        wired(row<"constraintsettings">("Constraint Settings",
                                        {"Tools", "Parametric", "Constraint Settings"}, i)
                  .alias({"csettings"}),
              &cc::run_constraintsettings),
        wired(row<"constraintinfer">("Infer Constraints", {}, j).machine(),
              &cc::run_constraintinfer, &cc::start_constraintinfer),
        wired(row<"constraints.inspect">("Inspect Constraints", {}, k).no_undo(), &cc::run_inspect),
        wired(row<"constraints.dof">("Degrees of Freedom", {}, l).no_undo(), &cc::run_dof),
    };
}

} // namespace zendral_engine::rows
