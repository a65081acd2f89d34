// The multiline text of an attribute in the form of the releases before 2007:
// an XRECORD that the attribute's extension dictionary lists under
// "ACAD_MLATT", holding the attribute's tag and, after a group 1 "Embedded
// Object", the groups of its multiline text. Files of later releases may
// still hold an attribute this way. Reading takes the form into the
// attribute, so that it opens multiline; writing makes it again for a
// multiline attribute saved as 2000 or 2004, whose records have no room for
// the multiline text of their own.
//
//   if (auto form = dxf_attrib_form::read(xrecord_groups, extrusion.z))
//       dxf_attrib_form::apply(*form, attrib);
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_dxf/tag.hpp"
#include "zendral_model/entity/text.hpp"

namespace zendral_io::dxf_attrib_form {

// The entry of the attribute's extension dictionary that names the form.
inline constexpr std::string_view kEntry = "ACAD_MLATT";
// The entry beside it whose record keeps the attribute's height for the form.
inline constexpr std::string_view kRoundTripEntry = "ACAD_XREC_ROUNDTRIP";

struct Form {
    zendral_model::MultilineAttrib multiline;
    std::string tag; // the attribute's tag as the form gives it; empty when it gives none
};

// The form an XRECORD holds, from its groups after the 0 group; none when
// they have no "Embedded Object" marker or nothing after it.
std::optional<Form> read(std::span<const zendral_dxf::Tag> xrecord, double extrusion_z);

// Takes the form into the attribute: its multiline text, with its plain
// reading as the value, and its tag. An attribute that is multiline already
// (its record held the form of 2007 and later too) stays as it is.
void apply(const Form& form, zendral_model::Attrib& attrib);

// Whether an "ACAD_XREC_ROUNDTRIP" XRECORD, from its groups after the 0
// group, holds nothing but the attribute's height that goes with the form.
bool only_height(std::span<const zendral_dxf::Tag> xrecord);

// The records of the form of a multiline attribute (`definition`: of an
// attribute definition): its extension dictionary `dictionary`, owned by the
// attribute's record `owner`, whose one entry names the XRECORD `xrecord`
// that holds the multiline text to show. Empty for a single-line attribute.
std::vector<zendral_dxf::Tag> records(const zendral_model::Attrib& attrib, bool definition,
                                      std::string_view owner, std::string_view dictionary,
                                      std::string_view xrecord);

} // namespace zendral_io::dxf_attrib_form
