// A metric drawing showing Layout1, shared by the MVIEW tests from JSON and
// typed: the viewports a layout holds besides its sheet, and viewports put
// straight on the sheet.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../../fillet_offset_fixture.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_engine::edit_test {

struct MviewSheet : Sheet {
    MviewSheet() { show("Layout1"); }

    void show(const std::string& layout) {
        EXPECT_TRUE(s.execute("layout.set", {{"name", layout}}).ok());
    }
    // The viewports of a layout other than the sheet itself, in store order.
    std::vector<std::pair<Handle, zendral_model::Viewport>>
    viewports(const std::string& layout = "Layout1") const {
        std::vector<std::pair<Handle, zendral_model::Viewport>> out;
        const auto* store = drawing().space(Space::paper(layout));
        if (store == nullptr) return out;
        for (const auto& e : *store)
            if (const auto* vp = e->kind.get<zendral_model::Viewport>(); vp && vp->id != 1)
                out.emplace_back(e->handle, *vp);
        return out;
    }
    // A viewport numbered 2 over the sheet rectangle of Layout1, showing 10
    // drawing units high.
    Handle viewport_at(zendral_geom::Bounds2 r, bool on = true) {
        zendral_model::Viewport v;
        v.id = 2;
        v.center = {(r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2, 0};
        v.width = r.max.x - r.min.x;
        v.height = r.max.y - r.min.y;
        v.viewHeight = 10;
        v.on = on;
        return add(EntityKind{v}, Space::paper("Layout1"));
    }
};

} // namespace zendral_engine::edit_test
