// libFuzzer target: any bytes through the tokenizer, the section and record
// cutters and both writers. Failing input must give a DxfError; read groups
// written as ASCII must read back to as many groups.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "zendral_dxf/tokenizer.hpp"
#include "zendral_dxf/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zendral_dxf;
    // A small group limit keeps each run short; the limit paths are part of the test.
    constexpr std::uint64_t kLimit = 100'000;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto tags = parse_with_limit(bytes, kLimit);
    if (!tags.ok()) {
        if (tags.error().text().empty()) __builtin_trap();
        return 0;
    }
    for (const Section& section : sections(*tags)) (void)records(section.tags);

    for (const bool utf8 : {false, true}) {
        const auto ascii = parse_with_limit(write_ascii_as(*tags, utf8), kLimit);
        if (!ascii.ok() || ascii->size() != tags->size()) __builtin_trap();
        // Binary output leaves out codes beyond 16 bits, so only its reading is checked.
        (void)parse_with_limit(write_binary(*tags, utf8), kLimit);
    }
    return 0;
}
