// Counting the memory a benchmark's step keeps live at its peak. Linking
// alloc_count.cpp into a benchmark replaces the global allocation functions:
// every allocation of the process goes through malloc and adds its usable
// size to the live count, from any thread; each thread's count is exact to
// 64 KiB (small changes are gathered per thread before they are added).
//
//   const std::size_t before = alloc_count::start();
//   run_the_step();
//   peak = alloc_count::peak() - before;
#pragma once

#include <cstddef>

namespace alloc_count {

// The bytes live now.
std::size_t live();
// Starts a new peak from what is live now and gives that amount.
std::size_t start();
// The most bytes live at once since the last start.
std::size_t peak();

} // namespace alloc_count
