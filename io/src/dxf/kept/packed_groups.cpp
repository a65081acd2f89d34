#include "dxf/kept/packed_groups.hpp"

#include "dxf/kept/records.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace zendral_io::dxf_raw {

using zendral_dxf::Tag;
using zendral_dxf::Value;

namespace {

// A group is its code (4 bytes), the index of its value's alternative (1
// byte), then the value: 8 bytes for a real or an integer, 1 for a flag, and
// for a text its length (8 bytes) and its bytes.
constexpr std::size_t kHead = sizeof(std::int32_t) + 1;

template <std::size_t I, class T>
constexpr bool kind_at = std::is_same_v<std::variant_alternative_t<I, decltype(Value::v)>, T>;
static_assert(kind_at<0, Value::Str> && kind_at<1, Value::Real> && kind_at<2, Value::Int> &&
                  kind_at<3, Value::Bool> && kind_at<4, Value::Binary>,
              "the unpacking reads the kinds in the order of the value's alternatives");

template <class V>
constexpr bool is_text = std::is_same_v<V, Value::Str> || std::is_same_v<V, Value::Binary>;

std::size_t packed_size(const Tag& t) {
    return kHead + std::visit(
                       [](const auto& v) -> std::size_t {
                           if constexpr (is_text<std::decay_t<decltype(v)>>)
                               return sizeof(std::size_t) + v.value.size();
                           else
                               return sizeof(v.value);
                       },
                       t.value.v);
}

template <class T>
void put(char*& at, const T& v) {
    std::memcpy(at, &v, sizeof v);
    at += sizeof v;
}

template <class T>
T take(const char*& at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
}

void put_group(char*& at, const Tag& t) {
    put(at, t.code);
    put(at, static_cast<unsigned char>(t.value.v.index()));
    std::visit(
        [&](const auto& v) {
            if constexpr (is_text<std::decay_t<decltype(v)>>) {
                put(at, v.value.size());
                std::memcpy(at, v.value.data(), v.value.size());
                at += v.value.size();
            } else {
                put(at, v.value);
            }
        },
        t.value.v);
}

std::string take_text(const char*& at) {
    const auto n = take<std::size_t>(at);
    std::string s(at, n);
    at += n;
    return s;
}

Tag take_group(const char*& at) {
    Tag t;
    t.code = take<std::int32_t>(at);
    switch (take<unsigned char>(at)) {
    case 0:
        t.value = Value::Str{take_text(at)};
        break;
    case 1:
        t.value = Value::Real{take<double>(at)};
        break;
    case 2:
        t.value = Value::Int{take<std::int64_t>(at)};
        break;
    case 3:
        t.value = Value::Bool{take<bool>(at)};
        break;
    default:
        t.value = Value::Binary{take_text(at)};
        break;
    }
    return t;
}

} // namespace

std::size_t PackedGroups::add(std::span<const Tag> groups) {
    std::size_t bytes = 0;
    for (const Tag& t : groups) bytes += packed_size(t);
    if (blocks_.empty() || blocks_.back().room - blocks_.back().used < bytes) {
        const std::size_t next =
            blocks_.empty() ? kFirstBlockBytes : std::min(kBlockBytes, 2 * blocks_.back().room);
        const std::size_t room = std::max(next, bytes);
        blocks_.push_back({std::make_unique_for_overwrite<char[]>(room), 0, room});
    }
    Block& block = blocks_.back();
    const std::size_t offset = block.used;
    block.used += bytes;
    char* at = block.bytes.get() + offset;
    for (const Tag& t : groups) put_group(at, t);
    records_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), offset, groups.size()});
    return records_.size() - 1;
}

template <class F>
auto PackedGroups::unpack_as(std::size_t i, F&& make) const {
    const Place& p = records_.at(i);
    const char* at = blocks_[p.block].bytes.get() + p.offset;
    std::vector<std::remove_cvref_t<decltype(make(take_group(at)))>> out;
    out.reserve(p.groups);
    for (std::size_t k = 0; k < p.groups; ++k) out.push_back(make(take_group(at)));
    return out;
}

std::vector<Tag> PackedGroups::unpack(std::size_t i) const {
    return unpack_as(i, [](Tag&& t) { return std::move(t); });
}

std::vector<zendral_model::RawTag> PackedGroups::unpack_raw(std::size_t i) const {
    // A text is made once and moved into the kept group.
    return unpack_as(i, [](Tag&& t) { return raw(std::move(t)); });
}

} // namespace zendral_io::dxf_raw
