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

// Numbers nested deeper than this stay as they are.
constexpr std::uint32_t kRoundDepth = 64;

// A number as signatures compare it: to a millionth, -0 joined to 0 (an
// infinite or NaN result stays so; callers take it for null).
double to_millionth(double v) {
    const double r = std::round(v * 1'000'000.0) / 1'000'000.0;
    return r == 0.0 ? 0.0 : r;
}

// Feeds a kind's JSON value into a hash as it is walked, with every number
// rounded as round() rounds it, so that two kinds hash alike exactly when
// their rounded values are alike, without building or printing the value.
// Each token goes in with a tag and texts with their length, so that no two
// token runs feed the same bytes. The value's printed form would tell apart
// exactly what the tokens tell apart: distinct doubles print differently,
// and the two integer types of one number print alike, so they are fed
// alike. A text goes in as it would be printed (an invalid byte becomes the
// replacement character), so texts that print alike stay alike. Members come
// in the walk's order, which the kind and the members present fix.
//
// A dimension's measured value, its anonymous block (and where it is placed)
// and an automatically placed text never make two dimensions differ: those members are skipped.
class RoundedHashSink final : public zendral_model::JsonTokenSink {
  public:
    RoundedHashSink(Hasher& h, const zendral_model::Dimension* dim) : h_(&h), dim_(dim) {}

    void begin_object() override { open('o'); }
    void end_object() override { close('O'); }
    void begin_array() override { open('a'); }
    void end_array() override { close('A'); }
    void key(std::string_view k) override {
        if (skip_ > 0) return;
        if (dim_ != nullptr && level_ == 1 &&
            (k == "block" || k == "blockOffset" || k == "measurement" ||
             (k == "textMid" && !dim_->userTextPos))) {
            skip_next_ = true;
            return;
        }
        h_->u8('k');
        printed_text(k);
    }
    void number(double v) override {
        if (skipped_scalar()) return;
        // Past the nesting round() goes into, numbers stay as they are.
        const double r = level_ <= kRoundDepth ? to_millionth(v) : v;
        if (!std::isfinite(r)) {
            h_->u8('z');
            return;
        }
        h_->u8('f').f64(r);
    }
    void uint(std::uint64_t v) override {
        if (skipped_scalar()) return;
        h_->u8('n').u8(0).u64(v);
    }
    void sint(std::int64_t v) override {
        if (skipped_scalar()) return;
        if (v >= 0) {
            h_->u8('n').u8(0).u64(static_cast<std::uint64_t>(v));
        } else {
            h_->u8('n').u8(1).u64(0 - static_cast<std::uint64_t>(v));
        }
    }
    void boolean(bool b) override {
        if (skipped_scalar()) return;
        h_->u8('b').u8(b ? 1 : 0);
    }
    void null() override {
        if (skipped_scalar()) return;
        h_->u8('z');
    }
    void text(std::string_view t) override {
        if (skipped_scalar()) return;
        h_->u8('s');
        printed_text(t);
    }

  private:
    // Whether a scalar is (part of) a skipped member.
    bool skipped_scalar() {
        if (skip_ > 0) return true;
        if (!skip_next_) return false;
        skip_next_ = false;
        return true;
    }
    void open(char tag) {
        if (skip_ > 0 || skip_next_) {
            skip_next_ = false;
            ++skip_;
            return;
        }
        h_->u8(static_cast<std::uint8_t>(tag));
        ++level_;
    }
    void close(char tag) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        h_->u8(static_cast<std::uint8_t>(tag));
        --level_;
    }
    // The text as the printed value holds it between its quotes. Printable
    // ASCII without a quote or backslash prints as itself; anything else
    // takes the printer's own escapes and replacements.
    void printed_text(std::string_view t) {
        const bool plain = std::all_of(t.begin(), t.end(), [](char c) {
            return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
        });
        if (plain) {
            h_->u64(t.size()).bytes(t.data(), t.size());
            return;
        }
        const std::string printed = nlohmann::json(std::string(t)).dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        h_->u64(printed.size() - 2).bytes(printed.data() + 1, printed.size() - 2);
    }

    Hasher* h_;
    const zendral_model::Dimension* dim_;
    std::uint32_t level_ = 0;  // containers open around the next token
    std::uint32_t skip_ = 0;   // containers open inside a skipped member
    bool skip_next_ = false;   // the next value is a skipped member's
};

} // namespace

void round(nlohmann::json& value, std::uint32_t depth) {
    if (depth > kRoundDepth) return;
    switch (value.type()) {
    case nlohmann::json::value_t::number_float: {
        const double r = to_millionth(value.get<double>());
        if (!std::isfinite(r))
            value = nullptr;
        else
            value = r;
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
    Hasher h;
    try {
        RoundedHashSink sink(h, entity.kind.get<zendral_model::Dimension>());
        zendral_model::walk_json(entity.kind, sink);
    } catch (const nlohmann::json::exception&) {
        // A kind whose value can't be built signs as a null value.
        h = Hasher{};
        h.u8('z');
    }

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
