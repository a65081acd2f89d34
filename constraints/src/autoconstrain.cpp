// AUTOCONSTRAIN: every proposal of the inference offered in turn, kept when
// `add` would keep it. Most proposals already hold on the geometry as it is
// (a run over a drawing that was drawn true moves nothing), and for those
// `add` would solve nothing and only ask whether the new rows say something
// the others do not. That question is answered here against a running basis
// of the motions the kept constraints still allow: a new row takes freedom
// away exactly when it does not vanish on those motions. Keeping a
// constraint narrows the basis by one reflection per row, so a run costs the
// size of the basis per kept row instead of two factorisations of the whole
// component per proposal. A proposal that would move the geometry is solved
// as `add` solves it and ranked by the sparse factorisation; the basis is
// rebuilt for the moved geometry when next needed, within a bounded amount
// of work. Whatever the basis cannot describe (dimensions, fixed objects,
// curves touching through unknowns of their own) goes through `add` itself.
#include "zendral_constraints/infer.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_constraints/driver.hpp"
#include "zendral_constraints/edit.hpp"
#include "zendral_constraints/model.hpp"
#include "zendral_constraints/residuals.hpp"
#include "zendral_constraints/sparse.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_constraints::inference {

namespace {

namespace zm = zendral_model;
using residual::Built;

// Above this many unknowns the basis (one column of this length per motion
// left) costs more memory than it saves: such runs go through `add`.
constexpr std::size_t kMaxUnknowns = 1500;
// The multiply-adds all rebuilds of one run may spend; past them the rest of
// the run goes through `add`, which never costs more than it did.
constexpr double kRebuildWork = 2e9;
// A row whose part outside the span of the kept rows is at most this sine of
// its length is dependent: the measure the sparse rank uses.
constexpr double kDependent = 1e-5;

// Orthonormal columns of length n spanning the motions every kept row
// vanishes on, stored by unknown (row i holds the i-th entry of each of the
// `d` columns) so that a row of the Jacobian, which reads few unknowns, is
// projected from a few contiguous runs.
struct Motions {
    std::size_t n = 0;
    std::size_t d = 0;
    std::vector<double> a; // n × n; the columns past d are no longer used

    // Every motion of n unknowns.
    static Motions all(std::size_t n) {
        Motions m{n, n, std::vector<double>(n * n, 0.0)};
        for (std::size_t i = 0; i < n; ++i) m.a[i * n + i] = 1.0;
        return m;
    }
    const double* row(std::size_t i) const { return a.data() + i * n; }
    double* row(std::size_t i) { return a.data() + i * n; }
};

// A row of the Jacobian: the derivatives over the unknowns one record reads.
struct SparseRow {
    std::vector<std::size_t> at;
    std::vector<double> d;
};

struct Basis {
    model::Model m;
    std::vector<double> x;
    std::vector<Built> records;
    // Orthonormal columns spanning the motions every kept row vanishes on;
    // built when first asked for, since a run whose proposals all move the
    // geometry never needs them.
    Motions motions;
    bool have_motions = false;
    // Components of objects (by slot): their largest coordinate and the
    // largest residual of their records, which decide when a start holds.
    std::vector<std::size_t> parent;
    std::vector<double> largest;
    std::vector<double> worst;
};

std::size_t root(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Joins the components of the slots a constraint ties into one, carrying
// their largest coordinate and worst residual; gives the joined root.
std::size_t join_components(Basis& b, const std::vector<std::size_t>& slots) {
    const std::size_t r0 = root(b.parent, slots.front());
    for (std::size_t s : slots) {
        const std::size_t r = root(b.parent, s);
        if (r == r0) continue;
        b.parent[r] = r0;
        b.largest[r0] = std::max(b.largest[r0], b.largest[r]);
        b.worst[r0] = std::max(b.worst[r0], b.worst[r]);
    }
    return r0;
}

// The slots a record reads, without repeats.
std::vector<std::size_t> slots_of(const model::Model& m, const Built& b) {
    std::vector<std::size_t> out;
    for (const auto& r : b.refs) {
        const auto it = m.index.find(r.handle);
        if (it != m.index.end() && std::find(out.begin(), out.end(), it->second) == out.end())
            out.push_back(it->second);
    }
    return out;
}

// The record's rows differentiated by central differences, as the solver's
// Jacobian is, over the unknowns of the objects it reads.
std::vector<SparseRow> rows_of(const model::Model& m, const Built& b, std::vector<double>& x) {
    std::vector<std::size_t> at;
    for (std::size_t s : slots_of(m, b))
        for (std::size_t k = 0; k < m.slots[s].len; ++k) at.push_back(m.slots[s].at + k);
    std::vector<SparseRow> out(b.rows);
    for (SparseRow& row : out) {
        row.at = at;
        row.d.assign(at.size(), 0.0);
    }
    std::vector<double> plus;
    std::vector<double> minus;
    for (std::size_t c = 0; c < at.size(); ++c) {
        const double v = x[at[c]];
        const double h = std::isnan(v) ? 1e-7 : std::max(std::abs(v), 1.0) * 1e-7;
        x[at[c]] = v + h;
        plus.clear();
        b.eval(m, x, plus);
        x[at[c]] = v - h;
        minus.clear();
        b.eval(m, x, minus);
        x[at[c]] = v;
        for (std::size_t i = 0; i < b.rows; ++i) {
            const double rp = i < plus.size() ? plus[i] : 0.0;
            const double rm = i < minus.size() ? minus[i] : 0.0;
            const double q = (rp - rm) / (2.0 * h);
            out[i].d[c] = std::isfinite(q) ? q : 0.0;
        }
    }
    return out;
}

// A reflection of the basis' coordinates that turns one projected row into
// a multiple of the coordinate `pivot`, which then leaves the basis.
struct Reflection {
    std::vector<std::size_t> at; // the coordinates where v is not zero
    std::vector<double> v;
    double vv = 0.0;
    std::size_t pivot = 0;
};

// The row seen through the basis: its component along each motion.
std::vector<double> project(const Motions& motions, const SparseRow& r) {
    std::vector<double> p(motions.d, 0.0);
    for (std::size_t c = 0; c < r.at.size(); ++c) {
        const double f = r.d[c];
        if (f == 0.0) continue;
        const double* m = motions.row(r.at[c]);
        for (std::size_t j = 0; j < motions.d; ++j) p[j] += f * m[j];
    }
    return p;
}

// Applies a reflection to a projected row of the current coordinates and
// drops the pivot coordinate as the basis drops that motion.
void reflect_row(const Reflection& h, std::vector<double>& p) {
    double t = 0.0;
    for (std::size_t e = 0; e < h.at.size(); ++e) t += h.v[e] * p[h.at[e]];
    t = 2.0 * t / h.vv;
    if (t != 0.0)
        for (std::size_t e = 0; e < h.at.size(); ++e) p[h.at[e]] -= t * h.v[e];
    p[h.pivot] = p.back();
    p.pop_back();
}

// The reflection for a projected row, or none when the row is dependent on
// the kept rows (or zero).
std::optional<Reflection> reflection_for(const std::vector<double>& p, const SparseRow& r) {
    double length = 0.0;
    for (double d : r.d) length += d * d;
    length = std::sqrt(length);
    double norm = 0.0;
    std::size_t pivot = 0;
    double best = -1.0;
    for (std::size_t j = 0; j < p.size(); ++j) {
        norm += p[j] * p[j];
        if (std::abs(p[j]) > best) {
            best = std::abs(p[j]);
            pivot = j;
        }
    }
    norm = std::sqrt(norm);
    if (!std::isfinite(length) || !std::isfinite(norm) || length <= 1e-12 ||
        norm <= kDependent * length)
        return std::nullopt;
    Reflection h;
    h.pivot = pivot;
    for (std::size_t j = 0; j < p.size(); ++j) {
        double v = p[j];
        if (j == pivot) v += p[j] >= 0.0 ? norm : -norm;
        if (v != 0.0) {
            h.at.push_back(j);
            h.v.push_back(v);
            h.vv += v * v;
        }
    }
    if (!(h.vv > 0.0)) return std::nullopt;
    return h;
}

// Narrows the basis by the reflection; returns the multiply-adds spent.
double narrow(Motions& motions, const Reflection& h) {
    const std::size_t last = motions.d - 1;
    for (std::size_t i = 0; i < motions.n; ++i) {
        double* m = motions.row(i);
        double w = 0.0;
        for (std::size_t e = 0; e < h.at.size(); ++e) w += h.v[e] * m[h.at[e]];
        if (w != 0.0) {
            w = 2.0 * w / h.vv;
            for (std::size_t e = 0; e < h.at.size(); ++e) m[h.at[e]] -= w * h.v[e];
        }
        m[h.pivot] = m[last];
    }
    --motions.d;
    return 2.0 * static_cast<double>(motions.n) * static_cast<double>(h.at.size());
}

// Keeps the rows that are independent of those before them: the basis
// loses one motion for each. With `all`, nothing is kept unless every row is
// independent. Returns whether the rows (all, or the independent ones) were
// kept, and adds the work spent to `work`.
bool take_rows(Motions& motions, const std::vector<SparseRow>& rows,
               bool all, double& work) {
    std::vector<std::vector<double>> projected;
    projected.reserve(rows.size());
    for (const SparseRow& r : rows) projected.push_back(project(motions, r));
    std::vector<std::optional<Reflection>> hs;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::optional<Reflection> h = reflection_for(projected[i], rows[i]);
        if (!h && all) return false;
        if (h)
            for (std::size_t k = i + 1; k < rows.size(); ++k) reflect_row(*h, projected[k]);
        hs.push_back(std::move(h));
    }
    for (const auto& h : hs)
        if (h) work += narrow(motions, *h);
    return true;
}

double worst_of(const Built& b, const model::Model& m, const std::vector<double>& x) {
    std::vector<double> r;
    b.eval(m, x, r);
    double w = 0.0;
    for (double v : r)
        w = std::isfinite(v) ? std::max(w, std::abs(v)) : std::numeric_limits<double>::infinity();
    return w;
}

// Whether the record could go through the basis: geometric, no unknowns of
// its own, no frozen unknowns.
bool plain(const Built& b) {
    return b.aux.empty() && !std::holds_alternative<residual::form::Locked>(b.form) && b.rows > 0;
}

bool geometric(const zm::Constraint& c) {
    return name_prefix(c.kind).empty() && c.kind.type != zm::ConstraintType::fix;
}

// The records of the drawing's constraints over the objects, with their
// components; none when the drawing holds something the basis cannot
// describe.
std::optional<Basis> rebuild(const zm::Drawing& drawing, const std::vector<Handle>& objects) {
    std::vector<Handle> handles(objects);
    for (const zm::Constraint& c : drawing.constraints)
        for (const auto& r : c.refs) handles.push_back(r.handle);
    Basis b;
    b.m = model::Model::build(drawing, handles);
    const std::size_t n = b.m.initial.size();
    if (n > kMaxUnknowns) return std::nullopt;
    b.x = b.m.initial;
    b.parent.resize(b.m.slots.size());
    std::iota(b.parent.begin(), b.parent.end(), std::size_t{0});
    b.largest.assign(b.m.slots.size(), 0.0);
    b.worst.assign(b.m.slots.size(), 0.0);
    for (std::size_t s = 0; s < b.m.slots.size(); ++s)
        for (std::size_t k = 0; k < b.m.slots[s].len; ++k) {
            const double v = b.x[b.m.slots[s].at + k];
            if (!std::isnan(v)) b.largest[s] = std::max(b.largest[s], std::abs(v));
        }
    for (const zm::Constraint& c : drawing.constraints) {
        if (!geometric(c)) return std::nullopt;
        auto built = interpret(c, b.m, 0.0);
        if (!built || !plain(*built) || b.m.initial.size() != n) return std::nullopt;
        const std::vector<std::size_t> slots = slots_of(b.m, *built);
        if (slots.empty()) return std::nullopt;
        const std::size_t r0 = join_components(b, slots);
        b.worst[r0] = std::max(b.worst[r0], worst_of(*built, b.m, b.x));
        b.records.push_back(std::move(built).value());
    }
    return b;
}

// The motions the records leave, from all motions narrowed record by record.
void build_motions(Basis& b, double& work) {
    const std::size_t n = b.m.initial.size();
    b.motions = Motions::all(n);
    work += static_cast<double>(n) * static_cast<double>(n);
    for (const Built& r : b.records) take_rows(b.motions, rows_of(b.m, r, b.x), false, work);
    b.have_motions = true;
}

enum class Verdict { Kept, Refused, Unknown };

// What `add` would answer for a geometric proposal that already holds on
// the geometry: kept when its rows take freedom away, refused when they are
// redundant or it cannot be prepared, unknown when it would move the
// geometry (or the basis cannot tell).
Verdict judge(Basis& b, const zm::Drawing& drawing, zm::Constraint& c, double& work) {
    if (!geometric(c) || !validate(drawing, c)) return Verdict::Unknown;
    const std::size_t n = b.m.initial.size();
    auto built = interpret(c, b.m, 0.0);
    if (!built) {
        b.m.initial.resize(n);
        return Verdict::Refused;
    }
    if (!plain(*built) || b.m.initial.size() != n) {
        b.m.initial.resize(n);
        return Verdict::Unknown;
    }
    const std::vector<std::size_t> slots = slots_of(b.m, *built);
    if (slots.size() != [&] {
            std::vector<Handle> hs;
            for (const auto& r : c.refs)
                if (std::find(hs.begin(), hs.end(), r.handle) == hs.end()) hs.push_back(r.handle);
            return hs.size();
        }())
        return Verdict::Unknown;
    // The start holds when every row of the joined component is within the
    // solver's tolerance for that component.
    double largest = 0.0;
    double worst = worst_of(*built, b.m, b.x);
    for (std::size_t s : slots) {
        const std::size_t r = root(b.parent, s);
        largest = std::max(largest, b.largest[r]);
        worst = std::max(worst, b.worst[r]);
    }
    const double tol = 1e-9 * std::max(1.0, largest);
    if (!(worst <= tol)) return Verdict::Unknown;

    if (!b.have_motions) {
        if (work > kRebuildWork) return Verdict::Unknown;
        build_motions(b, work);
    }
    if (!take_rows(b.motions, rows_of(b.m, *built, b.x), true, work)) return Verdict::Refused;
    const std::size_t r0 = join_components(b, slots);
    b.worst[r0] = std::max(b.worst[r0], worst);
    b.records.push_back(std::move(built).value());
    return Verdict::Kept;
}

// What `add` answers for a geometric proposal whose start does not hold:
// the same preparation, solve, over-constraint and size checks, with the
// question whether the new rows say something the others do not answered
// from the sparse factorisation whatever the component's size (`add` takes
// the dense one for components of up to a few hundred rows, which costs the
// cube of their size for each proposal). None when the component holds
// unknowns of its records' own or frozen ones; `add` itself answers then.
std::optional<bool> add_moving(zm::Drawing& drawing, zm::Constraint c) {
    if (!geometric(c)) return std::nullopt;
    if (!validate(drawing, c)) return false;
    const std::uint32_t id = c.id;
    zm::Drawing copy = drawing;
    copy.constraints.push_back(std::move(c));
    std::vector<const zm::Constraint*> list;
    list.reserve(copy.constraints.size());
    for (const auto& k : copy.constraints) list.push_back(&k);
    const auto components = build(copy, list, {});
    if (!components) return false;
    for (const auto& skipped : components->skipped)
        if (skipped.first == id) return false;
    const Comp* comp = nullptr;
    std::size_t at = 0;
    for (const Comp& k : components->comps) {
        for (std::size_t i = 0; i < k.built.size() && comp == nullptr; ++i)
            if (k.built[i].id == id) {
                comp = &k;
                at = i;
            }
        if (comp != nullptr) break;
    }
    if (comp == nullptr) return false;
    if (!std::all_of(comp->built.begin(), comp->built.end(), plain)) return std::nullopt;

    const auto run = comp->run();
    if (!run || !run->converged) return false;
    const std::vector<double>& x = run->x;
    const std::vector<std::size_t> free = comp->free();
    const auto with = lm::sparse_rank(comp->blocks(), x, free);
    const auto without = lm::sparse_rank(comp->blocks(at), x, free);
    if (!with || !without || *with < *without + comp->built[at].rows) return false;
    if (model::collapsed_object(comp->model, x)) return false;
    comp->model.write_back(copy, x);
    drawing = std::move(copy);
    return true;
}

} // namespace

std::vector<std::uint32_t> autoconstrain(zm::Drawing& drawing, const std::vector<Handle>& handles,
                                         const InferOptions& options) {
    std::vector<std::uint32_t> added;
    const std::vector<Handle> objects(handles.begin(),
                                      handles.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(handles.size(), MAX_OBJECTS)));
    std::optional<Basis> basis;
    bool stale = true;
    double work = 0.0;
    for (Constraint& proposal : infer(drawing, handles, options)) {
        if (drawing.constraints.size() >= MAX_CONSTRAINTS) break;
        std::uint32_t largest_id = 0;
        for (const auto& c : drawing.constraints) largest_id = std::max(largest_id, c.id);
        if (stale) {
            basis = rebuild(drawing, objects);
            stale = false;
        }
        Verdict verdict = Verdict::Unknown;
        if (basis && largest_id < std::numeric_limits<std::uint32_t>::max()) {
            proposal.id = largest_id + 1;
            proposal.name.clear();
            proposal.expr.clear();
            verdict = judge(*basis, drawing, proposal, work);
        }
        switch (verdict) {
        case Verdict::Kept:
            added.push_back(proposal.id);
            drawing.constraints.push_back(std::move(proposal));
            break;
        case Verdict::Refused:
            break;
        case Verdict::Unknown: {
            // The geometry may move: the basis then describes the old one.
            if (basis && proposal.id != 0) {
                if (const auto kept = add_moving(drawing, proposal)) {
                    if (*kept) {
                        added.push_back(proposal.id);
                        stale = true;
                    }
                    break;
                }
            }
            if (auto id = zendral_constraints::add(drawing, std::move(proposal))) {
                added.push_back(*id);
                stale = true;
            }
            break;
        }
        }
    }
    return added;
}

} // namespace zendral_constraints::inference
