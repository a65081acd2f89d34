// PDFBOOK: the frame search and grouping, the names and files of the books,
// and one `plot` run through the session per book.
#include "cmd/plot/pdfbook.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "cmd/plot/publish.hpp"
#include "session/result_message.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/doc_state.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_engine/session/writes.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_engine::cmd::exchange {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;

constexpr std::string_view kPdfBookCmd = "pdfbook";
constexpr std::string_view kPdfBookNoStem = "Drawing";
constexpr double kPdfBookDefaultUnitMm = 1.0;
// How far a frame's height may be from the frame height, and its sides from
// a paper's, in millimetres.
constexpr double kPdfBookHeightTolerance = 0.0005;
constexpr double kPdfBookPaperTolerance = 0.5;
// Rows are told apart in thousandths of a drawing unit; keys this large no
// longer tell neighbouring rows apart and are left out.
constexpr double kPdfBookRowsPerUnit = 1000.0;
constexpr double kPdfBookMostRowKey = 9e15;

// A frame with what it is sorted by.
struct BookEntry {
    std::int64_t row = 0;
    double left = 0.0;
    Frame frame;
};

// The first standard paper the size fits, upright before turned.
std::optional<Frame> pdfbook_paper(double width, double height) {
    const auto near = [](double a, double b) { return std::abs(a - b) <= kPdfBookPaperTolerance; };
    for (const auto& paper : zendral_render::paper::PAPER_SIZES) {
        if (near(paper.width_mm, width) && near(paper.height_mm, height))
            return Frame{std::string(paper.name), {}, false};
        if (near(paper.height_mm, width) && near(paper.width_mm, height))
            return Frame{std::string(paper.name), {}, true};
    }
    return std::nullopt;
}

// A number above 0 under the key, else the fallback: a wrong type or value
// counts as no value.
double pdfbook_positive(const json& args, std::string_view key, double fallback) {
    const json* given = member(args, key);
    if (given == nullptr || !given->is_number()) return fallback;
    const double value = given->get<double>();
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

// The shortest text that reads back as the number: 297 as "297".
std::string pdfbook_number(double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return {buffer, written.ptr};
}

// The book names: the texts of a `names` array, else the stem cut at "^".
std::vector<std::string> pdfbook_names(const json& args, const std::string& stem) {
    std::vector<std::string> names;
    if (const json* given = member(args, "names"); given != nullptr && given->is_array()) {
        for (const json& name : *given)
            if (name.is_string()) names.push_back(name.get<std::string>());
        return names;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t caret = stem.find('^', start);
        names.push_back(stem.substr(start, caret - start));
        if (caret == std::string::npos) return names;
        start = caret + 1;
    }
}

// Whether nothing, not even a dangling link, has the path. A name the
// system cannot take counts as free: the plot refuses it with its reason.
bool pdfbook_free(const std::string& path) {
    if (path.find('\0') != std::string::npos) return true;
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0;
}

json pdfbook_pages(const std::vector<Frame>& frames) {
    json pages = json::array();
    for (const Frame& f : frames) {
        const Bounds2& b = f.bounds;
        pages.push_back({{"landscape", f.landscape},
                         {"paper", f.paper},
                         {"window", {{b.min.x, b.min.y}, {b.max.x, b.max.y}}}});
    }
    return pages;
}

} // namespace

FrameBooks frame_books(const zendral_model::Drawing& drawing, double frame_height_mm,
                       double unit_mm) {
    FrameBooks out;
    std::vector<BookEntry> entries;
    std::size_t looked = 0;
    for (const zendral_model::EntityPtr& e : drawing.model) {
        if (looked++ == kMostFrameEntities) break;
        const auto* outline = e->kind.get<zendral_model::LwPolyline>();
        if (outline == nullptr || !outline->closed) continue;
        const Bounds2 box = zendral_model::extents::entity_bounds(drawing, *e, 0);
        if (box.is_empty() || !std::isfinite(box.width()) || !std::isfinite(box.height())) continue;
        const double height = box.height() * unit_mm;
        if (!(std::abs(height - frame_height_mm) <= kPdfBookHeightTolerance)) continue;
        std::optional<Frame> frame = pdfbook_paper(box.width() * unit_mm, height);
        if (!frame) {
            ++out.skipped;
            continue;
        }
        const double row = std::round(box.min.y * kPdfBookRowsPerUnit);
        if (!(std::abs(row) < kPdfBookMostRowKey)) continue;
        frame->bounds = box;
        entries.push_back({static_cast<std::int64_t>(row), box.min.x, std::move(*frame)});
    }

    std::stable_sort(entries.begin(), entries.end(), [](const BookEntry& a, const BookEntry& b) {
        if (a.row != b.row) return a.row < b.row;
        return a.left < b.left;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 0 || entries[i].row != entries[i - 1].row) out.books.emplace_back();
        out.books.back().push_back(std::move(entries[i].frame));
    }
    return out;
}

EngineResult<JsonValue> run_pdfbook(Session& session, const json& args) {
    const file::IoHooks* io = file::IO.get();
    if (io == nullptr || !io->plot) return fail(bad(kPdfBookCmd, file::kNoPlotting));
    const double frame_height = pdfbook_positive(args, "frameHeight", kDefaultFrameHeightMm);
    const double unit = pdfbook_positive(args, "unit", kPdfBookDefaultUnitMm);

    auto doc = session.state();
    if (!doc) return fail(doc.error());
    const FrameBooks found = frame_books(*(*doc)->drawing, frame_height, unit);
    if (found.books.empty())
        return fail(bad(kPdfBookCmd, "no closed polylines " + pdfbook_number(frame_height) +
                                         " mm high (sheet frames) in model space"));

    // Books go where `path` says, else next to the drawing's own file, where
    // a file already there is kept and the book takes a free name.
    std::optional<OutputNaming> naming;
    bool beside_drawing = false;
    if (const auto path = str_param(args, "path")) {
        naming = output_naming(*path);
    } else if ((*doc)->path) {
        naming = output_naming(*(*doc)->path);
        beside_drawing = true;
    }
    const std::string stem = naming ? naming->stem : std::string(kPdfBookNoStem);
    const std::vector<std::string> names = pdfbook_names(args, stem);

    std::function<bool(const std::string&)> usable;
    if (beside_drawing) {
        usable = [folder = naming->folder](const std::string& file) {
            return pdfbook_free(in_folder(folder, file + ".pdf"));
        };
    }

    json books = json::array();
    std::size_t sheets = 0;
    // The files kept beside the drawing and the free names written instead.
    std::vector<std::pair<std::string, std::string>> kept;
    TakenFiles taken;
    for (std::size_t j = 0; j < found.books.size(); ++j) {
        const std::vector<Frame>& frames = found.books[j];
        std::string name = j < names.size() ? file_part(names[j]) : std::string();
        if (name.empty()) name = file_part(stem) + "-" + std::to_string(j + 1);

        json plot_args = {
            {"layout", "Model"}, {"margins", {0, 0, 0, 0}}, {"pages", pdfbook_pages(frames)}};
        if (naming) {
            const auto file = batch_name(taken, name, std::to_string(j), usable);
            if (!file)
                return fail(bad(kPdfBookCmd, name + ": every file name from " + name + ".pdf to " +
                                                 name + "-" + std::to_string(kMostNumberedFiles) +
                                                 ".pdf is taken"));
            const std::string path = in_folder(naming->folder, *file + ".pdf");
            if (*file != name) kept.emplace_back(in_folder(naming->folder, name + ".pdf"), path);
            plot_args["path"] = path;
        }

        // Each book is written before the next is planned.
        const writes::Inline now(session);
        auto plotted = session.execute("plot", plot_args);
        if (!plotted)
            return fail(EngineError::of_part(kPdfBookCmd, name, std::move(plotted.error())));
        json result = std::move(plotted->get());
        if (result.is_object()) {
            result["name"] = name;
            result["pages"] = frames.size();
        }
        books.push_back(std::move(result));
        sheets += frames.size();
    }

    std::vector<UserText::Value> values{{"n", std::to_string(found.books.size())},
                                        {"sheets", std::to_string(sheets)}};
    std::string message;
    if (kept.empty()) {
        message = said_message(
            session, {UserText("Plotted {n} book(s), {sheets} sheet(s)", std::move(values))});
    } else if (kept.size() == 1) {
        values.push_back({"kept", kept.front().first});
        values.push_back({"path", kept.front().second});
        message = said_message(session, {UserText("Plotted {n} book(s), {sheets} sheet(s); kept "
                                                  "the existing {kept}, wrote {path}",
                                                  std::move(values))});
    } else {
        // Several kept files: scripts read one line with a clause for each
        // book that took a free name, while the command line says the count
        // and each kept file in a whole sentence of its own.
        std::vector<UserText> echoed{
            UserText("Plotted {n} book(s), {sheets} sheet(s)", std::move(values))};
        message = echoed.front().text();
        for (const auto& [existing, path] : kept) {
            message += "; kept the existing " + existing + ", wrote " + path;
            echoed.push_back(UserText("Kept the existing {kept}, wrote {path}",
                                      {{"kept", existing}, {"path", path}}));
        }
        message = said_message_apart(session, std::move(message), std::move(echoed));
    }
    return JsonValue(json{
        {"books", std::move(books)}, {"message", std::move(message)}, {"skipped", found.skipped}});
}

} // namespace zendral_engine::cmd::exchange
