#include "zendral_base/cancel.hpp"

namespace zendral_base::cancel {

namespace {

thread_local const std::atomic<bool>* innermost = nullptr;

} // namespace

const std::atomic<bool>* current() { return innermost; }

Scope::Scope(const std::atomic<bool>* flag) : previous_(innermost) { innermost = flag; }

Scope::~Scope() { innermost = previous_; }

} // namespace zendral_base::cancel
