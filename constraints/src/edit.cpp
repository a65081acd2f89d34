#include "zendral_constraints/edit.hpp"

#include <algorithm>
#include <unordered_set>

#include "zendral_constraints/solve.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_constraints {

namespace {

using zendral_model::ConstraintType;
using residual::Built;

// Above this many records the culprit search (two rank decisions per
// record) costs too much and the cheap shared-object answer stands.
constexpr std::size_t MAX_CULPRIT_SEARCH = 50;
constexpr std::uint32_t MAX_NAME_NUMBER = 100000;

std::vector<std::uint32_t> shared_objects(const std::vector<Built>& component,
                                          const std::vector<Built>& order, std::uint32_t new_id) {
    std::unordered_set<zendral_model::Handle> handles;
    const Built* fresh = nullptr;
    for (const Built& b : component) {
        if (b.id == new_id) {
            fresh = &b;
            break;
        }
    }
    if (fresh == nullptr && !order.empty()) {
        fresh = &order.back();
    }
    if (fresh != nullptr) {
        for (const auto& r : fresh->refs) {
            handles.insert(r.handle);
        }
    }
    std::vector<std::uint32_t> out;
    for (const Built& b : component) {
        if (b.id == new_id) {
            continue;
        }
        const bool touches = std::any_of(b.refs.begin(), b.refs.end(), [&](const auto& r) {
            return handles.count(r.handle) != 0;
        });
        if (touches) {
            out.push_back(b.id);
        }
    }
    return out;
}

// The rows of j (row-major, cols wide) outside [a0, a1) and [b0, b1).
std::vector<double> without_rows(const std::vector<double>& j, std::size_t cols, std::size_t rows,
                                 std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1,
                                 std::size_t& kept) {
    std::vector<double> out;
    kept = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        if ((r >= a0 && r < a1) || (r >= b0 && r < b1)) {
            continue;
        }
        out.insert(out.end(), j.begin() + static_cast<std::ptrdiff_t>(r * cols),
                   j.begin() + static_cast<std::ptrdiff_t>((r + 1) * cols));
        ++kept;
    }
    return out;
}

} // namespace

std::string_view name_prefix(const zendral_model::ConstraintKind& kind) {
    switch (kind.type) {
    case ConstraintType::distance:
        return "d";
    case ConstraintType::angular:
        return "ang";
    case ConstraintType::radius:
        return "rad";
    case ConstraintType::diameter:
        return "dia";
    default:
        return {};
    }
}

std::string next_name(const zendral_model::Drawing& drawing,
                      const zendral_model::ConstraintKind& kind) {
    const std::string_view prefix = name_prefix(kind);
    if (prefix.empty()) {
        return {};
    }
    // One set of the taken names keeps the search linear in the drawing's
    // size even when most numbers are taken.
    std::unordered_set<std::string_view> taken;
    for (const auto& p : drawing.parametric.parameters) {
        taken.insert(p.name);
    }
    for (const auto& c : drawing.constraints) {
        taken.insert(c.name);
    }
    std::string candidate(prefix);
    for (std::uint32_t n = 1; n <= MAX_NAME_NUMBER; ++n) {
        candidate.resize(prefix.size());
        candidate += std::to_string(n);
        if (taken.count(candidate) == 0) {
            return candidate;
        }
    }
    return std::string(prefix) + "_x";
}

std::vector<std::uint32_t> redundant_with(const std::vector<Built>& component,
                                          const std::vector<Built>& order,
                                          const std::vector<double>& j, std::size_t cols,
                                          std::uint32_t new_id) {
    std::size_t rows = 0;
    for (const Built& b : order) {
        rows += b.rows;
    }
    // A Jacobian that does not match the records cannot be searched; the
    // shared-object answer still names the likely culprits.
    const bool shaped = cols > 0 && j.size() == rows * cols;
    if (shaped && order.size() > 1 && order.size() < MAX_CULPRIT_SEARCH) {
        const std::size_t k = order.back().rows;
        const std::size_t fresh_at = rows - k;
        std::vector<std::uint32_t> out;
        std::size_t at = 0;
        for (std::size_t i = 0; i + 1 < order.size(); ++i) {
            const std::size_t n = order[i].rows;
            if (n > 0) {
                std::size_t a_rows = 0;
                std::size_t b_rows = 0;
                const auto a = without_rows(j, cols, rows, at, at + n, fresh_at, rows, a_rows);
                const auto b = without_rows(j, cols, rows, at, at + n, 0, 0, b_rows);
                if (lm::rank_qr(b, b_rows, cols) == lm::rank_qr(a, a_rows, cols) + k) {
                    out.push_back(order[i].id);
                }
            }
            at += n;
        }
        if (!out.empty()) {
            return out;
        }
    }
    return shared_objects(component, order, new_id);
}

} // namespace zendral_constraints
