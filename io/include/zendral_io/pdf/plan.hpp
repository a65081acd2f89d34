// The front of the PDF writer: which sheets a document gets and in which
// order, the hyperlinks it carries, and the hand-over to the sheet builder,
// the font collector and the document writer.
//
//   auto pdf = zendral_io::pdf::plot(drawing, Space::model(), json{{"layouts", "all"}});
//   auto one = zendral_io::pdf::pdf_sheets(drawing, {Space::paper("Plan")}, PdfOptions{});
//
// Everything reads the drawing and never changes it; a call that fails
// returns no partial document.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_base/disk_file.hpp"
#include "zendral_base/result.hpp"
#include "zendral_io/io_error.hpp"
#include "zendral_io/pdf/options.hpp"
#include "zendral_io/pdf/sheet.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/space.hpp"

namespace zendral_io::pdf {

// The most sheets one document holds.
inline constexpr std::size_t kMaxSheets = 256;
// The longest address stored in an entity's hyperlink data, in bytes.
inline constexpr std::size_t kMaxEntityUrl = 2048;

using SheetItem = std::pair<zendral_model::Space, PdfOptions>;

// What the document writer is given for one document, but the fonts, which
// are collected from the pages when `embed_fonts` (text is not drawn as
// geometry).
struct DocumentPlan {
    // A large model-space page is drawn in pieces as it is written, from the
    // drawing given (which must outlive the plan) or from `shown`.
    std::vector<SheetPage> pages;
    // The private copy with off layers switched on, when one was made.
    std::shared_ptr<const zendral_model::Drawing> shown;
    bool embed_fonts = true;
    bool compress = true;
    std::string title;
};

// The PDF of a plot: one sheet of the caller's space, or the options'
// "layouts" (a list of names, or "all") or "pages" (model-space windows).
zendral_base::Result<std::string, IoError> plot(const zendral_model::Drawing& drawing,
                                                const zendral_model::Space& space,
                                                const nlohmann::json& options);
// `plot` handed to `put` as it is made (pdf_items_to).
zendral_base::Result<bool, IoError> plot_to(const zendral_model::Drawing& drawing,
                                            const zendral_model::Space& space,
                                            const nlohmann::json& options,
                                            const zendral_base::disk::Put& put);

// The sheet list of a plot and the options of the whole call, as `plot`
// chooses them; fails as `plot` fails before any sheet is built.
zendral_base::Result<std::pair<std::vector<SheetItem>, PdfOptions>, IoError>
plot_items(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
           const nlohmann::json& options);

// The PDF of the given spaces, every sheet with the same options.
zendral_base::Result<std::string, IoError> pdf_sheets(const zendral_model::Drawing& drawing,
                                                      const std::vector<zendral_model::Space>& spaces,
                                                      const PdfOptions& options);

// The PDF of a sheet list; `whole` gives the options of the document
// ("offLayers" with "layers", "links", "hyperlinks", "text", "compress",
// "title").
zendral_base::Result<std::string, IoError> pdf_items(const zendral_model::Drawing& drawing,
                                                     const std::vector<SheetItem>& items,
                                                     const PdfOptions& whole);

// The same PDF written in place of the file at `target` as it is made, so
// that a large page's compressed streams are never held whole: the file
// appears whole or not at all (zendral_base::disk::replace_file_by). Gives
// the file's size; fails as `pdf_items` fails, before the file is touched,
// or with "<target>: <why>" when the write fails.
// The same PDF handed to `put` as it is made (a page drawn in pieces
// stream by stream); fails as `pdf_items` fails, before anything is put.
// Whether every put succeeded.
zendral_base::Result<bool, IoError> pdf_items_to(const zendral_model::Drawing& drawing,
                                                 const std::vector<SheetItem>& items,
                                                 const PdfOptions& whole,
                                                 const zendral_base::disk::Put& put);

zendral_base::Result<std::uint64_t, IoError> pdf_items_file(const zendral_model::Drawing& drawing,
                                                           const std::vector<SheetItem>& items,
                                                           const PdfOptions& whole,
                                                           const std::string& target);

// What `pdf_items` hands to the document writer: the checked sheet list
// built into pages, the compression and the title.
zendral_base::Result<DocumentPlan, IoError> plan_items(const zendral_model::Drawing& drawing,
                                                       const std::vector<SheetItem>& items,
                                                       const PdfOptions& whole);

// The links of a document: the explicit ones first (at most 10000), then,
// with `hyperlinks` on, those of the entities' hyperlink data, within 10000
// in all.
std::vector<Link> document_links(const zendral_model::Drawing& drawing, const PdfOptions& whole);

// The hyperlinks stored in the entities (model space, the layouts in their
// order, then the block definitions), one per handle, sorted by handle;
// entities whose handle is in `explicit_handles` are skipped.
std::vector<Link> all_links(const zendral_model::Drawing& drawing,
                            const std::unordered_set<std::uint64_t>& explicit_handles);

} // namespace zendral_io::pdf
