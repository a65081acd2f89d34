// The JSON form of entities: written as compact text into a caller's buffer,
// or built as a JSON value (whose objects list their keys in byte order), plus
// the check that an entity holds no infinite or NaN number.
//
// An entity kind is one object whose first member "type" holds the kind's tag
// ("line", "lwPolyline", "insert" ...), followed by the payload's members in
// declaration order; nested records are objects without "type". Members that
// are absent or empty are left out where the entity's form says so; every
// other member is always written. Non-finite numbers are written as null.
//
//   std::string out;
//   append_json(out, entity.kind);   // {"type":"circle","center":{...},"radius":2.0}
//   nlohmann::json v = to_json_value(entity.kind);
//   if (!is_finite(entity)) ...      // an infinity or a NaN somewhere
//
// The form is output only, except for the few value types that stored records
// read back: handles, lists of handles and lineweights.
#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_model/entity/common.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {

struct Entity;
struct EntityKind;
struct Text;
struct MText;
struct Attrib;
struct Insert;
struct HatchLoop;
struct PatternLine;
struct MLineStyle;

// A handle is a plain decimal number (255 is 255); an absent one is null.
void append_json(std::string& out, Handle h);
void append_json(std::string& out, const std::optional<Handle>& h);
void append_json(std::string& out, const std::vector<Handle>& handles);
nlohmann::json to_json_value(Handle h);
nlohmann::json to_json_value(const std::optional<Handle>& h);
nlohmann::json to_json_value(const std::vector<Handle>& handles);

// "byLayer", "byBlock", "default", or {"mm100":25}.
void append_json(std::string& out, Lineweight w);
nlohmann::json to_json_value(Lineweight w);
// "byLayer", "byBlock", or {"percent":50}.
void append_json(std::string& out, Transparency t);
nlohmann::json to_json_value(Transparency t);
// {"code":1000,"value":"ABC"}
void append_json(std::string& out, const RawTag& t);
nlohmann::json to_json_value(const RawTag& t);

// A handle must be a non-negative integer that fits in 64 bits.
zendral_base::Result<Handle> handle_from_json(const nlohmann::json& value);
// A JSON array of handles.
zendral_base::Result<std::vector<Handle>> handles_from_json(const nlohmann::json& value);
// One of the written forms; the failures carry the system's JSON reading
// messages (an unknown name lists the four accepted ones).
zendral_base::Result<Lineweight> lineweight_from_json(const nlohmann::json& value);

// The kind with its "type" tag.
void append_json(std::string& out, const EntityKind& kind);
nlohmann::json to_json_value(const EntityKind& kind);
// The same value with at most `items` elements in all its arrays together
// (at every depth: a polyline's vertices, a hatch's loops and the vertices of
// each, a spline's knots and points), kept in the order the form writes them;
// the elements past that are left out whole. `items` is lowered by the
// elements kept, and `cut` says whether any was left out. The time is linear
// in the kind, the memory in what is kept.
nlohmann::json to_json_value(const EntityKind& kind, std::uint64_t& items, bool& cut);
// The kind's JSON value told token by token, for a caller that digests the
// value without building it (a signature, say). The members of the kind and
// of its nested records come in the text form's order; points, colours and
// the spline come as the members of their own JSON values, keys in byte
// order. Numbers are told as stored, infinite and NaN ones included (the
// value holds null for those); the two integer calls are the value's two
// integer types. An interface because the walk is a template of this
// library's own and the caller must not see it.
struct JsonTokenSink {
    virtual ~JsonTokenSink() = default;
    virtual void begin_object() = 0;
    virtual void end_object() = 0;
    virtual void begin_array() = 0;
    virtual void end_array() = 0;
    virtual void key(std::string_view k) = 0;
    virtual void number(double v) = 0;
    virtual void uint(std::uint64_t v) = 0;
    virtual void sint(std::int64_t v) = 0;
    virtual void boolean(bool b) = 0;
    virtual void null() = 0;
    virtual void text(std::string_view t) = 0;
};
void walk_json(const EntityKind& kind, JsonTokenSink& sink);
// The common properties as their own object, starting with "layer".
void append_json(std::string& out, const Common& common);
nlohmann::json to_json_value(const Common& common);

// Nested records, each as the object it is inside a kind (no "type").
void append_json(std::string& out, const Text& text);
nlohmann::json to_json_value(const Text& text);
void append_json(std::string& out, const MText& mtext);
nlohmann::json to_json_value(const MText& mtext);
void append_json(std::string& out, const Attrib& attrib);
nlohmann::json to_json_value(const Attrib& attrib);
void append_json(std::string& out, const Insert& insert);
nlohmann::json to_json_value(const Insert& insert);
void append_json(std::string& out, const HatchLoop& loop);
nlohmann::json to_json_value(const HatchLoop& loop);
// {"angle":45.0,"origin":[0.0,0.0],"delta":[0.0,0.125],"dashes":[]}
void append_json(std::string& out, const PatternLine& line);
nlohmann::json to_json_value(const PatternLine& line);
void append_json(std::string& out, const MLineStyle& style);
nlohmann::json to_json_value(const MLineStyle& style);

// False when a number that the JSON form writes is infinite or NaN. The check
// visits exactly those numbers, stops at the first bad one and allocates
// nothing; for an entity the common properties go first and the kind is
// walked only when they pass.
bool is_finite(const Entity& entity);
bool is_finite(const Common& common);
bool is_finite(const EntityKind& kind);

} // namespace zendral_model
