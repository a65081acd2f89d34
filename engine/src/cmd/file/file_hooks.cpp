/*
 * Passes plotting on to whichever hooks are installed. `plot` returns the whole output as bytes,
 * while `plot_to` delivers it through `put`, preferring the PLOT_TO hook and falling back on
 * `plot`.
 */
#include "zendral_engine/cmd/file/file_hooks.hpp"

#include <nlohmann/json.hpp>

namespace zendral_engine::cmd::file {

BytesResult plot(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                 const nlohmann::json& options) {
    const IoHooks* io = IO.get();
    if (io == nullptr || !io->plot) return zendral_base::fail(std::string(kNoPlotting));
    return io->plot(drawing, space, options);
}

zendral_base::Result<void, std::string> plot_to(const zendral_model::Drawing& drawing,
                                                const zendral_model::Space& space,
                                                const nlohmann::json& options,
                                                const zendral_base::disk::Put& put) {
    if (const PlotTo* to = PLOT_TO.get(); to != nullptr && *to)
        return (*to)(drawing, space, options, put);
    // The fallback holds the complete output before the first `put`, so a plot that fails has put
    // nothing.
    auto bytes = plot(drawing, space, options);
    if (!bytes) return zendral_base::fail(std::move(bytes.error()));
    (void)put(*bytes);
    return {};
}

} // namespace zendral_engine::cmd::file
