/*
 * Measures how much freedom a constraint system leaves, by comparing the rank of its Jacobian with
 * its numbers of unknowns and rows. Each component goes through a rank computation that yields its
 * remaining motions, its redundant rows and, where the size allows, a count for each object. The
 * report sums these with saturating arithmetic, adds requested objects that no component listed,
 * and derives one status and message from the totals. A component too large for a rank makes the
 * total unknown instead of wrong, and that absence is carried as an empty optional up to a JSON
 * null.
 */
#include "zendral_constraints/dof.hpp"

#include "zendral_model/drawing.hpp"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace zendral_constraints::dof {

namespace {

// Clamps instead of truncating: with a 64-bit size_t, 4294967296 becomes 4294967295, where a plain
// cast would give 0.
unsigned saturate(std::size_t v) {
    return v > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                    : static_cast<unsigned>(v);
}

// The test subtracts from the maximum because a + b itself could wrap before it was compared.
unsigned add_saturating(unsigned a, unsigned b) {
    return b > std::numeric_limits<unsigned>::max() - a ? std::numeric_limits<unsigned>::max()
                                                        : a + b;
}

// Zero takes the plural form, so a total of 0 reads "0 degrees of freedom".
std::string counted(unsigned count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string remaining(unsigned total) {
    return counted(total, "degree of freedom", "degrees of freedom") + " remaining";
}

} // namespace

std::string_view status_word(DofStatus s) {
    switch (s) {
    case DofStatus::Unconstrained:
        return "unconstrained";
    case DofStatus::Under:
        return "under";
    case DofStatus::Fully:
        return "fully";
    case DofStatus::Over:
        return "over";
    case DofStatus::Unknown:
        return "unknown";
    }
    // Reached only by a value outside the enumerators handled above.
    return "unknown";
}

// With n free unknowns, m rows and rank k, n - k motions remain and m - k rows are redundant: 4
// unknowns under 3 rows of rank 2 leave 2 degrees of freedom and 1 redundant row.
ComponentDof analyse(const Component& c) {
    ComponentDof out;
    const std::size_t n = c.free.size();
    const std::size_t m = c.rows;
    // Sized before any return, since report reads own[s] for each object; an empty entry means the
    // count was not found.
    out.own.assign(c.objects.size(), std::nullopt);
    // Multiplied as doubles because the product of three large counts could wrap in size_t and
    // pass the limit.
    const double work =
        static_cast<double>(std::min(n, m)) * static_cast<double>(n) * static_cast<double>(m);
    if (m > lm::MAX_ROWS || work > MAX_WORK) {
        // The sparse rank is used only when the blocks describe exactly m rows; otherwise m minus
        // the rank would mix two different systems.
        if (c.blocks.eval && c.blocks.row_count() == m) {
            if (const auto sparse = lm::sparse_rank(c.blocks, c.x, c.free)) {
                // The comparison guards an unsigned subtraction, which would wrap if the rank
                // exceeded the count.
                out.dof = saturate(n > *sparse ? n - *sparse : 0);
                out.redundant = saturate(m > *sparse ? m - *sparse : 0);
                return out;
            }
        }
        // Without a rank, n is only an upper bound on the freedom; the flag tells report not to
        // publish a total built from it.
        out.too_large = true;
        out.dof = saturate(n);
        return out;
    }

    const std::vector<double> j = lm::jacobian(c.residual, c.x, c.free, m);
    std::size_t rank = 0;
    // Counts for single objects need the null-space basis, so above this limit only the rank is
    // computed and own stays empty.
    if (n <= MAX_OWN_COUNT_UNKNOWNS) {
        const lm::NullSpace ns = lm::null_space(j, m, n);
        rank = ns.rank;
        for (std::size_t s = 0; s < c.objects.size(); ++s) {
            const ObjectSpan& o = c.objects[s];
            std::vector<std::size_t> cols;
            for (std::size_t k = 0; k < n; ++k) {
                // Subtracting after the lower bound is known avoids forming o.at + o.len. A span
                // at 4 of length 3 takes positions 4, 5 and 6. What is stored is k, the column in
                // the free list, because the basis vectors are indexed that way.
                if (c.free[k] >= o.at && c.free[k] - o.at < o.len) {
                    cols.push_back(k);
                }
            }
            // An object whose unknowns are all locked has no columns and keeps 0, as does every
            // object when nothing can move.
            unsigned own = 0;
            if (!cols.empty() && !ns.basis.empty()) {
                // The independent motions of the null space seen through this
                // object's unknowns alone.
                std::vector<std::vector<double>> rows;
                rows.reserve(ns.basis.size());
                for (const auto& e : ns.basis) {
                    std::vector<double> row(cols.size());
                    for (std::size_t q = 0; q < cols.size(); ++q) {
                        row[q] = e[cols[q]];
                    }
                    rows.push_back(std::move(row));
                }
                // Motions that look alike on this object collapse into one. Objects moving
                // together each count the shared motion, so own counts may add up to more than the
                // component's dof.
                own = saturate(lm::qr(std::move(rows), 0.0, 1e-6).rank);
            }
            out.own[s] = own;
        }
    } else if (m > 0) {
        // With no rows this is skipped and the rank stays 0, leaving all n unknowns free.
        rank = lm::qr(lm::balanced_rows(j, m, n), 1e-7, 1e-12).rank;
    }
    out.dof = saturate(n > rank ? n - rank : 0);
    out.redundant = saturate(m > rank ? m - rank : 0);
    return out;
}

// An empty request means every component that has objects. Otherwise one requested object brings
// in its whole component, whose freedom and redundancy count in full, though only requested
// objects are listed.
DofReport report(const std::vector<Component>& components,
                 const std::vector<zendral_model::Handle>& request,
                 const std::function<std::optional<LoneObject>(zendral_model::Handle)>& lone) {
    DofReport r;
    unsigned total = 0;
    bool all_examined = true;
    bool any_examined = false;
    const std::unordered_set<zendral_model::Handle> wanted(request.begin(), request.end());
    std::unordered_set<zendral_model::Handle> listed;

    for (const Component& c : components) {
        const bool examine =
            request.empty()
                ? !c.objects.empty()
                : std::any_of(c.objects.begin(), c.objects.end(),
                              [&](const ObjectSpan& o) { return wanted.contains(o.handle); });
        if (!examine) {
            continue;
        }
        any_examined = true;
        r.constraints = add_saturating(r.constraints, saturate(c.records));
        const ComponentDof a = analyse(c);
        if (a.too_large) {
            all_examined = false;
        }
        total = add_saturating(total, a.dof);
        r.redundant = add_saturating(r.redundant, a.redundant);

        for (std::size_t s = 0; s < c.objects.size(); ++s) {
            const ObjectSpan& o = c.objects[s];
            if (!request.empty() && !wanted.contains(o.handle)) {
                continue;
            }
            // The handle is inserted before the size limit is tested, so an object dropped by the
            // limit is still known to be constrained and the pass below does not take it for an
            // untouched one.
            if (!listed.insert(o.handle).second || r.objects.size() >= MAX_OBJECTS) {
                continue;
            }
            ObjectDof d;
            d.handle = o.handle.hex();
            d.type = o.type;
            d.params = saturate(o.len);
            d.dof = a.own[s];
            // Redundancy belongs to the component, so it marks each listed object in it, even one
            // whose own count is 0 or unknown.
            if (a.redundant > 0) {
                d.status = DofStatus::Over;
            } else if (!d.dof) {
                d.status = DofStatus::Unknown;
            } else {
                d.status = *d.dof == 0 ? DofStatus::Fully : DofStatus::Under;
            }
            r.objects.push_back(std::move(d));
        }
    }

    // Requested objects that no constraint touches keep all their unknowns.
    bool lone_listed = false;
    const std::size_t asked = std::min(request.size(), MAX_OBJECTS);
    for (std::size_t i = 0; i < asked; ++i) {
        const zendral_model::Handle h = request[i];
        if (listed.contains(h)) {
            continue;
        }
        // Calling an empty std::function would throw, so a missing callback counts as finding
        // nothing.
        const std::optional<LoneObject> o = lone ? lone(h) : std::nullopt;
        if (!o) {
            continue;
        }
        // Marks the handle so that a repeat in the request is neither listed nor added to the
        // total twice.
        listed.insert(h);
        if (all_examined) {
            total = add_saturating(total, o->params);
        }
        r.objects.push_back({h.hex(), o->type, o->params, o->params, DofStatus::Unconstrained});
        lone_listed = true;
    }

    if (all_examined) {
        r.dof = total;
    }
    // Redundancy outranks the other outcomes, even when another component was too large to
    // examine.
    if (r.redundant > 0) {
        r.status = DofStatus::Over;
        r.message = "Over-constrained: " +
                    counted(r.redundant, "redundant equation", "redundant equations");
    } else if (any_examined && !all_examined) {
        r.status = DofStatus::Unknown;
        r.message = "Too large to analyse";
    } else if (any_examined && total == 0) {
        // The total includes untouched objects: a fully fixed component beside a requested lone
        // object of 3 unknowns is reported as under-constrained, with 3 remaining.
        r.status = DofStatus::Fully;
        r.message = "Fully constrained";
    } else if (any_examined) {
        r.status = DofStatus::Under;
        r.message = remaining(total);
    } else if (lone_listed) {
        r.status = DofStatus::Unconstrained;
        r.message = remaining(total);
    } else {
        r.status = DofStatus::Unconstrained;
        r.message = "No constraints";
    }
    return r;
}

std::string object_type(const zendral_model::Drawing& drawing, zendral_model::Handle h) {
    const zendral_model::EntityPtr* e = drawing.entity(h);
    return e ? std::string((*e)->kind.type_name()) : std::string();
}

// The spans index the model's unknown vector, the same numbering that the free list uses.
std::vector<ObjectSpan> object_spans(const zendral_model::Drawing& drawing, const model::Model& m) {
    std::vector<ObjectSpan> out;
    out.reserve(m.slots.size());
    for (const model::Slot& s : m.slots) {
        out.push_back({s.handle, object_type(drawing, s.handle), s.at, s.len});
    }
    return out;
}

// The model is built from this handle alone, so an empty slot list means that it contributes no
// unknowns, and the first slot's length is its freedom.
std::optional<LoneObject> lone_object(const zendral_model::Drawing& drawing,
                                      zendral_model::Handle h) {
    const model::Model m = model::Model::build(drawing, {h});
    if (m.slots.empty()) {
        return std::nullopt;
    }
    return LoneObject{object_type(drawing, h), m.slots.front().len};
}

nlohmann::json to_json(const ObjectDof& o) {
    nlohmann::json j = nlohmann::json::object();
    j["handle"] = o.handle;
    j["type"] = o.type;
    j["params"] = o.params;
    // Null keeps an unknown count distinct from 0, which means fixed.
    j["dof"] = o.dof ? nlohmann::json(*o.dof) : nlohmann::json(nullptr);
    j["status"] = std::string(status_word(o.status));
    return j;
}

nlohmann::json to_json(const DofReport& r) {
    nlohmann::json j = nlohmann::json::object();
    j["dof"] = r.dof ? nlohmann::json(*r.dof) : nlohmann::json(nullptr);
    j["status"] = std::string(status_word(r.status));
    j["redundant"] = r.redundant;
    j["constraints"] = r.constraints;
    nlohmann::json objects = nlohmann::json::array();
    for (const ObjectDof& o : r.objects) {
        objects.push_back(to_json(o));
    }
    j["objects"] = std::move(objects);
    j["message"] = r.message;
    return j;
}

} // namespace zendral_constraints::dof
