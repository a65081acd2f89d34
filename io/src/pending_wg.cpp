// Placeholders for functions other modules define; removed when they land.

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "pending_wg.hpp"
#include "zendral_io/dxf_ext_write.hpp"
#include "zendral_io/dxf_image.hpp"

namespace zendral_io::dxf_ext {

// Each function here ends the process through std::abort before producing a value, whatever its
// arguments.
std::optional<ArrowBlock> arrow_block_name(std::string_view) {
    std::abort();
}

std::optional<nlohmann::json> canonical(std::string_view, const nlohmann::json&) {
    std::abort();
}

// The optional return type suggests a nullopt case, but control does not come back, so a caller's
// handling of an empty result is not reached.
std::optional<std::vector<std::string>> anno_chunks(const zendral_doc::Drawing&) {
    std::abort();
}
std::optional<std::vector<std::string>> constraint_chunks(const zendral_doc::Drawing&) {
    std::abort();
}
std::optional<std::vector<std::string>> layer_state_chunks(const zendral_doc::Drawing&) {
    std::abort();
}
std::optional<std::vector<std::string>> plot_style_chunks(const zendral_doc::Drawing&) {
    std::abort();
}

} // namespace zendral_io::dxf_ext

namespace zendral_io::dxf_image {

// Neither the entity list nor the writer is touched before the abort.
Plan plan(const std::vector<const zendral_doc::Entity*>&, dxf_write::W&) {
    std::abort();
}

} // namespace zendral_io::dxf_image
