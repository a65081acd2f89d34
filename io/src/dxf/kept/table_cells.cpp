// Table cells kept as read: which cells, their packed groups, and the names
// of the blocks that block cells show.

#include "dxf/kept/table_cells.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "dxf/kept/records.hpp"
#include "zendral_base/utf8.hpp"

namespace zendral_io::dxf_table {

using zendral_dxf::Tag;
using zendral_dxf::Value;
using zendral_model::Table;
using zendral_model::TableCell;
using zendral_model::TableCellKept;

namespace {

// The value types of a cell value block (its 90 group) that the model holds
// as the cell's text: none given, and text.
constexpr std::int64_t kUnknownValue = 0;
constexpr std::int64_t kTextValue = 4;
constexpr std::int64_t kBlockCell = 2;

// Cells hold codes below the extended data's; subclass markers, application
// groups and record starts concern the record, never one cell.
bool cell_code(std::int32_t code) {
    return code > 0 && code < 1000 && code != 100 && code != 102;
}

// A group is its code, the index of its value's kind, then the value: a text
// as its length and bytes, a real as its eight bytes, an integer zigzagged, a
// flag as one byte. Numbers in seven-bit pieces, the lowest first.
void put_number(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

bool get_number(std::string_view in, std::size_t& at, std::uint64_t& v) {
    v = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
        if (at >= in.size()) return false;
        const auto byte = static_cast<unsigned char>(in[at++]);
        v |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

template <std::size_t I, class V>
constexpr bool kind_at = std::is_same_v<std::variant_alternative_t<I, decltype(Value::v)>, V>;
static_assert(kind_at<0, Value::Str> && kind_at<1, Value::Real> && kind_at<2, Value::Int> &&
                  kind_at<3, Value::Bool> && kind_at<4, Value::Binary>,
              "the unpacking reads the kinds in the order of the value's alternatives");

void put_group(std::string& out, const Tag& t) {
    put_number(out, static_cast<std::uint64_t>(t.code));
    out += static_cast<char>(t.value.v.index());
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Value::Str> || std::is_same_v<V, Value::Binary>) {
                put_number(out, v.value.size());
                out += v.value;
            } else if constexpr (std::is_same_v<V, Value::Real>) {
                // Other readers take no number that is not finite.
                const double x = std::isfinite(v.value) ? v.value : 0.0;
                put_number(out, std::bit_cast<std::uint64_t>(x));
            } else if constexpr (std::is_same_v<V, Value::Int>) {
                const auto u = static_cast<std::uint64_t>(v.value);
                put_number(out, (u << 1) ^ (v.value < 0 ? ~std::uint64_t{0} : 0));
            } else {
                out += v.value ? '\1' : '\0';
            }
        },
        t.value.v);
}

// The group at `at`, which then moves past it; false when the bytes there are
// no group `put_group` writes.
bool get_group(std::string_view in, std::size_t& at, Tag& out) {
    std::uint64_t code = 0;
    if (!get_number(in, at, code) || code > 999 || !cell_code(static_cast<std::int32_t>(code)) ||
        at >= in.size())
        return false;
    out.code = static_cast<std::int32_t>(code);
    const auto kind = static_cast<unsigned char>(in[at++]);
    std::uint64_t n = 0;
    const auto text = [&]() -> std::optional<std::string> {
        if (!get_number(in, at, n) || n > in.size() - at) return std::nullopt;
        std::string s(in.substr(at, static_cast<std::size_t>(n)));
        at += static_cast<std::size_t>(n);
        return s;
    };
    switch (kind) {
    case 0:
    case 4: {
        std::optional<std::string> s = text();
        if (!s) return false;
        out.value =
            kind == 0 ? Value{Value::Str{std::move(*s)}} : Value{Value::Binary{std::move(*s)}};
        return true;
    }
    case 1:
        if (!get_number(in, at, n)) return false;
        out.value = Value{Value::Real{std::bit_cast<double>(n)}};
        return true;
    case 2: {
        if (!get_number(in, at, n)) return false;
        const auto v = static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1);
        out.value = Value{Value::Int{v}};
        return true;
    }
    case 3:
        if (at >= in.size() || static_cast<unsigned char>(in[at]) > 1) return false;
        out.value = Value{Value::Bool{in[at++] != 0}};
        return true;
    default:
        return false;
    }
}

bool is_text(const Tag& t, std::string_view text) {
    const auto* s = std::get_if<Value::Str>(&t.value.v);
    return s != nullptr && zendral_base::utf8::trim(s->value) == text;
}

std::shared_ptr<const TableCellKept> made(std::string packed, std::string block,
                                          const TableCell& cell) {
    auto kept = std::make_shared<TableCellKept>();
    kept->groups = std::move(packed);
    kept->block = std::move(block);
    kept->text = cell.text;
    kept->merged = cell.merged;
    kept->formula = cell.formula;
    kept->textHeight = cell.textHeight;
    return kept;
}

} // namespace

void keep_cell(std::span<const Tag> groups, TableCell& cell) {
    if (groups.empty() || groups.front().code != 171) return;
    const bool block = groups.front().value.as_i64() == kBlockCell;

    // The value block, when the cell has one: its type, format and the text
    // it is shown as.
    std::size_t begin = 0;
    while (begin < groups.size() &&
           !(groups[begin].code == 301 && is_text(groups[begin], "CELL_VALUE")))
        ++begin;
    std::optional<std::int64_t> type;
    std::string_view format;
    const Tag* shown = nullptr;
    if (begin < groups.size()) {
        std::size_t end = begin + 1;
        while (end < groups.size() &&
               !(groups[end].code == 304 && is_text(groups[end], "ACVALUE_END")))
            ++end;
        if (end == groups.size()) return;
        for (std::size_t i = begin + 1; i < end; ++i) {
            const Tag& t = groups[i];
            if (t.code == 90 && !type) type = t.value.as_i64();
            const auto* s = std::get_if<Value::Str>(&t.value.v);
            if (t.code == 300 && format.empty() && s != nullptr)
                format = zendral_base::utf8::trim(s->value);
            if (t.code == 302 && shown == nullptr && s != nullptr) shown = &t;
        }
    }

    bool keep = false;
    if (block) {
        for (const Tag& t : groups) keep = keep || t.code == 340;
    } else if (begin < groups.size()) {
        const std::int64_t kind = type.value_or(kUnknownValue);
        keep = (kind != kUnknownValue && kind != kTextValue) || !format.empty();
    }
    if (!keep) return;

    std::string packed;
    bool block_pointer = block;
    for (const Tag& t : groups) {
        if (!cell_code(t.code)) return;
        if (!dxf_raw::pointer_code(t.code)) {
            put_group(packed, t);
        } else {
            // The block of a block cell (its first 340) and the attribute
            // definitions of that block (331) are written again as the
            // records the save writes for them; any other record a cell
            // names is not one the model keeps.
            std::string handle = "0";
            if (block_pointer && t.code == 340) {
                handle = dxf_raw::norm(t.str());
                block_pointer = false;
            } else if (block && t.code == 331) {
                handle = dxf_raw::norm(t.str());
            }
            put_group(packed, Tag{t.code, Value{Value::Str{std::move(handle)}}});
        }
        if (packed.size() > kMaxKeptCellBytes) return;
    }
    if (shown != nullptr && !shown->str().empty()) cell.text = shown->str();
    cell.kept = made(std::move(packed), {}, cell);
}

namespace {

// Each group of the packed form in order, given to `f`; false when the bytes
// are not groups that `put_group` writes, a cell's 171 group first.
template <class F>
bool each_group(std::string_view packed, F&& f) {
    Tag t;
    std::size_t at = 0;
    for (bool first = true; at < packed.size(); first = false) {
        if (!get_group(packed, at, t) || (first && t.code != 171)) return false;
        f(std::move(t));
    }
    return !packed.empty();
}

} // namespace

std::shared_ptr<const TableCellKept> kept_of(std::string packed, const TableCell& cell) {
    if (packed.size() > kMaxKeptCellBytes || !each_group(packed, [](Tag&&) {})) return nullptr;
    return made(std::move(packed), {}, cell);
}

std::optional<std::vector<Tag>> kept_groups(const TableCellKept& kept) {
    std::vector<Tag> out;
    if (!each_group(kept.groups, [&](Tag&& t) { out.push_back(std::move(t)); }))
        return std::nullopt;
    return out;
}

bool is_block_cell(const std::vector<Tag>& groups) {
    return !groups.empty() && groups.front().code == 171 &&
           groups.front().value.as_i64() == kBlockCell;
}

std::vector<std::string>
name_block_cells(Table& table,
                 const std::function<const std::string*(std::string_view)>& block_of) {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (std::vector<TableCell>& row : table.cells) {
        for (TableCell& cell : row) {
            if (!cell.kept || !cell.kept->block.empty()) continue;
            std::optional<std::vector<Tag>> groups = kept_groups(*cell.kept);
            if (!groups || !is_block_cell(*groups)) continue;
            for (Tag& t : *groups) {
                if (t.code != 340) continue;
                const std::string* name = block_of(t.str());
                if (name == nullptr || name->empty()) break;
                t.value = Value{Value::Str{}};
                std::string packed;
                for (const Tag& g : *groups) put_group(packed, g);
                const TableCellKept& old = *cell.kept;
                auto kept = std::make_shared<TableCellKept>(old);
                kept->groups = std::move(packed);
                kept->block = *name;
                cell.kept = std::move(kept);
                if (seen.insert(*name).second) names.push_back(*name);
                break;
            }
        }
    }
    return names;
}

} // namespace zendral_io::dxf_table
