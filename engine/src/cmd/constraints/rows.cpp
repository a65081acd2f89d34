// This family's rows of the command table, each function one run of rows in
// table order (cmd/rows.hpp says where each run stands).
#include "../rows.hpp"

#include "zendral_engine/cmd/constraints/autoconstrain.hpp"
#include "zendral_engine/cmd/constraints/bars.hpp"
#include "zendral_engine/cmd/constraints/inspect.hpp"
#include "zendral_engine/cmd/constraints/parameters.hpp"
#include "zendral_engine/cmd/constraints/settings.hpp"

namespace zendral_engine::rows {

Rows constraints_specs() {
    namespace cc = cmd::constraints;
    const std::string_view a = "{type: "
                               "coincident|collinear|concentric|fix|parallel|perpendicular|"
                               "horizontal|vertical|tangent|smooth|symmetric|"
                               "equal, h1, p1?, h2?, p2?, h3?, p3?}";
    const std::string_view b =
        R"~({h1, p1?, h2?, p2?, h3?, p3?} (h = handle; p = "start"/"end"/"mid"/"center"/"v<i>"/"seg<i>"/"object" or a pick point [x, y]))~";
    const std::string_view c = "{handles?, tolerance?, angleTolerance? (degrees), types?: [names]}";
    const std::string_view d = "{mode?: show|hide|showall|hideall, handles?}";
    const std::string_view e = "{type: linear|aligned|horizontal|vertical|angular|radius|diameter, "
                               "h1, p1?, h2?, p2?, expr? | value?, name?}";
    const std::string_view f = "{h1, p1?, h2?, p2?, expr? | value?, name?}";
    const std::string_view g = "{handles? | ids?: [n]}";
    const std::string_view h = "{} lists; {name, expr | value, description?} sets (new name = user "
                               "parameter) and re-solves; {delete: name}";
    const std::string_view i = "{infer?, distanceTolerance?, angleTolerance?, autoTypes?: [names], "
                               "barsVisible?, barTransparency?, "
                               "dimsVisible?}";
    const std::string_view j = "{value?: 0|1} sets CONSTRAINTINFER (no value: reports it)";
    const std::string_view k = "{} → constraints, glyph anchors, parameters, settings, dof";
    const std::string_view l = "{handles? | handle?} (default: the selection, else every "
                               "constrained object) → {dof, status: "
                               "unconstrained|under|fully|over|unknown, redundant, constraints, "
                               "objects: [{handle, type, params, dof, "
                               "status}], message}";
    return {
        row<"geomconstraint">("Geometric Constraint", {}, a).alias({"gcon"}).machine(),
        row<"gccoincident">("Coincident",
                            {"Tools", "Parametric", "Geometric Constraints", "Coincident"}, b)
            .machine(),
        row<"gcperpendicular">("Perpendicular",
                               {"Tools", "Parametric", "Geometric Constraints", "Perpendicular"}, b)
            .machine(),
        row<"gcparallel">("Parallel", {"Tools", "Parametric", "Geometric Constraints", "Parallel"},
                          b)
            .machine(),
        row<"gctangent">("Tangent", {"Tools", "Parametric", "Geometric Constraints", "Tangent"}, b)
            .machine(),
        row<"gchorizontal">("Horizontal",
                            {"Tools", "Parametric", "Geometric Constraints", "Horizontal"}, b)
            .machine(),
        row<"gcvertical">("Vertical", {"Tools", "Parametric", "Geometric Constraints", "Vertical"},
                          b)
            .machine(),
        row<"gccollinear">("Collinear",
                           {"Tools", "Parametric", "Geometric Constraints", "Collinear"}, b)
            .machine(),
        row<"gcconcentric">("Concentric",
                            {"Tools", "Parametric", "Geometric Constraints", "Concentric"}, b)
            .machine(),
        row<"gcsmooth">("Smooth", {"Tools", "Parametric", "Geometric Constraints", "Smooth"}, b)
            .machine(),
        row<"gcsymmetric">("Symmetric",
                           {"Tools", "Parametric", "Geometric Constraints", "Symmetric"}, b)
            .machine(),
        row<"gcequal">("Equal", {"Tools", "Parametric", "Geometric Constraints", "Equal"}, b)
            .machine(),
        row<"gcfix">("Fix", {"Tools", "Parametric", "Geometric Constraints", "Fix"}, b).machine(),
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
        row<"dimconstraint">("Dimensional Constraint", {}, e).alias({"dcon"}).machine(),
        row<"dcaligned">("Aligned", {"Tools", "Parametric", "Dimensional Constraints", "Aligned"},
                         f)
            .machine(),
        row<"dchorizontal">("Horizontal",
                            {"Tools", "Parametric", "Dimensional Constraints", "Horizontal"}, f)
            .machine(),
        row<"dcvertical">("Vertical",
                          {"Tools", "Parametric", "Dimensional Constraints", "Vertical"}, f)
            .machine(),
        row<"dcangular">("Angular", {"Tools", "Parametric", "Dimensional Constraints", "Angular"},
                         f)
            .machine(),
        row<"dcradius">("Radius", {"Tools", "Parametric", "Dimensional Constraints", "Radius"}, f)
            .machine(),
        row<"dcdiameter">("Diameter",
                          {"Tools", "Parametric", "Dimensional Constraints", "Diameter"}, f)
            .machine(),
        row<"dclinear">("Linear", {}, f).machine(),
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
