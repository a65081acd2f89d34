// Placeholders for functions other parts of the writer define; removed when
// those land.

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "dxf_write_records.hpp"
#include "zendral_io/dxf_ext_write.hpp"
#include "zendral_io/dxf_mline.hpp"

namespace zendral_io {

namespace dxf_ext {
// Supplies link-time definitions with two behaviours: the option encoders and the record overloads
// abort the process, while the multiline functions return empty values and let the caller carry
// on.
std::optional<dxf_write::DimValue> encode(DimVarKind, const nlohmann::json&,
                                          const dxf_write::EncodeLookups&) {
    std::abort();
}
std::optional<nlohmann::json> canonical(std::string_view, const nlohmann::json&) {
    std::abort();
}
} // namespace dxf_ext

namespace dxf_mline {
// Gives an empty string whatever name is passed.
std::string Plan::handle(std::string_view) const {
    return {};
}
// The empty list means the caller receives no tags for the entity, without any error.
std::vector<zendral_dxf::Tag> entity_tags(const zendral_doc::MLine&, std::string_view) {
    return {};
}
} // namespace dxf_mline

namespace dxf_write {
// Aborts where the multiline functions above return, so reaching this overload stops the whole
// write.
void record(W&, const zendral_doc::Drawing&, const zendral_doc::Entity&, const zendral_doc::MText&,
            std::string_view, bool, const Ctx&) {
    std::abort();
}
void record(W&, const zendral_doc::Drawing&, const zendral_doc::Entity&, const zendral_doc::Insert&,
            std::string_view, bool, const Ctx&) {
    std::abort();
}
} // namespace dxf_write

} // namespace zendral_io
