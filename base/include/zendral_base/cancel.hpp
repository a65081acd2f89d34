// A thread's cancel flag: work started on a thread (a reader thread, say)
// may be cancelled from another, and the calls deep inside that work which
// can stop early (running another program) look at the flag the thread set,
// without every layer between passing it on.
//
//   std::atomic<bool> stop{false};
//   zendral_base::cancel::Scope scope(&stop);    // on the working thread
//   ... process::run(...) ...                    // ends early once stop is set
#pragma once

#include <atomic>

namespace zendral_base::cancel {

// The flag of the running thread's innermost scope; null outside any.
const std::atomic<bool>* current();

// Sets the thread's flag for its life and puts the previous one back.
class Scope {
  public:
    explicit Scope(const std::atomic<bool>* flag);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const std::atomic<bool>* previous_;
};

} // namespace zendral_base::cancel
