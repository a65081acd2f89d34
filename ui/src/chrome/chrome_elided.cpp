#include <imgui.h>

#include <algorithm>

#include "chrome/chrome.hpp"

namespace zendral_ui::chrome {

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6"; // U+2026

// The byte length of the UTF-8 sequence that starts with this byte; a stray
// continuation byte counts as one character of its own.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

} // namespace

Elided elided(std::string_view text, float max_width,
              const std::function<float(std::string_view)>& measure) {
    const float limit = std::max(max_width, 0.0f);
    const float whole = measure(text);
    if (whole <= limit) return {std::string(text), whole, false};
    // Ends of whole characters, shortest prefix first.
    std::vector<std::size_t> ends;
    for (std::size_t i = 0; i < text.size();) {
        i = std::min(text.size(), i + sequence_length(static_cast<unsigned char>(text[i])));
        ends.push_back(i);
    }
    // Widths grow with the prefix, so the longest fitting one is found by
    // bisection over the character ends.
    Elided best{std::string(), 0.0f, true};
    const float dots = measure(kEllipsis);
    if (dots <= limit) best = {std::string(kEllipsis), dots, true};
    std::size_t lo = 0;
    std::size_t hi = ends.size(); // prefixes of ends[lo .. hi) still to try
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        std::string candidate(text.substr(0, ends[mid]));
        candidate += kEllipsis;
        const float w = measure(candidate);
        if (w <= limit) {
            best = {std::move(candidate), w, true};
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return best;
}

Elided elided(std::string_view text, float size, float max_width) {
    ImFont* font = ImGui::GetFont();
    return elided(text, max_width, [font, size](std::string_view t) {
        return font->CalcTextSizeA(size, 1e9f, 0.0f, t.data(), t.data() + t.size()).x;
    });
}

} // namespace zendral_ui::chrome
