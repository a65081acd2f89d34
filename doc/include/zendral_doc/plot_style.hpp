// Plot style tables kept in a drawing.
//
// The drawing only holds and copies them; the plot-style library gives the
// record its contents (name, kind, styles) and everything that reads them.
#pragma once

namespace zendral_doc {

struct PlotStyleTable {
    friend bool operator==(const PlotStyleTable&, const PlotStyleTable&) = default;
};

} // namespace zendral_doc
