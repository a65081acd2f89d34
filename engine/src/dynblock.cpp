/*
 * Tells whether a block definition is dynamic by following its block record to the record's
 * extension dictionary and looking there for the entry that marks such a definition.
 */
#include "zendral_engine/dynblock.hpp"

#include <algorithm>
#include <string>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::dynblock {

namespace {
// The entry of a block record's extension dictionary under which a file
// keeps the definition's dynamic-block graph.
constexpr std::string_view kDynamicEntry = "ACAD_ENHANCEDBLOCK";
} // namespace

bool is_dynamic_block(const zendral_model::Drawing& drawing, std::string_view block) {
    namespace utf8 = zendral_base::utf8;
    // The drawing's foreign data must be present, as it is dereferenced unchecked.
    const zendral_model::Foreign& foreign = *drawing.foreign;
    const auto record = foreign.by_name.find(
        zendral_model::Identity{"BLOCK_RECORD", utf8::ascii_upper(utf8::trim(block))});
    // A block without a record, or whose record has no extension dictionary, counts as not
    // dynamic.
    if (record == foreign.by_name.end() || !record->second.xdictionary) return false;
    const zendral_model::Handle dictionary = *record->second.xdictionary;
    return std::any_of(foreign.objects.begin(), foreign.objects.end(),
                       [&](const zendral_model::ForeignObject& o) {
                           if (o.handle != dictionary) return false;
                           // In a DXF dictionary, group code 3 carries an entry's name, so the
                           // name alone decides and the entry's object is not looked at.
                           return std::any_of(o.tags.begin(), o.tags.end(), [](const auto& t) {
                               return t.code == 3 && utf8::ascii_iequal(t.value, kDynamicEntry);
                           });
                       });
}

} // namespace zendral_engine::dynblock
