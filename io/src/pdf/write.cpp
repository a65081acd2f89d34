// The PDF writer's entry points: the sheet list checked and built into pages,
// the fonts collected, and the document assembled.
#include <nlohmann/json.hpp>

#include "pdf/document.hpp"
#include "pdf/fonts.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_io/pdf/plan.hpp"

namespace zendral_io::pdf {

using zendral_base::fail;

// Turns a list of sheets into a PDF in two stages: plan_items checks the list and yields the pages
// with their document settings, then fonts are collected from those pages and the document is
// assembled. One path returns the bytes as a string, another passes them to a put callback, and
// the file variant wraps the callback path. The entries that take spaces or JSON options only
// build an item list and forward it. A refused plan returns its error before any font or output
// work starts.
zendral_base::Result<std::string, IoError> pdf_items(const zendral_model::Drawing& drawing,
                                                     const std::vector<SheetItem>& items,
                                                     const PdfOptions& whole) {
    auto plan = plan_items(drawing, items, whole);
    if (!plan) return fail(plan.error());
    fonts::Fonts fonts;
    if (plan->embed_fonts) fonts = fonts::Fonts::collect(plan->pages);
    // The caller's layer table: layers drawn from the private copy with off
    // layers switched on still start hidden.
    return assemble(drawing.layers.records(), plan->pages, fonts, plan->compress, plan->title);
}

// Keeps two kinds of failure apart: an error from pdf_items_to comes back unchanged, while a
// failed replace becomes a message that starts with the target path.
zendral_base::Result<std::uint64_t, IoError> pdf_items_file(const zendral_model::Drawing& drawing,
                                                           const std::vector<SheetItem>& items,
                                                           const PdfOptions& whole,
                                                           const std::string& target) {
    std::uint64_t size = 0;
    std::optional<IoError> refused;
    auto written = zendral_base::disk::replace_file_by(
        target, [&](const zendral_base::disk::Put& put) -> zendral_base::Result<void, std::string> {
            auto made = pdf_items_to(drawing, items, whole, [&](std::string_view bytes) {
                // Counted before put answers, so the total only means something on success; chunks
                // of 100 and 50 bytes give 150.
                size += bytes.size();
                return put(bytes);
            });
            // A failed put keeps its error for the replace to give.
            if (made) return {};
            // The callback can only report a string, so the full IoError is moved out to the
            // enclosing function; the text returned next just makes the callback fail.
            refused = std::move(made.error());
            return fail(std::string("refused"));
        });
    // Tested before the replace result, so the caller gets the original error and not a message
    // built from the callback's short text.
    if (refused) return fail(std::move(*refused));
    if (!written) return fail(IoError::message(target + ": " + written.error()));
    return size;
}

// Repeats the planning and font steps of pdf_items, so a change to either belongs in both. When
// the plan is refused, put is not called.
zendral_base::Result<bool, IoError> pdf_items_to(const zendral_model::Drawing& drawing,
                                                 const std::vector<SheetItem>& items,
                                                 const PdfOptions& whole,
                                                 const zendral_base::disk::Put& put) {
    auto plan = plan_items(drawing, items, whole);
    if (!plan) return fail(plan.error());
    fonts::Fonts fonts;
    if (plan->embed_fonts) fonts = fonts::Fonts::collect(plan->pages);
    return assemble_to(Sink{put, {}}, drawing.layers.records(), plan->pages, fonts, plan->compress,
                       plan->title);
}

zendral_base::Result<std::string, IoError> pdf_sheets(const zendral_model::Drawing& drawing,
                                                      const std::vector<zendral_model::Space>& spaces,
                                                      const PdfOptions& options) {
    std::vector<SheetItem> items;
    // One past the limit is enough for `pdf_items` to refuse the list.
    const std::size_t taken = std::min(spaces.size(), kMaxSheets + 1);
    items.reserve(taken);
    // Each sheet gets the same options, which also serve as the whole document's options in the
    // call below.
    for (std::size_t i = 0; i < taken; ++i) items.emplace_back(spaces[i], options);
    return pdf_items(drawing, items, options);
}

zendral_base::Result<std::string, IoError> plot(const zendral_model::Drawing& drawing,
                                                const zendral_model::Space& space,
                                                const nlohmann::json& options) {
    // The pair holds the sheet list first and the whole-document options second.
    auto chosen = plot_items(drawing, space, options);
    if (!chosen) return fail(chosen.error());
    return pdf_items(drawing, chosen->first, chosen->second);
}

zendral_base::Result<bool, IoError> plot_to(const zendral_model::Drawing& drawing,
                                            const zendral_model::Space& space,
                                            const nlohmann::json& options,
                                            const zendral_base::disk::Put& put) {
    auto chosen = plot_items(drawing, space, options);
    if (!chosen) return fail(chosen.error());
    return pdf_items_to(drawing, chosen->first, chosen->second, put);
}

} // namespace zendral_io::pdf
