// PDFBOOK: the closed polylines of model space that have a frame height and
// the size of a standard paper are sheet frames; the frames standing on one
// lower edge form a book, plotted by the `plot` command as one PDF with a
// page per frame, left to right, each on the paper its frame matches.
//
//   frame_books(d, 297, 1);
//   // {books: [[A4 portrait at x 0, A4 portrait at x 300], [A3 landscape]], skipped: 0}
//   run_pdfbook(s, {{"path", "out/North^South.pdf"}});
//   // {"books": [{"bytes": 20480, "layout": "Model", "name": "North", "pages": 2,
//   //             "path": "out/North.pdf"}, {..., "name": "South", ...}],
//   //  "message": "Plotted 2 book(s), 3 sheet(s)", "skipped": 0}
//
// Without `path` the books go next to the drawing's file, under free names
// where a file of that name exists already; a drawing never saved gets
// them back as base64 `data`. The drawing is never changed.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::exchange {

// The model-space entities looked at for frames, in draw order.
inline constexpr std::size_t kMostFrameEntities = 100000;
inline constexpr double kDefaultFrameHeightMm = 297.0;

// One sheet frame: the standard paper it matches (its display name), its box
// in drawing units, and whether it matched with the paper's sides swapped.
struct Frame {
    std::string paper;
    zendral_geom::Bounds2 bounds;
    bool landscape = false;
};

// The frames of a drawing grouped in books: one book per lower edge (told
// apart in thousandths of a drawing unit), bottom row first, each book's
// frames left to right. `skipped` counts the frames of the frame height that
// match no paper.
struct FrameBooks {
    std::vector<std::vector<Frame>> books;
    std::size_t skipped = 0;
};

// The frames among the first kMostFrameEntities entities of model space:
// closed polylines whose displayed box is `frame_height_mm` high (within
// 0.0005 mm) and within 0.5 mm of a standard paper, upright or turned, with
// `unit_mm` millimetres to the drawing unit.
FrameBooks frame_books(const zendral_model::Drawing& drawing, double frame_height_mm,
                       double unit_mm);

// pdfbook {path?, names?, frameHeight?, unit?}: each book plotted by `plot`
// with one `pages` window per frame and no margins, to
// "<folder>/<book name>.pdf" or as `data`.
// {"books": [plot results with `name` and `pages`], "message", "skipped"}.
EngineResult<JsonValue> run_pdfbook(Session& session, const nlohmann::json& args);

} // namespace zendral_engine::cmd::exchange
