// Bodies, regions, 3D solids and surfaces kept as read, saved in the form of
// the release written: a body read from a file of 2013 or later, whose data
// the kept data-store section holds as binary, gets it as text in its own
// record for an older release; a body read with its data as text gets it as
// binary in the data-store section for 2013 and later. What has no form in
// the release written is counted before the save, so that the save can say
// which bodies lose their data for other programs.

#include "dxf/kept/bodies.hpp"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dxf/acis.hpp"
#include "dxf/kept/internal.hpp"
#include "dxf/kept/put_back.hpp"
#include "dxf/kept/records.hpp"
#include "zendral_base/result.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_dxf/version.hpp"
#include "zendral_io/dxf_write_file.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/kept_transform.hpp"

namespace zendral_io::dxf_raw {

using zendral_base::fail;
using zendral_base::utf8::ascii_upper;
using zendral_base::utf8::trim;
using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::RawTag;

namespace {

bool is_body_type(std::string_view type) {
    return zendral_model::is_modeler_type(ascii_upper(trim(type)));
}

// Whether the drawing holds a body kept as read.
bool holds_bodies(const Drawing& drawing) {
    bool any = false;
    all_entities(drawing, [&](const zendral_model::Entity& e) {
        const auto* record = e.kind.get<zendral_model::Unknown>();
        if (!any && record != nullptr && is_body_type(record->dxf_type)) any = true;
    });
    return any;
}

std::string_view group_text(const RawTag& g) {
    return g.value;
}
std::string_view group_text(const Tag& g) {
    if (const auto* s = std::get_if<Value::Str>(&g.value.v)) return s->value;
    return {};
}

// The part of a body record that holds its modeler data: the groups after
// its AcDbModelerGeometry marker up to the next subclass marker or the
// extended data.
struct ModelerPart {
    std::size_t marker = 0; // the index of the marker
    std::size_t end = 0;    // one past the part's last group
    bool has_text = false;  // a group 1 or 3: the data is in the record already
};

template <class G>
std::optional<ModelerPart> modeler_part(std::span<const G> groups) {
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (groups[i].code >= 1000) break;
        if (groups[i].code != 100 || trim(group_text(groups[i])) != "AcDbModelerGeometry") continue;
        ModelerPart part{i, groups.size(), false};
        for (std::size_t k = i + 1; k < groups.size(); ++k) {
            if (groups[k].code == 100 || groups[k].code >= 1000) {
                part.end = k;
                break;
            }
            if (groups[k].code == 1 || groups[k].code == 3) part.has_text = true;
        }
        return part;
    }
    return std::nullopt;
}

// The text lines a record's groups 1 and 3 carry, in the binary form: every
// group 1 starts a line, a group 3 goes on with the line before it.
template <class G>
std::vector<std::string> text_lines(std::span<const G> groups, const ModelerPart& part) {
    std::vector<std::string> lines;
    for (std::size_t k = part.marker + 1; k < part.end; ++k) {
        const std::int32_t code = groups[k].code;
        if (code != 1 && code != 3) continue;
        if (code == 1 || lines.empty()) lines.emplace_back();
        lines.back() += dxf_acis::decode_line(group_text(groups[k]));
    }
    return lines;
}

std::optional<std::string> hex_bytes(std::string_view hex) {
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = digit(hex[i]);
        const int lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>((hi << 4) | lo);
    }
    return out;
}

std::string bytes_in_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        out += kDigits[u >> 4];
        out += kDigits[u & 15];
    }
    return out;
}

// The binary modeler data the data-store section holds for each entity, by
// handle number: the "ASM_Data" field of the first ACDSRECORD whose first
// 320 group names the entity, its 310 groups read as bytes. None for a field
// whose groups do not read or do not add up to the size its 94 group gives.
using Stored = std::unordered_map<std::uint64_t, std::optional<std::string>>;

Stored stored_bodies(const std::vector<RawTag>& acds) {
    Stored out;
    std::size_t i = 0;
    while (i < acds.size() && acds[i].code != 0) ++i;
    while (i < acds.size()) {
        std::size_t end = i + 1;
        while (end < acds.size() && acds[end].code != 0) ++end;
        if (ascii_upper(trim(acds[i].value)) == "ACDSRECORD") {
            std::optional<std::uint64_t> entity;
            std::optional<std::size_t> field;
            for (std::size_t k = i + 1; k < end; ++k) {
                if (acds[k].code == 320 && !entity) {
                    const auto h = Handle::parse_hex(acds[k].value);
                    if (!h) break;
                    entity = h->value;
                } else if (acds[k].code == 2 && trim(acds[k].value) == "ASM_Data") {
                    field = k;
                    break;
                }
            }
            if (entity && field && !out.contains(*entity)) {
                std::string hex;
                std::optional<std::int64_t> size;
                for (std::size_t k = *field + 1; k < end && acds[k].code != 2; ++k) {
                    if (acds[k].code == 94 && !size) {
                        const std::string_view n = trim(acds[k].value);
                        std::int64_t v = 0;
                        if (std::from_chars(n.data(), n.data() + n.size(), v).ec == std::errc())
                            size = v;
                        else
                            size = -1;
                    }
                    if (acds[k].code == 310) hex += trim(acds[k].value);
                }
                std::optional<std::string> bytes = hex_bytes(hex);
                if (bytes && size && *size != static_cast<std::int64_t>(bytes->size()))
                    bytes.reset();
                out.emplace(*entity, std::move(bytes));
            }
        }
        i = end;
    }
    return out;
}

// The schema of modeler data that a data store's records name (by its 90
// group): the one of the store the writer starts when the drawing kept none,
// else the kept store's, found by name; none when the kept store has none.
constexpr std::string_view kModelerSchema = "AcDb3DSolid_ASM_Data";

// The header groups and the schemas of the data store that a file of 2013
// or later holds for its bodies, as the sample drawings of those releases
// hold them: the thumbnail's schema (0) and the modeler data's (1), each
// with its properties, and the schemas of those properties (2 to 5).
const std::vector<RawTag>& new_store() {
    static const std::vector<RawTag> groups = {
        {70, "2"}, {71, "8"},
        {0, "ACDSSCHEMA"}, {90, "0"}, {1, "AcDb_Thumbnail_Schema"}, {2, "AcDbDs::ID"},
        {280, "10"}, {91, "8"}, {2, "Thumbnail_Data"}, {280, "15"}, {91, "0"},
        {101, "ACDSRECORD"}, {95, "0"}, {90, "2"}, {2, "AcDbDs::TreatedAsObjectData"},
        {280, "1"}, {291, "1"}, {101, "ACDSRECORD"}, {95, "0"}, {90, "3"},
        {2, "AcDbDs::Legacy"}, {280, "1"}, {291, "1"}, {101, "ACDSRECORD"}, {1, "AcDbDs::ID"},
        {90, "4"}, {2, "AcDs:Indexable"}, {280, "1"}, {291, "1"}, {101, "ACDSRECORD"},
        {1, "AcDbDs::ID"}, {90, "5"}, {2, "AcDbDs::HandleAttribute"}, {280, "7"}, {282, "1"},
        {0, "ACDSSCHEMA"}, {90, "1"}, {1, std::string(kModelerSchema)}, {2, "AcDbDs::ID"},
        {280, "10"}, {91, "8"}, {2, "ASM_Data"}, {280, "15"}, {91, "0"},
        {101, "ACDSRECORD"}, {95, "1"}, {90, "2"}, {2, "AcDbDs::TreatedAsObjectData"},
        {280, "1"}, {291, "1"}, {101, "ACDSRECORD"}, {95, "1"}, {90, "3"},
        {2, "AcDbDs::Legacy"}, {280, "1"}, {291, "1"}, {101, "ACDSRECORD"}, {1, "AcDbDs::ID"},
        {90, "4"}, {2, "AcDs:Indexable"}, {280, "1"}, {291, "1"}, {101, "ACDSRECORD"},
        {1, "AcDbDs::ID"}, {90, "5"}, {2, "AcDbDs::HandleAttribute"}, {280, "7"}, {282, "1"},
        {0, "ACDSSCHEMA"}, {90, "2"}, {1, "AcDbDs::TreatedAsObjectDataSchema"},
        {2, "AcDbDs::TreatedAsObjectData"}, {280, "1"}, {91, "0"},
        {0, "ACDSSCHEMA"}, {90, "3"}, {1, "AcDbDs::LegacySchema"}, {2, "AcDbDs::Legacy"},
        {280, "1"}, {91, "0"},
        {0, "ACDSSCHEMA"}, {90, "4"}, {1, "AcDbDs::IndexedPropertySchema"},
        {2, "AcDs:Indexable"}, {280, "1"}, {91, "0"},
        {0, "ACDSSCHEMA"}, {90, "5"}, {1, "AcDbDs::HandleAttributeSchema"},
        {2, "AcDbDs::HandleAttribute"}, {280, "7"}, {91, "1"}, {284, "1"},
    };
    return groups;
}

std::optional<std::string> modeler_schema(const std::vector<RawTag>& acds) {
    if (acds.empty()) return std::string("1");
    std::size_t i = 0;
    while (i < acds.size() && acds[i].code != 0) ++i;
    while (i < acds.size()) {
        std::size_t end = i + 1;
        while (end < acds.size() && acds[end].code != 0) ++end;
        if (ascii_upper(trim(acds[i].value)) == "ACDSSCHEMA") {
            std::optional<std::string> index;
            bool named = false;
            for (std::size_t k = i + 1; k < end; ++k) {
                if (acds[k].code == 90 && !index) index = std::string(trim(acds[k].value));
                if (acds[k].code == 1) {
                    named = trim(acds[k].value) == kModelerSchema;
                    break;
                }
            }
            if (named && index) return index;
        }
        i = end;
    }
    return std::nullopt;
}

// The data-store record of a body's binary data, as the sample drawings'
// records are: the schema, the body's handle, the size, and the bytes in
// hexadecimal, 127 to a group.
void add_store_record(std::vector<RawTag>& out, const std::string& schema, const std::string& handle,
                      std::string_view bytes) {
    out.push_back({0, "ACDSRECORD"});
    out.push_back({90, schema});
    out.push_back({2, "AcDbDs::ID"});
    out.push_back({280, "10"});
    out.push_back({320, handle});
    out.push_back({2, "ASM_Data"});
    out.push_back({280, "15"});
    out.push_back({94, std::to_string(bytes.size())});
    constexpr std::size_t kChunk = 127;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk)
        out.push_back({310, bytes_in_hex(bytes.substr(at, kChunk))});
}

// The binary data a body record's text gives in the data store, or why it
// gives none.
template <class G>
zendral_base::Result<std::string, std::string> binary_for(std::span<const G> body,
                                                          const ModelerPart& part,
                                                          const std::optional<std::string>& schema) {
    if (!schema) return fail(std::string("the data store read has no schema for modeler data"));
    const std::vector<std::string> lines = text_lines(body, part);
    return dxf_acis::sab_from_sat(lines);
}

// The data of a body as the groups of its record, or why it has no text form.
zendral_base::Result<Tags, std::string> body_data_groups(const std::optional<std::string>& sab,
                                                         bool binary) {
    if (!sab) return fail(std::string("its stored data does not read"));
    auto lines = dxf_acis::sat_from_sab(*sab);
    if (!lines) return fail(lines.error());
    return dxf_acis::data_groups(*lines, binary);
}

// The record's groups (after its 0 group) with the data in its modeler part:
// the modeler format (70, 1) and the data right after the marker, in place of
// the groups that only the binary form has (290, the data flag, and 2, the
// body's identifier) and of any 70 there was.
Tags with_body_data(Body body, const ModelerPart& part, const Tags& data) {
    Tags out;
    out.reserve(body.size() + data.size() + 1);
    out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(part.marker + 1));
    out.push_back(Tag{70, Value{Value::Int{1}}});
    out.insert(out.end(), data.begin(), data.end());
    for (std::size_t k = part.marker + 1; k < part.end; ++k) {
        const std::int32_t code = body[k].code;
        if (code == 290 || code == 2 || code == 70) continue;
        out.push_back(body[k]);
    }
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(part.end), body.end());
    return out;
}

// The body's identifier that its extended data of the application
// ACAD_OBJECT_CHANGE_GUID gives (the form 1, then the identifier's parts:
// a 32-bit number, two 16-bit ones and eight bytes), as the records of 2013
// and later write it ("{1a113328-eb6d-d44d-824d-78b33668f9e7}"); none when
// the record has no such data or it is not of that form.
std::optional<std::string> change_identifier(Body body) {
    std::size_t at = 0;
    while (at < body.size() &&
           !(body[at].code == 1001 && trim(group_text(body[at])) == "ACAD_OBJECT_CHANGE_GUID"))
        ++at;
    if (at == body.size()) return std::nullopt;
    std::vector<std::int64_t> values;
    std::vector<std::int32_t> codes;
    for (std::size_t k = at + 1; k < body.size() && body[k].code != 1001; ++k) {
        codes.push_back(body[k].code);
        values.push_back(body[k].value.as_i64());
    }
    const std::vector<std::int32_t> form = {1070, 1071, 1070, 1070, 1070, 1070, 1070,
                                            1070, 1070, 1070, 1070, 1070};
    if (codes != form || values[0] != 1) return std::nullopt;
    for (std::size_t k = 4; k < values.size(); ++k)
        if (values[k] < 0 || values[k] > 255) return std::nullopt;
    if (values[1] < std::numeric_limits<std::int32_t>::min() ||
        values[1] > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const auto hex = [](std::uint64_t v, int digits) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string s(static_cast<std::size_t>(digits), '0');
        for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
        return s;
    };
    std::string out = "{" + hex(static_cast<std::uint32_t>(values[1]), 8) + "-" +
                      hex(static_cast<std::uint16_t>(values[2]), 4) + "-" +
                      hex(static_cast<std::uint16_t>(values[3]), 4) + "-";
    for (std::size_t k = 4; k < values.size(); ++k) {
        if (k == 6) out += '-';
        out += hex(static_cast<std::uint64_t>(values[k]), 2);
    }
    return out + "}";
}

// The record's groups (after its 0 group) with its data in the data store:
// the data flag (290) and the body's identifier (2, when known) right after
// the marker, in place of the text and its format (70).
Tags in_store_form(Body body, const ModelerPart& part) {
    Tags out;
    out.reserve(body.size() + 2);
    out.insert(out.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(part.marker + 1));
    out.push_back(tag(RawTag{290, "1"}));
    if (const auto id = change_identifier(body)) out.push_back(detail::text_group(2, *id));
    for (std::size_t k = part.marker + 1; k < part.end; ++k) {
        const std::int32_t code = body[k].code;
        if (code == 1 || code == 3 || code == 70 || code == 290 || code == 2) continue;
        out.push_back(body[k]);
    }
    out.insert(out.end(), body.begin() + static_cast<std::ptrdiff_t>(part.end), body.end());
    return out;
}

// A written record to replace: the index of its 0 group, one past its last
// group, and the groups after its 0 group.
struct BodyEdit {
    std::size_t start = 0;
    std::size_t end = 0;
    Tags body;
};

// The list with each record of `edits` (in list order) replaced.
void replace_body_records(std::vector<Tag>& tags, std::vector<BodyEdit>& edits) {
    if (edits.empty()) return;
    Tags out;
    std::size_t grown = 0;
    for (const BodyEdit& e : edits) grown += e.body.size();
    out.reserve(tags.size() + grown);
    std::size_t from = 0;
    for (BodyEdit& e : edits) {
        out.insert(out.end(), std::make_move_iterator(tags.begin() + static_cast<std::ptrdiff_t>(from)),
                   std::make_move_iterator(tags.begin() + static_cast<std::ptrdiff_t>(e.start + 1)));
        out.insert(out.end(), std::make_move_iterator(e.body.begin()),
                   std::make_move_iterator(e.body.end()));
        from = e.end;
    }
    out.insert(out.end(), std::make_move_iterator(tags.begin() + static_cast<std::ptrdiff_t>(from)),
               std::make_move_iterator(tags.end()));
    tags = std::move(out);
}

// The body records of the list's entity and block sections, each with its
// own handle number.
template <class F>
void each_body_record(const std::vector<Tag>& tags, F&& f) {
    for (const Rec& r : written_records(tags)) {
        if ((r.section != "ENTITIES" && r.section != "BLOCKS") || !is_body_type(r.kind)) continue;
        const Body body = body_of(tags, r);
        const auto handle = detail::own_handle_number(body);
        if (handle) f(r, body, *handle);
    }
}

void warn_kept(const Rec& r, std::uint64_t handle, std::string_view how, std::string_view why) {
    if (detail::warnings_on())
        detail::warn(r.kind + " " + Handle{handle}.hex() + " written " + std::string(how) + ": " +
                     std::string(why));
}

} // namespace

void read_in_binary_form(zendral_model::Unknown& record) {
    if (!is_body_type(record.dxf_type)) return;
    const std::optional<ModelerPart> part = modeler_part(std::span<const RawTag>(record.tags));
    if (!part || !part->has_text) return;
    for (std::size_t k = part->marker + 1; k < part->end; ++k) {
        RawTag& g = record.tags[k];
        if ((g.code == 1 || g.code == 3) && g.value.find('^') != std::string::npos)
            g.value = dxf_acis::from_ascii_form(g.value);
    }
}

std::vector<RawTag> store_bodies(std::vector<Tag>& tags, const Drawing& drawing) {
    std::vector<RawTag> added;
    if (!holds_bodies(drawing)) return added;
    const std::vector<RawTag>& acds = drawing.foreign->acds_data;
    const Stored stored = stored_bodies(acds);
    const std::optional<std::string> schema = modeler_schema(acds);
    std::vector<BodyEdit> edits;
    each_body_record(tags, [&](const Rec& r, Body body, std::uint64_t handle) {
        if (stored.contains(handle)) return;
        const std::optional<ModelerPart> part = modeler_part(body);
        if (!part || !part->has_text) return;
        const auto bytes = binary_for(body, *part, schema);
        if (!bytes) {
            warn_kept(r, handle, "with its modeler data in its record alone", bytes.error());
            return;
        }
        if (added.empty() && acds.empty()) added = new_store();
        add_store_record(added, *schema, Handle{handle}.hex(), *bytes);
        edits.push_back({r.start, r.end, in_store_form(body, *part)});
    });
    replace_body_records(tags, edits);
    return added;
}

void inline_bodies(std::vector<Tag>& tags, const Drawing& drawing, bool binary) {
    const std::vector<RawTag>& acds = drawing.foreign->acds_data;
    if (acds.empty()) return;
    const Stored stored = stored_bodies(acds);
    if (stored.empty()) return;
    std::vector<BodyEdit> edits;
    each_body_record(tags, [&](const Rec& r, Body body, std::uint64_t handle) {
        const auto data = stored.find(handle);
        if (data == stored.end()) return;
        const std::optional<ModelerPart> part = modeler_part(body);
        if (part && part->has_text) return;
        auto groups = body_data_groups(data->second, binary);
        if (!part || !groups) {
            warn_kept(r, handle, "without its modeler data",
                      part ? groups.error() : std::string("its record has no modeler part"));
            return;
        }
        edits.push_back({r.start, r.end, with_body_data(body, *part, *groups)});
    });
    replace_body_records(tags, edits);
}

void texts_in_file_form(std::vector<Tag>& tags, const Drawing& drawing, bool binary) {
    if (binary || !holds_bodies(drawing)) return;
    std::vector<std::pair<std::size_t, std::size_t>> parts; // list indices of the groups
    each_body_record(tags, [&](const Rec& r, Body body, std::uint64_t) {
        const std::optional<ModelerPart> part = modeler_part(body);
        if (part && part->has_text)
            parts.emplace_back(r.start + 1 + part->marker + 1, r.start + 1 + part->end);
    });
    for (const auto& [from, to] : parts) {
        for (std::size_t k = from; k < to; ++k) {
            Tag& g = tags[k];
            auto* text = std::get_if<Value::Str>(&g.value.v);
            if ((g.code == 1 || g.code == 3) && text != nullptr &&
                text->value.find('^') != std::string::npos)
                text->value = dxf_acis::in_file_form(text->value, false);
        }
    }
}

} // namespace zendral_io::dxf_raw

namespace zendral_io::dxf_write {

std::map<std::string, std::uint64_t> bodies_without_data(const zendral_model::Drawing& drawing,
                                                         zendral_dxf::Version release) {
    std::map<std::string, std::uint64_t> lost;
    const std::vector<zendral_model::RawTag>& acds = drawing.foreign->acds_data;
    const dxf_raw::Stored stored = dxf_raw::stored_bodies(acds);
    const std::optional<std::string> schema = dxf_raw::modeler_schema(acds);
    const bool modern = release >= zendral_dxf::Version::R2013;
    // Only bodies that hold their data in the form the release does not carry.
    if (!modern && stored.empty()) return lost;
    dxf_raw::all_entities(drawing, [&](const zendral_model::Entity& e) {
        const auto* proxy = e.kind.get<zendral_model::Unknown>();
        if (proxy == nullptr || !dxf_raw::is_body_type(proxy->dxf_type)) return;
        const std::span<const zendral_model::RawTag> groups(proxy->tags);
        const auto part = dxf_raw::modeler_part(groups);
        const auto data = stored.find(e.handle.value);
        if (modern) {
            // Data the kept store holds goes back as it was read.
            if (data != stored.end() || !part || !part->has_text) return;
            if (!dxf_raw::binary_for(groups, *part, schema)) ++lost[proxy->dxf_type];
            return;
        }
        if (data == stored.end() || (part && part->has_text)) return;
        // The form of the caret does not decide whether there is a text form.
        if (!part || !dxf_raw::body_data_groups(data->second, false)) ++lost[proxy->dxf_type];
    });
    return lost;
}

} // namespace zendral_io::dxf_write
