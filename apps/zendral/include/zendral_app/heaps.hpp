// How this program uses the C library's heaps: how many there are, what
// they keep of the memory given back to them, and the memory made ready
// for the first drawing opened.
#pragma once

namespace zendral::heaps {

// Set before any thread starts (the heap count is read once, when the
// second heap is made).
void set_up();

// Once the window first rests, before the first drawing is opened: every
// heap (the interface thread's, and those the workers and the reading and
// list-building threads share) is given memory, a byte of each page written
// and given back, so that the drawing's read, display list, mesh and first
// picture take pages already there instead of faulting in every page they
// write (in a new process that was about half of what they cost). Not done
// under the address sanitizer, whose allocator keeps no such heaps.
void make_ready_for_a_drawing();

} // namespace zendral::heaps
