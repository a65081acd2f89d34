#include <algorithm>
#include <cmath>
#include <limits>

#include "zendral_geom/spline_fit.hpp"

namespace zendral_geom::spline {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Drops the stale front of a row's band once it is larger than the live part, so
// that a row travelling down the diagonal keeps a short vector.
void compact(BandMatrix::Row& row) {
    const std::size_t stale = row.lo - row.base;
    if (stale > 16 && stale > row.band.size() / 2) {
        row.band.erase(row.band.begin(), row.band.begin() + static_cast<std::ptrdiff_t>(stale));
        row.base = row.lo;
    }
}

bool all_finite(const BandMatrix& a) {
    for (const BandMatrix::Row& row : a.rows)
        for (std::size_t k = row.lo; k < row.hi(); ++k)
            if (!std::isfinite(row.band[k - row.base])) return false;
    return std::all_of(a.tails.begin(), a.tails.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

BandMatrix::BandMatrix(std::size_t size, std::size_t tail_width)
    : n(size), tail(std::min(tail_width, size)), rows(size), tails(size * tail) {}

double BandMatrix::at(std::size_t row, std::size_t col) const {
    if (row >= n || col >= n) return 0.0;
    const std::size_t split = n - tail;
    if (col >= split) return tails[row * tail + (col - split)];
    const Row& r = rows[row];
    if (col < r.lo || col >= r.hi()) return 0.0;
    return r.band[col - r.base];
}

void BandMatrix::add(std::size_t row, std::size_t col, double v) {
    if (row >= n || col >= n || v == 0.0) return;
    const std::size_t split = n - tail;
    if (col >= split) {
        tails[row * tail + (col - split)] += v;
        return;
    }
    Row& r = rows[row];
    if (r.empty()) {
        r.base = r.lo = col;
        r.band.assign(1, 0.0);
    } else if (col < r.lo) {
        r.band.erase(r.band.begin(), r.band.begin() + static_cast<std::ptrdiff_t>(r.lo - r.base));
        r.band.insert(r.band.begin(), r.lo - col, 0.0);
        r.base = r.lo = col;
    } else if (col >= r.hi()) {
        r.band.resize(col - r.base + 1, 0.0);
    }
    r.band[col - r.base] += v;
}

// The elimination is the dense one with the same pivot order; it only visits, for
// each column, the rows that hold a stored entry there. Rows keep their storage
// and are reordered through a permutation, so a swap costs nothing. For columns
// left of the tail the rows whose band starts at that column are kept in a list
// per column; once elimination passes column c, every remaining row's band starts
// after c (the entries at c are never read again, as in the dense elimination).
std::optional<std::vector<double>> solve(BandMatrix a, std::vector<double> b) {
    const std::size_t n = b.size();
    if (a.n != n) return std::nullopt;
    if (n == 0) return std::vector<double>{};
    if (!all_finite(a)) return std::nullopt;

    const std::size_t tw = a.tail;
    const std::size_t split = n - tw;
    std::vector<std::size_t> id_at(n), pos_of(n);
    for (std::size_t i = 0; i < n; ++i) id_at[i] = pos_of[i] = i;

    // Singly linked lists of rows by the first column of their band.
    std::vector<std::size_t> head(split, kNone), next(n, kNone);
    auto push = [&](std::size_t id) {
        const std::size_t c = a.rows[id].lo;
        next[id] = head[c];
        head[c] = id;
    };
    for (std::size_t id = 0; id < n; ++id)
        if (!a.rows[id].empty()) push(id);

    auto value = [&](std::size_t id, std::size_t c) {
        if (c >= split) return a.tails[id * tw + (c - split)];
        const BandMatrix::Row& r = a.rows[id];
        return r.band[c - r.base];
    };

    std::vector<std::size_t> cand;
    for (std::size_t c = 0; c < n; ++c) {
        cand.clear();
        if (c < split) {
            for (std::size_t id = head[c]; id != kNone; id = next[id]) cand.push_back(id);
        } else {
            for (std::size_t p = c; p < n; ++p) cand.push_back(id_at[p]);
        }
        std::sort(cand.begin(), cand.end(),
                  [&](std::size_t x, std::size_t y) { return pos_of[x] < pos_of[y]; });

        // The dense choice: start from the diagonal row (an implicit zero when it
        // has no entry here) and take any later row that is at least as large.
        std::size_t piv = id_at[c];
        double best = 0.0;
        for (std::size_t id : cand) {
            const double m = std::fabs(value(id, c));
            if (pos_of[id] == c)
                best = m;
            else if (m >= best)
                best = m, piv = id;
        }
        if (!(best >= 1e-14) || !std::isfinite(best)) return std::nullopt;

        const std::size_t from = pos_of[piv];
        const std::size_t displaced = id_at[c];
        id_at[from] = displaced, pos_of[displaced] = from;
        id_at[c] = piv, pos_of[piv] = c;

        const double pv = value(piv, c);
        const BandMatrix::Row& P = a.rows[piv];
        const std::size_t tail_from = c < split ? 0 : c - split + 1;
        for (std::size_t id : cand) {
            if (id == piv) continue;
            const double f = value(id, c) / pv;
            BandMatrix::Row& R = a.rows[id];
            if (f != 0.0) {
                if (c < split) {
                    if (P.hi() > R.hi()) R.band.resize(P.hi() - R.base, 0.0);
                    for (std::size_t k = c + 1; k < P.hi(); ++k)
                        R.band[k - R.base] -= P.band[k - P.base] * f;
                }
                double* rt = a.tails.data() + id * tw;
                const double* pt = a.tails.data() + piv * tw;
                for (std::size_t k = tail_from; k < tw; ++k) rt[k] -= pt[k] * f;
                b[id] -= f * b[piv];
            }
            if (c < split) {
                R.lo = c + 1;
                compact(R);
                if (!R.empty()) push(id);
            }
        }
    }

    // Back substitution, summing each row's terms from left to right.
    std::vector<double> x(n);
    for (std::size_t w = n; w-- > 0;) {
        const std::size_t id = id_at[w];
        double s = b[id];
        if (w < split) {
            const BandMatrix::Row& r = a.rows[id];
            for (std::size_t k = w + 1; k < r.hi(); ++k) s -= r.band[k - r.base] * x[k];
        }
        const double* rt = a.tails.data() + id * tw;
        for (std::size_t k = std::max(w + 1, split); k < n; ++k) s -= rt[k - split] * x[k];
        x[w] = s / value(id, w);
    }
    return x;
}

} // namespace zendral_geom::spline
