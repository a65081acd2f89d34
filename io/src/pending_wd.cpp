// Placeholders for record writers built elsewhere; removed at merge.

#include <cstdlib>

#include "dxf_write_records.hpp"

namespace zendral_io::dxf_write {

// Generates overloads of record that differ only in the entity type T and end the process through
// std::abort, so a call neither returns nor reports an error.
#define PENDING(T)                                                                                 \
    void record(W&, const zendral_doc::Drawing&, const zendral_doc::Entity&, const T&,             \
                std::string_view, bool, const Ctx&) {                                              \
        std::abort();                                                                              \
    }

// Overload resolution picks the body by the type of the fourth argument. The expansion ends with
// its own closing brace, so no semicolon follows.
PENDING(zendral_doc::Dimension)
PENDING(zendral_doc::MLine)
PENDING(zendral_doc::Leader)
PENDING(zendral_doc::MLeader)
PENDING(zendral_doc::Hatch)
PENDING(zendral_doc::Solid)
PENDING(zendral_doc::Trace)
PENDING(zendral_doc::Face3d)
PENDING(zendral_doc::Region)
PENDING(zendral_doc::Viewport)
PENDING(zendral_doc::Image)
PENDING(zendral_doc::Wipeout)
PENDING(zendral_doc::Table)
PENDING(zendral_doc::Tolerance)

#undef PENDING

} // namespace zendral_io::dxf_write
