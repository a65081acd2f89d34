// Operations that apply to an entity of any kind, without knowing its kind:
//
// - EntityKind::transform(m): a plane affine transform applied in place.
//   Points take the full matrix; axis and direction vectors its linear part;
//   lengths without a direction of their own (radii, widths, text heights,
//   block scale factors, spacings) the single size factor √|det|, so a circle
//   stays a circle and a text keeps its proportions. Angles are derived anew
//   and brought into [0, 2π). A transform with a negative determinant mirrors:
//   arcs swap their ends, bulges change sign, a block reference negates its
//   y scale, a single-line text keeps its angle.
// - EntityKind::grips(): the grip points, in a fixed order per kind; grip
//   editing and stretching map a grip index back to a defining point.
// - EntityKind::prims(): the planar primitives that measure and outline the
//   entity (extents, selection, snapping, the renderer). Exact curves, no
//   tessellation, x and y only; a block reference, text or table stands as
//   its insertion point.
//
// None of them fails, keeps state or consults anything beyond the payload.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/boxed.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_model {

// One planar drawing primitive.
struct Prim {
    // A line segment or a circular arc piece.
    using Seg = zendral_geom::Segment;
    using Circle = zendral_geom::Circle;
    using Ellipse = zendral_geom::Ellipse;
    using Spline = zendral_geom::Spline;
    // An isolated point standing for the entity's position.
    struct Point {
        Vec2 p;
        friend bool operator==(const Point&, const Point&) = default;
    };
    // An unbounded line through base along dir (unit length or zero); with
    // is_ray it starts at base and runs along dir only.
    struct Ray {
        Vec2 base;
        Vec2 dir;
        bool is_ray = true;
        friend bool operator==(const Ray&, const Ray&) = default;
    };
    // A filled polygon, closed from the last point to the first, filled by the
    // even-odd rule.
    struct Fill {
        std::vector<Vec2> outline;
        friend bool operator==(const Fill&, const Fill&) = default;
    };

    // The spline sits in a box: held in place it would make every primitive
    // three times the size of a segment, and a hatch of many islands makes
    // hundreds of thousands of primitives, nearly all of them segments. Reach
    // the alternatives through get and visit, which look through the box;
    // std::visit on v itself would hand a visitor the box.
    std::variant<Seg, Circle, Ellipse, Boxed<Spline>, Point, Ray, Fill> v;

    // The alternative if it is a T, else null (get<Spline>() gives the
    // spline in the box).
    template <class T>
    const T* get() const {
        if constexpr (std::is_same_v<T, Spline>) {
            const auto* box = std::get_if<Boxed<Spline>>(&v);
            return box ? box->get() : nullptr;
        } else {
            return std::get_if<T>(&v);
        }
    }

    // Calls f with the alternative (const T&, never the spline's box) and
    // returns what f returns.
    template <class F>
    decltype(auto) visit(F&& f) const {
        return std::visit([&](const auto& held) -> decltype(auto) { return f(unboxed(held)); }, v);
    }

    friend bool operator==(const Prim&, const Prim&) = default;
};

// A primitive is one cache line: the large and rare alternatives are boxed.
static_assert(sizeof(Prim) <= 64, "a large primitive alternative is not boxed");

// Whether the primitive holds memory of its own: only a fill's outline and a
// spline's box do; segments, circles, ellipses, points and rays are values.
inline bool holds_memory(const Prim& p) {
    return std::visit(
        [](const auto& a) {
            return !std::is_trivially_destructible_v<std::remove_cvref_t<decltype(a)>>;
        },
        p.v);
}

namespace detail {

// Storage whose elements the list that holds it ends itself: the vector
// never runs an element's destructor.
template <class T>
struct UnendedStorage {
    using value_type = T;
    UnendedStorage() = default;
    template <class U>
    UnendedStorage(const UnendedStorage<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>{}.deallocate(p, n); }
    template <class U>
    void destroy(U*) noexcept {}
    friend bool operator==(const UnendedStorage&, const UnendedStorage&) { return true; }
};

} // namespace detail

// A list of primitives, added to and read, never changed in place.
//
// The list knows whether any of its primitives holds memory. When none does
// (the outline of a hatch of many islands is hundreds of thousands of plain
// segments) it frees its storage in one go, where a vector would read every
// element once more to end it: on a list larger than the processor's caches
// that second pass costs a fifth of making the list.
class Prims {
  public:
    using value_type = Prim;
    using iterator = const Prim*;
    using const_iterator = const Prim*;

    Prims() = default;
    Prims(std::initializer_list<Prim> items) {
        reserve(items.size());
        for (const Prim& p : items) push_back(p);
    }
    Prims(const Prims& other) : items_(other.items_), holds_memory_(other.holds_memory_) {}
    Prims(Prims&& other) noexcept
        : items_(std::move(other.items_)),
          holds_memory_(std::exchange(other.holds_memory_, false)) {
        other.items_.clear();
    }
    // Copy or move through a swap: the old elements end with the temporary.
    Prims& operator=(Prims other) noexcept {
        items_.swap(other.items_);
        std::swap(holds_memory_, other.holds_memory_);
        return *this;
    }
    ~Prims() { end_items(); }

    void push_back(const Prim& p) {
        holds_memory_ = holds_memory_ || holds_memory(p);
        items_.push_back(p);
    }
    void push_back(Prim&& p) {
        holds_memory_ = holds_memory_ || holds_memory(p);
        items_.push_back(std::move(p));
    }
    // Moves the other list's primitives to the end of this one and leaves it empty.
    void append(Prims&& other) {
        holds_memory_ = holds_memory_ || other.holds_memory_;
        items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()),
                      std::make_move_iterator(other.items_.end()));
        other.clear();
    }
    void reserve(std::size_t n) { items_.reserve(n); }
    void clear() noexcept {
        end_items();
        items_.clear();
        holds_memory_ = false;
    }

    std::size_t size() const { return items_.size(); }
    std::size_t capacity() const { return items_.capacity(); }
    bool empty() const { return items_.empty(); }
    const Prim* data() const { return items_.data(); }
    const Prim* begin() const { return items_.data(); }
    const Prim* end() const { return items_.data() + items_.size(); }
    const Prim& operator[](std::size_t i) const { return items_[i]; }
    const Prim& front() const { return items_.front(); }
    const Prim& back() const { return items_.back(); }
    // Whether any primitive added since the list was last empty holds memory.
    bool any_holds_memory() const { return holds_memory_; }

    friend bool operator==(const Prims& a, const Prims& b) { return a.items_ == b.items_; }

  private:
    // Growth moves the primitives and leaves the old ones unended: a moved
    // primitive holds nothing. A copy there would leave memory behind.
    static_assert(std::is_nothrow_move_constructible_v<Prim>);

    void end_items() noexcept {
        if (holds_memory_) std::destroy(items_.begin(), items_.end());
    }

    std::vector<Prim, detail::UnendedStorage<Prim>> items_;
    bool holds_memory_ = false;
};

} // namespace zendral_model
