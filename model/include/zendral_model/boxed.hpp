// A value held on the heap with plain value semantics: copying copies the
// value, moving moves the pointer, == compares the values. The entity kinds
// keep their large payloads behind one so that a small kind (a line, an arc)
// does not pay for the size of the largest one.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>

namespace zendral_model {

template <class T>
class Boxed {
  public:
    Boxed() : p_(std::make_unique<T>()) {}
    // Implicit, so that a payload converts to its box wherever a box is
    // expected (variant construction and assignment, aggregate init).
    // Only the payload type itself converts: a kind derived from another
    // kind's payload (a trace is a solid) must not fit the other's box.
    template <class U>
        requires std::is_same_v<std::remove_cvref_t<U>, T>
    Boxed(U&& value) : p_(std::make_unique<T>(std::forward<U>(value))) {}

    // A moved-from box holds nothing; copying it gives another empty box,
    // assigning to it gives it a value again.
    Boxed(const Boxed& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    // Assigning a payload reuses the allocation when there is one.
    Boxed& operator=(const T& value) {
        if (p_) {
            *p_ = value;
        } else {
            p_ = std::make_unique<T>(value);
        }
        return *this;
    }
    Boxed& operator=(T&& value) {
        if (p_) {
            *p_ = std::move(value);
        } else {
            p_ = std::make_unique<T>(std::move(value));
        }
        return *this;
    }

    // The value, or null for a moved-from box.
    T* get() { return p_.get(); }
    const T* get() const { return p_.get(); }

    T& operator*() {
        assert(p_);
        return *p_;
    }
    const T& operator*() const {
        assert(p_);
        return *p_;
    }
    T* operator->() {
        assert(p_);
        return p_.get();
    }
    const T* operator->() const {
        assert(p_);
        return p_.get();
    }

    // Equal values are equal boxes; an empty (moved-from) box equals only
    // another empty one.
    friend bool operator==(const Boxed& a, const Boxed& b) {
        if (!a.p_ || !b.p_) return !a.p_ && !b.p_;
        return *a.p_ == *b.p_;
    }

  private:
    std::unique_ptr<T> p_;
};

// The value itself, whether it is held directly or in a box.
template <class T>
T& unboxed(T& value) {
    return value;
}
template <class T>
const T& unboxed(const T& value) {
    return value;
}
template <class T>
T& unboxed(Boxed<T>& box) {
    return *box;
}
template <class T>
const T& unboxed(const Boxed<T>& box) {
    return *box;
}

template <class T>
Boxed(T) -> Boxed<T>;

} // namespace zendral_model
