// libFuzzer target of the Lisp reader: any bytes either read as data or fail
// with one of the reader's five messages; whatever reads prints readably as
// text that reads again, and a second round of printing and reading changes
// nothing more (reals settle on their six-digit form after the first).
// Reading and dropping leaves the live-cell count where it was.
//
// Seeds: engine/fuzz/seeds/lisp
//   zendral_engine_lisp_read_fuzz engine/fuzz/seeds/lisp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/lisp/read.hpp"

namespace {

using namespace zendral_engine::lisp;

bool known_message(std::string_view m) {
    return m == kMalformedList || m == kMalformedQuote || m == kMalformedString || m == kTooDeep ||
           m == kMisplacedDot;
}

std::string print_all(const std::vector<Value>& data) {
    std::string out;
    for (const Value& v : data) {
        out += to_text(v, true);
        out += '\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::uint64_t cells = live_cells();
    {
        const auto first = read_all(text);
        if (!first.ok()) {
            if (!known_message(first.error().message) || first.error().uncatchable) std::abort();
        } else {
            const std::string printed = print_all(*first);
            const auto second = read_all(printed);
            if (!second.ok() || second->size() != first->size()) std::abort();
            const std::string reprinted = print_all(*second);
            const auto third = read_all(reprinted);
            if (!third.ok() || print_all(*third) != reprinted) std::abort();
            for (const Value& v : *first) (void)to_text(v, false);
        }
    }
    if (live_cells() != cells) std::abort();
    return 0;
}
