#include "zendral_model/block_walk.hpp"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model {

bool BlockChain::holds(const Block& block) const {
    const auto in = blocks();
    return std::find(in.begin(), in.end(), &block) != in.end();
}

BlockChain BlockChain::with(const Block& block) const {
    BlockChain out = *this;
    if (out.size_ < kMaxBlockChain) out.blocks_[out.size_++] = &block;
    return out;
}

const std::string* entered_block(const Entity& e) {
    if (const auto* ins = e.kind.get<Insert>()) return &ins->block;
    if (const auto* dim = e.kind.get<Dimension>()) return dim->block ? &*dim->block : nullptr;
    if (const auto* ml = e.kind.get<MLeader>()) return ml->block ? &ml->block->block : nullptr;
    if (const auto* t = e.kind.get<Table>()) return t->keptBlock ? &t->keptBlock->block : nullptr;
    return nullptr;
}

bool BlockCycles::enters(const BlockChain& chain, const Block& block) {
    if (!chain.holds(block)) return true;
    met_ = true;
    return false;
}

std::vector<const Block*> BlockCycles::shared(const Drawing& drawing, const Block& block,
                                              const BlockChain& chain) {
    std::vector<const Block*> out;
    const Mark own = mark(drawing, block);
    if (!own.cyclic) return out;
    for (const Block* b : chain.blocks())
        if (mark(drawing, *b).component == own.component) out.push_back(b);
    return out;
}

bool BlockCycles::on_cycle(const Drawing& drawing, const Block& block,
                           std::span<const Block* const> entered) {
    if (auto it = marks_.find(&block); it != marks_.end()) return it->second.cyclic;
    for (const Block* next : entered) {
        if (next == &block) return true;
        mark(drawing, *next);
    }
    // Marking a block marks every block it reaches: `block` is unmarked
    // still exactly when no block its content enters leads back to it.
    const auto it = marks_.find(&block);
    return it != marks_.end() && it->second.cyclic;
}

const BlockCycles::Mark& BlockCycles::mark(const Drawing& drawing, const Block& block) {
    if (auto it = marks_.find(&block); it != marks_.end()) return it->second;
    explore(drawing, block);
    return marks_.at(&block);
}

void BlockCycles::explore(const Drawing& drawing, const Block& root) {
    // The blocks a block's content enters, each once, in the order first met.
    const auto successors = [&](const Block& b) {
        std::vector<const Block*> out;
        for (const EntityPtr& e : b.entities) {
            const std::string* name = entered_block(*e);
            if (!name) continue;
            const std::shared_ptr<const Block>* found = drawing.block(*name);
            if (!found || !*found) continue;
            const Block* next = found->get();
            if (std::find(out.begin(), out.end(), next) == out.end()) out.push_back(next);
        }
        return out;
    };
    struct Visit {
        std::uint32_t index = 0;
        std::uint32_t low = 0;
        bool on_stack = false;
    };
    struct Frame {
        const Block* block = nullptr;
        std::vector<const Block*> next;
        std::size_t at = 0;
    };
    std::unordered_map<const Block*, Visit> visits;
    std::vector<const Block*> stack;
    std::vector<Frame> frames;
    std::uint32_t counter = 0;
    const auto open = [&](const Block& b) {
        visits[&b] = {counter, counter, true};
        ++counter;
        stack.push_back(&b);
        frames.push_back({&b, successors(b), 0});
    };
    open(root);
    while (!frames.empty()) {
        Frame& f = frames.back();
        if (f.at < f.next.size()) {
            const Block* n = f.next[f.at++];
            // Blocks marked by an earlier exploration lie in components of
            // their own: nothing they reach was open then, so nothing they
            // reach is open now.
            if (marks_.contains(n)) continue;
            if (auto it = visits.find(n); it == visits.end()) {
                open(*n);
            } else if (it->second.on_stack) {
                Visit& v = visits[f.block];
                v.low = std::min(v.low, it->second.index);
            }
            continue;
        }
        const Block* b = f.block;
        const bool self = std::find(f.next.begin(), f.next.end(), b) != f.next.end();
        frames.pop_back();
        const Visit done = visits[b];
        if (!frames.empty()) {
            Visit& parent = visits[frames.back().block];
            parent.low = std::min(parent.low, done.low);
        }
        if (done.low != done.index) continue;
        // `b` is the root of a component: it and everything above it on the
        // stack (searched from the top, so that a long chain of components
        // costs each only its own size).
        auto from = stack.end();
        while (from != stack.begin() && *(from - 1) != b) --from;
        --from;
        const bool cyclic = self || std::distance(from, stack.end()) > 1;
        const std::uint32_t component = components_++;
        for (auto it = from; it != stack.end(); ++it) {
            visits[*it].on_stack = false;
            marks_[*it] = {component, cyclic};
        }
        stack.erase(from, stack.end());
    }
}

} // namespace zendral_model
