#include "zendral_ui/palettes/properties.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "../chrome/chrome_paint.hpp"
#include "chrome/icons.hpp"
#include "i18n/rtl.hpp"
#include "palette_detail.hpp"
#include "same_handles.hpp"
#include "zendral_engine/input/units.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_ui/app.hpp"
#include "zendral_ui/control/control.hpp"
#include "zendral_ui/palettes/property_rows.hpp"
#include "zendral_ui/shell.hpp"

namespace zendral_ui::palettes {

using chrome::detail::col;
using chrome::detail::tr;
using nlohmann::json;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::Handle;

namespace {

constexpr float kTabFont = 11.5f;
constexpr float kBandHeight = 20.0f;

const Entity* find_entity(const Drawing& drawing, Handle h) {
    const zendral_model::EntityPtr* found = drawing.entity(h);
    return found != nullptr && *found ? found->get() : nullptr;
}

template <class Table>
std::vector<std::string> names_of(const Table& table) {
    std::vector<std::string> out;
    out.reserve(table.size());
    for (const auto& record : table) out.push_back(record.name);
    return out;
}

json number(double v) {
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// A selection this large is worked out on a thread of its own: the frame
// that the selection or the drawing changed in would otherwise wait for a
// walk over all of it. Below it the model is made in the frame, as before.
std::atomic<std::size_t> g_off_thread_from{100'000};

} // namespace

// The model of one document state and selection being worked out off the
// interface thread. The drawing is kept alive for it, and the thread is
// joined when the work is dropped.
struct PaletteWork {
    std::uint64_t doc = 0;
    std::uint64_t revision = 0;
    const void* drawing = nullptr;
    std::vector<Handle> selection;
    std::shared_ptr<const Drawing> kept;
    PaletteModel model;
    bool failed = false; // the work threw: the frame works the model out instead
    std::atomic<bool> done{false};
    std::thread thread;

    PaletteWork() = default;
    PaletteWork(const PaletteWork&) = delete;
    PaletteWork& operator=(const PaletteWork&) = delete;
    ~PaletteWork() {
        if (thread.joinable()) thread.join();
    }
};

namespace {

bool held_for(const HeldPalette& held, const zendral_engine::DocState& doc,
              const std::vector<Handle>& selection) {
    return held.builds != 0 && held.doc == doc.id && held.revision == doc.revision &&
           held.drawing == doc.drawing.get() && same_handles(held.selection, selection);
}

bool work_for(const PaletteWork& work, const zendral_engine::DocState& doc,
              const std::vector<Handle>& selection) {
    return work.doc == doc.id && work.revision == doc.revision &&
           work.drawing == doc.drawing.get() && same_handles(work.selection, selection);
}

// The model as the palette's memory of this document state and selection.
void keep(HeldPalette& held, PaletteModel model, std::uint64_t doc, std::uint64_t revision,
          const void* drawing, std::vector<Handle> selection) {
    held.model = std::move(model);
    held.doc = doc;
    held.revision = revision;
    held.drawing = drawing;
    held.selection = std::move(selection);
    ++held.builds;
}

// The palette's memory, worked out again only when the document state or
// the selection changed. Null while a large selection's model is still
// being worked out: the frames meanwhile show the palette without rows, and
// the frame after the work ends shows its model.
const PaletteModel* model_for(const zendral_engine::DocState& doc,
                              const std::vector<Handle>& selection) {
    HeldPalette& held = detail::held<HeldPalette>();
    std::erase_if(held.dropped,
                  [](const std::shared_ptr<PaletteWork>& w) { return w->done.load(); });
    const auto drop_work = [&] {
        if (held.work) held.dropped.push_back(std::move(held.work));
    };
    const auto made_here = [&] {
        drop_work();
        keep(held, palette_model(*doc.drawing, selection), doc.id, doc.revision,
             doc.drawing.get(), selection);
        return &held.model;
    };
    // The selection is compared with at most one kept copy a frame: work is
    // only started for a state the memory is not of, and dropped whenever
    // the memory is the state shown, so a state the work is for is never the
    // memory's. For a selection of every object of a large drawing each
    // comparison is a read of all of it.
    if (held.work && work_for(*held.work, doc, selection)) {
        PaletteWork& w = *held.work;
        if (!w.done.load()) // still working, unless the bound was raised meanwhile
            return selection.size() < g_off_thread_from.load() ? made_here() : nullptr;
        if (w.failed) return made_here();
        keep(held, std::move(w.model), w.doc, w.revision, w.drawing, std::move(w.selection));
        held.work.reset();
        return &held.model;
    }
    if (held_for(held, doc, selection)) {
        drop_work();
        return &held.model;
    }
    if (selection.size() < g_off_thread_from.load()) return made_here();
    drop_work();
    auto work = std::make_shared<PaletteWork>();
    work->doc = doc.id;
    work->revision = doc.revision;
    work->drawing = doc.drawing.get();
    work->selection = selection;
    work->kept = doc.drawing;
    PaletteWork* w = work.get();
    try {
        work->thread = std::thread([w] {
            try {
                w->model = palette_model(*w->kept, w->selection);
            } catch (...) {
                w->failed = true;
            }
            w->done.store(true);
            shell::wake();
        });
    } catch (const std::system_error&) {
        return made_here(); // no thread to be had
    }
    held.work = std::move(work);
    return nullptr;
}

// The "All" and "My" tabs over the right end of the title band. The list is
// the same under both; "My" only says so when hovered.
void tab_strip(const Response& title, bool all) {
    const theme::Tokens t = theme::Tokens::get();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float x1 = title.rect.max_x;
    const float top = title.rect.min_y + 4.0f;
    const float bottom = title.rect.min_y + 22.0f;
    // Each tab 35 points wide, or wider where its translation needs it, so
    // that the two words never overlap; the strip ends 50 points from the
    // right edge.
    const std::string all_text = tr("All");
    const std::string my_text = tr("My");
    const auto tab_width = [](const std::string& text) {
        return std::max(35.0f, chrome::detail::text_width(text, kTabFont) + 10.0f);
    };
    const float my_right = x1 - 50.0f;
    const float my_left = my_right - tab_width(my_text);
    const float all_left = my_left - tab_width(all_text);
    dl->AddRectFilled(ImVec2(all_left, top), ImVec2(my_right, bottom), col(t.strip_bg), 3.0f);
    const float lit_left = all ? all_left : my_left;
    const float lit_right = all ? my_left : my_right;
    dl->AddRectFilled(ImVec2(lit_left, top), ImVec2(lit_right, bottom), col(t.control_bg), 3.0f);
    const float cy = (top + bottom) / 2.0f;
    chrome::detail::text_centred(dl, all_text, kTabFont, (all_left + my_left) / 2.0f, cy,
                                 col(t.text));
    chrome::detail::text_centred(dl, my_text, kTabFont, (my_left + my_right) / 2.0f, cy,
                                 col(t.text_muted));

    const canvas::Rect my{my_left, top, my_right, bottom};
    const control::WidgetRegion region = control::current_region();
    control::WidgetItem item;
    item.id = ImGui::GetID("prop_my");
    item.rect = {my.min_x, my.min_y, my.max_x, my.max_y};
    control::record_widget(region, item, my_text, "tab", !all);
    if (chrome::detail::pointer_over(my))
        ImGui::SetTooltip("%s", i18n::shown(tr("My properties: not available yet")).c_str());
}

// Runs what the current-property rows recorded: their command, then the
// report of a bad number.
void run_current(CadApp& app, const Pending& pending) {
    if (pending.command) (void)app.run(pending.command->id, pending.command->args.get());
    report_bad(app, pending.bad_text);
}

// Runs what the rows of a selection recorded: `properties.set`, the report of
// a bad number, then `blocks.reference.set`.
void run_selection(CadApp& app, const Pending& pending) {
    if (pending.arguments) (void)app.run("properties.set", pending.arguments->get());
    report_bad(app, pending.bad_text);
    if (pending.custom) (void)app.run("blocks.reference.set", pending.custom->get());
}

} // namespace

UnitPair unit_pair(const zendral_model::Header& header) {
    return {header.i64("LUNITS", 2), header.i64("LUPREC", 4)};
}

std::string four_decimals(double value) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

double line_direction(double dx, double dy) {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    const double a = std::atan2(dy, dx);
    if (!std::isfinite(a)) return 0.0;
    double r = std::fmod(a, kTurn);
    if (r < 0.0) r += kTurn;
    return r >= kTurn ? 0.0 : r;
}

std::vector<NumberRow> number_rows(const zendral_model::EntityKind& kind, UnitPair units) {
    constexpr double kDegrees = 57.29577951308232;
    constexpr double kPi = std::numbers::pi;
    const auto dist = [&](double v) {
        return zendral_engine::units::format_distance(v, units.units, units.precision);
    };
    const auto deg = [&](double radians) { return four_decimals(radians * kDegrees); };
    using namespace zendral_model;
    switch (kind.id()) {
    case KindId::Line: {
        const Line& l = *kind.get<Line>();
        const double dx = l.b.x - l.a.x;
        const double dy = l.b.y - l.a.y;
        return {{"Length", "length", dist(std::hypot(dx, dy))},
                {"Angle", "angle", deg(line_direction(dx, dy))}};
    }
    case KindId::Circle: {
        const Circle& c = *kind.get<Circle>();
        const double r = c.radius;
        return {{"Center X", "cx", dist(c.center.x)},
                {"Center Y", "cy", dist(c.center.y)},
                {"Radius", "radius", dist(r)},
                {"Diameter", "diameter", dist(2.0 * r)},
                {"Circumference", "circumference", dist(2.0 * kPi * r)},
                {"Area", "area", four_decimals(kPi * r * r)}};
    }
    case KindId::Arc: {
        const Arc& a = *kind.get<Arc>();
        return {{"Radius", "radius", dist(a.radius)},
                {"Start angle", "startAngle", deg(a.start)},
                {"End angle", "endAngle", deg(a.end)}};
    }
    case KindId::LwPolyline:
        return {{"Global width", "width", dist(kind.get<LwPolyline>()->const_width)}};
    case KindId::Text: {
        const Text& t = *kind.get<Text>();
        return {{"Height", "height", dist(t.height)},
                {"Rotation", "rotation", deg(t.rotation)},
                {"Width factor", "widthFactor", four_decimals(t.widthFactor)}};
    }
    case KindId::MText: {
        const MText& t = *kind.get<MText>();
        return {{"Text height", "height", dist(t.height)},
                {"Defined width", "width", dist(t.width)}};
    }
    case KindId::Insert: {
        const Insert& i = *kind.get<Insert>();
        return {{"Rotation", "rotation", deg(i.rotation)},
                {"Scale", "scale", four_decimals(i.scale.x)}};
    }
    case KindId::Hatch: {
        const Hatch& h = *kind.get<Hatch>();
        return {{"Scale", "scale", four_decimals(h.scale)}, {"Angle", "angle", deg(h.angle)}};
    }
    default:
        return {};
    }
}

std::string color_text(const Entity& e) {
    return e.common.color.name();
}
std::string layer_text(const Entity& e) {
    return e.common.layer;
}
std::string linetype_text(const Entity& e) {
    return e.common.linetype;
}
std::string ltscale_text(const Entity& e) {
    return four_decimals(e.common.ltscale);
}
std::string lineweight_text(const Entity& e) {
    return e.common.lineweight.name();
}
std::string transparency_text(const Entity& e) {
    return e.common.transparency.name();
}

std::string common_value(const std::vector<Handle>& handles, const Drawing& drawing,
                         ObjectText text) {
    std::optional<std::string> shared;
    for (Handle h : handles) {
        const Entity* e = find_entity(drawing, h);
        if (e == nullptr) continue;
        std::string t = text(*e);
        if (!shared)
            shared = std::move(t);
        else if (*shared != t)
            return std::string(kVaries);
    }
    return shared ? *shared : std::string(kVaries);
}

namespace {

// One General row's shared text over a walk of the selection. Objects whose
// field equals that of the first one give the same text, so only a field
// that differs is turned into text to be compared.
struct SharedText {
    using Same = bool (*)(const zendral_model::Common&, const zendral_model::Common&);
    ObjectText text;
    Same same;
    const Entity* first = nullptr;
    std::string shared;
    bool varies = false;

    SharedText(ObjectText t, Same s) : text(t), same(s) {}
    void add(const Entity& e) {
        if (varies) return;
        if (first == nullptr) {
            first = &e;
            shared = text(e);
        } else if (!same(first->common, e.common) && text(e) != shared) {
            varies = true;
        }
    }
    std::string result() const {
        return first != nullptr && !varies ? shared : std::string(kVaries);
    }
};

// Bit for bit, so that 0 and -0, which print differently, count as different.
bool same_bits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

PaletteModel palette_model(const Drawing& drawing, const std::vector<Handle>& selection) {
    using zendral_model::Common;
    PaletteModel m;
    m.units = unit_pair(drawing.header);
    m.layers = names_of(drawing.layers);
    m.linetypes = names_of(drawing.linetypes);
    m.text_styles = names_of(drawing.text_styles);
    m.dim_styles = names_of(drawing.dim_styles);
    m.mleader_styles = names_of(drawing.mleader_styles);
    m.table_styles = names_of(drawing.table_styles);
    if (selection.empty()) return m;

    // Every handle is looked up once: the kind groups and the six shared
    // texts come from the same walk.
    SharedText shared[] = {
        {color_text, [](const Common& a, const Common& b) { return a.color == b.color; }},
        {layer_text, [](const Common& a, const Common& b) { return a.layer == b.layer; }},
        {linetype_text, [](const Common& a, const Common& b) { return a.linetype == b.linetype; }},
        {ltscale_text,
         [](const Common& a, const Common& b) { return same_bits(a.ltscale, b.ltscale); }},
        {lineweight_text,
         [](const Common& a, const Common& b) { return a.lineweight == b.lineweight; }},
        {transparency_text,
         [](const Common& a, const Common& b) { return a.transparency == b.transparency; }},
    };
    // Each handle's object, kind and text first, on every core for a large
    // selection: the lookups are reads of the shared drawing, each one a
    // wait for memory that the others need not queue behind. The walks below
    // then read them in selection order.
    const std::size_t n = selection.size();
    std::vector<const Entity*> objects(n);
    constexpr std::uint8_t kMissing = 0xFF; // no kind has this number
    std::vector<std::uint8_t> kind_of(n, kMissing);
    m.handles.resize(n);
    // A selection made in the drawing's order (select all, and what a move
    // or an undo of it keeps) meets its objects walking model space beside
    // it, one after the other in memory; the rest are looked up by handle.
    std::vector<bool> walked(n, false);
    {
        auto at = drawing.model.begin();
        const auto end = drawing.model.end();
        for (std::size_t i = 0; i < n && at != end; ++i) {
            if (!*at || (*at)->handle != selection[i]) continue;
            objects[i] = at->get();
            walked[i] = true;
            ++at;
        }
    }
    const auto resolve = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (!walked[i]) objects[i] = find_entity(drawing, selection[i]);
            if (objects[i] != nullptr)
                kind_of[i] = static_cast<std::uint8_t>(objects[i]->kind.id());
            m.handles[i] = selection[i].hex();
        }
    };
    constexpr std::size_t kSerialBelow = 8192;
    const auto each_part = [&](auto&& body) {
        if (n < kSerialBelow)
            body(std::size_t{0}, n);
        else
            tbb::parallel_for(
                tbb::blocked_range<std::size_t>(0, n, 4096),
                [&](const tbb::blocked_range<std::size_t>& r) { body(r.begin(), r.end()); });
    };
    each_part(resolve);

    // Each General row's text is shared when every object gives the text
    // of the first one found; which objects differ does not depend on the
    // order they are looked at in, so the parts of a large selection are
    // compared on every core.
    const std::size_t first_found = static_cast<std::size_t>(
        std::find_if(objects.begin(), objects.end(), [](const Entity* e) { return e != nullptr; }) -
        objects.begin());
    if (first_found < n) {
        for (SharedText& field : shared) field.add(*objects[first_found]);
        constexpr std::size_t kFields = std::size(shared);
        static_assert(kFields == 6);
        std::array<std::atomic<bool>, kFields> varies{};
        each_part([&](std::size_t from, std::size_t to) {
            std::array<SharedText, kFields> part = {shared[0], shared[1], shared[2],
                                                    shared[3], shared[4], shared[5]};
            for (std::size_t i = std::max(from, first_found + 1); i < to; ++i) {
                if (const Entity* e = objects[i])
                    for (SharedText& field : part) field.add(*e);
            }
            for (std::size_t f = 0; f < kFields; ++f)
                if (part[f].varies) varies[f].store(true, std::memory_order_relaxed);
        });
        for (std::size_t f = 0; f < kFields; ++f)
            if (varies[f].load(std::memory_order_relaxed)) shared[f].varies = true;
    }

    // The kind groups, in the order their kinds first come, each with its
    // handles in selection order; each group is sized before it is filled.
    std::array<std::size_t, 256> per_kind{};
    for (const std::uint8_t k : kind_of) ++per_kind[k];
    std::array<std::optional<std::size_t>, 256> group_of{};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t id = kind_of[i];
        if (id == kMissing) continue;
        if (!group_of[id]) {
            const std::string kind = objects[i]->kind.type_name();
            const auto named = std::find_if(m.groups.begin(), m.groups.end(),
                                            [&](const KindGroup& g) { return g.kind == kind; });
            group_of[id] = static_cast<std::size_t>(named - m.groups.begin());
            if (named == m.groups.end()) m.groups.push_back(KindGroup{kind, {}});
            std::vector<std::string>& handles = m.groups[*group_of[id]].handles;
            handles.reserve(handles.size() + per_kind[id]);
        }
        m.groups[*group_of[id]].handles.push_back(m.handles[i]);
        ++m.found;
    }
    const Entity* front = objects.front();
    // Made here, once per selection, rather than by every frame's row.
    std::string& key = m.ltscale_key.text;
    key.reserve(3 + m.handles.size() * (m.handles.front().size() + 1));
    key = "lts";
    for (const std::string& hex : m.handles) {
        key += ':';
        key += hex;
    }
    if (front != nullptr) {
        m.first = *front;
        m.common = {shared[0].result(), shared[1].result(), shared[2].result(),
                    shared[3].result(), shared[4].result(), shared[5].result()};
    }
    return m;
}

std::string filter_label(const std::vector<KindGroup>& groups, std::size_t found) {
    if (found == 0) return tr("No selection");
    if (groups.size() == 1) {
        const KindGroup& g = groups.front();
        if (g.handles.size() == 1) return tr(g.kind);
        return tr(g.kind) + " (" + std::to_string(g.handles.size()) + ")";
    }
    return tr("All") + " (" + std::to_string(found) + ")";
}

void properties_header(const std::string& label, const std::vector<KindGroup>& groups,
                       std::size_t found, bool pickadd, HeaderSlots& slots) {
    ImGui::PushID("prop_header");
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + 8.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, 0.0f));

    const float region = std::max(60.0f, ImGui::GetContentRegionAvail().x - 80.0f);
    ImGui::PushID("prop_filter");
    const Response box = value_box(label, true, found > 0, region - 10.0f);
    if (found > 0) {
        detail::toggle_popup("kinds", box.clicked);
        ImGui::SetNextWindowPos(ImVec2(box.rect.min_x, box.rect.max_y));
        ImGui::SetNextWindowSize(ImVec2(box.rect.width(), 0.0f));
        if (ImGui::BeginPopup("kinds")) {
            for (const KindGroup& g : groups) {
                const std::string caption =
                    tr(g.kind) + " (" + std::to_string(g.handles.size()) + ")";
                if (ImGui::Button(i18n::shown(caption).c_str())) {
                    slots.command = Command{"select", zendral_base::JsonBox(json{{"handles", g.handles}})};
                    ImGui::CloseCurrentPopup();
                }
                control::record_last_item(caption, "button", std::nullopt);
            }
            ImGui::EndPopup();
        }
    }
    ImGui::PopID();
    ImGui::SameLine(0.0f, 0.0f);
    ImGui::Dummy(ImVec2(10.0f, kValueBoxHeight));

    ImGui::SameLine();
    const char* tip = pickadd ? "Toggle PICKADD (on: picks add to the selection)"
                              : "Toggle PICKADD (off: each pick replaces the selection)";
    if (icons::button(icons::Icon::PickAdd, tip, pickadd, 22.0f).clicked)
        slots.command = Command{"setvar",
                                zendral_base::JsonBox(json{{"name", "PICKADD"}, {"value", pickadd ? 0 : 1}})};
    ImGui::SameLine();
    if (icons::button(icons::Icon::SelectObjects, "Select Objects", false, 22.0f).clicked)
        slots.start = "select";
    ImGui::SameLine();
    if (icons::button(icons::Icon::QuickSelect, "Quick Select", false, 22.0f).clicked)
        slots.start = "ui.dialog.qselect";

    ImGui::PopStyleVar();
    ImGui::PopID();
}

Response subsection_header(Color32 fill, Color32 text, std::string_view label) {
    Response out;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float w = std::max(1.0f, ImGui::GetContentRegionAvail().x);
    out.rect = {at.x, at.y, at.x + w, at.y + kBandHeight};
    out.hovered = detail::band(label, out.rect);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(ImVec2(at.x + 6.0f, at.y + 1.0f), ImVec2(at.x + w - 6.0f, at.y + kBandHeight - 1.0f),
                      col(fill), 2.0f);
    const std::string shown = tr(label);
    chrome::detail::text_left(dl, shown, kTabFont, at.x + 12.0f, at.y + kBandHeight / 2.0f, col(text));
    control::record_last_item(label, "heading", std::nullopt);
    return out;
}

void rewrite_circle_center(json& args, const zendral_model::Circle& circle) {
    if (!args.is_object()) return;
    if (auto cx = args.find("cx"); cx != args.end()) {
        json x = *cx;
        args.erase(cx);
        args["center"] = json::array({std::move(x), number(circle.center.y)});
    }
    if (auto cy = args.find("cy"); cy != args.end()) {
        json y = *cy;
        args.erase(cy);
        args["center"] = json::array({number(circle.center.x), std::move(y)});
    }
}

namespace {

// The rows of the state the front drawing is in, then what the rows
// recorded.
void section_rows(CadApp& app, const RowSets& rows, const zendral_engine::DocState& doc,
                  const PaletteModel& model) {
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 4.0f);
    Pending pending;
    RowFrame frame{app, doc, model, pending};

    if (model.handles.empty()) {
        if (rows.current) rows.current(frame);
        run_current(app, pending);
        return;
    }
    // A stale first handle: the header alone.
    if (!model.first) return;
    const theme::Tokens t = theme::Tokens::get();
    (void)subsection_header(t.strip_bg, t.text_dim, "General");
    if (rows.general) rows.general(frame);
    if (model.handles.size() == 1) {
        (void)subsection_header(t.strip_bg, t.text_dim, "Geometry");
        if (rows.geometry) rows.geometry(frame);
        if (const auto* circle = model.first->kind.get<zendral_model::Circle>();
            circle != nullptr && pending.arguments)
            rewrite_circle_center(pending.arguments->get(), *circle);
    }
    // The rows are done with the frame's values; running may replace them.
    run_selection(app, pending);
}

// The palette below its title: the header row, then the rows of the state
// the front drawing is in, then what the rows recorded.
void section_body(CadApp& app, const RowSets& rows) {
    if (!app.session.has_document()) return;
    {
        const zendral_engine::DocState& doc = app.session.docs[app.session.current];
        const PaletteModel* const model = model_for(doc, doc.selection);
        HeaderSlots slots;
        if (model != nullptr)
            properties_header(filter_label(model->groups, model->found), model->groups,
                              model->found, app.session.settings.pickadd, slots);
        else // until a large selection's model is ready: how many, and no rows
            properties_header(tr("All") + " (" + std::to_string(doc.selection.size()) + ")", {},
                              0, app.session.settings.pickadd, slots);
        // The header's command may change the selection or the drawing:
        // nothing read before it is used after it. Without one, the model
        // just read still holds, and a second look would compare the whole
        // selection again.
        if (!slots.command && !slots.start) {
            if (model != nullptr) section_rows(app, rows, doc, *model);
            return;
        }
        if (slots.command) (void)app.run(slots.command->id, slots.command->args.get());
        if (slots.start) app.start(*slots.start);
    }
    if (!app.session.has_document()) return;

    const zendral_engine::DocState& doc = app.session.docs[app.session.current];
    if (const PaletteModel* model = model_for(doc, doc.selection))
        section_rows(app, rows, doc, *model);
}

} // namespace

void properties_section(CadApp& app, const RowSets& rows) {
    ImGui::PushID("properties_palette");
    const Response title = section_header("Properties");
    tab_strip(title, app.ui_state.propertiesAll);
    section_body(app, rows);
    ImGui::PopID();
}

const HeldPalette* held_palette() {
    return detail::held_if_any<HeldPalette>();
}

void work_out_off_thread_from(std::size_t handles) {
    g_off_thread_from.store(handles);
}

} // namespace zendral_ui::palettes
