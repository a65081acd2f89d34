// The command table assembled from the rows each command family keeps beside
// its code (engine/src/cmd/<family>/rows.cpp), in table order.
#include "cmd/rows.hpp"

namespace zendral_engine {

// The order of the runs matters beyond display: when two families define the same name,
// find_command returns the row of the earlier run. A new family has to be listed here for its
// commands to be found.
std::vector<CommandSpec> build_command_table() {
    // Each run appends its rows in its own order.
    rows::Rows (*const runs[])() = {
        rows::file_specs,
        rows::pgp_specs,
        rows::audit_specs,
        rows::edit_specs,
        rows::qselect_specs,
        rows::selecttools_specs,
        rows::view_specs,
        rows::draw_specs,
        rows::draw2_specs,
        rows::mline_specs,
        rows::annotate_specs,
        rows::mleader_edit_specs,
        rows::annoscale_specs,
        rows::hatch_specs,
        rows::overkill_specs,
        rows::blocks_specs,
        rows::purge_specs,
        rows::blocks_list_specs,
        rows::xref_specs,
        rows::refedit_specs,
        rows::bedit_specs,
        rows::modify_specs,
        rows::draworder_specs,
        rows::array_specs,
        rows::objectedit_specs,
        rows::arraypath_specs,
        rows::textedit_specs,
        rows::groups_specs,
        rows::gripcmds_specs,
        rows::compare_specs,
        rows::layer_specs,
        rows::layout_specs,
        rows::page_plot_specs,
        rows::space_specs,
        rows::plot_styles_specs,
        rows::plotters_specs,
        rows::exchange_specs,
        rows::exchange_plot_specs,
        rows::exchange_more_specs,
        rows::props_specs,
        rows::inquiry_specs,
        rows::settings_specs,
        rows::options_specs,
        rows::utility_specs,
        rows::table_specs,
        rows::table_cells_specs,
        rows::table_breaks_specs,
        rows::tolerance_specs,
        rows::constraints_specs,
        rows::lisp_specs,
    };
    std::vector<CommandSpec> table;
    // This is a capacity and not a limit. More rows merely make the vector grow, and no pointer
    // into it exists yet, because the name index is made after the finished table has been stored
    // by command_specs.
    table.reserve(426);
    for (auto run : runs) {
        rows::Rows part = run();
        // The run's result is a local list, so its rows can be moved out instead of copied.
        for (CommandSpec& spec : part) table.push_back(std::move(spec));
    }
    return table;
}

} // namespace zendral_engine
