// Putting back, after the writer has finished, what a drawing kept from the
// DXF file it was read from and the writer does not model.
#pragma once

#include <cstdint>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_dxf/tag.hpp"

namespace zendral_io::dxf_raw {

// The work of one `finish`, for tests that check it grows with the file and
// not faster: the written records looked at while placing proxy entities.
struct Work {
    std::uint64_t records = 0;
};

// Edits the finished group list (after 0 EOF): puts back the kept records,
// proxy entities among them, and finally raises the $HANDSEED value, when
// smaller, to one more than the largest handle of the list's other 5 and 105
// groups. Never fails. `work`, when given, counts what was looked at.
void finish(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
            Work* work = nullptr);

// For release 2013 and later (`modern`), puts a kept data-store section back
// as an "ACDSDATA" section just before the last 0 EOF.
void data_store(std::vector<zendral_dxf::Tag>& tags, const zendral_model::Drawing& drawing,
                bool modern);

} // namespace zendral_io::dxf_raw
