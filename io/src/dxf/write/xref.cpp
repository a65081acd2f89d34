// The saved form of a drawing with external references.

#include "dxf/write/xref.hpp"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_xref {

namespace {

using zendral_model::Block;
using zendral_model::Drawing;

// A symbol brought in by a reference is named after the referenced drawing,
// a bar, and its own name.
bool dependent(std::string_view name) {
    return name.find('|') != std::string_view::npos;
}

bool reference_block(const Block& b) {
    return b.path.has_value();
}

template <class T>
bool any_dependent(const zendral_model::NamedTable<T>& records) {
    return std::any_of(records.begin(), records.end(),
                       [](const T& r) { return dependent(r.name); });
}

template <class T>
void drop_dependent(zendral_model::NamedTable<T>& records) {
    std::erase_if(records.records_mut(), [](const T& r) { return dependent(r.name); });
}

// Whether saving must leave anything out; decided before any copy is made.
bool needs_filtering(const Drawing& d) {
    for (const auto& [name, block] : d.blocks)
        if (reference_block(*block) || dependent(name)) return true;
    return any_dependent(d.linetypes) || any_dependent(d.text_styles) ||
           any_dependent(d.dim_styles) || any_dependent(d.mleader_styles) ||
           any_dependent(d.table_styles);
}

} // namespace

std::optional<Drawing> saved_view(const Drawing& d) {
    if (!needs_filtering(d)) return std::nullopt;

    Drawing copy = d;

    std::erase_if(copy.blocks, [](const auto& entry) { return dependent(entry.first); });
    // A reference block is written as an empty definition: its contents are
    // the referenced drawing's. Only the blocks that hold something are copied.
    for (auto& [name, block] : copy.blocks) {
        if (reference_block(*block) && !block->entities.empty())
            zendral_model::make_mut(block).entities = zendral_model::EntityStore{};
    }

    // A dependent linetype that a layer of the drawing names stays, so that
    // the layer does not lose its linetype.
    std::erase_if(copy.linetypes.records_mut(), [&copy](const zendral_model::Linetype& lt) {
        if (!dependent(lt.name)) return false;
        return std::none_of(copy.layers.begin(), copy.layers.end(),
                            [&lt](const zendral_model::Layer& layer) {
                                return zendral_base::utf8::ascii_iequal(layer.linetype, lt.name);
                            });
    });
    drop_dependent(copy.text_styles);
    drop_dependent(copy.dim_styles);
    drop_dependent(copy.mleader_styles);
    drop_dependent(copy.table_styles);
    return copy;
}

} // namespace zendral_io::dxf_xref
