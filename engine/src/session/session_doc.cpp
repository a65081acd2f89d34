// The session's operations on the current document: opening drawings, adding
// entities with the current entity properties, undo and redo, the zoom helpers
// that need the canvas size, the drafting and angle settings as seen from the
// current drawing, the selection window and hover preview of the canvas, the
// list of recent commands and the JSON summary of the whole session.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "zendral_base/utf8.hpp"
#include "zendral_engine/session/aliases.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine {

using zendral_color::Color;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Header;
using zendral_model::HVal;
using zendral_model::Lineweight;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;

namespace {

constexpr std::string_view kCommandEcho = "Command: ";

// The text of a header variable that holds text; none for anything else.
std::optional<std::string> header_text(const Header& h, std::string_view name) {
    const HVal* v = h.get(name);
    if (!v) return std::nullopt;
    const auto* s = std::get_if<HVal::Str>(&v->value);
    if (!s) return std::nullopt;
    return s->value;
}

// The header variable read as an integer (HVal::as_i64); none when missing
// or unreadable.
std::optional<std::int64_t> header_int(const Header& h, std::string_view name) {
    const HVal* v = h.get(name);
    return v ? v->as_i64() : std::nullopt;
}

// The plane part of a header point; none for any other kind of value.
std::optional<Vec2> header_point(const Header& h, std::string_view name) {
    const HVal* v = h.get(name);
    if (!v) return std::nullopt;
    const auto* p = std::get_if<HVal::Point>(&v->value);
    if (!p) return std::nullopt;
    return p->value.xy();
}

// CECOLOR wraps at 16 bits, as the value is stored in files: 0 by block, a
// palette entry from 1 to 255, anything else by layer.
Color color_from_cecolor(std::int64_t v) {
    const auto m = static_cast<std::uint16_t>(static_cast<std::uint64_t>(v));
    if (m == 0) return Color::ByBlock{};
    if (m <= 255) return Color::Index{static_cast<std::uint8_t>(m)};
    return Color::ByLayer{};
}

// CELWEIGHT wraps to a signed 16-bit value: -2 by block, -3 the default
// weight, 0 to 211 hundredths of a millimetre, anything else (-1 included)
// by layer.
Lineweight lineweight_from_celweight(std::int64_t v) {
    const auto m =
        static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)));
    if (m == -2) return Lineweight::by_block();
    if (m == -3) return Lineweight::default_weight();
    if (m >= 0 && m <= 211) return Lineweight::of_mm100(static_cast<std::uint16_t>(m));
    return Lineweight::by_layer();
}

// CECOLOR_RGB packs red, green and blue into the low three bytes.
Color color_from_rgb(std::int64_t v) {
    const auto byte = [v](int shift) { return static_cast<std::uint8_t>((v >> shift) & 0xFF); };
    return Color::True{{byte(16), byte(8), byte(0)}};
}

// The smaller and the larger of two limit coordinates; a coordinate that is
// not a number gives way to the other one.
std::pair<double, double> ordered(double a, double b) {
    if (std::isnan(b)) return {a, a};
    if (std::isnan(a)) return {b, b};
    return {std::min(a, b), std::max(a, b)};
}

// The larger of a and b, or a when b is not a number.
double larger_or_first(double a, double b) {
    return std::isnan(b) ? a : std::max(a, b);
}

std::size_t entity_count(const Drawing& d) {
    std::size_t n = d.model.size();
    for (const auto& layout : d.layouts) n += layout.entities.size();
    return n;
}

// Replaces the drawing by the one of a snapshot and brings the document along:
// the layout tab follows renamed layouts and the selection is emptied.
void install(DocState& doc, DrawingPtr drawing) {
    const DrawingPtr replaced = std::exchange(doc.drawing, std::move(drawing));
    doc.follow_layout(replaced->layouts);
    doc.selection.clear();
    ++doc.revision;
}

} // namespace

// --- History ---

std::vector<std::string> Session::recent_commands(std::size_t limit) const {
    std::vector<std::string> names;
    for (auto line = history.rbegin(); line != history.rend() && names.size() < limit; ++line) {
        if (line->size() <= 8 || !line->starts_with(kCommandEcho)) continue;
        const std::string_view rest =
            zendral_base::utf8::trim(std::string_view(*line).substr(kCommandEcho.size()));
        // A pick is echoed under the built-in alias it is typed as; system
        // variables and Lisp command functions are echoed under names the
        // table does not hold, and are skipped.
        const CommandSpec* spec = find_spec(zendral_base::utf8::ascii_lower(rest));
        if (!spec && rest.size() <= longest_alias_word()) spec = find_spec(resolve_alias(rest));
        if (!spec) continue;
        std::string name(spec->name);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

// --- Drawings ---

std::size_t Session::open_drawing(Drawing drawing, std::string name,
                                  std::optional<std::string> path) {
    DocState doc = DocState::make(std::move(drawing), std::move(name), std::move(path));

    // Frame the model space's contents on the canvas, with a margin.
    const Bounds2 ext = doc.drawing->extents(zendral_model::Space::model());
    if (ext.is_valid()) {
        const double fit_width = ext.width() * free_canvas_height() / std::max(canvas_size.x, 1.0);
        const double height = std::max(larger_or_first(ext.height(), fit_width) * 1.1, 1e-6);
        const Vec2 center = ext.center();
        if (center.is_finite() && std::isfinite(height))
            doc.store_view(free_area_view(View{center, height}));
    }

    if (running) cancel();
    docs.push_back(std::move(doc));
    current = docs.size() - 1;
    return current;
}

// --- Entities ---

Common Session::current_common() const {
    Common c;
    if (!has_document()) return c;
    const Header& h = docs[current].drawing->header;

    c.layer = header_text(h, "CLAYER").value_or("0");
    if (auto v = header_int(h, "CECOLOR")) c.color = color_from_cecolor(*v);
    c.linetype = header_text(h, "CELTYPE").value_or("ByLayer");
    if (auto v = header_int(h, "CELWEIGHT")) c.lineweight = lineweight_from_celweight(*v);
    // Header::f64 gives the default for a missing variable, a point, text that
    // is no number and a value that is not finite.
    c.ltscale = h.f64("CELTSCALE", 1.0);
    c.plotStyle = header_text(h, "CPLOTSTYLE").value_or("ByLayer");
    return c;
}

EngineResult<Handle> Session::add_entity(zendral_model::EntityKind kind) {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    Common c = current_common();
    const zendral_model::Space space = this->space();
    const Drawing& d = *docs[current].drawing;

    // A true colour, when set, wins over the palette colour.
    if (auto rgb = header_int(d.header, "CECOLOR_RGB")) c.color = color_from_rgb(*rgb);
    if (d.annotative_by_style(kind)) c.annoScales = {d.current_anno_scale()};

    auto drawing = doc_mut();
    if (!drawing) return zendral_base::fail(drawing.error());
    auto added = (*drawing)->add(space, std::move(c), std::move(kind));
    if (!added) return zendral_base::fail(EngineError(added.error()));
    return *added;
}

// --- Undo and redo ---

namespace {

// Moves the newest step of `from` onto `to` as the present state (label,
// selection, drawing) and installs the step's drawing; none when `from` is
// empty. The selection of the step is not brought back: its handles may not
// exist in the drawing stepped to. A redone step goes straight onto the undo
// stack: it is no new step, so the redo stack, the marks and the stack limit
// are left alone.
std::optional<std::string> step_across(DocState& doc, std::deque<Snapshot>& from,
                                       std::deque<Snapshot>& to) {
    if (from.empty()) return std::nullopt;
    Snapshot step = std::move(from.back());
    from.pop_back();
    to.push_back(Snapshot{step.label, doc.selection, doc.drawing});
    install(doc, std::move(step.drawing));
    doc.restored = doc.drawing;
    return std::move(step.label);
}

} // namespace

EngineResult<std::optional<std::string>> Session::undo() {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    DocState& doc = docs[current];
    return step_across(doc, doc.undo, doc.redo);
}

EngineResult<std::optional<std::string>> Session::redo() {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    DocState& doc = docs[current];
    return step_across(doc, doc.redo, doc.undo);
}

// --- Views and canvas ---

double Session::pixel_size() const {
    if (!has_document()) return 10.0;
    return docs[current].view().height / std::max(canvas_size.y, 1.0);
}

EngineResult<void> Session::zoom_about(double factor, Vec2 point) {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    if (!std::isfinite(factor) || !(factor > 0.0)) return {};
    DocState& doc = docs[current];
    const View v = doc.view();
    const double height = std::clamp(v.height / factor, 1e-9, 1e12);
    const Vec2 center = point + (v.center - point) * (height / v.height);
    const View next{center, height};
    if (next.valid()) doc.store_view(next);
    return {};
}

EngineResult<std::pair<Vec2, Vec2>> Session::zoom_limits() const {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    const DocState& doc = docs[current];

    const zendral_model::Space space = doc.edit_space();
    if (const std::string* layout = space.layout(); layout && paper.sheet_size) {
        if (auto size = paper.sheet_size(*doc.drawing, *layout))
            return std::pair{Vec2{std::min(0.0, size->x), std::min(0.0, size->y)},
                             Vec2{std::max(0.0, size->x), std::max(0.0, size->y)}};
    }

    const Header& h = doc.drawing->header;
    const Vec2 lmin = header_point(h, "LIMMIN").value_or(Vec2{0.0, 0.0});
    const Vec2 lmax = header_point(h, "LIMMAX").value_or(Vec2{12.0, 9.0});
    const auto [x0, x1] = ordered(lmin.x, lmax.x);
    const auto [y0, y1] = ordered(lmin.y, lmax.y);
    return std::pair{Vec2{x0, y0}, Vec2{x1, y1}};
}

EngineResult<void> Session::zoom_extents() {
    if (!has_document()) return zendral_base::fail(EngineError::no_document());
    DocState& doc = docs[current];

    Bounds2 rect = doc.drawing->extents(doc.edit_space());
    if (rect.is_empty()) {
        auto limits = zoom_limits();
        if (!limits) return zendral_base::fail(limits.error());
        rect = Bounds2{limits->first, limits->second};
    }

    const double aspect = doc.zoom_aspect(free_aspect());
    const double fit_height = rect.width() / std::max(aspect, 1e-6);
    const double height = std::max(larger_or_first(rect.height(), fit_height), 1e-6) * 1.05;
    set_fitted_frame(doc, View{rect.center(), height});
    return {};
}

double Session::free_canvas_height() const {
    // The whole canvas when the overlay would leave less than a quarter of
    // it: a fit into a sliver helps nobody.
    const double h = std::max(canvas_size.y, 1.0);
    const double overlay =
        std::isfinite(canvas_bottom_overlay) ? std::max(canvas_bottom_overlay, 0.0) : 0.0;
    return h - overlay >= h / 4.0 ? h - overlay : h;
}

double Session::free_aspect() const {
    return canvas_size.x / free_canvas_height();
}

View Session::free_area_view(View frame) const {
    // The frame fills the free part; the canvas view around it is as many
    // pixels taller, with its centre moved down by half the overlay.
    const double free_h = free_canvas_height();
    const double full_h = std::max(canvas_size.y, 1.0);
    const double per_pixel = frame.height / free_h;
    const double below = (full_h - free_h) / 2.0 * per_pixel;
    return View{frame.center - Vec2{0.0, below}, per_pixel * full_h};
}

bool Session::set_fitted_frame(DocState& doc, View frame) const {
    return doc.set_zoom_frame(doc.zoom_viewport() ? frame : free_area_view(frame));
}

bool Session::begin_window(Vec2 point) {
    if (!point.is_finite()) return false;
    if (running) {
        const std::optional<Prompt> prompt = current_prompt();
        if (!prompt || !prompt->accept.select) return false;
    }
    window_corner = std::pair{point, running.has_value()};
    return true;
}

bool Session::previews_selection() const {
    const std::optional<Prompt> prompt = current_prompt();
    if (!prompt) return (settings.selectionpreview & 1) != 0 && settings.pickfirst;
    if ((settings.selectionpreview & 2) == 0) return false;
    // Point prompts that ask to select something ("Select line to ...") pick
    // objects with a click too.
    return prompt->accept.select || (prompt->accept.point && prompt->message.size() >= 6 &&
                                     prompt->message.starts_with("Select"));
}

// --- Settings and summary ---

Settings Session::drafting_settings() const {
    Settings s = settings;
    if (!has_document()) return s;
    const Header& h = docs[current].drawing->header;
    const Vec2 half{0.5, 0.5};

    const auto snap = header_point(h, "SNAPUNIT");
    s.snapunit = snap && snap->is_finite() && snap->x > 0.0 && snap->y > 0.0 ? *snap : half;
    const auto grid = header_point(h, "GRIDUNIT");
    s.gridunit = grid && grid->is_finite() && grid->x >= 0.0 && grid->y >= 0.0 ? *grid : half;
    return s;
}

units::AngleSettings Session::angle_settings() const {
    if (!has_document()) return {};
    const Header& h = docs[current].drawing->header;
    return units::AngleSettings{h.i64("AUNITS", 0), h.f64("ANGBASE", 0.0), h.i64("ANGDIR", 0) != 0};
}

JsonValue Session::summary() const {
    JsonValue out = summary_but_selection();
    if (has_document())
        out.get()["selection"] = std::move(selection_json(docs[current].selection).get());
    return out;
}

JsonValue Session::summary_but_selection() const {
    nlohmann::json documents = nlohmann::json::array();
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const DocState& doc = docs[i];
        nlohmann::json d = nlohmann::json::object();
        d["index"] = i;
        d["title"] = doc.name;
        d["path"] = doc.path ? nlohmann::json(*doc.path) : nlohmann::json(nullptr);
        d["dirty"] = doc.is_dirty();
        d["entities"] = entity_count(*doc.drawing);
        d["active"] = i == current;
        d["revision"] = doc.revision;
        d["blockEditor"] =
            doc.block_edit ? nlohmann::json(doc.block_edit->block_name) : nlohmann::json(nullptr);
        documents.push_back(std::move(d));
    }

    nlohmann::json out = nlohmann::json::object();
    out["documents"] = std::move(documents);
    out["prompt"] = prompt_text();
    out["running"] = running ? nlohmann::json(running->name) : nlohmann::json(nullptr);
    out["selection"] = nlohmann::json::array();
    out["settings"] = to_json_value(drafting_settings());
    return JsonValue(std::move(out));
}

JsonValue selection_json(std::span<const Handle> selection) {
    // Written on every core when large: select all of a large drawing makes
    // this a million texts, and a client polling the window's state asks for
    // them again and again.
    nlohmann::json selected = nlohmann::json::array();
    auto& items = selected.get_ref<nlohmann::json::array_t&>();
    items.resize(selection.size());
    const auto write = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) items[i] = selection[i].hex();
    };
    constexpr std::size_t kSerialBelow = 8192;
    if (selection.size() < kSerialBelow) {
        write(0, selection.size());
    } else {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, selection.size(), 4096),
            [&](const tbb::blocked_range<std::size_t>& r) { write(r.begin(), r.end()); });
    }
    return JsonValue(std::move(selected));
}

} // namespace zendral_engine
