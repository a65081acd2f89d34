#include "zendral_engine/cmd/file/file_hooks.hpp"

#include <nlohmann/json.hpp>

namespace zendral_engine::cmd::file {

BytesResult plot(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                 const nlohmann::json& options) {
    const IoHooks* io = IO.get();
    if (io == nullptr || !io->plot) return zendral_base::fail(std::string(kNoPlotting));
    return io->plot(drawing, space, options);
}

} // namespace zendral_engine::cmd::file
