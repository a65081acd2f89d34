// The guard that every walk over nested block content shares. Block
// references, the blocks of dimensions and the block content of multileaders
// enter blocks inside blocks, and a drawing can make blocks enter each other
// in a cycle, with any fan-out: block A holding five references to B, and B
// one back to A, repeats itself five times over at every turn of the cycle.
// A walk therefore carries the chain of blocks it stands in and does not
// enter a block that is on that chain already: the cycle is cut at its first
// repetition, whatever its fan-out, and what the cycle's blocks hold is met
// once along each path into it.
//
// What a walk finds inside a block then depends on the chain above it, but
// only on the part of the chain that lies on a cycle with the block: a block
// on the chain that the walk of the block reaches again also reaches the
// block, so it shares a cycle with it. A block on no cycle shows the same
// content under every chain, and measurements kept for reuse are keyed by
// that part of the chain only (`BlockCycles::shared`).
//
//   BlockChain chain;                        // the walk's start: no block entered
//   if (!cycles.enters(chain, block)) ...;    // a repetition: draw nothing of it
//   walk(block.entities, chain.with(block));  // the content, one level deeper
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zendral_model {

struct Block;
struct Drawing;
struct Entity;

// The most blocks one chain holds: the nesting limit of every walk.
inline constexpr std::size_t kMaxBlockChain = 16;

// The blocks a walk stands in, outermost first.
class BlockChain {
  public:
    bool holds(const Block& block) const;
    // This chain with `block` entered last (unchanged once it is full: the
    // walks stop at their nesting limit before that).
    BlockChain with(const Block& block) const;
    std::span<const Block* const> blocks() const { return {blocks_.data(), size_}; }
    std::size_t size() const { return size_; }

  private:
    std::array<const Block*, kMaxBlockChain> blocks_{};
    std::size_t size_ = 0;
};

// The name of the block an entity draws through (a reference's block, a
// dimension's block, a multileader's block content, the kept block of a table
// whose cells could not be read); null for other entities.
const std::string* entered_block(const Entity& e);

// What a walk (or a series of walks over one drawing that share their kept
// measurements) knows of the drawing's cycles: the blocks a walk reached,
// each marked with its cycle once asked about, and whether a walk has cut one.
class BlockCycles {
  public:
    // Whether a walk standing in `chain` may enter `block`: false for a block
    // on the chain already, the cut of a cycle, which this object remembers.
    bool enters(const BlockChain& chain, const Block& block);
    // The blocks of `chain` that lie on a cycle with `block`, outermost
    // first: what the content of `block` seen from `chain` depends on. Empty
    // for a block on no cycle. The first question about a block marks every
    // block it reaches.
    std::vector<const Block*> shared(const Drawing& drawing, const Block& block,
                                     const BlockChain& chain);
    // Whether any walk sharing this object has cut a cycle. Until one has,
    // every block entered was on no cycle within the nesting limit (a block
    // on a cycle is entered again inside itself), so a walk that keeps
    // measurements need not ask `shared` before.
    bool met() const { return met_; }
    // Whether `block` lies on a cycle, told the blocks its content enters
    // (each once): blocks sharing one content ask this without reading it
    // again. The blocks entered are marked; `block` only when they reach it.
    bool on_cycle(const Drawing& drawing, const Block& block,
                  std::span<const Block* const> entered);

  private:
    // The component of the block graph (blocks that reach each other) of a
    // block, and whether the component holds a cycle (more than one block,
    // or one block that enters itself).
    struct Mark {
        std::uint32_t component = 0;
        bool cyclic = false;
    };
    const Mark& mark(const Drawing& drawing, const Block& block);
    // Marks every block `root` reaches (Tarjan's strongly connected
    // components, without recursion).
    void explore(const Drawing& drawing, const Block& root);

    std::unordered_map<const Block*, Mark> marks_;
    std::uint32_t components_ = 0;
    bool met_ = false;
};

} // namespace zendral_model
