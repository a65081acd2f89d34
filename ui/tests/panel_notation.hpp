// The docking notation (docking_notation.hpp) over the application's panels,
// written by their JSON names: "H<220([toolSets] | [canvas])".
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "docking_notation.hpp"
#include "zendral_ui/docking/docking.hpp"

template <>
struct docking_notation::Names<zendral_ui::docking::Panel> {
    using Panel = zendral_ui::docking::Panel;
    static std::string text(Panel p) { return std::string(zendral_ui::docking::panel_name(p)); }
    static Panel of(std::string_view name) {
        auto p = zendral_ui::docking::parse_panel(name);
        if (!p) throw std::invalid_argument(p.error());
        return *p;
    }
};
