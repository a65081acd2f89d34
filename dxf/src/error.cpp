/*
 * Builds the message text for a DXF error by visiting the variant it holds, one lambda per kind of
 * error.
 */
#include "zendral_dxf/error.hpp"

#include "zendral_base/overloaded.hpp"

namespace zendral_dxf {

// Each lambda must return std::string itself: std::visit rejects differing return types, so a bare
// literal would not compile, nor would an alternative that no lambda accepts.
std::string DxfError::text() const {
    return std::visit(
        zendral_base::Overloaded{
            [](const NotDxf&) { return std::string("not a DXF file"); },
            [](const BadCode& e) {
                return "line " + std::to_string(e.line) + ": bad group code `" + e.text + "`";
            },
            [](const UnexpectedEof&) { return std::string("unexpected end of file"); },
            [](const TooLarge& e) {
                return "drawing too large: " + std::to_string(e.groups) +
                       " DXF group codes, more than the " + std::to_string(e.limit) +
                       " Zendral reads";
            },
        },
        v);
}

} // namespace zendral_dxf
