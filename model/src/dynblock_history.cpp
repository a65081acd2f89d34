/*
 * Brings the history entries of a record up to date after a parameter gets a new value.
 * write_history() asks hist_steps() which entries the change calls for, copies the old entries of
 * all other ids, and appends the new ones at the end. An entry starts at a 1071 group and runs up
 * to the next one; groups before the first 1071 are kept as they are.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "zendral_base/utf8.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/dynblock_record.hpp"

namespace zendral_model::dynblock::apply {

namespace {

// The groups one id contributes; none only clears the id's earlier entry.
struct HistoryStep {
    std::int32_t id = 0;
    std::vector<RawTag> groups;
};

double hist_distance(Vec3 a, Vec3 b) {
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The id an entry belongs to: its 1071 text as a signed decimal, trimmed.
std::optional<std::int32_t> hist_entry_id(const std::string& text) {
    std::string_view t = zendral_base::utf8::trim(text);
    // from_chars takes a leading minus but no plus, so the plus is removed here. "+-5" has to be
    // refused by hand, or it would then read as -5.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (!t.empty() && t.front() == '-') return std::nullopt;
    }
    if (t.empty()) return std::nullopt;
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end check refuses trailing text such as "12a". An entry whose id does not read matches
    // no step, so write_history() keeps it.
    if (ec != std::errc{} || end != t.data() + t.size()) return std::nullopt;
    return v;
}

// The entries one change writes, or none when the value does not suit the
// parameter (then the record stays as it is).
std::optional<std::vector<HistoryStep>>
hist_steps(const Parameter& parameter, const std::optional<Val>& old_value, const Val& new_value) {
    // An empty list and none both leave the record unchanged. Empty means that a point parameter
    // has no usable grip or did not move.
    std::vector<HistoryStep> out;
    const std::string node = std::to_string(parameter.node);
    if (const auto* text = std::get_if<Val::Text>(&new_value.v)) {
        const std::string* label = nullptr;
        if (const auto* v = std::get_if<param::Visibility>(&parameter.kind)) label = &v->label;
        if (const auto* l = std::get_if<param::Lookup>(&parameter.kind)) label = &l->label;
        if (label == nullptr) return std::nullopt;
        out.push_back({parameter.node, {{1071, node}, {300, *label}, {1, text->value}}});
        return out;
    }
    if (const auto* point = std::get_if<Val::Point>(&new_value.v)) {
        const auto* kind = std::get_if<param::Point>(&parameter.kind);
        if (kind == nullptr) return std::nullopt;
        // Without an old point the definition's point stands in, so setting a parameter to its
        // defined place for the first time writes nothing.
        const Vec3 old = old_value && std::holds_alternative<Val::Point>(old_value->v)
                             ? std::get<Val::Point>(old_value->v).at
                             : kind->at;
        if (parameter.grips.empty() || parameter.grips.front() == 0) return out;
        // The negated form also takes a NaN distance as "not moved".
        if (!(hist_distance(old, point->at) > 1e-9)) return out;
        const std::int32_t grip = parameter.grips.front();
        // The offset counts from the definition, not from the old value: defined at x = 2, moved
        // from 4 to 5, the entry says 3.
        const Vec3 d{point->at.x - kind->at.x, point->at.y - kind->at.y, point->at.z - kind->at.z};
        HistoryStep step{grip, {}};
        // Back at the defined place the step keeps no groups, so it only removes the grip's
        // earlier entry.
        if (!(std::abs(d.x) < 1e-9 && std::abs(d.y) < 1e-9 && std::abs(d.z) < 1e-9))
            step.groups = {{1071, std::to_string(grip)},
                           {300, "GRIPLOC"},
                           {11, number_text(d.x)},
                           {21, number_text(d.y)},
                           {31, number_text(d.z)}};
        out.push_back(std::move(step));
        return out;
    }
    // std::get throws on any other alternative, so a further kind of value needs its own branch
    // above this line.
    const auto& points = std::get<Val::Points>(new_value.v);
    const auto* linear = std::get_if<param::Linear>(&parameter.kind);
    if (linear == nullptr) return std::nullopt;
    // The empty steps clear whatever the grips wrote earlier, leaving one entry under the
    // parameter's node with the distance. Base (0, 0, 0) and end (3, 4, 0) write 5.
    for (const std::int32_t grip : parameter.grips)
        if (grip != 0) out.push_back({grip, {}});
    out.push_back({parameter.node,
                   {{1071, node},
                    {300, linear->label},
                    {40, number_text(hist_distance(points.base, points.end))}}});
    return out;
}

} // namespace

void write_history(std::vector<RawTag>& groups, const Parameter& parameter,
                   const std::optional<Val>& old_value, const Val& new_value) {
    const auto steps = hist_steps(parameter, old_value, new_value);
    if (!steps || steps->empty()) return;

    const auto first_entry =
        std::find_if(groups.begin(), groups.end(), [](const RawTag& t) { return t.code == 1071; });
    std::vector<RawTag> out(groups.begin(), first_entry);
    // Entries run from one 1071 group to the next; those of a touched id go.
    for (auto it = first_entry; it != groups.end();) {
        const auto next =
            std::find_if(it + 1, groups.end(), [](const RawTag& t) { return t.code == 1071; });
        const auto id = hist_entry_id(it->value);
        const bool touched = id && std::any_of(steps->begin(), steps->end(),
                                               [&](const HistoryStep& s) { return s.id == *id; });
        if (!touched) out.insert(out.end(), it, next);
        it = next;
    }
    // New entries go last, so a touched id moves to the end of the record even if it stood first.
    for (const HistoryStep& s : *steps) out.insert(out.end(), s.groups.begin(), s.groups.end());
    groups = std::move(out);
}

} // namespace zendral_model::dynblock::apply
