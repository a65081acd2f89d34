// The system's JSON payloads read back from a DXF file and put into the
// drawing being read.

#include "dxf/ext/payload.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dxf/ext/read.hpp"
#include "dxf/ext/write.hpp"
#include "zendral_base/json_error.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/make_mut.hpp"
#include "zendral_model/plot_style_file.hpp"

namespace zendral_io::dxf_ext {

using nlohmann::json;
using zendral_model::AnnoScale;
using zendral_model::Drawing;

namespace {

// Longest CANNOSCALE text taken from a payload, in bytes, exclusive.
constexpr std::size_t kCannoscaleBytes = 256;
// No payload nests deeper than a few levels; this bounds what a hostile text
// can make the parser hold.
constexpr std::size_t kPayloadDepth = 256;

// A list of the payload's top-level object and the most items it may have.
struct ListLimit {
    std::string_view key;
    std::size_t limit;
};

// Whether one of the top-level object's lists has more items than its limit,
// told from the text's brackets and commas alone, before the text is parsed:
// a list of a million and one records is refused without building every
// record first. The count is right for any valid JSON text; a text that is
// not valid is refused by the parser whatever this answers, and a key spelled
// with escapes is left for the parser's own count.
bool list_over_limit(std::string_view text, std::span<const ListLimit> lists) {
    std::size_t depth = 0;
    bool top_is_object = false;
    std::string_view key;               // the last key of the top-level object
    const ListLimit* counted = nullptr; // the list being counted
    std::size_t commas = 0;
    // Plain pointer reads: the scan runs over texts of many megabytes.
    const char* const s = text.data();
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '"': {
            std::size_t j = i + 1;
            while (j < n && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
            if (depth == 1) key = std::string_view(s + i + 1, std::min(j, n) - (i + 1));
            i = j;
            break;
        }
        case '{':
        case '[':
            if (depth == 0) top_is_object = s[i] == '{';
            ++depth;
            if (depth == 2 && top_is_object && s[i] == '[') {
                const auto it = std::find_if(lists.begin(), lists.end(),
                                             [&](const ListLimit& l) { return l.key == key; });
                if (it != lists.end()) {
                    counted = &*it;
                    commas = 0;
                }
            }
            break;
        case '}':
        case ']':
            if (depth == 2) counted = nullptr;
            if (depth > 0) --depth;
            break;
        case ',':
            // Items are one more than the commas between them.
            if (depth == 2 && counted != nullptr && ++commas >= counted->limit) return true;
            break;
        default:
            break;
        }
    }
    return false;
}

// The payload's top-level object, when the text is within its size, parses
// whole and carries the version 1 as an integer, and none of its `lists` is
// longer than its limit.
std::optional<json> payload_object(std::string_view text, std::span<const ListLimit> lists = {}) {
    if (text.size() > kMaxPayloadBytes) return std::nullopt;
    // Padding after the value reads the same whether the parser walks it or
    // not; left in, a text padded to its size limit costs a pass through the
    // parser's lexer for every blank.
    const auto end = text.find_last_not_of(" \t\n\r");
    text = text.substr(0, end == std::string_view::npos ? 0 : end + 1);
    if (list_over_limit(text, lists)) return std::nullopt;
    auto value = zendral_base::parse_json(text, {.max_depth = kPayloadDepth});
    if (!value || !value->is_object()) return std::nullopt;
    const auto version = value->find("version");
    if (version == value->end() || !version->is_number_integer() || *version != 1)
        return std::nullopt;
    return std::move(*value);
}

// The list under `key`: empty when absent, none when it is not a list or
// longer than `limit`.
std::optional<const json*> list_at(const json& object, const char* key, std::size_t limit) {
    static const json empty = json::array();
    const auto it = object.find(key);
    if (it == object.end()) return &empty;
    if (!it->is_array() || it->size() > limit) return std::nullopt;
    return &*it;
}

std::optional<AnnoObject> anno_object(const json& v) {
    if (!v.is_object()) return std::nullopt;
    const auto handle = v.find("handle");
    const auto scales = v.find("scales");
    if (handle == v.end() || !handle->is_string() || scales == v.end()) return std::nullopt;
    auto list = zendral_model::anno_scales_from_json(*scales);
    if (!list) return std::nullopt;
    return AnnoObject{handle->get<std::string>(), std::move(*list)};
}

// Usable units and a name that is not blank.
bool usable_scale(const AnnoScale& s) {
    return s.has_factor() && !zendral_base::utf8::trim(s.name).empty();
}

bool annotative_kind(const zendral_model::Entity& e) {
    return carries_anno_scales(e);
}

// Gives the entities of the store whose handles have scales waiting those
// scales, removing them from `pending`.
void give_scales(std::unordered_map<zendral_model::Handle, std::vector<AnnoScale>>& pending,
                 zendral_model::EntityStore& store) {
    std::vector<zendral_model::Handle> found;
    for (const zendral_model::EntityPtr& e : store)
        if (pending.contains(e->handle) && annotative_kind(*e)) found.push_back(e->handle);
    for (const zendral_model::Handle h : found) {
        auto node = pending.extract(h);
        if (node.empty()) continue; // a handle twice in one store: the first took it
        store.modify(
            h, [&](zendral_model::Entity& e) { e.common.annoScales = std::move(node.mapped()); });
    }
}

} // namespace

std::optional<AnnoPayload> parse_anno(std::string_view text) {
    static constexpr ListLimit kLists[] = {{"blocks", kMaxAnnoBlocks}, {"objects", kMaxAnnoObjects}};
    const auto object = payload_object(text, kLists);
    if (!object) return std::nullopt;
    AnnoPayload p;

    if (const auto it = object->find("cannoscale"); it != object->end() && !it->is_null()) {
        if (!it->is_string()) return std::nullopt;
        p.cannoscale = it->get<std::string>();
    }
    if (const auto it = object->find("annoallvisible"); it != object->end() && !it->is_null()) {
        if (!it->is_number_integer()) return std::nullopt;
        if (it->is_number_unsigned() &&
            it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        p.annoallvisible = it->get<std::int64_t>();
    }

    const auto blocks = list_at(*object, "blocks", kMaxAnnoBlocks);
    const auto objects = list_at(*object, "objects", kMaxAnnoObjects);
    if (!blocks || !objects) return std::nullopt;
    p.blocks.reserve((*blocks)->size());
    for (const json& name : **blocks) {
        if (!name.is_string()) return std::nullopt;
        p.blocks.push_back(name.get<std::string>());
    }
    p.objects.reserve((*objects)->size());
    for (const json& item : **objects) {
        auto o = anno_object(item);
        if (!o) return std::nullopt;
        p.objects.push_back(std::move(*o));
    }
    return p;
}

std::optional<Payload> parse_constraints(std::string_view text) {
    static constexpr ListLimit kLists[] = {{"constraints", kMaxConstraints}};
    const auto object = payload_object(text, kLists);
    if (!object) return std::nullopt;
    Payload p;
    const auto list = list_at(*object, "constraints", kMaxConstraints);
    if (!list) return std::nullopt;
    auto constraints = zendral_model::constraints_from_json(**list);
    if (!constraints) return std::nullopt;
    p.constraints = std::move(*constraints);
    if (const auto it = object->find("parametric"); it != object->end()) {
        auto parametric = zendral_model::parametric_from_json(*it);
        if (!parametric) return std::nullopt;
        p.parametric = std::move(*parametric);
    }
    return p;
}

std::optional<std::vector<zendral_model::LayerState>> parse_layer_states(std::string_view text) {
    static constexpr ListLimit kLists[] = {{"states", kMaxLayerStates}};
    const auto object = payload_object(text, kLists);
    if (!object) return std::nullopt;
    const auto list = list_at(*object, "states", kMaxLayerStates);
    if (!list) return std::nullopt;
    auto states = zendral_model::layer_states_from_json(**list);
    if (!states) return std::nullopt;
    return std::move(*states);
}

std::optional<std::vector<std::pair<std::string, std::string>>>
parse_header_texts(std::string_view text) {
    const auto object = payload_object(text);
    if (!object) return std::nullopt;
    const auto vars = object->find("vars");
    if (vars == object->end()) return std::vector<std::pair<std::string, std::string>>{};
    if (!vars->is_object() || vars->size() > kMaxHeaderTexts) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [key, value] : vars->items()) {
        std::string name = zendral_model::Header::normalize(key);
        if (!name.starts_with(kOwnHeaderPrefix) || !value.is_string()) continue;
        out.emplace_back(std::move(name), value.get<std::string>());
    }
    return out;
}

std::optional<std::vector<zendral_model::PlotStyleTable>> parse_plot_styles(std::string_view text) {
    static constexpr ListLimit kLists[] = {{"tables", kMaxPlotStyleTables}};
    const auto object = payload_object(text, kLists);
    if (!object) return std::nullopt;
    const auto list = list_at(*object, "tables", kMaxPlotStyleTables);
    if (!list) return std::nullopt;
    std::vector<zendral_model::PlotStyleTable> tables;
    for (const json& item : **list) {
        auto table = zendral_model::plotstyle::table_from_json(item);
        if (!table) return std::nullopt;
        auto repaired = zendral_model::PlotStyleTable::sanitized(std::move(*table));
        // A table without a name could not be picked by any layout or layer.
        if (!repaired.name.empty()) tables.push_back(std::move(repaired));
    }
    return tables;
}

void apply_anno(Drawing& d, AnnoPayload payload) {
    if (payload.cannoscale && !zendral_base::utf8::trim(*payload.cannoscale).empty() &&
        payload.cannoscale->size() < kCannoscaleBytes) {
        d.header.set("CANNOSCALE", zendral_model::HVal::Str{std::move(*payload.cannoscale)});
    }
    if (payload.annoallvisible) {
        d.header.set("ANNOALLVISIBLE", zendral_model::HVal::Int{*payload.annoallvisible != 0 ? 1 : 0});
    }

    if (!payload.blocks.empty()) {
        // Of two names that differ only in letter case, the later in name
        // order answers.
        std::unordered_map<std::string, std::string> by_upper;
        for (const auto& entry : d.blocks)
            by_upper.insert_or_assign(zendral_base::utf8::ascii_upper(entry.first), entry.first);
        for (const std::string& name : payload.blocks) {
            const auto it = by_upper.find(zendral_base::utf8::ascii_upper(name));
            if (it == by_upper.end()) continue;
            auto& block = d.blocks.at(it->second);
            if (!block->annotative) zendral_model::make_mut(block).annotative = true;
        }
    }

    for (AnnoObject& object : payload.objects) {
        const auto handle = zendral_model::Handle::parse_hex(object.handle);
        if (!handle) continue;
        const auto* entity = d.entity(*handle);
        // Only annotative kinds carry scales; a missing entity changes nothing.
        if (entity == nullptr || !annotative_kind(**entity)) continue;
        std::vector<AnnoScale> scales;
        for (AnnoScale& s : object.scales) {
            if (!usable_scale(s) || scales.size() >= kMaxObjectScales) continue;
            const bool repeated = std::any_of(scales.begin(), scales.end(), [&](const AnnoScale& k) {
                return zendral_base::utf8::ascii_iequal(k.name, s.name);
            });
            if (!repeated) scales.push_back(std::move(s));
        }
        (void)d.modify_entity(*handle, [&](zendral_model::Entity& e) {
            e.common.annoScales = std::move(scales);
        });
    }
}

void apply_anno_marks(Drawing& d, const std::vector<dxf_read::AnnoMark>& marks) {
    if (marks.empty()) return;
    const AnnoScale current = d.current_anno_scale();
    std::unordered_map<zendral_model::Handle, std::vector<AnnoScale>> pending;
    for (const dxf_read::AnnoMark& mark : marks) {
        std::vector<AnnoScale> scales;
        for (const AnnoScale& s : mark.scales) {
            if (scales.size() >= kMaxObjectScales) break;
            const bool repeated =
                std::any_of(scales.begin(), scales.end(), [&](const AnnoScale& k) {
                    return zendral_base::utf8::ascii_iequal(k.name, s.name);
                });
            if (repeated) continue;
            const AnnoScale* listed = d.anno_scale(s.name);
            scales.push_back(listed ? *listed : s);
        }
        // A mark that names no scale stands for the scale a new annotative
        // object takes.
        if (scales.empty()) scales.push_back(current);
        pending.try_emplace(mark.entity, std::move(scales));
    }
    give_scales(pending, d.model);
    for (zendral_model::Layout& l : d.layouts) {
        if (pending.empty()) return;
        give_scales(pending, l.entities);
    }
    for (auto& [name, block] : d.blocks) {
        if (pending.empty()) return;
        if (!block) continue;
        const bool has = std::any_of(
            block->entities.begin(), block->entities.end(),
            [&](const zendral_model::EntityPtr& e) { return pending.contains(e->handle); });
        if (has) give_scales(pending, zendral_model::make_mut(block).entities);
    }
}

void read_constraints(const dxf_read::Objects& objects, Drawing& d) {
    const auto text = dxf_read::xrecord_text(objects, "ZENDRAL_CONSTRAINTS");
    if (!text) return;
    auto payload = parse_constraints(*text);
    if (!payload) return;
    d.constraints = std::move(payload->constraints);
    d.parametric = std::move(payload->parametric);
}

void read_anno(const dxf_read::Objects& objects, Drawing& d) {
    const auto text = dxf_read::xrecord_text(objects, "ZENDRAL_ANNOTATION");
    if (!text) return;
    if (auto payload = parse_anno(*text)) apply_anno(d, std::move(*payload));
}

void read_layer_states(const dxf_read::Objects& objects, Drawing& d) {
    const auto text = dxf_read::xrecord_text(objects, "ZENDRAL_LAYERSTATES");
    if (!text) return;
    if (auto states = parse_layer_states(*text)) d.layer_states = std::move(*states);
}

void read_header_texts(const dxf_read::Objects& objects, Drawing& d) {
    const auto text = dxf_read::xrecord_text(objects, "ZENDRAL_HEADERTEXT");
    if (!text) return;
    const auto vars = parse_header_texts(*text);
    if (!vars) return;
    for (const auto& [name, value] : *vars) d.header.set_str(name, value);
}

void read_plot_styles(const dxf_read::Objects& objects, Drawing& d) {
    const auto text = dxf_read::xrecord_text(objects, "ZENDRAL_PLOTSTYLES");
    if (!text) return;
    if (auto tables = parse_plot_styles(*text))
        d.plot_style_tables = zendral_model::NamedTable<zendral_model::PlotStyleTable,
                                                         zendral_model::TrimmedAsciiFold>(
            std::move(*tables));
}

} // namespace zendral_io::dxf_ext
