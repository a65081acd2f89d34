// Placeholders for functions other parts of the writer define; removed at merge.

#include <cstdlib>

#include "dxf_write_prepare.hpp"
#include "dxf_write_sections.hpp"
#include "zendral_io/dxf_ext_write.hpp"
#include "zendral_io/dxf_write_entity.hpp"

namespace zendral_io::dxf_write {

// Defines steps of the DXF write, from preparation through style tables and entities to the
// objects section, as functions that abort the process on entry and leave their reference
// arguments unchanged.
void prepare(Prep&, W&, Ctx&, const zendral_doc::Drawing&, zendral_dxf::Version) {
    std::abort();
}
void write_style_tables(W&, Ctx&, const zendral_doc::Drawing&, TablesState&, zendral_dxf::Version) {
    std::abort();
}
void write_objects_head(W&, const Ctx&, const Prep&, const TablesState&) {
    std::abort();
}
void write_objects_tail(W&, const Ctx&, const Prep&) {
    std::abort();
}
void entity(W&, const zendral_doc::Drawing&, const zendral_doc::Entity&, std::string_view, bool,
            const Ctx&) {
    std::abort();
}

} // namespace zendral_io::dxf_write

namespace zendral_io::dxf_ext {

// Aborts even for default parameters, so a caller must not rely on getting an empty list.
std::vector<zendral_dxf::Tag> array_xdata(const zendral_doc::ArrayParams&) {
    std::abort();
}

} // namespace zendral_io::dxf_ext
