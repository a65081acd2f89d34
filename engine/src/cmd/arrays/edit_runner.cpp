// ARRAYEDIT by JSON: one call edits one associative array in a fixed order
// (restore replaced items, replace items or the source, move the base point,
// change the layout, open the source for editing), each step reading the
// array afresh so that it sees what the steps before it did.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/arrays/source_edit.hpp"
#include "zendral_engine/cmd/arrays/edit.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::cmd::array::edit {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_model::ArrayParams;
using zendral_model::Handle;

namespace {

// A pipeline over one array handle: small helpers read the arguments, and each stage hands new
// parameters to rebuild() or a new base point to rebase(). Those give the array a new block, so a
// view read before a stage is out of date after it and has to be fetched again. Restoring comes
// before replacing, since it would otherwise wipe out the replacements just made. The functions
// after the run turn JSON values and angles into parameters and hold no state of their own.
constexpr std::string_view kArreditCmd = "arrayedit";
constexpr double kArreditDegree = 0.017453292519943295;
constexpr std::size_t kArreditMaxReplaced = 10'000'000;

// Treats a missing key, a null value and arguments that are not an object alike, as nothing given.
// The pointer leads into `args` and is good only while that lives.
const json* arredit_member(const json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    const auto it = args.find(key);
    if (it == args.end() || it->is_null()) return nullptr;
    return &*it;
}

// A JSON integer from 0 up to 2^32 - 1, however it is stored.
std::optional<std::uint32_t> arredit_u32(const json& v) {
    // The unsigned test comes first because is_number_integer() is true for unsigned values as
    // well, and 2^64 - 1 read as a signed number would come out as -1.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n <= 0xFFFFFFFFull) return static_cast<std::uint32_t>(n);
        return std::nullopt;
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n >= 0 && n <= 0xFFFFFFFFll) return static_cast<std::uint32_t>(n);
    }
    // A float ends here even when it is whole, so 3.0 is refused where 3 is accepted.
    return std::nullopt;
}

// A count key: absent (or null) leaves the count alone; anything but an
// integer from 1 to 2^32 - 1 fails naming the key.
EngineResult<void> arredit_count(const json& args, std::string_view key, std::uint32_t& out) {
    const json* v = arredit_member(args, key);
    if (!v) return {};
    const auto n = arredit_u32(*v);
    if (!n || *n == 0)
        return fail(bad(kArreditCmd, "`" + std::string(key) + "` must be a whole number of at least 1"));
    out = *n;
    return {};
}

EngineResult<void> arredit_number(const json& args, std::string_view key, double& out,
                                  double factor = 1.0) {
    auto n = num_param(args, key);
    if (!n) return fail(n.error());
    // Without the key `out` keeps its value. The factor converts units on the way in: an axisAngle
    // of 90 is stored as about 1.5708 radians.
    if (*n) out = **n * factor;
    return {};
}

json arredit_hexes(const std::vector<Handle>& handles) {
    json list = json::array();
    for (Handle h : handles) list.push_back(h.hex());
    return list;
}

bool arredit_is_source_word(const json& v) {
    if (!v.is_string()) return false;
    const std::string& s = v.get_ref<const std::string&>();
    static constexpr std::string_view kWord = "source";
    if (s.size() != kWord.size()) return false;
    // Only the letters A to Z are folded, by adding 32, so "SOURCE" and "Source" match whatever
    // the locale.
    for (std::size_t k = 0; k < s.size(); ++k) {
        const char c = s[k] >= 'A' && s[k] <= 'Z' ? static_cast<char>(s[k] + 32) : s[k];
        if (c != kWord[k]) return false;
    }
    return true;
}

EngineResult<ArrayView> arredit_view(const Session& session, Handle handle) {
    auto state = session.state();
    if (!state) return fail(state.error());
    return array_of(*(*state)->drawing, handle);
}

// Step 6: a block made of the replacement objects, shown at the listed
// items or made the source.
EngineResult<void> arredit_replace(Session& session, Handle handle, const json& replace) {
    auto objects = targets(replace, session.selection());
    if (!objects) return fail(objects.error());
    std::optional<Vec2> base = point_param(replace, "base");
    if (!base) {
        auto state = session.state();
        if (!state) return fail(state.error());
        base = centroid(*(*state)->drawing, *objects);
    }
    // From here the drawing holds a block that nothing refers to yet. If a later check fails, such
    // as one on a malformed item number, it is the all_or_nothing() around the run that takes the
    // block out again.
    auto made = block_from(session, handle, *objects, *base);
    if (!made) return fail(made.error());
    auto view = arredit_view(session, handle);
    if (!view) return fail(view.error());
    ArrayParams params = std::move(view->params);

    const json* items = arredit_member(replace, "items");
    if (items && arredit_is_source_word(*items)) {
        params.source = *made;
    } else if (items && items->is_array()) {
        std::size_t taken = 0;
        for (const json& element : *items) {
            if (taken++ == kArreditMaxReplaced) break;
            const auto address = item_param(element);
            if (!address)
                return fail(bad(kArreditCmd, "`replace.items` holds [i, j, level] item numbers"));
            // Added to the replacements the array already has, so earlier ones stay unless `reset`
            // cleared them first.
            params.replaced.push_back({address->i, address->j, address->level, *made});
        }
    } else {
        return fail(bad(kArreditCmd, "`replace.items` must be a list of [i, j, level] or \"source\""));
    }
    return rebuild(session, handle, std::move(params));
}

EngineResult<JsonValue> arredit_run(Session& session, const json& args) {
    const json* given = arredit_member(args, "handle");
    const std::optional<Handle> handle = given ? handle_value(*given) : std::nullopt;
    if (!handle) return fail(bad(kArreditCmd, "`handle` (the array) is required"));
    if (auto refused = refuse_while_editing(session); !refused) return fail(refused.error());

    auto view = arredit_view(session, *handle);
    if (!view) return fail(view.error());
    const Mat3 p = placement(*view);
    const std::optional<Mat3> inverse = p.inverse();
    // With a zero scale there is no way back from drawing to array coordinates, so the call ends
    // here, before any stage has run.
    if (zero_scale(p) || !inverse) return fail(EngineError::message(UserText("The array's scale is zero.")));

    if (const json* reset = arredit_member(args, "reset"); reset && *reset == true) {
        auto now = arredit_view(session, *handle);
        if (!now) return fail(now.error());
        now->params.replaced.clear();
        if (auto done = rebuild(session, *handle, std::move(now->params)); !done)
            return fail(done.error());
    }
    if (const json* replace = arredit_member(args, "replace")) {
        if (auto done = arredit_replace(session, *handle, *replace); !done) return fail(done.error());
    }
    if (const auto base = point_param(args, "base")) {
        if (auto done = rebase(session, *handle, *base); !done) return fail(done.error());
    }
    {
        auto now = arredit_view(session, *handle);
        if (!now) return fail(now.error());
        ArrayParams changed = now->params;
        if (auto applied = apply_params(changed, args, *inverse); !applied)
            return fail(applied.error());
        // A call that only replaces items or moves the base point leaves the layout equal, and
        // skipping the rebuild then saves regenerating the items into yet another block.
        if (!(changed == now->params)) {
            if (auto done = rebuild(session, *handle, std::move(changed)); !done)
                return fail(done.error());
        }
    }

    json result{{"handle", handle->hex()}};
    if (const json* source = arredit_member(args, "source")) {
        Address item;
        // The source is opened last, on the array as the earlier stages left it. The contains()
        // test must precede the lookup, because operator[] on a const JSON object requires the key
        // to be there.
        if (source->is_object() && source->contains("item")) {
            const auto address = item_param((*source)["item"]);
            if (!address) return fail(bad(kArreditCmd, "`source.item` is [i, j, level]"));
            item = *address;
        }
        auto copies = open_source(session, *handle, item.i, item.j, item.level);
        if (!copies) return fail(copies.error());
        result["source"] = arredit_hexes(*copies);
    }
    return JsonValue(std::move(result));
}

} // namespace

// There are three outcomes to tell apart: an error for a value that is present but no finite
// number, an empty optional for an absent key, and the number itself.
EngineResult<std::optional<double>> num_param(const json& args, std::string_view key) {
    const json* v = arredit_member(args, key);
    if (!v) return std::optional<double>{};
    if (v->is_number()) {
        const double n = v->get<double>();
        if (std::isfinite(n)) return std::optional<double>{n};
    }
    return fail(bad(kArreditCmd, "`" + std::string(key) + "` must be a number"));
}

std::optional<Address> item_param(const json& value) {
    if (!value.is_array() || value.empty()) return std::nullopt;
    const auto i = arredit_u32(value[0]);
    if (!i) return std::nullopt;
    Address out{*i, 0, 0};
    // Only i is required: [3] gives (3, 0, 0) and [3, 1] gives (3, 1, 0). A j or level that is not
    // a whole number in range also counts as 0.
    if (value.size() > 1) out.j = arredit_u32(value[1]).value_or(0);
    if (value.size() > 2) out.level = arredit_u32(value[2]).value_or(0);
    return out;
}

EngineResult<double> fill_angle(double degrees) {
    const double size = std::abs(degrees);
    // Written as a negated test so that NaN fails it too. The small margin above 360 admits
    // rounding noise, which the clamp then removes: 360.0000000005 becomes exactly 360.
    if (!(size >= 1e-9) || size > 360.000000001)
        return fail(EngineError::message(UserText("Requires a fill angle between -360 and 360 degrees (not 0).")));
    return std::clamp(degrees, -360.0, 360.0);
}

EngineResult<double> fill_from_between(std::uint32_t items, double between) {
    if (!(std::abs(between) >= 1e-9)) return fail(EngineError::message(UserText("Requires a nonzero angle.")));
    // Items that close the circle fill all of it, as there is a gap after the last one too: 6
    // items 60 degrees apart give 360, not 300. Otherwise the fill spans the gaps from first to
    // last, so 6 items at 30 give 150. A single item takes the angle itself. The sign of `between`
    // is kept in each case.
    if (std::abs(std::abs(between) * items - 360.0) < 1e-9) return std::copysign(360.0, between);
    const double fill = between * std::max<double>(static_cast<double>(items) - 1.0, 1.0);
    if (!(std::abs(fill) <= 360.000000001))
        return fail(EngineError::message(UserText(
            "The items would span more than 360 degrees; enter a smaller angle or fewer items.")));
    return fill;
}

EngineResult<void> apply_params(ArrayParams& params, const json& args, const Mat3& inverse) {
    // Values are written into `params` as they are read, so an error midway leaves it partly
    // changed. Pass a copy and discard it on failure, as arredit_run() does.
    if (auto r = arredit_count(args, "levels", params.levels); !r) return r;
    if (auto r = arredit_number(args, "levelSpacing", params.level_spacing); !r) return r;
    if (auto* rect = std::get_if<zendral_model::RectArray>(&params.kind)) {
        if (auto r = arredit_count(args, "cols", rect->cols); !r) return r;
        if (auto r = arredit_count(args, "rows", rect->rows); !r) return r;
        if (auto r = arredit_number(args, "colSpacing", rect->col_spacing); !r) return r;
        if (auto r = arredit_number(args, "rowSpacing", rect->row_spacing); !r) return r;
        if (auto r = arredit_number(args, "axisAngle", rect->axis_angle, kArreditDegree); !r)
            return r;
        if (auto r = arredit_number(args, "rowElevation", rect->row_elevation); !r) return r;
        return {};
    }
    auto& polar = std::get<zendral_model::PolarArray>(params.kind);
    if (auto r = arredit_count(args, "items", polar.items); !r) return r;
    if (auto r = arredit_count(args, "rows", polar.rows); !r) return r;
    if (auto r = arredit_number(args, "rowSpacing", polar.row_spacing); !r) return r;
    if (auto r = arredit_number(args, "rowElevation", polar.row_elevation); !r) return r;
    auto angle = num_param(args, "angle");
    if (!angle) return fail(angle.error());
    if (*angle) {
        auto fill = fill_angle(**angle);
        if (!fill) return fail(fill.error());
        polar.fill = *fill;
    }
    auto between = num_param(args, "angleBetween");
    if (!between) return fail(between.error());
    if (*between) {
        // Uses the item count set above and comes after `angle`, so it wins when both are given:
        // `items` 5 with `angleBetween` 30 gives a fill of 120, whatever valid `angle` came with
        // it.
        auto fill = fill_from_between(polar.items, **between);
        if (!fill) return fail(fill.error());
        polar.fill = *fill;
    }
    if (const json* rotate = arredit_member(args, "rotate"); rotate && rotate->is_boolean())
        polar.rotate = rotate->get<bool>();
    if (const auto center = point_param(args, "center")) polar.center = inverse.apply(*center);
    return {};
}

EngineResult<JsonValue> run_arrayedit(Session& session, const json& args) {
    // The session rolls a failed JSON run back too; this makes a direct call
    // (and the typed command's use of it) just as whole.
    return all_or_nothing(session, [&] { return arredit_run(session, args); });
}

} // namespace zendral_engine::cmd::array::edit
