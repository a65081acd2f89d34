// The signatures of drawing comparison: a geometry signature over the
// entity's own data (with its block's content for a block reference) and a
// property signature over how it looks. SipHash-1-3 with zero keys keeps the
// signatures apart for distinct inputs while staying cheap.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/siphash.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/entity_json.hpp"

namespace zendral_engine::cmd::file::compare {

namespace {

using Hasher = zendral_base::SipHasher;

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Distinct colours give distinct texts: "L", "B", "I7", "T255,128,0".
void append_color(std::string& out, const zendral_color::Color& c) {
    std::visit(zendral_base::Overloaded{
                   [&](zendral_color::Color::ByLayer) { out += 'L'; },
                   [&](zendral_color::Color::ByBlock) { out += 'B'; },
                   [&](zendral_color::Color::Index i) { out += 'I' + std::to_string(i.index); },
                   [&](zendral_color::Color::True t) {
                       out += 'T' + std::to_string(t.rgb.r) + ',' + std::to_string(t.rgb.g) + ',' +
                              std::to_string(t.rgb.b);
                   },
               },
               c.value);
}

// "L", "B", "D" or the hundredths of a millimetre.
void append_lineweight(std::string& out, zendral_model::Lineweight w) {
    using K = zendral_model::Lineweight::Kind;
    switch (w.kind) {
    case K::ByLayer:
        out += 'L';
        return;
    case K::ByBlock:
        out += 'B';
        return;
    case K::Default:
        out += 'D';
        return;
    case K::Mm100:
        out += std::to_string(w.mm100);
        return;
    }
}

// The scale in millionths, rounded half away from zero, written without a
// fraction (1 gives "1000000"); "inf" or "nan" for what is not finite.
void append_scale(std::string& out, double scale) {
    const double millionths = std::round(scale * 1'000'000.0);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, millionths, std::chars_format::fixed);
    out.append(buf, r.ptr);
}

// A dimension's measured value, its anonymous block and an automatically
// placed text never make two dimensions differ.
void drop_dimension_noise(const zendral_model::Entity& entity, nlohmann::json& value) {
    const auto* dim = entity.kind.get<zendral_model::Dimension>();
    if (dim == nullptr || !value.is_object()) return;
    value.erase("block");
    value.erase("measurement");
    if (!dim->userTextPos) value.erase("textMid");
}

} // namespace

void round(nlohmann::json& value, std::uint32_t depth) {
    if (depth > 64) return;
    switch (value.type()) {
    case nlohmann::json::value_t::number_float: {
        const double r = std::round(value.get<double>() * 1'000'000.0) / 1'000'000.0;
        if (!std::isfinite(r))
            value = nullptr;
        else
            value = r == 0.0 ? 0.0 : r; // -0 joins 0
        return;
    }
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
        for (nlohmann::json& v : value) round(v, depth + 1);
        return;
    default:
        return;
    }
}

std::uint64_t Signer::geometry(const zendral_model::Entity& entity, std::uint32_t depth) {
    nlohmann::json value;
    try {
        value = zendral_model::to_json_value(entity.kind);
    } catch (const nlohmann::json::exception&) {
        value = nullptr;
    }
    drop_dimension_noise(entity, value);
    round(value);
    Hasher h;
    // Keys in byte order (the value's objects keep them so), no blanks.
    h.text(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

    if (const auto* ins = entity.kind.get<zendral_model::Insert>()) {
        std::string key = ascii_lower(ins->block);
        if (const auto found = memo.find(key); found != memo.end()) {
            h.u64(found->second);
        } else {
            Hasher content;
            content.text(key);
            const auto* block = depth <= kMaxBlockDepth ? drawing->block(ins->block) : nullptr;
            if (block != nullptr && *block) {
                for (const zendral_model::EntityPtr& inner : (*block)->entities) {
                    // Past the budget every later block is known by its name only.
                    if (hashed >= kBlockBudget) break;
                    ++hashed;
                    content.u64(geometry(*inner, depth + 1));
                    content.u64(properties(*inner));
                }
            }
            const std::uint64_t hash = content.finish();
            // A block that holds a reference to itself was memoised inside;
            // the outer, complete hash is the one kept.
            memo[key] = hash;
            h.u64(hash);
        }
    }
    return h.finish();
}

std::uint64_t properties(const zendral_model::Entity& entity) {
    const zendral_model::Common& c = entity.common;
    Hasher h;
    h.text(ascii_lower(c.layer));
    std::string look;
    append_color(look, c.color);
    look += '|';
    look += ascii_lower(c.linetype);
    look += '|';
    append_lineweight(look, c.lineweight);
    look += '|';
    append_scale(look, c.ltscale);
    h.text(look);
    return h.finish();
}

} // namespace zendral_engine::cmd::file::compare
