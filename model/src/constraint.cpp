/*
 * Reads constraints, parameters and their settings from JSON, and writes them back as text
 * appended to a string. Reading goes from the outer record inwards, each reader handing the first
 * error up as a failed Result, so the caller gets a whole value or none. Writing adds each piece
 * straight to the caller's string, in forms the readers accept. Enumerations pass through name
 * tables indexed by enumerator value and shared by both directions. A Sub also has a short text
 * form, written by label() and read by parse().
 */
#include "zendral_model/constraint.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "record_json.hpp"

namespace zendral_model {

using namespace record_json;
using zendral_base::fail;

namespace {

// Position is meaning here: entry i is the JSON name of the ConstraintType whose value is i.
// name_of indexes the table by enumerator and enum_index turns a found position back into one, so
// a new or moved enumerator needs the same change here and in kConstraintDisplayNames.
constexpr std::array<std::string_view, 16> kConstraintTypeNames{
    "coincident", "collinear", "concentric", "fix",       "parallel", "perpendicular",
    "horizontal", "vertical",  "tangent",    "smooth",    "symmetric", "equal",
    "distance",   "angular",   "radius",     "diameter",
};
constexpr std::array<std::string_view, 3> kDistAxisNames{"aligned", "horizontal", "vertical"};
// Again in enumerator order. Sub::label() takes its text for the kinds without an index from here
// too, so a changed name alters both the JSON and the label, and Sub::parse() has to know it.
constexpr std::array<std::string_view, 7> kSubKindNames{"whole",  "start",  "end",    "mid",
                                                        "center", "vertex", "segment"};

template <class E, std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, E e) {
    // operator[] does no range check, so e must hold an enumerator the table covers.
    return names[static_cast<std::size_t>(e)];
}

// read_sub and append_sub both ask here, so a kind that gains an index is read and written alike.
// Sub::label() and Sub::parse() list the numbered kinds themselves and need their own change.
bool indexed(SubKind k) {
    return k == SubKind::vertex || k == SubKind::segment;
}

// A name where an enumeration is expected: the name itself, or an object
// whose only key is the name and whose value is null. Returns the name and,
// for the object form, the value under it.
Result<std::pair<std::string, const json*>> enum_name(const json& v, std::string_view expected) {
    if (v.is_string()) return std::pair<std::string, const json*>{v.get<std::string>(), nullptr};
    // The pointer goes into v, so v must outlive the result. For {"distance":"aligned"} the pair
    // is "distance" and a pointer to "aligned"; whether that value is allowed is left to the
    // caller. An empty object or one with two keys falls through to the error.
    if (v.is_object() && v.size() == 1)
        return std::pair<std::string, const json*>{v.begin().key(), &v.begin().value()};
    return fail(je::invalid_type(v, expected));
}

template <std::size_t N>
Result<std::size_t> enum_index(const std::array<std::string_view, N>& names,
                               std::string_view name) {
    // The match is exact, case included: "fix" gives 3, "Fix" gives an error.
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return i;
    }
    return fail(je::unknown_variant(name, {}));
}

// A plain name: the string, or {"<name>":null}.
template <class E, std::size_t N>
Result<E> plain_enum(const json& v, const std::array<std::string_view, N>& names,
                     std::string_view expected) {
    auto n = enum_name(v, expected);
    if (!n) return fail(n.error());
    if (n->second != nullptr && !n->second->is_null())
        return fail(je::invalid_type(*n->second, "null"));
    auto i = enum_index(names, n->first);
    if (!i) return fail(i.error());
    // The cast is right only because names lists the enumerators of E in order from 0.
    return static_cast<E>(*i);
}

// Every type but distance is a plain name, so "fix" and {"fix":null} read the same. Distance
// carries its axis as the value, as in {"distance":"vertical"}, so the name has to be resolved
// before the value under it can be judged.
Result<ConstraintKind> read_constraint_kind(const json& v) {
    auto n = enum_name(v, "enum ConstraintKind");
    if (!n) return fail(n.error());
    auto i = enum_index(kConstraintTypeNames, n->first);
    if (!i) return fail(i.error());
    ConstraintKind kind;
    kind.type = static_cast<ConstraintType>(*i);
    if (kind.type == ConstraintType::distance) {
        // A distance must name its axis.
        if (n->second == nullptr) return fail(je::invalid_type(v, "struct variant"));
        // The axis may itself take either form, so {"distance":{"vertical":null}} also reads.
        auto axis = plain_enum<DistAxis>(*n->second, kDistAxisNames, "enum DistAxis");
        if (!axis) return fail(axis.error());
        kind.axis = *axis;
    } else if (n->second != nullptr && !n->second->is_null()) {
        return fail(je::invalid_type(*n->second, "unit variant"));
    }
    return kind;
}

// Takes an object with kind and index, or the array [kind, index]. Both are first reduced to two
// pointers into v, so the rules after that are written once. index_value stays null only when an
// object has no index key.
Result<Sub> read_sub(const json& v) {
    const json* kind_value = nullptr;
    const json* index_value = nullptr;
    if (v.is_object()) {
        const auto k = v.find("kind");
        if (k == v.end()) return fail(je::missing_field("kind"));
        kind_value = &*k;
        if (const auto i = v.find("index"); i != v.end()) index_value = &*i;
    } else if (v.is_array()) {
        // The array always has both places, so a kind without an index is given as ["whole",null].
        if (v.size() != 2) return fail(je::invalid_length(v.size(), "struct Sub with 2 elements"));
        kind_value = &v[0];
        index_value = &v[1];
    } else {
        return fail(je::invalid_type(v, "struct Sub"));
    }
    auto kind = plain_enum<SubKind>(*kind_value, kSubKindNames, "enum SubKind");
    if (!kind) return fail(kind.error());
    Sub sub{*kind, 0};
    // A numbered kind must have its index: {"kind":"vertex"} fails here. The other kinds take a
    // missing or null index and refuse anything else, even 0; their sub.index stays 0.
    if (indexed(sub.kind)) {
        if (index_value == nullptr) return fail(je::missing_field("index"));
        auto r = read(*index_value, sub.index);
        if (!r) return fail(r.error());
    } else if (index_value != nullptr && !index_value->is_null()) {
        return fail(je::invalid_type(*index_value, "null"));
    }
    return sub;
}

Result<void> read_handles(const json& v, std::vector<Handle>& out) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    // Filled aside and moved in at the end, so out keeps its old contents when an element fails.
    std::vector<Handle> handles(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        auto r = read(v[i], handles[i].value);
        if (!r) return r;
    }
    out = std::move(handles);
    return {};
}

// The sub is a nested value with rules of its own, hence the lambda around read_sub. Without that
// key, ref.sub keeps the value GeomRef starts with.
Result<GeomRef> read_geom_ref(const json& v) {
    GeomRef ref;
    auto r = read_record(v, "struct GeomRef",
                         {
                             field("handle", ref.handle.value, true),
                             Field{"sub",
                                   [&ref](const json& s) -> Result<void> {
                                       auto sub = read_sub(s);
                                       if (!sub) return fail(sub.error());
                                       ref.sub = *sub;
                                       return {};
                                   }},
                         });
    if (!r) return fail(r.error());
    return ref;
}

Result<void> read_refs(const json& v, std::vector<GeomRef>& out) {
    if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
    // Built aside as in read_handles: one bad reference fails the list and leaves out as it was.
    // The references keep their order.
    std::vector<GeomRef> refs;
    refs.reserve(v.size());
    for (const json& item : v) {
        auto ref = read_geom_ref(item);
        if (!ref) return fail(ref.error());
        refs.push_back(*ref);
    }
    out = std::move(refs);
    return {};
}

// name and expr are marked as required; description may be left out.
Result<Parameter> read_parameter(const json& v) {
    Parameter p;
    auto r = read_record(v, "struct Parameter",
                         {
                             field("name", p.name, true),
                             field("expr", p.expr, true),
                             field("description", p.description),
                         });
    if (!r) return fail(r.error());
    return p;
}

// Writes bare numbers, [5,9] for two handles and [] for none, which is the form read_handles
// takes.
void append_handles(std::string& out, const std::vector<Handle>& handles) {
    out += '[';
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (i > 0) out += ',';
        put_uint(out, handles[i].value);
    }
    out += ']';
}

// Writes {"kind":"start"} or {"kind":"vertex","index":2}. Kinds without a number get no index key,
// since read_sub refuses a number there.
void append_sub(std::string& out, const Sub& sub) {
    out += '{';
    // The true marks the first key of an object, which has no comma before it; later keys are
    // passed without it.
    key(out, "kind", true);
    put(out, name_of(kSubKindNames, sub.kind));
    if (indexed(sub.kind)) {
        key(out, "index");
        put_uint(out, sub.index);
    }
    out += '}';
}

// Display texts in the same enumerator order as kConstraintTypeNames. ConstraintKind::name()
// answers distance before it looks here, since that text depends on the axis.
constexpr std::array<std::string_view, 16> kConstraintDisplayNames{
    "Coincident", "Collinear", "Concentric", "Fix",       "Parallel", "Perpendicular",
    "Horizontal", "Vertical",  "Tangent",    "Smooth",    "Symmetric", "Equal",
    "Aligned",    "Angular",   "Radius",     "Diameter",
};

// Returns a view into s, so the text behind it must outlive the result. Text made of blanks alone
// gives an empty view.
std::string_view trim_blanks(std::string_view s) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// An unsigned 32-bit decimal with at most one leading '+'.
std::optional<std::uint32_t> read_index(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    // Catches both no text at all and a lone '+', so "v" without a number is refused by
    // Sub::parse().
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, while v still fits: it is at most 4294967295 before a step, so
        // ten times that plus 9 stays far inside 64 bits. 4294967295 passes and 4294967296 does
        // not, however long the text is.
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

} // namespace

// The axis texts keep a distance apart from the orientation constraints: type horizontal gives
// "Horizontal", a distance on the horizontal axis "HorizontalDistance".
std::string_view ConstraintKind::name() const {
    if (type == ConstraintType::distance) {
        switch (axis) {
        case DistAxis::aligned: return "Aligned";
        case DistAxis::horizontal: return "HorizontalDistance";
        case DistAxis::vertical: return "VerticalDistance";
        }
        // Reached only when axis holds a value outside the three enumerators.
        return "Aligned";
    }
    return kConstraintDisplayNames[static_cast<std::size_t>(type)];
}

// Gives "v2", "seg0" or the plain kind name. Sub::parse() reads each of these back to the same
// kind, with its number where it has one, so a new form here needs a match there.
std::string Sub::label() const {
    switch (kind) {
    case SubKind::vertex: return "v" + std::to_string(index);
    case SubKind::segment: return "seg" + std::to_string(index);
    default: return std::string(name_of(kSubKindNames, kind));
    }
}

// Ignores ASCII case and outer blanks, tries the whole words first and then a prefix followed by a
// number. " Seg 4 " becomes "seg 4", equals no whole word, meets the prefix "seg" and gives
// segment 4.
std::optional<Sub> Sub::parse(std::string_view text) {
    std::string s(trim_blanks(text));
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Empty or blank text means the whole object and is not an error.
    if (s.empty() || s == "whole" || s == "object") return Sub{SubKind::whole, 0};
    // Must come before the prefixes: "s" alone is the start, while "s4" goes on to become segment
    // 4.
    if (s == "start" || s == "s") return Sub{SubKind::start, 0};
    if (s == "end" || s == "e") return Sub{SubKind::end, 0};
    if (s == "mid" || s == "midpoint" || s == "m") return Sub{SubKind::mid, 0};
    if (s == "center" || s == "centre" || s == "c") return Sub{SubKind::center, 0};
    // The first matching prefix decides; a bad rest is not retried shorter.
    static constexpr std::array<std::pair<std::string_view, SubKind>, 5> kPrefixes{{
        {"vertex", SubKind::vertex},
        {"segment", SubKind::segment},
        {"seg", SubKind::segment},
        {"s", SubKind::segment},
        {"v", SubKind::vertex},
    }};
    const std::string_view sv(s);
    // Longer prefixes stand before their own beginnings. With "s" first, "seg4" would leave "eg4",
    // which is no number, and fail. "start2" does fail that way: "s" matches and "tart2" is left.
    for (const auto& [prefix, kind] : kPrefixes) {
        if (!sv.starts_with(prefix)) continue;
        const auto index = read_index(trim_blanks(sv.substr(prefix.size())));
        if (!index) return std::nullopt;
        return Sub{kind, *index};
    }
    return std::nullopt;
}

// All five keys are written each time, in a fixed order, under the names constraint_from_json
// looks for.
void append_json(std::string& out, const Constraint& c) {
    out += '{';
    key(out, "id", true);
    put_uint(out, c.id);
    key(out, "kind");
    // Distance is an object holding its axis, {"distance":"aligned"}; the other types are bare
    // strings. read_constraint_kind relies on that split and rejects a bare "distance".
    if (c.kind.type == ConstraintType::distance) {
        out += "{\"distance\":";
        put(out, name_of(kDistAxisNames, c.kind.axis));
        out += '}';
    } else {
        put(out, name_of(kConstraintTypeNames, c.kind.type));
    }
    key(out, "refs");
    out += '[';
    for (std::size_t i = 0; i < c.refs.size(); ++i) {
        if (i > 0) out += ',';
        out += '{';
        key(out, "handle", true);
        put_uint(out, c.refs[i].handle.value);
        key(out, "sub");
        append_sub(out, c.refs[i].sub);
        out += '}';
    }
    out += ']';
    key(out, "name");
    put(out, c.name);
    key(out, "expr");
    put(out, c.expr);
    out += '}';
}

void append_json(std::string& out, const std::vector<Constraint>& constraints) {
    out += '[';
    for (std::size_t i = 0; i < constraints.size(); ++i) {
        if (i > 0) out += ',';
        append_json(out, constraints[i]);
    }
    out += ']';
}

// The keys must match those in parametric_settings_from_json; one changed on a single side would
// no longer reach its member.
void append_json(std::string& out, const ParametricSettings& s) {
    out += '{';
    key(out, "infer", true);
    put(out, s.infer);
    key(out, "distanceTolerance");
    put(out, s.distanceTolerance);
    key(out, "angleTolerance");
    put(out, s.angleTolerance);
    key(out, "autoTypes");
    out += '[';
    for (std::size_t i = 0; i < s.autoTypes.size(); ++i) {
        if (i > 0) out += ',';
        put(out, s.autoTypes[i]);
    }
    out += ']';
    key(out, "barsVisible");
    put(out, s.barsVisible);
    key(out, "barExceptions");
    append_handles(out, s.barExceptions);
    key(out, "dimsVisible");
    put(out, s.dimsVisible);
    key(out, "dimExceptions");
    append_handles(out, s.dimExceptions);
    key(out, "barTransparency");
    put_uint(out, s.barTransparency);
    out += '}';
}

void append_json(std::string& out, const Parametric& p) {
    out += '{';
    key(out, "parameters", true);
    out += '[';
    for (std::size_t i = 0; i < p.parameters.size(); ++i) {
        if (i > 0) out += ',';
        out += '{';
        key(out, "name", true);
        put(out, p.parameters[i].name);
        key(out, "expr");
        put(out, p.parameters[i].expr);
        key(out, "description");
        put(out, p.parameters[i].description);
        out += '}';
    }
    out += ']';
    key(out, "settings");
    append_json(out, p.settings);
    out += '}';
}

// id, kind and refs are marked as required; name and expr may be left out. c is local, so a
// failure part way through hands nothing half read to the caller.
Result<Constraint> constraint_from_json(const json& value) {
    Constraint c;
    auto r = read_record(value, "struct Constraint",
                         {
                             field("id", c.id, true),
                             Field{"kind",
                                   [&c](const json& v) -> Result<void> {
                                       auto kind = read_constraint_kind(v);
                                       if (!kind) return fail(kind.error());
                                       c.kind = *kind;
                                       return {};
                                   },
                                   true},
                             Field{"refs", [&c](const json& v) { return read_refs(v, c.refs); },
                                   true},
                             field("name", c.name),
                             field("expr", c.expr),
                         });
    if (!r) return fail(r.error());
    return c;
}

// The first element that fails ends the read, and its error stands for the whole list. Elements
// keep their order, and equal ids are kept as they come.
Result<std::vector<Constraint>> constraints_from_json(const json& value) {
    if (!value.is_array()) return fail(je::invalid_type(value, "a sequence"));
    std::vector<Constraint> constraints;
    constraints.reserve(value.size());
    for (const json& item : value) {
        auto c = constraint_from_json(item);
        if (!c) return fail(c.error());
        constraints.push_back(std::move(*c));
    }
    return constraints;
}

// No field is marked as required, so {} gives the settings ParametricSettings starts with.
Result<ParametricSettings> parametric_settings_from_json(const json& value) {
    ParametricSettings s;
    auto r = read_record(
        value, "struct ParametricSettings",
        {
            field("infer", s.infer),
            field("distanceTolerance", s.distanceTolerance),
            field("angleTolerance", s.angleTolerance),
            field("autoTypes", s.autoTypes),
            field("barsVisible", s.barsVisible),
            Field{"barExceptions", [&s](const json& v) { return read_handles(v, s.barExceptions); }},
            field("dimsVisible", s.dimsVisible),
            Field{"dimExceptions", [&s](const json& v) { return read_handles(v, s.dimExceptions); }},
            field("barTransparency", s.barTransparency),
        });
    if (!r) return fail(r.error());
    return s;
}

// Both members may be left out and then keep their defaults.
Result<Parametric> parametric_from_json(const json& value) {
    Parametric p;
    auto r = read_record(
        value, "struct Parametric",
        {
            Field{"parameters",
                  [&p](const json& v) -> Result<void> {
                      if (!v.is_array()) return fail(je::invalid_type(v, "a sequence"));
                      std::vector<Parameter> params;
                      params.reserve(v.size());
                      for (const json& item : v) {
                          auto param = read_parameter(item);
                          if (!param) return fail(param.error());
                          params.push_back(std::move(*param));
                      }
                      p.parameters = std::move(params);
                      return {};
                  }},
            Field{"settings",
                  [&p](const json& v) -> Result<void> {
                      auto s = parametric_settings_from_json(v);
                      if (!s) return fail(s.error());
                      // The settings are replaced as one value: an object naming only some of them
                      // gets defaults for the rest.
                      p.settings = std::move(*s);
                      return {};
                  }},
        });
    if (!r) return fail(r.error());
    return p;
}

} // namespace zendral_model
