// Editing an associative array after it was made: finding the array behind a
// handle, placing and picking its items, regenerating its block from changed
// parameters, moving its base point, turning objects into a replacement
// block, dropping anonymous blocks nothing uses any more, and the JSON runner
// of ARRAYEDIT built from them.
//
// The array reference keeps its handle through every edit: an edit makes a
// new array block and points the reference at it.
//
//   auto view = edit::array_of(drawing, handle);          // reference, block, params
//   ArrayParams p = view->params;
//   std::get<RectArray>(p.kind).cols = 5;
//   edit::rebuild(session, handle, std::move(p));         // new "*U" block
//   s.execute("arrayedit", {{"handle", "2F"}, {"cols", 5}});   // {"handle": "2F"}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/array.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::array::edit {

// An item's address: column (or position around a polar ring), row (ring)
// and level. Written [i, j, level] in JSON.
struct Address {
    std::uint32_t i = 0;
    std::uint32_t j = 0;
    std::uint32_t level = 0;
    friend bool operator==(const Address&, const Address&) = default;
};

// An array as the editing operations see it: a copy of the reference's
// payload, its array block (shared) and a copy of its parameters with the
// block names synchronised.
struct ArrayView {
    zendral_model::Insert reference;
    std::shared_ptr<const zendral_model::Block> block;
    zendral_model::ArrayParams params;
};

// The array behind a handle of model space or a layout. "No such object.",
// "The object is not an associative array.", "The array's block is missing.".
EngineResult<ArrayView> array_of(const zendral_model::Drawing& drawing,
                                 zendral_model::Handle handle);

// The reference's placement P: array-block coordinates into the drawing
// (the reference's transform with the array block's base point).
zendral_geom::Mat3 placement(const ArrayView& view);
// True when P's linear part has a determinant below 1e-300 in magnitude or
// not finite: such an array can't be rebased or take replacement objects.
bool zero_scale(const zendral_geom::Mat3& m);

// The item's placement: a turn about the origin by the item's rotation, then
// the move to the item's (x, y); maps coordinates measured from the item
// block's base point into the array block. "The array has no such item.".
EngineResult<zendral_geom::Mat3> item_place(const zendral_model::ArrayParams& params,
                                            Address address);

// The item under a pick point (drawing coordinates): the item whose box,
// grown by `tolerance`, holds the point and whose box centre lies nearest
// (the earlier item on a tie within 1e-12). None when no item is there, the
// handle is no usable array, or an item's block is missing.
std::optional<Address> item_at(const zendral_model::Drawing& drawing,
                               zendral_model::Handle handle, zendral_geom::Vec2 point,
                               double tolerance);

// The centre of the displayed bounds of the objects found (model space, then
// layouts); (0, 0) when none has bounds or the centre is not finite.
zendral_geom::Vec2 centroid(const zendral_model::Drawing& drawing,
                            const std::vector<zendral_model::Handle>& handles);

// Regenerates the array block from new parameters: a new "*U" block with one
// item reference per item, the reference pointed at it (and moved to
// `insertion` when given, z kept), then the old array block, the old source
// block and the old replacement blocks dropped when nothing uses them.
// "The array parameters are not valid.", "The array's source block is
// missing.", the MAXARRAY message. Checks everything before it changes
// anything: a failure leaves the drawing as it was.
EngineResult<void> rebuild(Session& session, zendral_model::Handle handle,
                           zendral_model::ArrayParams params,
                           std::optional<zendral_geom::Vec2> insertion = std::nullopt);

// Moves the array's base point (the reference's insertion point) to a point
// of the drawing: the source block is copied with its base point moved to
// the source point that item [0, 0, 0] draws there, a polar centre follows
// so that it stays in place, and the array is rebuilt. "The array's scale is
// zero.", "Requires a valid base point.", "The array's source block is
// missing.", and the errors of `rebuild`. A failure leaves the drawing as it
// was.
EngineResult<void> rebase(Session& session, zendral_model::Handle handle,
                          zendral_geom::Vec2 base);

// A new "*U" block of copies of the objects (the array reference itself left
// out), carried into the array block's coordinates, whose base point is the
// given drawing point likewise carried; gives its name. The objects stay as
// they are. "The array's scale is zero.", "Select objects other than the
// array.", "An array's items can't contain the array itself.", "The objects
// nest block references too deeply (more than 16 levels).".
EngineResult<std::string> block_from(Session& session, zendral_model::Handle handle,
                                     const std::vector<zendral_model::Handle>& objects,
                                     zendral_geom::Vec2 base);

// Removes, in order, each listed anonymous block ("*" first) that nothing
// uses: no block reference or block-content multileader of any space or
// block names it, and no array's parameters name it as their source (names
// compared ignoring ASCII letter case). Other names are left alone.
void drop_unused(zendral_model::Drawing& drawing, const std::vector<std::string>& names);

// True when the entity is a block reference that reaches one of the named
// blocks through its block and the block references inside it (names
// compared ignoring ASCII case; nothing expanded deeper than 16).
bool refers_to(const zendral_model::Drawing& drawing, const zendral_model::EntityKind& kind,
               const std::vector<std::string>& names);

// --- The JSON runner of ARRAYEDIT ---

// {handle, reset?, replace?: {handles, base?, items: [[i, j, level]…] |
// "source"}, base?, cols?, rows?, colSpacing?, rowSpacing?, axisAngle?,
// rowElevation?, levels?, levelSpacing?, items?, angle?, angleBetween?,
// rotate?, center?, source?: {item?}} → {handle, source? (the placed copies)}.
// Steps run in that order, each reading the array afresh. A failure leaves
// the drawing as it was.
EngineResult<JsonValue> run_arrayedit(Session& session, const nlohmann::json& args);

// Applies the layout keys of the argument that fit the array's kind to the
// parameters; `inverse` carries a "center" point into the array block.
// Bad parameters name the key; the fill-angle messages pass through.
EngineResult<void> apply_params(zendral_model::ArrayParams& params, const nlohmann::json& args,
                                const zendral_geom::Mat3& inverse);

// None when the key is missing or null, the finite number it holds, else the
// bad parameter "`key` must be a number".
EngineResult<std::optional<double>> num_param(const nlohmann::json& args, std::string_view key);

// An address from [i, j?, level?]: i must be an integer from 0 below 2^32;
// a missing or unusable j or level reads as 0; further elements are ignored.
std::optional<Address> item_param(const nlohmann::json& value);

// A fill angle in degrees: "Requires a fill angle between -360 and 360
// degrees (not 0)." for a magnitude below 1e-9 or above 360.000000001, else
// the value clamped to [-360, 360].
EngineResult<double> fill_angle(double degrees);

// The fill angle of `items` items spaced `between` degrees apart: a full
// turn (signed) when they close the circle, else between × max(items − 1, 1).
// "Requires a nonzero angle.", "The items would span more than 360 degrees;
// enter a smaller angle or fewer items.".
EngineResult<double> fill_from_between(std::uint32_t items, double between);

} // namespace zendral_engine::cmd::array::edit
