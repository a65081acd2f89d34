// The copy-on-write step of the model's shared pieces: a piece held through
// std::shared_ptr<const T> is changed only through `make_mut`, which copies it
// first when another holder shares it.
//
//   std::shared_ptr<const Foreign> foreign = std::make_shared<Foreign>();
//   auto kept = foreign;                 // shares the piece
//   make_mut(foreign).objects.clear();   // copies it; `kept` is unchanged
#pragma once

#include <atomic>
#include <memory>

namespace zendral_model {

// The piece behind a shared pointer, ready to change: copied first when
// another holder shares it, so that no other holder sees the change. Pieces
// must be created mutable (std::make_shared<T>, not <const T>).
template <class T>
T& make_mut(std::shared_ptr<const T>& p) {
    if (p.use_count() == 1) {
        // Pairs with the release of the other holders' counts, so whatever they
        // did before letting go is seen before the piece is changed in place.
        std::atomic_thread_fence(std::memory_order_acquire);
    } else {
        p = std::make_shared<T>(*p);
    }
    return const_cast<T&>(*p);
}

} // namespace zendral_model
