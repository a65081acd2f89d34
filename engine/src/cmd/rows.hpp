// What every family's rows of the command table are written with: a row's
// builder, the runner of a command whose family is not built yet, and the
// runs of rows each family gives, declared in table order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/session/user_text.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::rows {

// A command name usable as a template argument, so that each row gets a
// runner of its own that can name its command.
template <std::size_t N>
struct Name {
    char text[N];
    constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Name N>
EngineResult<JsonValue> not_available_yet(Session&, const nlohmann::json&) {
    return zendral_base::fail(
        EngineError::unavailable(std::string(N.view()), UserText("not available yet")));
}

// A row under construction: undoable, not transparent, enabled with a
// drawing, no state machine, until told otherwise.
struct Row {
    CommandSpec spec;
    Row& key(std::string_view shortcut) {
        spec.shortcut = shortcut;
        return *this;
    }
    Row& alias(std::initializer_list<std::string_view> names) {
        spec.aliases = names;
        return *this;
    }
    Row& machine() {
        spec.interactive = true;
        return *this;
    }
    Row& no_undo() {
        spec.undoable = false;
        return *this;
    }
    Row& transparent() {
        spec.transparent = true;
        return *this;
    }
    Row& check(EnabledCheck c) {
        spec.enabled = c;
        return *this;
    }
    operator CommandSpec() const { return spec; }
};

template <Name N>
Row row(std::string_view title, std::initializer_list<std::string_view> menu,
        std::string_view params) {
    Row r;
    r.spec.name = N.view();
    r.spec.title = title;
    r.spec.menu = menu;
    r.spec.params = params;
    r.spec.enabled = &has_doc;
    r.spec.run = &not_available_yet<N>;
    r.spec.undoable = true;
    return r;
}

using Rows = std::vector<CommandSpec>;

// A row of a built family: its runner, and its starter when it has a machine.
inline CommandSpec wired(CommandSpec spec, Runner run, Starter start = nullptr) {
    spec.run = run;
    spec.starter = start;
    return spec;
}

// The runs of rows in table order; build_command_table joins them so.
Rows file_specs(); // file/rows.cpp
Rows pgp_specs(); // file/rows.cpp
Rows audit_specs(); // upkeep/rows.cpp
Rows edit_specs(); // edit/rows.cpp
Rows qselect_specs(); // edit/rows.cpp
Rows selecttools_specs(); // edit/rows.cpp
Rows view_specs(); // view/rows.cpp
Rows draw_specs(); // draw/rows.cpp
Rows draw2_specs(); // draw/rows.cpp
Rows mline_specs(); // draw/rows.cpp
Rows annotate_specs(); // annotate/rows.cpp
Rows mleader_edit_specs(); // annotate/rows.cpp
Rows annoscale_specs(); // annotate/rows.cpp
Rows hatch_specs(); // hatch/rows.cpp
Rows overkill_specs(); // overkill/rows.cpp
Rows blocks_specs(); // blocks/rows.cpp
Rows purge_specs(); // xref/rows.cpp
Rows blocks_list_specs(); // blocks/rows.cpp
Rows xref_specs(); // xref/rows.cpp
Rows refedit_specs(); // blocks/rows.cpp
Rows bedit_specs(); // blocks/rows.cpp
Rows modify_specs(); // modify/rows.cpp
Rows draworder_specs(); // draworder/rows.cpp
Rows array_specs(); // arrays/rows.cpp
Rows objectedit_specs(); // objectedit/rows.cpp
Rows arraypath_specs(); // arrays/rows.cpp
Rows textedit_specs(); // objectedit/rows.cpp
Rows groups_specs(); // groups/rows.cpp
Rows gripcmds_specs(); // modify/rows.cpp
Rows compare_specs(); // upkeep/rows.cpp
Rows layer_specs(); // layers/rows.cpp
Rows layout_specs(); // layout/rows.cpp
Rows page_plot_specs(); // plot/rows.cpp
Rows space_specs(); // layout/rows.cpp
Rows plot_styles_specs(); // plot/rows.cpp
Rows plotters_specs(); // plot/rows.cpp
Rows exchange_specs(); // file/rows.cpp
Rows exchange_plot_specs(); // plot/rows.cpp
Rows exchange_more_specs(); // file/rows.cpp
Rows props_specs(); // properties/rows.cpp
Rows inquiry_specs(); // inquiry/rows.cpp
Rows settings_specs(); // settings/rows.cpp
Rows options_specs(); // settings/rows.cpp
Rows utility_specs(); // inquiry/rows.cpp
Rows table_specs(); // tables/rows.cpp
Rows table_cells_specs(); // tables/rows.cpp
Rows table_breaks_specs(); // tables/rows.cpp
Rows tolerance_specs(); // annotate/rows.cpp
Rows constraints_specs(); // constraints/rows.cpp
Rows lisp_specs(); // lisp/rows.cpp

} // namespace zendral_engine::rows
