/*
 * Supplies the built-in hatch patterns and linetypes, and stores pattern lines in hatches that
 * have none. The tables are in inches; functions that take a drawing convert to millimetres when
 * its header asks for it, the others return inch values. Filling a drawing visits its model,
 * layouts and blocks, picks the matching hatches and gives each one lines in the drawing's unit.
 * The tables are built anew on each call, so a result can be scaled or moved from without touching
 * shared data.
 */
#include "zendral_model/library.hpp"

#include <algorithm>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"

namespace zendral_model::library {

namespace {

constexpr double kMmPerInch = 25.4;

using Lines = std::vector<PatternLine>;

// The built-in values are in inches; some are rounded square roots and are
// kept exactly as written.
std::vector<HatchPattern> inch_patterns() {
    // Each line lists angle in degrees, origin, delta and dashes. The second delta value is the
    // spacing: ANSI31 draws lines at 45 degrees, 0.125 inch apart. In the dashes a positive number
    // is drawn, a negative one is a gap and zero is a dot; an empty list is an unbroken line. A
    // list may start with a gap, as the last line of BRICK does.
    return {
        {"SOLID", "Solid fill", {}},
        {"ANSI31", "Iron, brick, stone masonry", Lines{{45, {0, 0}, {0, 0.125}, {}}}},
        {"ANSI32", "Steel",
         Lines{{45, {0, 0}, {0, 0.375}, {}}, {45, {0.176777, 0}, {0, 0.375}, {}}}},
        {"ANSI33", "Bronze, brass, copper",
         Lines{{45, {0, 0}, {0, 0.25}, {}}, {45, {0.176777, 0}, {0, 0.25}, {0.125, -0.0625}}}},
        {"ANSI34", "Plastic, rubber",
         Lines{{45, {0, 0}, {0, 0.75}, {}},
               {45, {0.0883885, 0}, {0, 0.75}, {}},
               {45, {0.176777, 0}, {0, 0.75}, {}},
               {45, {0.2651655, 0}, {0, 0.75}, {}}}},
        {"ANSI35", "Fire brick, refractory",
         Lines{{45, {0, 0}, {0, 0.25}, {}},
               {45, {0.176777, 0}, {0, 0.25}, {0.3125, -0.0625, 0, -0.0625}}}},
        {"ANSI36", "Marble, slate, glass",
         Lines{{45, {0, 0}, {0.21875, 0.125}, {0.3125, -0.0625, 0, -0.0625}}}},
        {"ANSI37", "Lead, zinc, magnesium",
         Lines{{45, {0, 0}, {0, 0.125}, {}}, {135, {0, 0}, {0, 0.125}, {}}}},
        {"ANSI38", "Aluminum",
         Lines{{45, {0, 0}, {0, 0.125}, {}}, {135, {0, 0}, {0.25, 0.125}, {0.3125, -0.1875}}}},
        {"LINE", "Parallel horizontal lines", Lines{{0, {0, 0}, {0, 0.125}, {}}}},
        {"NET", "Horizontal / vertical grid",
         Lines{{0, {0, 0}, {0, 0.125}, {}}, {90, {0, 0}, {0, 0.125}, {}}}},
        {"NET3", "Network pattern 0-60-120",
         Lines{{0, {0, 0}, {0, 0.125}, {}},
               {60, {0, 0}, {0, 0.125}, {}},
               {120, {0, 0}, {0, 0.125}, {}}}},
        {"DOTS", "A series of dots", Lines{{0, {0, 0}, {0.03125, 0.0625}, {0, -0.0625}}}},
        {"DASH", "Dashed lines", Lines{{0, {0, 0}, {0.125, 0.125}, {0.125, -0.125}}}},
        {"BRICK", "Brick or masonry-type surface",
         Lines{{0, {0, 0}, {0, 0.25}, {}},
               {90, {0, 0}, {0, 0.5}, {0.25, -0.25}},
               {90, {0.25, 0}, {0, 0.5}, {-0.25, 0.25}}}},
        {"SQUARE", "Small aligned squares",
         Lines{{0, {0, 0}, {0, 0.125}, {0.125, -0.125}},
               {90, {0, 0}, {0, 0.125}, {0.125, -0.125}}}},
        {"CROSS", "A series of crosses",
         Lines{{0, {0, 0}, {0.25, 0.25}, {0.125, -0.375}},
               {90, {0.0625, -0.0625}, {0.25, 0.25}, {0.125, -0.375}}}},
        {"EARTH", "Earth or ground (subterranean)",
         Lines{{0, {0, 0}, {0.25, 0.25}, {0.25, -0.25}},
               {0, {0, 0.09375}, {0.25, 0.25}, {0.25, -0.25}},
               {0, {0, 0.1875}, {0.25, 0.25}, {0.25, -0.25}},
               {90, {0.03125, 0.21875}, {0.25, 0.25}, {0.25, -0.25}},
               {90, {0.125, 0.21875}, {0.25, 0.25}, {0.25, -0.25}},
               {90, {0.21875, 0.21875}, {0.25, 0.25}, {0.25, -0.25}}}},
        {"GRASS", "Grass area",
         Lines{{90, {0, 0}, {0.7071067811865476, 0.7071067811865476}, {0.1875, -1.226}},
               {45, {0, 0}, {0, 1}, {0.1875, -0.8125}},
               {135, {0, 0}, {0, 1}, {0.1875, -0.8125}}}},
        {"HONEY", "Honeycomb pattern",
         Lines{{0, {0, 0}, {0.1875, 0.108253}, {0.125, -0.25}},
               {120, {0, 0}, {0.1875, 0.108253}, {0.125, -0.25}},
               {60, {0.125, 0}, {0.1875, 0.108253}, {0.125, -0.25}}}},
        {"ZIGZAG", "Staircase effect",
         Lines{{0, {0, 0}, {0.125, 0.125}, {0.125, -0.125}},
               {90, {0.125, 0}, {0.125, 0.125}, {0.125, -0.125}}}},
        {"AR-CONC", "Random dot and stone pattern",
         Lines{{50, {0, 0}, {6.4, 4}, {2.4, -9.6}},
               {355, {0, 0}, {4.32, 4.8}, {1.92, -8}},
               {100, {1.92, 0.8}, {5.6, 5.28}, {1.6, -8.8}},
               {0, {1.12, 0.32}, {3.36, 2.72}, {0, -6.4}}}},
        {"AR-SAND", "Random dot pattern",
         Lines{{37.5, {0, 0}, {1.792, 1.4592}, {0, -3.52, 0, -2.24}},
               {7.5, {0, 0}, {2.512, 1.1584}, {0, -3.04, 0, -4.96}},
               {-32.5, {0, 0}, {1.456, 2.0992}, {0, -4.32, 0, -1.76}}}},
    };
}

// A drawing without the MEASUREMENT variable counts as inches, and so does one whose value is an
// integer other than 1.
bool metric(const Drawing& drawing) {
    const HVal* v = drawing.header.get("MEASUREMENT");
    return v && v->as_i64() == 1;
}

// Scales lengths and leaves the angle alone. It works in place and keeps no mark of having run, so
// call it once per copy: 0.125 becomes 3.175, and a second call would make that 80.645.
void to_mm(HatchPattern& p) {
    for (PatternLine& l : p.lines) {
        for (double& v : l.origin) v *= kMmPerInch;
        for (double& v : l.delta) v *= kMmPerInch;
        for (double& v : l.dashes) v *= kMmPerInch;
    }
}

void to_mm(Linetype& lt) {
    for (DashElement& e : lt.elements) {
        // The sign carries meaning and survives the scaling: a gap of -0.25 becomes -6.35.
        e.length *= kMmPerInch;
        e.offsetX *= kMmPerInch;
        e.offsetY *= kMmPerInch;
        // A plain dash has no size of its own; embedded text and shapes do.
        if (e.text || e.shape) e.scale *= kMmPerInch;
    }
}

Linetype fenceline() {
    Linetype lt =
        Linetype::simple("FENCELINE1", "Fenceline circle ----0-----0----", {0.25, -0.1, -0.1, 0.5});
    // Index 1 is the first -0.1 gap, so the circle stands in the break after the 0.25 dash.
    // Changing the order of the lengths above would put it on another element. Its size and
    // offsets are in inches too, and to_mm converts them because text is set: 0.1 becomes 2.54.
    DashElement& circle = lt.elements[1];
    circle.text = "o";
    circle.style = "Standard";
    circle.scale = 0.1;
    circle.offsetX = -0.035;
    circle.offsetY = -0.035;
    return lt;
}

} // namespace

std::vector<HatchPattern> standard_patterns() {
    return inch_patterns();
}

std::optional<HatchPattern> pattern(std::string_view name) {
    // The temporary table lives until the loop ends, so an entry can be moved out of it. A plain
    // return of p, which is a reference, would copy.
    for (HatchPattern& p : inch_patterns()) {
        // Names match without regard to ASCII case, so ansi31 finds ANSI31.
        if (zendral_base::utf8::ascii_iequal(p.name, name)) return std::move(p);
    }
    return std::nullopt;
}

std::optional<HatchPattern> pattern_for(const Drawing& drawing, std::string_view name) {
    std::optional<HatchPattern> p = pattern(name);
    // An unknown name stays empty and is not scaled.
    if (p && metric(drawing)) to_mm(*p);
    return p;
}

std::vector<PatternLine> library_lines(const Drawing& drawing, const Hatch& hatch) {
    // A solid fill has no lines, whatever its pattern name says, so this test comes before the
    // lookup.
    if (hatch.solid) return {};
    if (auto p = pattern_for(drawing, hatch.pattern)) return std::move(p->lines);
    // A name that is not in the table falls back to ANSI31, so such a hatch is still drawn with
    // lines, scaled like any other pattern.
    if (auto p = pattern_for(drawing, "ANSI31")) return std::move(p->lines);
    return {};
}

namespace {

bool takes_library_lines(const Entity& e) {
    // Null for an entity of another kind, which the return below turns into false. A hatch that
    // already carries lines is left out too, so its own lines are not overwritten.
    const Hatch* h = e.kind.get<Hatch>();
    return h != nullptr && !h->solid && h->patternLines.empty();
}

std::size_t keep_lines_in(const Drawing& drawing, EntityStore& store) {
    // Handles are gathered first and the changes made afterwards, because modify changes the store
    // that the loop is walking.
    std::vector<Handle> hatches;
    for (const EntityPtr& e : store)
        if (takes_library_lines(*e)) hatches.push_back(e->handle);
    for (Handle h : hatches) {
        store.modify(h, [&](Entity& e) {
            // The dereference relies on the selection above: each handle came from an entity of
            // this store that held a Hatch.
            Hatch& hatch = *e.kind.get<Hatch>();
            hatch.patternLines = library_lines(drawing, hatch);
        });
    }
    return hatches.size();
}

} // namespace

std::size_t keep_hatch_lines(Drawing& drawing) {
    // The lines are sized by the drawing's header alone, which this leaves as
    // it is; the stores are changed copy-on-write.
    const Drawing& units = drawing;
    std::size_t changed = keep_lines_in(units, drawing.model);
    for (Layout& layout : drawing.layouts) changed += keep_lines_in(units, layout.entities);
    for (auto& entry : drawing.blocks) {
        const EntityStore& entities = entry.second->entities;
        // Looks through the block read-only first, so make_mut is not called for blocks that have
        // nothing to fill.
        const bool any = std::any_of(entities.begin(), entities.end(),
                                     [](const EntityPtr& e) { return takes_library_lines(*e); });
        if (any) changed += keep_lines_in(units, make_mut(entry.second).entities);
    }
    return changed;
}

std::vector<Linetype> standard_linetypes() {
    using L = Linetype;
    // Lengths in inches, with the same signs as hatch dashes: positive is drawn, zero is a dot,
    // negative is a gap. DASHDOT repeats every 0.5 + 0.25 + 0 + 0.25 = 1 inch, and DASHDOT2 every
    // 0.5.
    return {
        L::simple("BORDER", "Border __ __ . __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0, -0.25}),
        L::simple("CENTER", "Center ____ _ ____ _ ____", {1.25, -0.25, 0.25, -0.25}),
        L::simple("CENTER2", "Center (.5x) ___ _ ___ _", {0.75, -0.125, 0.125, -0.125}),
        L::simple("CENTERX2", "Center (2x) ________  __  ________", {2.5, -0.5, 0.5, -0.5}),
        L::simple("DASHDOT", "Dash dot __ . __ . __ .", {0.5, -0.25, 0, -0.25}),
        L::simple("DASHDOT2", "Dash dot (.5x) _._._._.", {0.25, -0.125, 0, -0.125}),
        L::simple("DASHED", "Dashed __ __ __ __", {0.5, -0.25}),
        L::simple("DASHED2", "Dashed (.5x) _ _ _ _ _", {0.25, -0.125}),
        L::simple("DASHEDX2", "Dashed (2x) ____  ____  ____", {1, -0.5}),
        L::simple("DIVIDE", "Divide ____ . . ____ . .", {0.5, -0.25, 0, -0.25, 0, -0.25}),
        L::simple("DOT", "Dot . . . . . . . .", {0, -0.25}),
        L::simple("DOT2", "Dot (.5x) ........", {0, -0.125}),
        L::simple("HIDDEN", "Hidden __ __ __ __", {0.25, -0.125}),
        L::simple("HIDDEN2", "Hidden (.5x) _ _ _ _ _", {0.125, -0.0625}),
        L::simple("HIDDENX2", "Hidden (2x) ____ ____ ____", {0.5, -0.25}),
        L::simple("PHANTOM", "Phantom ______  __  __  ______",
                  {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}),
        L::simple("PHANTOM2", "Phantom (.5x) ___ _ _ ___",
                  {0.625, -0.125, 0.125, -0.125, 0.125, -0.125}),
        fenceline(),
        L::simple("ZIGZAG", "Zig zag /\\/\\/\\/\\/", {0.0001, -0.2, 0.0001, -0.2}),
    };
}

std::vector<Linetype> standard_linetypes_for(const Drawing& drawing) {
    std::vector<Linetype> lts = standard_linetypes();
    if (metric(drawing)) {
        // Works on the fresh copy made above. HIDDEN, 0.25 and -0.125, comes out as 6.35 and
        // -3.175.
        for (Linetype& lt : lts) to_mm(lt);
    }
    return lts;
}

} // namespace zendral_model::library
