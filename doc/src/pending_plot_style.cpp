// Placeholder until the plot style tables land; removed by them.
#include <cstdlib>

#include "zendral_doc/plot_style.hpp"

namespace zendral_doc {
// Gives every plot style function here a body that calls std::abort, so a call ends the process
// without returning, throwing or unwinding the stack. The functions returning std::optional abort
// as well, so an empty result cannot be used to test for support.
PlotStyle PlotStyle::object(std::string) { std::abort(); }
PlotStyleTable PlotStyleTable::named(std::string, std::string, std::vector<PlotStyle>) {
    std::abort();
}
PlotStyleTable PlotStyleTable::color_dependent(std::string, std::string,
                                               const std::function<void(PlotStyle&)>&) {
    std::abort();
}
std::optional<PlotStyleTable> PlotStyleTable::builtin(std::string_view) { std::abort(); }
PlotStyleTable PlotStyleTable::sanitized(PlotStyleTable) { std::abort(); }
namespace plotstyle {
std::optional<PlotStyleTable> plot_style_table(const Drawing&, std::string_view) { std::abort(); }
std::vector<std::string> plot_style_table_names(const Drawing&) { std::abort(); }
} // namespace plotstyle
} // namespace zendral_doc
