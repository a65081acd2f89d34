// Lower case by full Unicode case mapping, for name filters and text queries
// that must treat "Ä" and "ä" alike. One character can become several ("İ"
// lowers to "i" and a combining dot).
//
//   const zendral_engine::UnicodeLower lower;
//   lower("WÄNDE");   // "wände"
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zendral_engine {

class UnicodeLower {
  public:
    UnicodeLower();
    ~UnicodeLower();
    UnicodeLower(UnicodeLower&&) noexcept;
    UnicodeLower& operator=(UnicodeLower&&) noexcept;

    // The text lowered in the root locale. Text the mapping refuses (invalid
    // UTF-8, or too long for it) is lowered in the ASCII range only.
    std::string operator()(std::string_view text) const;

  private:
    struct Map;
    std::unique_ptr<Map> map_;
};

} // namespace zendral_engine
