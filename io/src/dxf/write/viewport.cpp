// Entity records of viewports (with the overall paper viewport of a layout),
// raster images and tables.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dxf/ext/write.hpp"
#include "dxf/image.hpp"
#include "dxf/kept/records.hpp"
#include "dxf/kept/table_cells.hpp"
#include "dxf/table.hpp"
#include "dxf/write/common.hpp"
#include "dxf/write/records.hpp"
#include "dxf/write/util.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_render/paper.hpp"

namespace zendral_io::dxf_write {

namespace utf8 = zendral_base::utf8;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_geom::Vec2;
using zendral_geom::Vec3;

namespace {

// Rows and columns beyond these are not written.
constexpr std::size_t kMaxRowsCols = 10000;
// Above this many cells no cell counts as covered by a merge.
constexpr std::size_t kMaxCoveredGrid = 1'000'000;
constexpr std::int64_t kMaxSpan = 32767;

// The viewport that stands for the layout's own paper-space view; it goes
// before the layout's first viewport.
void paper_viewport(W& w, Vec2 sheet, std::string_view owner) {
    const double width = sheet.x;
    const double height = sheet.y;
    w.s(0, "VIEWPORT");
    w.s(5, w.allocate_hex());
    w.s(330, owner);
    w.s(100, "AcDbEntity");
    w.i(67, 1);
    w.s(8, "0");
    w.s(100, "AcDbViewport");
    w.p(10, Vec3{width / 2, height / 2, 0.0});
    w.f(40, width);
    w.f(41, height);
    w.i(68, 1);
    w.i(69, 1);
    w.p2(12, width / 2, height / 2);
    w.f(45, height);
    w.i(90, 32768);
    w.s(1001, "ZENDRAL");
    w.s(1000, "PAPERVIEW");
}

// For the first min(rows, 10000) by min(columns, 10000) cells: whether the
// cell lies inside another cell's merge span (the merging cell itself is not
// covered). Spans of 0 count as 1. Coverage is counted with a difference
// grid, so overlapping large spans cost no more than the grid itself.
std::vector<std::vector<bool>> covered_cells(const zendral_model::Table& t, std::size_t rmin,
                                             std::size_t cmin) {
    std::vector<std::vector<bool>> out(rmin);
    if (rmin * cmin > kMaxCoveredGrid || rmin == 0 || cmin == 0) return out;

    std::vector<std::vector<std::int64_t>> diff(rmin + 1, std::vector<std::int64_t>(cmin + 1, 0));
    std::vector<std::vector<bool>> merging(rmin, std::vector<bool>(cmin, false));
    for (std::size_t i = 0; i < rmin && i < t.cells.size(); ++i) {
        for (std::size_t j = 0; j < cmin && j < t.cells[i].size(); ++j) {
            const auto& merged = t.cells[i][j].merged;
            if (!merged) continue;
            const std::size_t rs = std::max<std::size_t>(merged->first, 1);
            const std::size_t cs = std::max<std::size_t>(merged->second, 1);
            const std::size_t r_end = std::min(rmin, i + rs);
            const std::size_t c_end = std::min(cmin, j + cs);
            ++diff[i][j];
            --diff[i][c_end];
            --diff[r_end][j];
            ++diff[r_end][c_end];
            merging[i][j] = true;
        }
    }
    std::vector<std::int64_t> above(cmin, 0);
    for (std::size_t i = 0; i < rmin; ++i) {
        out[i].assign(cmin, false);
        std::int64_t row = 0;
        for (std::size_t j = 0; j < cmin; ++j) {
            row += diff[i][j];
            above[j] += row;
            out[i][j] = above[j] - (merging[i][j] ? 1 : 0) > 0;
        }
    }
    return out;
}

// The groups kept of a cell as the file gave them, when the cell still holds
// what it held then and lies under no other cell's merge: the block of a
// block cell and the attribute definitions of that block as the records this
// save writes for them. False, with nothing written, when the kept groups do
// not stand for the cell, or name a block the save does not write.
bool kept_cell(W& w, const Ctx& ctx, const Drawing& drawing, const zendral_model::TableCell& cell) {
    if (!cell.kept_applies()) return false;
    std::optional<std::vector<zendral_dxf::Tag>> groups = dxf_table::kept_groups(*cell.kept);
    if (!groups) return false;
    const bool block_cell = dxf_table::is_block_cell(*groups);
    std::string block_record;
    const zendral_model::Block* block = nullptr;
    if (block_cell) {
        const auto it = ctx.block_handles.find(utf8::ascii_upper(cell.kept->block));
        if (cell.kept->block.empty() || it == ctx.block_handles.end()) return false;
        block_record = it->second;
        if (const auto* found = drawing.block(cell.kept->block)) block = found->get();
    }
    // An attribute definition keeps its handle in the block it belongs to.
    const auto attribute_definition = [&](std::string_view text) -> std::string {
        const auto h = zendral_model::Handle::parse_hex(text);
        if (block == nullptr || !h) return "0";
        const zendral_model::EntityPtr* e = block->entities.get(*h);
        if (e == nullptr || (*e)->kind.id() != zendral_model::KindId::AttDef) return "0";
        return h->hex();
    };
    bool block_pointer = block_cell;
    for (zendral_dxf::Tag& t : *groups) {
        if (dxf_raw::pointer_code(t.code)) {
            std::string handle = "0";
            if (block_pointer && t.code == 340) {
                handle = block_record;
                block_pointer = false;
            } else if (block_cell && t.code == 331) {
                handle = attribute_definition(t.str());
            }
            t.value = zendral_dxf::Value{zendral_dxf::Value::Str{std::move(handle)}};
        }
        w.tags.push_back(std::move(t));
    }
    return true;
}

void table_cell(W& w, const Ctx& ctx, const Drawing& drawing, const zendral_model::TableCell* cell,
                bool covered) {
    if (cell != nullptr && !covered && kept_cell(w, ctx, drawing, *cell)) return;
    const bool merged = cell != nullptr && cell->merged && cell->merged->first != 0 &&
                        cell->merged->second != 0 &&
                        !(cell->merged->first == 1 && cell->merged->second == 1);
    w.i(171, 1);
    w.i(172, 0);
    w.i(173, covered || merged ? 1 : 0);
    w.i(174, 0);
    if (covered) {
        w.i(175, 0);
        w.i(176, 0);
    } else if (merged) {
        w.i(175, std::min<std::int64_t>(cell->merged->second, kMaxSpan));
        w.i(176, std::min<std::int64_t>(cell->merged->first, kMaxSpan));
    } else {
        w.i(175, 1);
        w.i(176, 1);
    }
    const bool height = cell != nullptr && cell->textHeight && *cell->textHeight > 0.0 &&
                        std::isfinite(*cell->textHeight);
    // What the cell sets over its cell style, with the flags that name it.
    const zendral_model::CellOverrides none;
    const zendral_model::CellOverrides& overrides = cell != nullptr ? cell->overrides : none;
    w.i(91, dxf_table::override_flags(overrides));
    w.i(178, 0);
    w.f(145, 0.0);
    for (zendral_dxf::Tag& t : dxf_table::override_groups(overrides))
        w.tags.push_back(std::move(t));
    if (height) w.f(140, *cell->textHeight);

    // Long text goes out as 2 groups of 250 characters, the rest as 1.
    const std::string_view text = cell != nullptr ? std::string_view(cell->text) : "";
    const std::vector<std::string_view> parts = pieces(text, kPieceChars);
    for (std::size_t k = 0; k + 1 < parts.size(); ++k) w.s(2, parts[k]);
    w.s(1, parts.back());
}

} // namespace

void record(W& w, const Drawing& drawing, const Entity& e, const zendral_model::Viewport& v,
            std::string_view owner, bool paper, const Ctx& ctx) {
    if (const auto it = ctx.viewport_layouts.find(e.handle);
        it != ctx.viewport_layouts.end() && it->second < drawing.layouts.size()) {
        const std::optional<zendral_render::paper::Sheet> sheet =
            zendral_render::paper::sheet(drawing, drawing.layouts[it->second].name);
        paper_viewport(w, sheet ? sheet->size : Vec2{12.0, 9.0}, owner);
    }

    const bool clip = v.clip && *v.clip != e.handle && drawing.entity(*v.clip) != nullptr;

    w.s(0, "VIEWPORT");
    common_x(w, e, owner, paper, "AcDbViewport");
    w.p(10, v.center);
    w.f(40, v.width);
    w.f(41, v.height);
    // The status counts viewports on screen; 1 is the paper view's number.
    std::int64_t status = 0;
    if (v.on) status = v.id == 0 ? 1 : std::min<std::int64_t>(v.id, 32767);
    w.i(68, status);
    w.i(69, v.id);
    w.p2(12, v.viewCenter.x, v.viewCenter.y);
    // What the file gave beyond the model goes back as read, each group
    // where the record's order has it: the view in model space and its
    // clipping before the view height, the snap and twist angles and the
    // zoom precision after it, the rest after the frozen layers. Its
    // pointers still name the records of the file read: the pass that puts
    // kept data back gives them the handles this file writes those under.
    const auto kept = [&](const auto& where) {
        for (const zendral_model::RawTag& g : v.kept)
            if (where(g.code)) w.tags.push_back(dxf_raw::tag(g));
    };
    const auto view_group = [](std::int32_t c) {
        return (c >= 13 && c <= 37) || (c >= 42 && c <= 44);
    };
    const auto angle_group = [](std::int32_t c) { return c == 50 || c == 51 || c == 72; };
    kept(view_group);
    w.f(45, v.viewHeight);
    kept(angle_group);
    w.i(90, 32768 + (v.locked ? 16384 : 0) + (clip ? 65536 : 0) + (v.on ? 0 : 131072) +
                std::int64_t{v.keptFlags});
    if (clip) w.s(340, v.clip->hex());
    // Frozen layers go in group 331, one handle per layer record, where
    // other DXF readers look for them.
    for (const std::string& name : v.frozenLayers) {
        const auto layer = w.layer_handles.find(utf8::ascii_upper(name));
        if (layer != w.layer_handles.end()) w.s(331, layer->second);
    }
    kept([&](std::int32_t c) { return !view_group(c) && !angle_group(c); });

    // The extended data keeps every frozen name, also those without a layer
    // record, and the per-viewport colours that DXF has no groups for.
    if (!v.frozenLayers.empty()) {
        w.s(1001, "ZENDRAL");
        append(w, dxf_ext::frozen_xdata(v.frozenLayers));
    }
    if (!v.layerColors.empty()) {
        if (v.frozenLayers.empty()) w.s(1001, "ZENDRAL");
        append(w, dxf_ext::layer_colors_xdata(v.layerColors));
    }
}

void record(W& w, const Drawing& /*drawing*/, const Entity& e, const zendral_model::Image& image,
            std::string_view owner, bool paper, const Ctx& ctx) {
    // An image the plan does not know has no definition to point at.
    const auto it = ctx.image_plan.images.find(e.handle);
    if (it == ctx.image_plan.images.end()) return;
    w.s(0, "IMAGE");
    common_x(w, e, owner, paper, "AcDbRasterImage");
    append(w, dxf_image::entity_tags(image, it->second.first, it->second.second));
}

void record(W& w, const Drawing& drawing, const Entity& e, const zendral_model::Table& t,
            std::string_view owner, bool paper, const Ctx& ctx) {
    // A table is a reference to its generated block; without one there is
    // nothing to refer to.
    const auto block = ctx.table_blocks.find(e.handle);
    if (block == ctx.table_blocks.end()) return;
    const std::size_t rows = std::min(t.rowHeights.size(), kMaxRowsCols);
    const std::size_t cols = std::min(t.colWidths.size(), kMaxRowsCols);

    w.s(0, "ACAD_TABLE");
    common_x(w, e, owner, paper, "AcDbBlockReference");
    w.s(2, block->second.first);
    w.p(10, t.insert);
    // A table drawn by its kept block is placed as a reference to it: its
    // scale, when not 1, and its turn as the table's direction.
    Vec3 direction{1.0, 0.0, 0.0};
    if (const std::optional<zendral_model::TableKeptBlock>& kept = t.keptBlock) {
        if (kept->scale != Vec3{1.0, 1.0, 1.0}) {
            w.f(41, kept->scale.x);
            w.f(42, kept->scale.y);
            w.f(43, kept->scale.z);
        }
        if (kept->rotation != 0.0)
            direction = {std::cos(kept->rotation), std::sin(kept->rotation), 0.0};
    }
    w.s(100, "AcDbTable");
    w.i(280, 0);
    w.s(342, Ctx::named(ctx.table_styles, t.style));
    w.s(343, block->second.second);
    w.p(11, direction);
    w.i(90, 0);
    w.i(91, static_cast<std::int64_t>(rows));
    w.i(92, static_cast<std::int64_t>(cols));
    // The text heights the table itself sets for its kinds of rows go back
    // as they were read, with the flags that announce them.
    const std::optional<zendral_model::TableTextHeights>& heights = t.keptTextHeights;
    const std::optional<zendral_model::TableKeptOverrides>& kept = t.keptOverrides;
    const zendral_model::TableMargins& margins = t.margins;
    w.i(93, (heights ? heights->flags : 0) | (kept ? kept->flags : 0) |
                (margins.horizontal ? dxf_table::kHorizontalMarginFlag : 0) |
                (margins.vertical ? dxf_table::kVerticalMarginFlag : 0));
    w.i(94, kept ? kept->borderColors : 0);
    w.i(95, kept ? kept->borderLineweights : 0);
    w.i(96, kept ? kept->borderVisibility : 0);
    // The margins the table sets over its style, then what else it set as
    // it was read, then the heights of its kinds of rows.
    if (margins.horizontal) w.f(40, *margins.horizontal);
    if (margins.vertical) w.f(41, *margins.vertical);
    if (kept)
        if (std::optional<std::vector<zendral_dxf::Tag>> groups =
                dxf_table::unpack_groups(kept->groups))
            for (zendral_dxf::Tag& g : *groups) w.tags.push_back(std::move(g));
    if (heights)
        for (const double h : heights->heights) w.f(140, h);
    for (std::size_t r = 0; r < rows; ++r) w.f(141, t.rowHeights[r]);
    for (std::size_t c = 0; c < cols; ++c) w.f(142, t.colWidths[c]);

    // A dozen groups a cell, up to a million cells: written as the bytes are.
    // The table lives in the drawing being saved, which outlives the run; the
    // run's context lives until its last piece is written.
    if (rows > 0 && cols > 0) {
        w.defer({.write =
                     [&t, &ctx, &drawing, rows, cols](W& out, const std::function<void()>& flush) {
                         const std::vector<std::vector<bool>> covered = covered_cells(t, rows, cols);
                         for (std::size_t r = 0; r < rows; ++r) {
                             for (std::size_t c = 0; c < cols; ++c) {
                                 const zendral_model::TableCell* cell =
                                     r < t.cells.size() && c < t.cells[r].size() ? &t.cells[r][c]
                                                                                 : nullptr;
                                 table_cell(out, ctx, drawing, cell,
                                            c < covered[r].size() && covered[r][c]);
                             }
                             flush();
                         }
                     },
                 .records = false,
                 .types = {}});
    }

    w.s(1001, "ZENDRAL");
    w.s(1000, "TABLE");
    w.i(1070, t.title ? 1 : 0);
    w.i(1070, t.header ? 1 : 0);
    w.f(1040, t.textHeight);
    w.s(1000, t.style);
    for (const std::string& text : dxf_table::table_xdata(t)) w.s(1000, text);
}

} // namespace zendral_io::dxf_write
