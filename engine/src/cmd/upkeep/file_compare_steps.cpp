// The change areas of a comparison, stepping through them, ending the
// comparison and the typed COMPARE.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "session/result_message.hpp"
#include "zendral_engine/cmd/upkeep/compare.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/anno_display.hpp"
#include "zendral_model/extents.hpp"

namespace zendral_engine::cmd::file::compare {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_model::Drawing;
using zendral_model::Handle;

namespace {

// Turns the handle lists of a comparison into change areas, steps the view through them and ends
// the comparison. regions measures the listed objects, sorts their boxes into a kGrid by kGrid
// raster and returns one merged box per cell in use; run_compare stores these in
// session.comparison. run_next and run_previous share step, which moves the stored position and
// zooms to that area. The typed command ends in the same run_compare, so its result is stored
// alike.
constexpr std::size_t kGrid = 32;

// The box of an object as displayed, looked up in model space and then the
// layouts; `cache` keeps each block measured once per drawing.
std::optional<Bounds2> shown_box(const Drawing& d, Handle h,
                                 zendral_model::extents::BlockBoxCache& cache) {
    // The result is empty for an unknown handle, a hidden annotation or a box that isn't valid and
    // finite. One infinite coordinate would otherwise stretch the grid in regions() beyond use.
    const zendral_model::EntityPtr* e = d.entity(h);
    if (e == nullptr || !*e) return std::nullopt;
    const zendral_model::AnnoDisplay shown = d.anno_draw(**e);
    Bounds2 b;
    if (std::holds_alternative<zendral_model::AnnoDisplay::Hidden>(shown.v)) return std::nullopt;
    if (const auto* s = std::get_if<zendral_model::AnnoDisplay::Scaled>(&shown.v))
        b = zendral_model::extents::bounds_in(d, zendral_model::anno::anno_scaled(**e, s->factor),
                                              0, cache);
    else
        b = zendral_model::extents::bounds_in(d, **e, 0, cache);
    if (!b.is_valid() || !b.min.is_finite() || !b.max.is_finite()) return std::nullopt;
    return b;
}

// The grid cell of a coordinate: negative or not a number is 0, past the
// last cell the last.
std::size_t cell(double c, double min, double extent) {
    // With min 0 and extent 320, a coordinate of 95 gives floor(9.5) = 9, and 320 gives 32, which
    // is clamped to 31.
    const double at = std::floor((c - min) / extent * static_cast<double>(kGrid));
    // Written as a negated test so that NaN, which fails every ordered comparison, also ends here
    // and is not cast to an integer.
    if (!(at >= 0.0)) return 0;
    if (at > static_cast<double>(kGrid - 1)) return kGrid - 1;
    return static_cast<std::size_t>(at);
}

json coordinate(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// Equal ignoring the case of ASCII letters.
bool same_name(std::string_view a, std::string_view b) {
    const auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (low(a[i]) != low(b[i])) return false;
    return true;
}

EngineError no_comparison() {
    return bad("compare", UserText("no comparison: run COMPARE first"));
}

// The typed COMPARE: one prompt for an open drawing's name or a file path.
class CompareM final : public Interactive {
  public:
    std::string name() const override { return "COMPARE"; }

    Prompt prompt(const Session&) override {
        return Prompt::make(
            "Enter the drawing to compare with (an open drawing's name or a file path)",
            {.text = true, .enter = true});
    }

    EngineResult<Step> input(Session& session, Input in) override {
        const auto* typed = std::get_if<Input::Text>(&in.v);
        if (typed == nullptr) return Step::Done;
        // Blanks go first and quotes after, so a quoted path with blanks around it works; blanks
        // inside the quotes stay.
        std::string_view text = typed->text;
        const auto blank = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        };
        while (!text.empty() && blank(text.front())) text.remove_prefix(1);
        while (!text.empty() && blank(text.back())) text.remove_suffix(1);
        while (!text.empty() && text.front() == '"') text.remove_prefix(1);
        while (!text.empty() && text.back() == '"') text.remove_suffix(1);
        if (text.empty()) return Step::Done;

        // The current drawing is left out, so a name that only it carries is tried as a file path.
        bool names_other = false;
        for (std::size_t i = 0; i < session.docs.size(); ++i)
            if (i != session.current && same_name(session.docs[i].name, text)) names_other = true;
        const json args =
            names_other ? json{{"document", std::string(text)}} : json{{"path", std::string(text)}};
        auto result = run_compare(session, args);
        // The command ends either way; a failure is reported like any other.
        if (!result) {
            session.echo_text(result.error());
            return Step::Done;
        }
        echo_message(session, result->get());
        return Step::Done;
    }
};

} // namespace

std::vector<Bounds2> regions(const Drawing& here, const Drawing& there,
                             std::span<const Handle> added, std::span<const Handle> removed,
                             std::span<const std::pair<Handle, Handle>> changed) {
    // One cache per drawing, since both can hold a block of the same name with different content.
    zendral_model::extents::BlockBoxCache here_cache;
    zendral_model::extents::BlockBoxCache there_cache;
    std::vector<Bounds2> boxes;
    // A changed pair can give two boxes, so both the old and the new place of a moved object are
    // covered.
    boxes.reserve(added.size() + removed.size() + 2 * changed.size());
    const auto take = [&](const Drawing& d, Handle h, zendral_model::extents::BlockBoxCache& c) {
        if (auto b = shown_box(d, h, c)) boxes.push_back(*b);
    };
    for (const Handle h : added) take(here, h, here_cache);
    for (const Handle h : removed) take(there, h, there_cache);
    for (const auto& [a, b] : changed) {
        take(here, a, here_cache);
        take(there, b, there_cache);
    }
    if (boxes.empty()) return {};

    Bounds2 all;
    for (const Bounds2& b : boxes) all.merge(b);
    // The lower limit avoids a division by zero in cell() when all boxes lie on one x or one y;
    // their centres then fall in cell 0.
    const double ex = std::max(all.max.x - all.min.x, 1e-9);
    const double ey = std::max(all.max.y - all.min.y, 1e-9);

    std::array<Bounds2, kGrid * kGrid> cells{};
    for (const Bounds2& b : boxes) {
        const zendral_geom::Vec2 c = b.center();
        const std::size_t col = cell(c.x, all.min.x, ex);
        const std::size_t row = cell(c.y, all.min.y, ey);
        // A box goes only to the cell of its centre, however far it reaches, so areas can overlap.
        // Two changes with centres in one cell become one area, while close ones on either side of
        // a cell border stay apart.
        cells[row * kGrid + col].merge(b);
    }
    std::vector<Bounds2> out;
    // Rows count up from the lowest y, so walking them downwards lists the areas from top to
    // bottom, and from left to right within a row. Testing before the decrement lets the unsigned
    // row reach 0 and stop there.
    for (std::size_t row = kGrid; row-- > 0;) {
        for (std::size_t col = 0; col < kGrid; ++col) {
            const Bounds2& b = cells[row * kGrid + col];
            if (b.is_valid()) out.push_back(b);
        }
    }
    return out;
}

EngineResult<JsonValue> step(Session& session, int direction) {
    if (!session.has_document()) return fail(EngineError::no_document());
    // A comparison belongs to the document it was run in. In another document stepping is refused,
    // but the stored comparison is kept.
    if (!session.comparison || session.comparison->doc != session.docs[session.current].id)
        return fail(no_comparison());
    Comparison& c = *session.comparison;
    const std::size_t n = c.regions.size();
    if (n == 0)
        return JsonValue(json{{"region", nullptr},
                              {"of", 0},
                              {"message", said_message(session, {UserText("No differences.")})}});

    std::size_t t = 0;
    // Wraps around at both ends. With n = 3 and area 0 current, going back gives (0 + 3 - 1) % 3 =
    // 2; without the added n the unsigned 0 - 1 would wrap to a huge number. The first step goes
    // to area 0 forwards or to the last one backwards.
    if (c.current)
        t = direction > 0 ? (*c.current + 1) % n : (*c.current + n - 1) % n;
    else
        t = direction > 0 ? 0 : n - 1;
    c.current = t;

    const Bounds2 r = c.regions[t];
    // The margin on each side is the larger side of the area: a 10 by 4 box gets 10 all round and
    // a window of 30 by 24. The minimum of 0.001 keeps the window of a single point from having no
    // size.
    double m = 0.001;
    if (r.min.x <= r.max.x && r.min.y <= r.max.y) m = std::max({r.width(), r.height(), 0.001});
    const json args = {
        {"mode", "window"},
        {"p1", json::array({coordinate(r.min.x - m), coordinate(r.min.y - m)})},
        {"p2", json::array({coordinate(r.max.x + m), coordinate(r.max.y + m)})},
    };
    // The comparison may not be touched past this point: the zoom runs
    // through the session.
    auto zoomed = session.execute("zoom", args);
    if (!zoomed) return fail(zoomed.error());
    // `region` is the index from 0, while the message counts from 1: t = 0 with n = 3 reads
    // "Change area 1 of 3."
    return JsonValue(
        json{{"region", t},
             {"of", n},
             {"message", said_message(session, {UserText("Change area {n} of {total}.",
                                                         {{"n", std::to_string(t + 1)},
                                                          {"total", std::to_string(n)}})})}});
}

EngineResult<JsonValue> run_next(Session& session, const json&) {
    return step(session, +1);
}

EngineResult<JsonValue> run_previous(Session& session, const json&) {
    return step(session, -1);
}

// Closing when there is no comparison is not an error; `closed` is then false. The reset also
// gives up the comparison's shared hold on the other drawing.
EngineResult<JsonValue> run_close(Session& session, const json&) {
    const bool had = session.comparison.has_value();
    session.comparison.reset();
    session.touch();
    return JsonValue(json{{"closed", had}});
}

// Needs nothing from the session; run_compare checks for a current document once a name or path
// has been entered.
EngineResult<std::unique_ptr<Interactive>> start_compare(const Session&) {
    return std::unique_ptr<Interactive>(std::make_unique<CompareM>());
}

} // namespace zendral_engine::cmd::file::compare
