// A channel between threads: any number of senders, one receiver. Sending
// never blocks; the receiver looks without waiting or waits a bounded time.
// Each side knows whether the other is still there, so a thread that finishes
// after its receiver went away drops its value, and a receiver whose senders
// all ended without sending sees that the channel is closed.
//
//   auto [tx, rx] = zendral_base::channel<int>();
//   std::thread([tx = std::move(tx)]() mutable { tx.send(42); }).detach();
//   if (auto v = rx.try_recv(); v.state == RecvState::Value) use(*v.value);
//   auto w = rx.recv_for(std::chrono::seconds(60)); // Value, Empty (timed out) or Disconnected
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace zendral_base {

enum class RecvState { Value, Empty, Disconnected };

namespace detail {
template <class T>
struct ChannelCore {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<T> queue;
    std::size_t senders = 0;
    bool receiver_alive = true;
};
} // namespace detail

template <class T>
class Sender {
  public:
    explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
        std::lock_guard lock(core_->mutex);
        ++core_->senders;
    }
    Sender(const Sender& other) : Sender(other.core_) {}
    Sender(Sender&& other) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(core_, other.core_);
        return *this;
    }
    ~Sender() {
        if (!core_) return;
        {
            std::lock_guard lock(core_->mutex);
            --core_->senders;
        }
        // A receiver waiting for the last sender learns that nothing will come.
        core_->ready.notify_all();
    }

    // Whether the receiving end still exists: once it is gone, nothing sent
    // is read, and the work that would answer it may stop.
    bool receiver_alive() const {
        std::lock_guard lock(core_->mutex);
        return core_->receiver_alive;
    }

    // False, with the value dropped, when the receiver is gone.
    bool send(T value) const {
        {
            std::lock_guard lock(core_->mutex);
            if (!core_->receiver_alive) return false;
            core_->queue.push_back(std::move(value));
        }
        core_->ready.notify_one();
        return true;
    }

  private:
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
struct Received {
    RecvState state = RecvState::Empty;
    std::optional<T> value;
};

template <class T>
class Receiver {
  public:
    explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        release();
        core_ = std::move(other.core_);
        return *this;
    }
    ~Receiver() { release(); }

    // The oldest waiting value; else Empty while a sender lives, Disconnected
    // when none does.
    Received<T> try_recv() {
        std::lock_guard lock(core_->mutex);
        return take();
    }

    // Like `try_recv`, but waits up to `timeout` for a value while a sender
    // lives; Empty means the time ran out.
    template <class Rep, class Period>
    Received<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(core_->mutex);
        core_->ready.wait_for(lock, timeout,
                              [&] { return !core_->queue.empty() || core_->senders == 0; });
        return take();
    }

  private:
    Received<T> take() {
        if (!core_->queue.empty()) {
            Received<T> r{RecvState::Value, std::move(core_->queue.front())};
            core_->queue.pop_front();
            return r;
        }
        return {core_->senders == 0 ? RecvState::Disconnected : RecvState::Empty, std::nullopt};
    }
    void release() {
        if (!core_) return;
        std::lock_guard lock(core_->mutex);
        core_->receiver_alive = false;
        core_->queue.clear();
    }
    std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
    auto core = std::make_shared<detail::ChannelCore<T>>();
    return {Sender<T>(core), Receiver<T>(core)};
}

} // namespace zendral_base
