// The audit's last checks: block references that make a block contain
// itself, group members and constraint references that name entities which
// no longer exist. They run when every entity has a valid handle and every
// block reference names a definition.
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "audit_detail.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/tables.hpp"

namespace zendral_engine::audit::detail {

namespace {

using zendral_model::Drawing;
using zendral_model::Handle;

struct Edge {
    Handle reference;
    std::size_t target = 0;
};

// Step 9. The search is iterative, so nesting of any depth cannot exhaust the
// stack; every back edge it meets closes one cycle, and removing that
// reference breaks it.
void block_cycles(Drawing& d, std::vector<Issue>& out) {
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> exact;
    std::unordered_map<std::string, std::size_t> folded; // smallest node of each lowered name
    for (const auto& [name, block] : d.blocks) {
        exact.emplace(name, names.size());
        folded.emplace(zendral_base::utf8::ascii_lower(name), names.size());
        names.push_back(name);
    }
    std::vector<std::vector<Edge>> edges(names.size());
    {
        std::size_t u = 0;
        for (const auto& [name, block] : d.blocks) {
            for (const auto& e : block->entities) {
                const auto* ins = e->kind.get<zendral_model::Insert>();
                if (ins == nullptr) continue;
                auto it = exact.find(ins->block);
                if (it == exact.end()) {
                    it = folded.find(zendral_base::utf8::ascii_lower(ins->block));
                    if (it == folded.end()) continue;
                }
                edges[u].push_back(Edge{e->handle, it->second});
            }
            ++u;
        }
    }

    struct Back {
        std::size_t from;
        Handle reference;
        std::size_t to;
    };
    std::vector<Back> back;
    // 0 not visited, 1 on the search path, 2 finished.
    std::vector<unsigned char> state(names.size(), 0);
    std::vector<std::pair<std::size_t, std::size_t>> stack;
    for (std::size_t s = 0; s < names.size(); ++s) {
        if (state[s] != 0) continue;
        state[s] = 1;
        stack.emplace_back(s, 0);
        while (!stack.empty()) {
            auto& [u, k] = stack.back();
            if (k < edges[u].size()) {
                const Edge edge = edges[u][k++];
                if (state[edge.target] == 0) {
                    state[edge.target] = 1;
                    stack.emplace_back(edge.target, 0); // `u` and `k` are not used after this
                } else if (state[edge.target] == 1) {
                    back.push_back(Back{u, edge.reference, edge.target});
                }
            } else {
                state[u] = 2;
                stack.pop_back();
            }
        }
    }

    for (const Back& b : back) {
        const std::string message =
            b.from == b.to ? std::string("block contains a reference to itself")
                           : "reference to block \"" + names[b.to] +
                                 "\" makes the block contain itself";
        out.push_back(issue("blockCycle", "block " + names[b.from], b.reference, message,
                            "reference removed"));
        apply(d, Loc{Loc::Block{names[b.from]}}, {Action{Action::Remove{b.reference}}});
    }
}

// Step 10: group members that are gone leave their groups.
void group_members(Drawing& d, const std::unordered_set<Handle>& handles,
                   std::vector<Issue>& out) {
    for (zendral_model::Group& g : d.groups) {
        const std::size_t removed = std::erase_if(
            g.members, [&](Handle h) { return !handles.contains(h); });
        if (removed == 0) continue;
        out.push_back(Issue{"danglingReference", "groups", std::nullopt,
                            "group \"" + g.name + "\" lists " + std::to_string(removed) +
                                " object" + (removed == 1 ? " that doesn't" : "s that don't") +
                                " exist",
                            "removed from the group"});
    }
}

// Step 11: a constraint that refers to a missing entity goes.
void constraints(Drawing& d, const std::unordered_set<Handle>& handles, std::vector<Issue>& out) {
    std::vector<zendral_model::Constraint> kept;
    kept.reserve(d.constraints.size());
    for (zendral_model::Constraint& c : d.constraints) {
        const zendral_model::GeomRef* gone = nullptr;
        for (const zendral_model::GeomRef& r : c.refs) {
            if (!handles.contains(r.handle)) {
                gone = &r;
                break;
            }
        }
        if (gone == nullptr) {
            kept.push_back(std::move(c));
            continue;
        }
        out.push_back(issue("danglingReference", "constraints", gone->handle,
                            "constraint " + std::to_string(c.id) +
                                " refers to an object that doesn't exist",
                            "constraint removed"));
    }
    d.constraints = std::move(kept);
}

} // namespace

void check_links(Drawing& d, std::vector<Issue>& out) {
    block_cycles(d, out);
    const std::unordered_set<Handle> handles = all_handles(d);
    group_members(d, handles, out);
    constraints(d, handles, out);
}

} // namespace zendral_engine::audit::detail
