#include "loom_ui/access.hpp"

#include <atomic>

namespace loom_ui::access {

namespace {

// Widgets are drawn on the interface thread; the receiver may be set from
// elsewhere before the first frame.
std::atomic<Receiver> g_receiver{nullptr};

} // namespace

void set_receiver(Receiver receiver) {
    g_receiver.store(receiver, std::memory_order_release);
}

Receiver receiver() {
    return g_receiver.load(std::memory_order_acquire);
}

void describe_last_item(std::string_view label, const char* role, std::optional<bool> selected) {
    if (const Receiver r = receiver()) r(label, role, selected);
}

} // namespace loom_ui::access
