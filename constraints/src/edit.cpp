#include "zendral_constraints/edit.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <variant>

#include "zendral_constraints/expr.hpp"
#include "zendral_constraints/model.hpp"
#include "zendral_constraints/params.hpp"
#include "zendral_constraints/solve.hpp"
#include "zendral_constraints/sparse.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_constraints {

namespace {

using residual::Built;
using zendral_model::ConstraintType;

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

// The entity of a handle in model space or in a layout's paper space; block
// definitions are not searched, their entities cannot move on their own.
const zendral_model::Entity* find_entity(const zendral_model::Drawing& drawing,
                                         zendral_model::Handle h) {
    if (const auto* e = drawing.model.get(h)) {
        return e->get();
    }
    for (const auto& layout : drawing.layouts) {
        if (const auto* e = layout.entities.get(h)) {
            return e->get();
        }
    }
    return nullptr;
}

bool dimensional(const zendral_model::ConstraintKind& kind) {
    return !name_prefix(kind).empty();
}

bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](unsigned char ch) { return std::isspace(ch) != 0; });
}

// One more than the largest id. When that would pass the largest 32-bit
// value, the smallest id not in use: at most 5000 constraints leave gaps.
std::uint32_t fresh_id(const std::vector<zendral_model::Constraint>& list) {
    std::uint32_t largest = 0;
    for (const auto& c : list) {
        largest = std::max(largest, c.id);
    }
    if (largest < std::numeric_limits<std::uint32_t>::max()) {
        return largest + 1;
    }
    std::vector<std::uint32_t> ids;
    ids.reserve(list.size());
    for (const auto& c : list) {
        ids.push_back(c.id);
    }
    std::sort(ids.begin(), ids.end());
    std::uint32_t want = 1;
    for (std::uint32_t id : ids) {
        if (id > want) {
            break;
        }
        if (id == want) {
            ++want;
        }
    }
    return want;
}

bool name_taken(const zendral_model::Drawing& d, std::string_view name) {
    return std::any_of(d.parametric.parameters.begin(), d.parametric.parameters.end(),
                       [&](const auto& p) { return p.name == name; }) ||
           std::any_of(d.constraints.begin(), d.constraints.end(),
                       [&](const auto& c) { return c.name == name; });
}

SolveError invalid(std::uint32_t id, std::string message) {
    return SolveError{SolveError::Invalid{id, std::move(message)}};
}

SolveError other(std::string message) {
    return SolveError{SolveError::Other{std::move(message)}};
}

// The row-major Jacobian of the records' rows, evaluated in order.
std::vector<double> rows_jacobian(const model::Model& m,
                                  const std::vector<residual::Built>& records,
                                  const std::vector<double>& x,
                                  const std::vector<std::size_t>& free, std::size_t& rows) {
    rows = 0;
    for (const auto& r : records) {
        rows += r.rows;
    }
    const lm::Residual res = [&](const std::vector<double>& at, std::vector<double>& out) {
        for (const auto& r : records) {
            r.eval(m, at, out);
        }
    };
    return lm::jacobian(res, x, free, rows);
}

// The dense rank costs about rows² × columns; past a few tens of millions
// the sparse one is used.
bool dense_rank_pays(std::size_t rows, std::size_t cols) {
    return static_cast<double>(rows) * static_cast<double>(rows) * static_cast<double>(cols) <= 4e7;
}

// The blocks followed by one row per listed free position: the unknown
// itself, whose derivative is a unit row.
lm::Blocks with_unit_rows(lm::Blocks blocks, const std::vector<std::size_t>& free,
                          const std::vector<std::size_t>& positions) {
    const std::size_t base = blocks.rows.size();
    std::vector<std::size_t> unknowns;
    for (std::size_t p : positions) {
        unknowns.push_back(free[p]);
        blocks.rows.push_back(1);
        blocks.reads.push_back({free[p]});
    }
    blocks.eval = [eval = std::move(blocks.eval), base, unknowns = std::move(unknowns)](
                      std::size_t b, std::span<const double> x, std::vector<double>& out) {
        if (b < base) {
            eval(b, x, out);
        } else {
            out.push_back(x[unknowns[b - base]]);
        }
    };
    return blocks;
}

} // namespace

bool constrainable(zendral_model::KindId kind) {
    using zendral_model::KindId;
    switch (kind) {
    case KindId::Line:
    case KindId::Point:
    case KindId::Circle:
    case KindId::Arc:
    case KindId::Ellipse:
    case KindId::LwPolyline:
    case KindId::Spline:
    case KindId::Insert:
        return true;
    default:
        return false;
    }
}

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

zendral_base::Result<void> validate(const zendral_model::Drawing& drawing,
                                    const zendral_model::Constraint& constraint) {
    std::vector<zendral_model::Handle> handles;
    handles.reserve(constraint.refs.size());
    for (const auto& ref : constraint.refs) {
        const zendral_model::Entity* e = find_entity(drawing, ref.handle);
        if (e == nullptr) {
            return zendral_base::fail("no such object " + ref.handle.hex());
        }
        if (!constrainable(e->kind.id())) {
            return zendral_base::fail(std::string(e->kind.type_name()) +
                                      " objects cannot be constrained");
        }
        handles.push_back(ref.handle);
    }
    // The value 1 stands in for any dimension: only the references' fit is
    // checked here, expressions are evaluated when solving.
    model::Model m = model::Model::build(drawing, handles);
    auto built = interpret(constraint, m, 1.0);
    if (!built) {
        return zendral_base::fail(built.error());
    }
    return {};
}

std::vector<std::uint32_t> purge_invalid(zendral_model::Drawing& drawing) {
    // Every verdict is taken on the drawing as it stands, before anything goes.
    std::vector<bool> bad(drawing.constraints.size(), false);
    std::vector<std::uint32_t> removed;
    for (std::size_t i = 0; i < drawing.constraints.size(); ++i) {
        if (!validate(drawing, drawing.constraints[i])) {
            bad[i] = true;
            removed.push_back(drawing.constraints[i].id);
        }
    }
    if (removed.empty()) {
        return removed;
    }
    std::size_t keep = 0;
    for (std::size_t i = 0; i < drawing.constraints.size(); ++i) {
        if (!bad[i]) {
            if (keep != i) {
                drawing.constraints[keep] = std::move(drawing.constraints[i]);
            }
            ++keep;
        }
    }
    drawing.constraints.resize(keep);
    return removed;
}

zendral_base::Result<std::uint32_t, SolveError> add(zendral_model::Drawing& drawing,
                                                    zendral_model::Constraint constraint,
                                                    const SolveOptions& options) {
    if (drawing.constraints.size() >= MAX_CONSTRAINTS) {
        return zendral_base::fail(other("too many constraints"));
    }
    const std::uint32_t id = fresh_id(drawing.constraints);
    constraint.id = id;
    if (auto ok = validate(drawing, constraint); !ok) {
        return zendral_base::fail(invalid(id, ok.error()));
    }
    if (dimensional(constraint.kind)) {
        if (constraint.name.empty()) {
            constraint.name = next_name(drawing, constraint.kind);
        }
        if (!expr::valid_name(constraint.name)) {
            return zendral_base::fail(other("invalid parameter name `" + constraint.name + "`"));
        }
        if (name_taken(drawing, constraint.name)) {
            return zendral_base::fail(
                other("parameter name `" + constraint.name + "` is already used"));
        }
        if (blank(constraint.expr)) {
            // The constraint starts out holding the geometry as it is.
            auto value = measure(drawing, constraint.kind, constraint.refs);
            if (!value) {
                return zendral_base::fail(invalid(id, value.error()));
            }
            constraint.expr = format_value(*value);
        }
    } else {
        constraint.name.clear();
        constraint.expr.clear();
    }

    zendral_model::Drawing copy = drawing;
    copy.constraints.push_back(std::move(constraint));
    std::vector<const zendral_model::Constraint*> list;
    list.reserve(copy.constraints.size());
    for (const auto& c : copy.constraints) {
        list.push_back(&c);
    }
    auto components = build(copy, list, options);
    if (!components) {
        return zendral_base::fail(components.error());
    }
    for (const auto& [skipped, message] : components->skipped) {
        if (skipped == id) {
            return zendral_base::fail(invalid(id, message));
        }
    }
    const Comp* comp = nullptr;
    std::size_t at = 0;
    for (const Comp& c : components->comps) {
        for (std::size_t i = 0; i < c.built.size() && comp == nullptr; ++i) {
            if (c.built[i].id == id) {
                comp = &c;
                at = i;
            }
        }
        if (comp != nullptr) {
            break;
        }
    }
    if (comp == nullptr) {
        return zendral_base::fail(invalid(id, "could not be interpreted"));
    }

    auto run = comp->run();
    if (!run) {
        return zendral_base::fail(run.error());
    }
    const std::vector<double>& x = run->x;
    if (!run->converged) {
        std::vector<std::uint32_t> ids = comp->conflicts(x);
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        ids.insert(ids.begin(), id);
        return zendral_base::fail(SolveError{SolveError::Conflict{std::move(ids)}});
    }

    // The component can be satisfied; the new constraint must also say
    // something the others do not, or the geometry is over-constrained.
    const residual::Built& fresh = comp->built[at];
    std::vector<residual::Built> others;
    others.reserve(comp->built.size());
    for (std::size_t i = 0; i < comp->built.size(); ++i) {
        if (i != at) {
            others.push_back(comp->built[i]);
        }
    }
    std::size_t all_rows = 0;
    for (const auto& b : comp->built) {
        all_rows += b.rows;
    }
    if (fresh.rows > 0 && !dense_rank_pays(all_rows, comp->free().size())) {
        // A large component: ranks from the sparse factorisation.
        const std::vector<std::size_t> free = comp->free();
        const auto with = lm::sparse_rank(comp->blocks(), x, free);
        const auto without = lm::sparse_rank(comp->blocks(at), x, free);
        if (!with || !without) {
            return zendral_base::fail(SolveError{SolveError::TooLarge{}});
        }
        if (*with < *without + fresh.rows) {
            return zendral_base::fail(
                SolveError{SolveError::Redundant{shared_objects(comp->built, {}, id)}});
        }
    } else if (fresh.rows > 0) {
        const std::vector<std::size_t> free = comp->free();
        std::vector<residual::Built> order = others;
        order.push_back(fresh);
        std::size_t rows = 0;
        const auto j = rows_jacobian(comp->model, order, x, free, rows);
        const std::size_t k = fresh.rows;
        const std::vector<double> before(
            j.begin(), j.begin() + static_cast<std::ptrdiff_t>((rows - k) * free.size()));
        if (lm::rank_qr(j, rows, free.size()) < lm::rank_qr(before, rows - k, free.size()) + k) {
            return zendral_base::fail(SolveError{
                SolveError::Redundant{redundant_with(comp->built, order, j, free.size(), id)}});
        }
    } else if (std::holds_alternative<residual::form::Locked>(fresh.form)) {
        // A lock removes unknowns instead of adding rows: it is redundant
        // when the unknowns only it freezes are already fixed by the others.
        const std::vector<std::size_t> f1 = comp->free(at);
        const std::vector<std::size_t> f0 = comp->free();
        std::vector<std::size_t> only;
        for (std::size_t p = 0; p < f1.size(); ++p) {
            if (!std::binary_search(f0.begin(), f0.end(), f1[p])) {
                only.push_back(p);
            }
        }
        bool redundant = only.empty();
        if (!redundant && !dense_rank_pays(all_rows + only.size(), f1.size())) {
            // The others' rank over the unknowns the lock frees, and with a
            // unit row for each of those unknowns.
            const auto own = lm::sparse_rank(comp->blocks(at), x, f1);
            const auto locked = lm::sparse_rank(with_unit_rows(comp->blocks(at), f1, only), x, f1);
            if (!own || !locked) {
                return zendral_base::fail(SolveError{SolveError::TooLarge{}});
            }
            redundant = *locked < only.size() + *own;
        } else if (!redundant) {
            std::size_t rows = 0;
            std::vector<double> j = rows_jacobian(comp->model, others, x, f1, rows);
            const std::size_t own = lm::rank_qr(j, rows, f1.size());
            for (std::size_t p : only) {
                std::vector<double> unit(f1.size(), 0.0);
                unit[p] = 1.0;
                j.insert(j.end(), unit.begin(), unit.end());
            }
            redundant = lm::rank_qr(j, rows + only.size(), f1.size()) < only.size() + own;
        }
        if (redundant) {
            return zendral_base::fail(
                SolveError{SolveError::Redundant{shared_objects(comp->built, {}, id)}});
        }
    }

    // Equations that can all be met may still be met only by a line of no
    // length or a circle of no radius: the constraints present and the new
    // one leave no solution that keeps the objects, so it is refused.
    if (model::collapsed_object(comp->model, x)) {
        return zendral_base::fail(
            SolveError{SolveError::Redundant{shared_objects(comp->built, {}, id)}});
    }

    comp->model.write_back(copy, x);
    drawing = std::move(copy);
    return id;
}

} // namespace zendral_constraints
