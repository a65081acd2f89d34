// Helpers shared by the tag-stream tests: building binary DXF bytes by hand and
// printing groups in failure messages.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "zendral_dxf/error.hpp"
#include "zendral_dxf/tag.hpp"
#include "zendral_dxf/tokenizer.hpp"

namespace zendral_dxf {

inline void PrintTo(const Value& v, std::ostream* os) {
    static const char* const kNames[] = {"Str", "Real", "Int", "Bool", "Binary"};
    *os << kNames[v.v.index()] << "(" << v.as_str() << ")";
}
inline void PrintTo(const Tag& t, std::ostream* os) {
    *os << t.code << "/";
    PrintTo(t.value, os);
}
inline void PrintTo(const DxfError& e, std::ostream* os) {
    *os << e.text();
}

namespace test {

// The group cap of a whole file.
constexpr std::uint64_t kLimit = 50'000'000;

// Groups of each value kind, short to write in tables of cases.
inline Tag S(std::int32_t code, std::string s) {
    return {code, Value::Str{std::move(s)}};
}
inline Tag R(std::int32_t code, double d) {
    return {code, Value::Real{d}};
}
inline Tag I(std::int32_t code, std::int64_t i) {
    return {code, Value::Int{i}};
}
inline Tag B(std::int32_t code, bool b) {
    return {code, Value::Bool{b}};
}
inline Tag X(std::int32_t code, std::string hex) {
    return {code, Value::Binary{std::move(hex)}};
}

// Binary DXF bytes, little-endian, group by group.
struct BinaryBytes {
    std::string bytes;

    BinaryBytes& sentinel() {
        bytes.append(reinterpret_cast<const char*>(kBinarySentinel.data()), kBinarySentinel.size());
        return *this;
    }
    BinaryBytes& le(std::uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    BinaryBytes& code(std::int32_t c) { return le(static_cast<std::uint16_t>(c), 2); }
    BinaryBytes& str(std::int32_t c, std::string_view s) {
        code(c);
        bytes += s;
        bytes += '\0';
        return *this;
    }
    BinaryBytes& real(std::int32_t c, double d) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &d, sizeof d);
        return code(c).le(bits, 8);
    }
    BinaryBytes& raw(std::string_view s) {
        bytes += s;
        return *this;
    }
};

// The whole file in one read: taken a character at a time through a stream
// iterator, the sample drawings took seconds to read in the sanitizer build.
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

} // namespace test
} // namespace zendral_dxf
