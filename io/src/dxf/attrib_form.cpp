// The multiline text of an attribute in its extension dictionary, the form of
// the releases before 2007: read into the attribute, and written again.

#include "dxf/attrib_form.hpp"

#include <cstddef>
#include <utility>

#include "dxf/read/entity_text.hpp"
#include "dxf/write/common.hpp"
#include "dxf/write/state.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_attrib_form {

using zendral_base::utf8::trim;
using zendral_dxf::Tag;

namespace {

constexpr std::string_view kMarker = "Embedded Object";
constexpr std::string_view kHeightKey = "ACAD_MATT_HEIGHT";

// The groups of an XRECORD after its subclass marker (its own data); all of
// them when it has none.
std::span<const Tag> data_of(std::span<const Tag> xrecord) {
    for (std::size_t i = 0; i < xrecord.size(); ++i) {
        if (xrecord[i].code == 100 && trim(xrecord[i].str()) == "AcDbXrecord")
            return xrecord.subspan(i + 1);
    }
    return xrecord;
}

} // namespace

std::optional<Form> read(std::span<const Tag> xrecord, double extrusion_z) {
    const std::span<const Tag> data = data_of(xrecord);
    Form out;
    bool tagged = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const Tag& t = data[i];
        if (t.code == 2 && !tagged) {
            out.tag = t.str();
            tagged = true;
        }
        if (t.code != 1 || trim(t.str()) != kMarker) continue;
        std::optional<zendral_model::MultilineAttrib> m =
            dxf_read::multiline_attrib(data.subspan(i + 1), extrusion_z);
        if (!m) return std::nullopt;
        out.multiline = std::move(*m);
        return out;
    }
    return std::nullopt;
}

void apply(const Form& form, zendral_model::Attrib& attrib) {
    if (attrib.multiline) return;
    attrib.multiline = form.multiline;
    // A single-line reader of the attribute sees the multiline text's plain
    // reading, as with the form of 2007 and later.
    attrib.text.value = form.multiline.readAs;
    if (!form.tag.empty()) attrib.tag = form.tag;
}

bool only_height(std::span<const Tag> xrecord) {
    const std::span<const Tag> data = data_of(xrecord);
    bool height = false;
    for (const Tag& t : data) {
        if (t.code == 102 && trim(t.str()) == kHeightKey) {
            height = true;
            continue;
        }
        // The record's cloning flag, and the height's own value.
        if (t.code == 280 || t.code == 140) continue;
        return false;
    }
    return height;
}

std::vector<Tag> records(const zendral_model::Attrib& attrib, bool definition,
                         std::string_view owner, std::string_view dictionary,
                         std::string_view xrecord) {
    const std::optional<zendral_model::MText> m = attrib.multiline_text();
    if (!m) return {};
    dxf_write::W w;
    w.s(0, "DICTIONARY");
    w.s(5, dictionary);
    w.s(330, owner);
    w.s(100, "AcDbDictionary");
    w.i(280, 1); // the entry is owned by the dictionary
    w.i(281, 1);
    w.s(3, kEntry);
    w.s(360, xrecord);

    w.s(0, "XRECORD");
    w.s(5, xrecord);
    w.group("ACAD_REACTORS", 330, {std::string(dictionary)});
    w.s(330, dictionary);
    w.s(100, "AcDbXrecord");
    w.i(280, 1);
    // What kind of multiline text, as the record of 2007 and later gives it
    // in its own groups; then whether it is locked, its secondary attributes
    // (none), the annotation scale and the tag.
    w.i(70, definition ? 4 : 2);
    w.i(70, 0);
    w.i(70, 0);
    w.f(40, 1.0);
    w.s(2, attrib.tag);
    w.s(1, kMarker);
    dxf_write::embedded_mtext_tags(w, *m);
    return std::move(w.tags);
}

} // namespace zendral_io::dxf_attrib_form
