// A value that most records leave at its default, kept as one pointer that is
// null while the value is the default. Every entity carries its extended data,
// annotation scales and plot style name, and almost none of them differ from
// the default: as plain members they cost 80 bytes an entity, as Sparse 24.
//
// Reading goes through get() or the conversion to const T&; writing through
// assignment or mut(). Assigning the default value frees the allocation.
//
//   e.common.xdata = tags;                 // allocates once
//   for (const RawTag& t : e.common.xdata) // reads the default when empty
//   read_groups(in, e.common.xdata.mut()); // writes in place
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace zendral_model {

// The default of a Sparse<T>: a value-initialised T.
template <class T>
struct ValueDefault {
    static const T& value() {
        static const T v{};
        return v;
    }
};

template <class T, class Default = ValueDefault<T>>
class Sparse {
  public:
    Sparse() = default;
    // Implicit, so that a record can be built from plain values.
    Sparse(const T& value) { *this = value; }
    Sparse(T&& value) { *this = std::move(value); }

    Sparse(const Sparse& other) : p_(other.p_ ? std::make_unique<T>(*other.p_) : nullptr) {}
    Sparse(Sparse&&) noexcept = default;
    Sparse& operator=(const Sparse& other) {
        if (this != &other) p_ = other.p_ ? std::make_unique<T>(*other.p_) : nullptr;
        return *this;
    }
    Sparse& operator=(Sparse&&) noexcept = default;
    ~Sparse() = default;

    Sparse& operator=(const T& value) {
        if (value == Default::value()) {
            p_.reset();
        } else if (p_) {
            *p_ = value;
        } else {
            p_ = std::make_unique<T>(value);
        }
        return *this;
    }
    Sparse& operator=(T&& value) {
        if (value == Default::value()) {
            p_.reset();
        } else if (p_) {
            *p_ = std::move(value);
        } else {
            p_ = std::make_unique<T>(std::move(value));
        }
        return *this;
    }

    const T& get() const { return p_ ? *p_ : Default::value(); }
    operator const T&() const { return get(); }
    // The value to change in place; allocates it from the default first.
    T& mut() {
        if (!p_) p_ = std::make_unique<T>(Default::value());
        return *p_;
    }
    // Whether the value differs from the default (or was changed through
    // mut() and may).
    bool stored() const { return p_ != nullptr; }

    // The container operations records use on lists and names.
    bool empty() const { return get().empty(); }
    std::size_t size() const { return get().size(); }
    auto begin() const { return get().begin(); }
    auto end() const { return get().end(); }
    decltype(auto) front() const { return get().front(); }
    decltype(auto) back() const { return get().back(); }
    decltype(auto) operator[](std::size_t i) const { return get()[i]; }
    decltype(auto) data() const { return get().data(); }
    template <class U = T>
    void push_back(const typename U::value_type& v) {
        mut().push_back(v);
    }
    template <class U = T>
    void push_back(typename U::value_type&& v) {
        mut().push_back(std::move(v));
    }
    template <class... A>
    decltype(auto) emplace_back(A&&... a) {
        return mut().emplace_back(std::forward<A>(a)...);
    }
    void clear() { *this = T{}; }

    friend bool operator==(const Sparse& a, const Sparse& b) { return a.get() == b.get(); }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, Sparse>)
    friend bool operator==(const Sparse& a, const U& b) {
        return a.get() == b;
    }

  private:
    std::unique_ptr<T> p_;
};

} // namespace zendral_model
