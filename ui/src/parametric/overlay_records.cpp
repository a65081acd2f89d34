// Reading the answers of constraints.inspect and constraints.dof, and the
// cache that keeps them for one drawing revision.
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "zendral_engine/session/session.hpp"
#include "zendral_ui/parametric/parametric_overlay.hpp"

namespace zendral_ui::parametric {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_base::Result;

// A reader of one key: absent keys keep the default; a present key of the
// wrong type fails the whole answer.
struct Reader {
    // Held by reference, so the json must outlive the reader. The callers check that it is an
    // object first.
    const json& object;
    std::string error;

    const json* at(const char* key) {
        const auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    void wrong(const char* key) {
        // Only the first fault is kept: if `kind` and `name` are both wrong, the error names
        // `kind`. Reading goes on, and the caller checks once at the end.
        if (error.empty()) error = std::string("`") + key + "` has the wrong type";
    }
    void text(const char* key, std::string& out) {
        if (const json* v = at(key)) {
            // A null counts as a wrong type here and in flag, unlike in count and number, where it
            // means absent.
            if (v->is_string()) out = v->get<std::string>();
            else wrong(key);
        }
    }
    void flag(const char* key, bool& out) {
        if (const json* v = at(key)) {
            if (v->is_boolean()) out = v->get<bool>();
            else wrong(key);
        }
    }
    // An unsigned integer up to `max`; a null leaves it absent.
    void count(const char* key, std::optional<std::uint64_t>& out, std::uint64_t max) {
        const json* v = at(key);
        if (v == nullptr || v->is_null()) return;
        // The type is tested before the value is read. Values such as -1 and 3.0 are refused
        // rather than converted.
        if (!v->is_number_unsigned() || v->get<std::uint64_t>() > max) return wrong(key);
        out = v->get<std::uint64_t>();
    }
    void number(const char* key, std::optional<double>& out) {
        const json* v = at(key);
        if (v == nullptr || v->is_null()) return;
        if (!v->is_number()) return wrong(key);
        out = v->get<double>();
    }
    void texts(const char* key, std::vector<std::string>& out) {
        const json* v = at(key);
        if (v == nullptr) return;
        if (!v->is_array()) return wrong(key);
        for (const json& e : *v) {
            // Texts before the bad one are already in `out`; the caller discards the whole glyph
            // once the error is set.
            if (!e.is_string()) return wrong(key);
            out.push_back(e.get<std::string>());
        }
    }
};

// Takes both {"x": 1, "y": 2} and [1, 2]. An array must hold exactly two numbers, while further
// keys in an object are ignored.
std::optional<Vec2> point_of(const json& p) {
    const auto finite_number = [](const json& v) { return v.is_number(); };
    if (p.is_object()) {
        const auto x = p.find("x");
        const auto y = p.find("y");
        if (x == p.end() || y == p.end() || !finite_number(*x) || !finite_number(*y))
            return std::nullopt;
        return Vec2{x->get<double>(), y->get<double>()};
    }
    if (p.is_array() && p.size() == 2 && finite_number(p[0]) && finite_number(p[1])) {
        return Vec2{p[0].get<double>(), p[1].get<double>()};
    }
    return std::nullopt;
}

Result<Glyph> glyph_of(const json& record) {
    if (!record.is_object()) return fail("a glyph record is not an object");
    Glyph g;
    Reader r{record, {}};
    std::optional<std::uint64_t> id;
    r.count("id", id, std::numeric_limits<std::uint32_t>::max());
    // The limit given to count makes this cast lossless. An absent or null id becomes 0.
    g.id = static_cast<std::uint32_t>(id.value_or(0));
    r.text("kind", g.kind);
    r.flag("dimensional", g.dimensional);
    r.texts("handles", g.handles);
    if (const json* anchors = r.at("anchors")) {
        if (!anchors->is_array()) {
            r.wrong("anchors");
        } else {
            for (const json& a : *anchors) {
                const std::optional<Vec2> p = point_of(a);
                if (!p) {
                    r.wrong("anchors");
                    // One bad anchor already fails the glyph, so the rest are not read.
                    break;
                }
                g.anchors.push_back(*p);
            }
        }
    }
    r.text("name", g.name);
    r.text("expr", g.expr);
    r.number("value", g.value);
    r.flag("satisfied", g.satisfied);
    if (!r.error.empty()) return fail(r.error);
    return g;
}

} // namespace

Result<std::vector<Glyph>> glyphs_from_json(const json& value) {
    if (!value.is_array()) return fail("the glyph records are not an array");
    std::vector<Glyph> out;
    out.reserve(value.size());
    for (const json& record : value) {
        Result<Glyph> g = glyph_of(record);
        // All or nothing: one bad record fails the whole list, so a caller never gets part of the
        // glyphs.
        if (!g) return fail(g.error());
        out.push_back(std::move(*g));
    }
    return out;
}

Result<Dof> dof_from_json(const json& value) {
    if (!value.is_object()) return fail("the report is not an object");
    Dof d;
    Reader r{value, {}};
    r.count("dof", d.dof, std::numeric_limits<std::uint64_t>::max());
    r.text("status", d.status);
    if (const json* objects = r.at("objects")) {
        // Faults in the objects return at once, ahead of one the outer reader may already hold for
        // `dof` or `status`.
        if (!objects->is_array()) return fail("`objects` has the wrong type");
        for (const json& o : *objects) {
            if (!o.is_object()) return fail("an object entry is not an object");
            ObjectDof od;
            // Each entry has a reader of its own, so its error stays apart from the report's.
            Reader ro{o, {}};
            ro.text("handle", od.handle);
            ro.count("dof", od.dof, std::numeric_limits<std::uint64_t>::max());
            ro.text("status", od.status);
            if (!ro.error.empty()) return fail(ro.error);
            d.objects.push_back(std::move(od));
        }
    }
    if (!r.error.empty()) return fail(r.error);
    return d;
}

// Returns true when the records were renewed, even if they came out empty, and false when there is
// no document or the key still matches. It is cheap enough to call every frame, since an unchanged
// key costs one comparison.
bool refresh(Cache& cache, zendral_engine::Session& session) {
    if (!session.has_document()) return false;
    const zendral_engine::DocState& doc = session.docs[session.current];
    // The drawing's address is part of the key, so a swapped drawing is noticed even under the
    // same id and revision. It is only compared here, never followed.
    const CacheKey key{doc.id, doc.revision, doc.drawing.get()};
    if (cache.key == key) return false;
    // The key is stored before the queries, so a failing query is not repeated every frame but
    // waits for the next change.
    cache.key = key;
    // Both records are emptied first, so no later path can leave those of an earlier drawing in
    // place.
    cache.glyphs.clear();
    cache.dof = Dof{};
    if (!doc.drawing || doc.drawing->constraints.empty()) return true;

    // Counts refreshes that reach the queries, one for the pair of commands; a drawing without
    // constraints adds nothing.
    ++cache.queries;
    // Neither query changes the drawing; their errors leave the records empty.
    if (auto inspected = session.execute("constraints.inspect", json::object()); inspected.ok()) {
        const json& result = inspected.value().get();
        if (result.is_object()) {
            if (const auto g = result.find("glyphs"); g != result.end()) {
                // A malformed list leaves no glyphs, and the degrees of freedom below are still
                // asked for on their own.
                cache.glyphs = glyphs_from_json(*g).value_or({});
            }
        }
    }
    if (auto dof = session.execute("constraints.dof", json{{"handles", json::array()}});
        dof.ok()) {
        // An answer that cannot be read gives a default Dof, the same state as a failed query.
        cache.dof = dof_from_json(dof.value().get()).value_or(Dof{});
    }
    return true;
}

} // namespace zendral_ui::parametric
