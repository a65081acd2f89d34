// QSELECT and QSELECT.INFO: the candidates, the type filter, the property
// list read from the property record, and the comparison of values.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "cmd/edit/selecttools.hpp"
#include "cmd/properties/props.hpp"
#include "session/result_message.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_color/color.hpp"
#include "zendral_engine/cmd/edit/qselect.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/text/unicode_lower.hpp"
#include "zendral_model/anno_scale.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_model/header.hpp"

namespace zendral_engine::cmd::qselect {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;
namespace utf8 = zendral_base::utf8;

namespace {

constexpr std::string_view kQselect = "qselect";

const UnicodeLower& qs_lower() {
    static const UnicodeLower lower;
    return lower;
}

bool qs_scalar(const json& v) {
    return v.is_boolean() || v.is_number() || v.is_string();
}

// The names the list starts with, in this order.
constexpr std::array<std::string_view, 8> kLeadingNames = {
    "type", "layer", "color", "linetype", "lineweight", "ltscale", "handle", "visible"};

// The keys of the record's measures, which only some kinds carry.
constexpr std::array<std::string_view, 7> kMeasureKeys = {
    "angle", "arclength", "area", "circumference", "diameter", "length", "totalangle"};

// White space of the ASCII range, by the Unicode White_Space property.
bool qs_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Whether the name has this key (`norm`), without building the key of an
// ASCII name.
bool qs_has_key(std::string_view name, std::string_view key) {
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return norm(name) == key;
    std::size_t at = 0;
    for (char c : name) {
        if (qs_ascii_space(c) || c == '-' || c == '_') continue;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (at == key.size() || key[at] != c) return false;
        ++at;
    }
    return at == key.size();
}

// The value a geometry object of the entity JSON gives under the key: its
// own scalar members, and the x, y and z of object members under the
// member's name followed by "X", "Y" and "Z".
std::optional<json> qs_geometry_value(const json& geometry, std::string_view key) {
    if (!geometry.is_object()) return std::nullopt;
    for (const auto& [name, value] : geometry.items()) {
        if (name == "type") continue;
        if (value.is_object()) {
            for (const auto& [axis, suffix] :
                 {std::pair{"x", "X"}, std::pair{"y", "Y"}, std::pair{"z", "Z"}}) {
                const auto it = value.find(axis);
                if (it != value.end() && qs_scalar(*it) && qs_has_key(name + suffix, key))
                    return *it;
            }
        } else if (qs_scalar(value) && qs_has_key(name, key)) {
            return value;
        }
    }
    return std::nullopt;
}

// What the compact JSON text of a kind says about one key, read without
// building the JSON value: whether exactly one member of the top-level
// object is named with the key and holds a scalar (then that scalar), or
// that no member could be (then there is no value), or that the text cannot
// decide (an escaped or non-ASCII name, several candidates, a point split
// into X, Y and Z, an object or array value), and the JSON value must be
// built.
struct QsScan {
    enum class Answer { None, Found, Undecided } answer = Answer::None;
    json value;
};

bool qs_ascii_name(std::string_view name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x80 && c != '\\';
    });
}

// The end of the JSON string whose opening quote is at `at` (one past its
// closing quote), and whether it holds an escape.
std::pair<std::size_t, bool> qs_string_end(std::string_view text, std::size_t at) {
    bool escaped = false;
    std::size_t i = at + 1;
    while (i < text.size() && text[i] != '"') {
        if (text[i] == '\\') {
            escaped = true;
            ++i;
        }
        ++i;
    }
    return {std::min(i + 1, text.size()), escaped};
}

// What the member names of a compact JSON text say about a key, found
// fast through the colons that end them: No when every name is made of
// ASCII letters and digits and none, lowered, is the key or `stem`; else
// Maybe (a name that matches, or one the quick look cannot judge).
enum class QsMention { No, Maybe };

bool qs_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool qs_lowered_is(std::string_view name, std::string_view key) {
    if (name.size() != key.size()) return false;
    for (std::size_t k = 0; k < key.size(); ++k) {
        char c = name[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != key[k]) return false;
    }
    return true;
}

QsMention qs_mentions(std::string_view text, std::string_view key, std::string_view stem) {
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
         colon = text.find(':', colon + 1)) {
        // A colon that follows no quote lies inside a string value.
        if (colon == 0 || text[colon - 1] != '"') continue;
        std::size_t from = colon - 1;
        while (from > 0 && qs_alnum(text[from - 1])) --from;
        // An escaped quote, or a name with other characters: no quick answer.
        if (from == 0 || text[from - 1] != '"') return QsMention::Maybe;
        const std::string_view name = text.substr(from, colon - 1 - from);
        if (qs_lowered_is(name, key) || (!stem.empty() && qs_lowered_is(name, stem)))
            return QsMention::Maybe;
    }
    return QsMention::No;
}

// A JSON number as the JSON reader would store it: without a fraction or
// an exponent an integer (unsigned unless negative), else a double. None
// when the text is no such number or does not fit.
std::optional<json> qs_number(std::string_view slice) {
    const char* first = slice.data();
    const char* last = slice.data() + slice.size();
    if (slice.find_first_of(".eE") != std::string_view::npos) {
        double v = 0.0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) return std::nullopt;
        return json(v);
    }
    if (slice.front() == '-') {
        std::int64_t v = 0;
        const auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || end != last) return std::nullopt;
        return json(v);
    }
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return std::nullopt;
    return json(v);
}

QsScan qs_scan(std::string_view text, std::string_view key) {
    using Answer = QsScan::Answer;
    const bool axis =
        key.size() > 1 && (key.back() == 'x' || key.back() == 'y' || key.back() == 'z');
    const std::string_view stem = axis ? key.substr(0, key.size() - 1) : std::string_view();
    if (qs_mentions(text, key, stem) == QsMention::No) return {};
    int depth = 0;
    std::size_t found_at = std::string_view::npos;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '{' || c == '[') {
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            --depth;
            ++i;
        } else if (c == '"') {
            const auto [end, escaped] = qs_string_end(text, i);
            const std::string_view name = text.substr(i + 1, end - i - 2);
            i = end;
            if (depth != 1 || i >= text.size() || text[i] != ':') continue;
            if (escaped || !qs_ascii_name(name)) return {Answer::Undecided, {}};
            if (name == "type") continue;
            if (axis && qs_has_key(name, stem)) return {Answer::Undecided, {}};
            if (!qs_has_key(name, key)) continue;
            if (found_at != std::string_view::npos) return {Answer::Undecided, {}};
            found_at = i + 1;
        } else {
            ++i;
        }
    }
    if (found_at == std::string_view::npos) return {};
    std::size_t end = found_at;
    if (found_at >= text.size() || text[found_at] == '{' || text[found_at] == '[')
        return {Answer::Undecided, {}};
    if (text[found_at] == '"') {
        end = qs_string_end(text, found_at).first;
    } else {
        while (end < text.size() && text[end] != ',' && text[end] != '}') ++end;
    }
    const std::string_view slice = text.substr(found_at, end - found_at);
    if (slice == "null") return {}; // a number that is not finite: the list leaves it out
    if (slice == "true" || slice == "false") return {Answer::Found, json(slice == "true")};
    if (slice.front() != '"') {
        if (auto number = qs_number(slice)) return {Answer::Found, std::move(*number)};
        return {Answer::Undecided, {}};
    }
    json value = json::parse(slice, nullptr, false);
    if (value.is_discarded() || !value.is_string()) return {Answer::Undecided, {}};
    return {Answer::Found, std::move(value)};
}

// Whether the record of this kind carries measures (length, area ...).
bool qs_measured(KindId id) {
    return id == KindId::Line || id == KindId::Circle || id == KindId::Arc ||
           id == KindId::LwPolyline;
}

// The wanted value of a comparison, read once for all the entities it is
// compared with: its text (trimmed for equality and wildcards, lowered for
// order), its number and the colour its trimmed text names.
struct QsWanted {
    std::string text;
    std::string trimmed;
    std::string lowered;
    std::optional<double> number;
    std::optional<zendral_color::Color> color;

    explicit QsWanted(const json& wanted)
        : text(as_text(wanted)), trimmed(utf8::trim(text)), lowered(qs_lower()(text)),
          number(as_num(wanted)), color(zendral_color::Color::parse(trimmed)) {}
};

bool qs_compare_numbers(double a, Op op, double b) {
    switch (op) {
    case Op::Equal:
    case Op::NotEqual: {
        const bool equal = std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
        return (op == Op::Equal) == equal;
    }
    case Op::Greater:
        return a > b;
    case Op::Less:
        return a < b;
    case Op::Wildcard:
        break;
    }
    return false;
}

// An entity's text against the wanted value.
bool qs_compare_text(std::string_view te, Op op, const QsWanted& w) {
    switch (op) {
    case Op::Equal:
    case Op::NotEqual: {
        bool equal = utf8::ascii_iequal(te, w.trimmed);
        if (!equal && w.color) {
            const auto mine = zendral_color::Color::parse(utf8::trim(te));
            equal = mine && *mine == *w.color;
        }
        return (op == Op::Equal) == equal;
    }
    case Op::Greater:
        return qs_lower()(te) > w.lowered;
    case Op::Less:
        return qs_lower()(te) < w.lowered;
    case Op::Wildcard:
        return wildcard(w.trimmed, te);
    }
    return false;
}

// An entity's value of any kind against the wanted value: numerically when
// both are numbers (never for wildcards), else as texts.
bool qs_compare(const json& value, Op op, const QsWanted& w) {
    if (op != Op::Wildcard && value.is_number()) {
        const std::optional<double> a = as_num(value);
        if (a && w.number) return qs_compare_numbers(*a, op, *w.number);
    }
    if (value.is_string()) return qs_compare_text(value.get_ref<const std::string&>(), op, w);
    return qs_compare_text(as_text(value), op, w);
}

// The text-valued properties read from the entity without a copy: its
// display type name, layer and linetype.
std::optional<std::string_view> qs_plain_text(const Entity& e, std::string_view key) {
    if (key == "type") return e.kind.type_name();
    if (key == "layer") return e.common.layer;
    if (key == "linetype") return e.common.linetype;
    return std::nullopt;
}

// The values of the names the list starts with, from the entity's common
// properties; none for a linetype scale that is not finite (the record
// holds null then).
std::optional<json> qs_leading_value(const Entity& e, std::string_view key) {
    const zendral_model::Common& c = e.common;
    if (const auto text = qs_plain_text(e, key)) return json(*text);
    if (key == "color") return json(c.color.name());
    if (key == "lineweight") return json(c.lineweight.name());
    if (key == "ltscale" && std::isfinite(c.ltscale)) return json(c.ltscale);
    if (key == "handle") return json(e.handle.hex());
    if (key == "visible") return json(c.visible);
    return std::nullopt;
}

struct QsFilter {
    std::optional<std::string> type;
    std::optional<std::string> layer;
    std::optional<QsWanted> color;
    std::optional<std::string> key; // the property's key
    Op op = Op::Equal;
    QsWanted wanted{json("*")};
};

// Whether the entity passes the layer, colour and property filters.
bool qs_passes(const Drawing& drawing, const Entity& e, const QsFilter& f) {
    if (f.layer && !utf8::ascii_iequal(e.common.layer, *f.layer)) return false;
    if (f.color && !qs_compare_text(e.common.color.name(), Op::Equal, *f.color)) return false;
    if (!f.key) return true;
    if (*f.key == "objecttype") return qs_compare_text(e.kind.type_name(), f.op, f.wanted);
    if (const auto text = qs_plain_text(e, *f.key)) return qs_compare_text(*text, f.op, f.wanted);
    const std::optional<json> value = property_value(drawing, e, *f.key);
    return value && qs_compare(*value, f.op, f.wanted);
}

// Whether `applyTo` names the current selection.
bool qs_on_selection(const json& args) {
    std::string apply = "drawing";
    if (const auto given = str_param(args, "applyTo")) apply = utf8::ascii_lower(*given);
    return (apply.size() > 2 && apply.starts_with("sel")) || apply == "current";
}

// Hands each candidate to `visit` with its entity (null for a handle of
// nothing) and gives their number, as `candidates` lists them; the space is
// walked directly rather than looked up handle by handle.
template <class Visit>
EngineResult<std::size_t> qs_each_candidate(const Session& session, const json& args,
                                            Visit&& visit) {
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    if (qs_on_selection(args)) {
        const std::vector<Handle> selection = session.selection();
        for (Handle h : selection) {
            const zendral_model::EntityPtr* e = drawing.entity(h);
            visit(h, e ? e->get() : nullptr);
        }
        return selection.size();
    }
    const zendral_model::EntityStore* store = drawing.space(session.space());
    if (!store) return std::size_t{0};
    std::size_t walked = 0;
    for (const zendral_model::EntityPtr& e : *store) {
        if (walked == kMaxCandidates) break;
        ++walked;
        visit(e->handle, e.get());
    }
    return walked;
}

json qs_hex_list(const std::vector<Handle>& handles) {
    json out = json::array();
    for (Handle h : handles) out.push_back(h.hex());
    return out;
}

} // namespace

std::optional<Op> parse_operator(std::string_view text) {
    const std::string t = utf8::ascii_lower(utf8::trim(text));
    if (t == "=" || t == "==" || t == "eq" || t == "equals") return Op::Equal;
    if (t == "!=" || t == "<>" || t == "ne" || t == "notequal" || t == "not equal")
        return Op::NotEqual;
    if (t == ">" || t == "gt" || t == "greater" || t == "greater than") return Op::Greater;
    if (t == "<" || t == "lt" || t == "less" || t == "less than") return Op::Less;
    if (t == "*" || t == "like" || t == "wildcard" || t == "wildcard match") return Op::Wildcard;
    return std::nullopt;
}

std::string norm(std::string_view name) {
    // ASCII names, all of the entities' own, need no case mapping of ICU.
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string key;
        key.reserve(name.size());
        for (char c : name) {
            if (c == '-' || c == '_' || utf8::is_white_space(static_cast<unsigned char>(c)))
                continue;
            key += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        return key;
    }
    std::string kept;
    kept.reserve(name.size());
    std::size_t pos = 0;
    while (pos < name.size()) {
        const std::size_t start = pos;
        const char32_t c = utf8::decode(name, pos);
        if (c == U'-' || c == U'_' || utf8::is_white_space(c)) continue;
        kept.append(name.substr(start, pos - start));
    }
    return qs_lower()(kept);
}

std::optional<double> as_num(const json& value) {
    std::optional<double> out;
    if (value.is_string()) {
        const std::string_view text = utf8::trim(value.get_ref<const std::string&>());
        out = units::parse_distance(text);
        if (!out) out = zendral_model::parse_decimal_f64(text);
    } else if (value.is_number()) {
        out = value.get<double>();
    } else if (value.is_boolean()) {
        out = value.get<bool>() ? 1.0 : 0.0;
    }
    if (out && !std::isfinite(*out)) return std::nullopt;
    return out;
}

std::string as_text(const json& value) {
    if (value.is_boolean()) return value.get<bool>() ? "Yes" : "No";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

bool compare(const json& value, Op op, const json& wanted) {
    return qs_compare(value, op, QsWanted(wanted));
}

bool type_matches(const EntityKind& kind, std::optional<std::string_view> filter) {
    if (!filter) return true;
    const std::string_view f = utf8::trim(*filter);
    if (f.empty() || f == "*" || utf8::ascii_iequal(f, "all") || utf8::ascii_iequal(f, "multiple"))
        return true;
    return utf8::ascii_iequal(f, kind.type_name()) ||
           utf8::ascii_iequal(f, selecttools::dxf_type_name(kind));
}

namespace {

// Builds a property list: scalar values only, one per key, first come first kept.
struct QsListBuilder {
    Properties out;
    std::unordered_set<std::string> keys;

    void add(std::string name, const json& value) {
        if (!qs_scalar(value)) return;
        if (!keys.insert(norm(name)).second) return;
        out.emplace_back(std::move(name), value);
    }
    // The kind's own values, points split into X, Y and Z.
    void add_geometry(const json& geometry) {
        if (!geometry.is_object()) return;
        for (const auto& [name, value] : geometry.items()) {
            if (name == "type") continue;
            if (!value.is_object()) {
                add(name, value);
                continue;
            }
            for (const auto& [axis, suffix] :
                 {std::pair{"x", "X"}, std::pair{"y", "Y"}, std::pair{"z", "Z"}}) {
                const auto it = value.find(axis);
                if (it != value.end()) add(name + suffix, *it);
            }
        }
    }
};

} // namespace

Properties properties(const Drawing& drawing, const Entity& entity) {
    const json record = props::entity_props(drawing, entity);
    QsListBuilder list;
    for (std::string_view name : kLeadingNames) {
        const auto it = record.find(name);
        if (it != record.end()) list.add(std::string(name), *it);
    }
    for (const auto& [name, value] : record.items())
        if (name != "bounds" && name != "geometry") list.add(name, value);
    if (const auto geometry = record.find("geometry"); geometry != record.end())
        list.add_geometry(*geometry);
    return std::move(list.out);
}

// The record is built only for the kinds with measures; for the others
// their bounds, the costly part (text must be laid out), take no part in
// the list anyway, and every other value comes from the entity itself.
Properties quick_properties(const Drawing& drawing, const Entity& entity) {
    if (qs_measured(entity.kind.id())) return properties(drawing, entity);
    QsListBuilder list;
    for (std::string_view name : kLeadingNames)
        if (auto value = qs_leading_value(entity, name)) list.add(std::string(name), *value);
    // The rest of the record in key order: "annotative", "transparency".
    if (zendral_model::anno::annotation_capable(entity))
        list.add("annotative", !entity.common.annoScales.get().empty());
    list.add("transparency", props::transparency_value(entity.common.transparency));
    list.add_geometry(zendral_model::to_json_value(entity.kind));
    return std::move(list.out);
}

const json* property(const Properties& list, std::string_view name) {
    const std::string key = norm(name);
    for (const Property& p : list)
        if (qs_has_key(p.first, key)) return &p.second;
    return nullptr;
}

// Quick select asks one property of up to millions of entities: the record
// is built only for the measures of the kinds that have them; every other
// value comes straight from the entity (the common properties) or from the
// kind's own JSON, the same values the record holds.
std::optional<json> property_value(const Drawing& drawing, const Entity& e, std::string_view key) {
    const zendral_model::Common& c = e.common;
    if (auto value = qs_leading_value(e, key)) return value;
    if (key == "transparency") return props::transparency_value(c.transparency);
    if (key == "annotative" && zendral_model::anno::annotation_capable(e))
        return json(!c.annoScales.get().empty());
    if (qs_measured(e.kind.id()) &&
        std::find(kMeasureKeys.begin(), kMeasureKeys.end(), key) != kMeasureKeys.end()) {
        // No leading name has a measure's key, so the record's own keys
        // (in their order), then the kind's values, are all there is to
        // look through.
        const json record = props::entity_props(drawing, e);
        for (const auto& [name, value] : record.items()) {
            if (name == "bounds" || name == "geometry") continue;
            if (qs_scalar(value) && qs_has_key(name, key)) return value;
        }
        const auto geometry = record.find("geometry");
        if (geometry == record.end()) return std::nullopt;
        return qs_geometry_value(*geometry, key);
    }
    // The kind's own values: mostly answered from its compact text, which is
    // far cheaper to write than the JSON value is to build.
    thread_local std::string text;
    text.clear();
    zendral_model::append_json(text, e.kind);
    QsScan scan = qs_scan(text, key);
    switch (scan.answer) {
    case QsScan::Answer::None:
        return std::nullopt;
    case QsScan::Answer::Found:
        return std::move(scan.value);
    case QsScan::Answer::Undecided:
        break;
    }
    return qs_geometry_value(zendral_model::to_json_value(e.kind), key);
}

EngineResult<std::vector<Handle>> candidates(const Session& session, const json& args) {
    // Without a drawing the selection is empty, and that is no error here.
    if (qs_on_selection(args)) return session.selection();
    std::vector<Handle> out;
    auto walked =
        qs_each_candidate(session, args, [&](Handle h, const Entity*) { out.push_back(h); });
    if (!walked) return fail(walked.error());
    return out;
}

EngineResult<JsonValue> run_qselect(Session& session, const json& args) {
    QsFilter filter;
    std::optional<std::string> property;
    bool has_value = false;
    if (args.is_object()) {
        if (const auto t = str_param(args, "type")) filter.type = std::string(*t);
        if (const auto o = str_param(args, "operator")) {
            const std::optional<Op> op = parse_operator(*o);
            if (!op)
                return fail(bad(kQselect,
                                "unknown operator `" + std::string(*o) + "` (use =, !=, >, <, *)"));
            filter.op = *op;
        }
        if (const auto p = str_param(args, "property")) property = std::string(*p);
        if (const json* v = member(args, "value")) {
            filter.wanted = QsWanted(*v);
            has_value = true;
        }
        if (property && !has_value && filter.op != Op::Wildcard)
            return fail(bad(kQselect, "`value` is required with `property`"));
    }
    std::string mode = "new";
    if (const auto m = str_param(args, "mode")) mode = utf8::ascii_lower(*m);
    if (mode != "new" && mode != "include" && mode != "append" && mode != "exclude")
        return fail(bad(kQselect, "unknown mode `" + mode + "` (use new, append or exclude)"));
    if (const auto l = str_param(args, "layer")) filter.layer = std::string(*l);
    if (const json* c = member(args, "color"); c && !c->is_null()) filter.color.emplace(*c);
    if (property) filter.key = norm(*property);

    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;
    std::vector<std::pair<Handle, const Entity*>> found;
    auto walked = qs_each_candidate(session, args, [&](Handle h, const Entity* e) {
        if (e && type_matches(e->kind, filter.type)) found.emplace_back(h, e);
    });
    if (!walked) return fail(walked.error());
    // Each entity is judged on its own and only read, so a large space is
    // judged on every core; the lists keep the draw order.
    std::vector<std::uint8_t> passes(found.size(), 0);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, found.size(), 2048),
                      [&](const tbb::blocked_range<std::size_t>& r) {
                          for (std::size_t i = r.begin(); i != r.end(); ++i)
                              passes[i] = qs_passes(drawing, *found[i].second, filter) ? 1 : 0;
                      });
    std::vector<Handle> matched;
    std::vector<Handle> unmatched;
    for (std::size_t i = 0; i < found.size(); ++i)
        (passes[i] != 0 ? matched : unmatched).push_back(found[i].first);

    std::vector<Handle> next;
    if (mode == "append") {
        next = session.selection();
        std::unordered_set<Handle> in(next.begin(), next.end());
        for (Handle h : matched)
            if (in.insert(h).second) next.push_back(h);
    } else if (mode == "exclude") {
        next = std::move(unmatched);
    } else {
        next = std::move(matched);
    }
    session.set_selection(std::move(next));
    const std::vector<Handle> selected = session.selection();
    return JsonValue(json{
        {"selected", selected.size()},
        {"handles", qs_hex_list(selected)},
        {"message", said_message(session, {UserText("{n} item(s) selected",
                                                    {{"n", std::to_string(selected.size())}})})}});
}

EngineResult<JsonValue> run_info(Session& session, const json& args) {
    std::optional<std::string_view> type = str_param(args, "type");
    auto state = session.state();
    if (!state) return fail(EngineError::no_document());
    const Drawing& drawing = *(*state)->drawing;

    std::vector<std::pair<std::string, std::size_t>> types; // first appearance order
    std::vector<std::string> names;
    std::unordered_set<std::string> named;
    auto count = qs_each_candidate(session, args, [&](Handle, const Entity* found) {
        if (!found) return;
        const Entity& e = *found;
        const std::string_view type_name = e.kind.type_name();
        const auto counted = std::find_if(types.begin(), types.end(),
                                          [&](const auto& t) { return t.first == type_name; });
        if (counted == types.end())
            types.emplace_back(std::string(type_name), 1);
        else
            ++counted->second;
        if (!type_matches(e.kind, type) || names.size() >= kMaxInfoProperties) return;
        for (Property& p : quick_properties(drawing, e)) {
            if (p.first == "handle" || named.contains(p.first)) continue;
            named.insert(p.first);
            names.push_back(std::move(p.first));
        }
    });
    if (!count) return fail(count.error());
    std::sort(types.begin(), types.end());

    json type_list = json::array();
    for (const auto& [name, count] : types) type_list.push_back({{"type", name}, {"count", count}});
    return JsonValue(json{{"count", *count},
                          {"types", std::move(type_list)},
                          {"properties", names},
                          {"operators", {"=", "!=", ">", "<", "*"}}});
}

} // namespace zendral_engine::cmd::qselect
