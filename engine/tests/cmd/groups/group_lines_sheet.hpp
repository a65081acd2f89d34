// A drawing of four lines to group: a at y = 0 up to d at y = 30, each from
// x = 0 to x = 10, with groups put straight into the drawing and short ways
// to read the groups and the selection back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../../fillet_offset_fixture.hpp"
#include "cmd/groups/pick.hpp"
#include "zendral_model/block.hpp"

namespace zendral_engine::group_test {

using namespace zendral_engine::edit_test;
using Handles = std::vector<Handle>;

struct LineGroups : EchoSheet {
    Handle a = line({0, 0}, {10, 0});
    Handle b = line({0, 10}, {10, 10});
    Handle c = line({0, 20}, {10, 20});
    Handle d = line({0, 30}, {10, 30});

    void group(std::string name, Handles members, bool selectable = true,
               std::string description = "") {
        setup().groups.push_back(
            {std::move(name), std::move(description), std::move(members), selectable});
    }
    const std::vector<zendral_model::Group>& groups() const { return drawing().groups; }
    Handles widened(Handles picks) const { return cmd::groups::pick::expand(s, std::move(picks)); }
    Handles selection() const { return s.selection(); }
    bool exists(Handle h) const { return drawing().entity(h) != nullptr; }
};

} // namespace zendral_engine::group_test
