// The three consumers of the entity walks: the compact text writer, the JSON
// value builder and the finite check.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "json_walk.hpp"
#include "zendral_base/json_number.hpp"
#include "zendral_base/json_string.hpp"
#include "zendral_color/color_json.hpp"
#include "zendral_model/entity_json.hpp"
#include "zendral_geom/fit_options.hpp"
#include "zendral_geom/spline.hpp"

namespace zendral_model {

namespace {

using nlohmann::json;

// Appends compact JSON text. A comma is due before a key or a value whenever
// the previous thing written was a complete value; an opening brace or bracket
// and a key's colon clear it. That holds at every depth, so no stack is kept.
class TextWriter {
  public:
    explicit TextWriter(std::string& out) : out_(out) {}

    static constexpr bool stopped() { return false; }

    void begin_object() {
        comma();
        out_ += '{';
    }
    void end_object() {
        out_ += '}';
        need_comma_ = true;
    }
    void begin_array() {
        comma();
        out_ += '[';
    }
    void end_array() {
        out_ += ']';
        need_comma_ = true;
    }
    void key(std::string_view k) {
        comma();
        zendral_base::append_json_string(out_, k);
        out_ += ':';
    }

    void number(double v) {
        comma();
        zendral_base::append_json_number(out_, v);
        need_comma_ = true;
    }
    void uint(std::uint64_t v) { integer(v); }
    void sint(std::int64_t v) { integer(v); }
    void boolean(bool b) { raw(b ? "true" : "false"); }
    void null() { raw("null"); }
    void text(std::string_view t) {
        comma();
        zendral_base::append_json_string(out_, t);
        need_comma_ = true;
    }

    void vec(Vec2 v) {
        comma();
        zendral_geom::append_json(out_, v);
        need_comma_ = true;
    }
    void vec(Vec3 v) {
        comma();
        zendral_geom::append_json(out_, v);
        need_comma_ = true;
    }
    void color(const Color& c) {
        comma();
        zendral_color::append_json(out_, c);
        need_comma_ = true;
    }
    void spline(const zendral_geom::Spline& sp) {
        comma();
        zendral_geom::append_json(out_, sp);
        need_comma_ = true;
    }

  private:
    void comma() {
        if (need_comma_) out_ += ',';
        need_comma_ = false;
    }
    template <class I>
    void integer(I v) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        raw(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
    }
    void raw(std::string_view t) {
        comma();
        out_ += t;
        need_comma_ = true;
    }

    std::string& out_;
    bool need_comma_ = false;
};

// Builds the JSON value: finite floats as floats, non-finite ones as null,
// integers and handles as integers. Objects order their keys themselves.
class ValueBuilder {
  public:
    static constexpr bool stopped() { return false; }

    void begin_object() { stack_.push_back({json::object(), {}}); }
    void end_object() { close(); }
    void begin_array() { stack_.push_back({json::array(), {}}); }
    void end_array() { close(); }
    void key(std::string_view k) { stack_.back().key = k; }

    void number(double v) { put(std::isfinite(v) ? json(v) : json(nullptr)); }
    void uint(std::uint64_t v) { put(json(v)); }
    void sint(std::int64_t v) { put(json(v)); }
    void boolean(bool b) { put(json(b)); }
    void null() { put(json(nullptr)); }
    void text(std::string_view t) { put(json(std::string(t))); }

    void vec(Vec2 v) { put(zendral_geom::to_json_value(v)); }
    void vec(Vec3 v) { put(zendral_geom::to_json_value(v)); }
    void color(const Color& c) { put(zendral_color::to_json_value(c)); }
    void spline(const zendral_geom::Spline& sp) { put(zendral_geom::to_json_value(sp)); }

    json take() { return std::move(root_); }

  private:
    // The key texts are fixed names or the keys of a stored JSON object; both
    // outlive the walk, so a view is enough until the member is placed.
    struct Frame {
        json value;
        std::string_view key;
    };

    void put(json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return;
        }
        Frame& top = stack_.back();
        if (top.value.is_object())
            top.value.emplace(top.key, std::move(v));
        else
            top.value.push_back(std::move(v));
    }
    void close() {
        json v = std::move(stack_.back().value);
        stack_.pop_back();
        put(std::move(v));
    }

    std::vector<Frame> stack_;
    json root_;
};

// Builds the value as ValueBuilder does, but keeps at most `items` elements
// in all the arrays of the value together, at every depth and in the order
// the walk meets them; an element past that is left out whole, with whatever
// it holds, and the walk leaves the rest of a full array unvisited.
class BoundedBuilder {
  public:
    explicit BoundedBuilder(std::uint64_t& items) : left_(items) {}

    static constexpr bool stopped() { return false; }

    void begin_object() { open(json::object()); }
    void end_object() { close(); }
    void begin_array() { open(json::array()); }
    void end_array() { close(); }
    void key(std::string_view k) {
        if (skipping_ == 0) stack_.back().key = k;
    }

    void number(double v) {
        if (admit()) put(std::isfinite(v) ? json(v) : json(nullptr));
    }
    void uint(std::uint64_t v) {
        if (admit()) put(json(v));
    }
    void sint(std::int64_t v) {
        if (admit()) put(json(v));
    }
    void boolean(bool b) {
        if (admit()) put(json(b));
    }
    void null() {
        if (admit()) put(json(nullptr));
    }
    void text(std::string_view t) {
        if (admit()) put(json(std::string(t)));
    }
    void vec(Vec2 v) {
        if (admit()) put(zendral_geom::to_json_value(v));
    }
    void vec(Vec3 v) {
        if (admit()) put(zendral_geom::to_json_value(v));
    }
    void color(const Color& c) {
        if (admit()) put(zendral_color::to_json_value(c));
    }
    // The spline's own form lists knots, control points, weights and fit
    // points; a copy holding the first of them stands in for it.
    void spline(const zendral_geom::Spline& sp) {
        if (!admit()) return;
        zendral_geom::Spline kept;
        kept.degree = sp.degree;
        kept.closed = sp.closed;
        kept.fit_opts = sp.fit_opts;
        take(sp.knots, kept.knots);
        take(sp.control, kept.control);
        take(sp.weights, kept.weights);
        take(sp.fit, kept.fit);
        put(zendral_geom::to_json_value(kept));
    }

    // Whether the array the walk is in takes no more elements: then the
    // rest of it is left out unvisited.
    bool full() {
        if (skipping_ > 0) return true;
        if (stack_.empty() || !stack_.back().value.is_array() || left_ > 0) return false;
        cut_ = true;
        return true;
    }

    json take() { return std::move(root_); }
    bool cut() const { return cut_; }

  private:
    struct Frame {
        json value;
        std::string_view key;
    };

    // Whether the next value is kept: always outside arrays, inside one
    // while elements are left.
    bool admit() {
        if (skipping_ > 0) return false;
        if (stack_.empty() || !stack_.back().value.is_array()) return true;
        if (left_ == 0) {
            cut_ = true;
            return false;
        }
        --left_;
        return true;
    }
    template <class T>
    void take(const std::vector<T>& from, std::vector<T>& to) {
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(from.size(), static_cast<std::uint64_t>(left_)));
        to.assign(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n));
        left_ -= n;
        if (n < from.size()) cut_ = true;
    }
    void open(json v) {
        if (!admit()) {
            ++skipping_;
            return;
        }
        stack_.push_back({std::move(v), {}});
    }
    void close() {
        if (skipping_ > 0) {
            --skipping_;
            return;
        }
        json v = std::move(stack_.back().value);
        stack_.pop_back();
        put(std::move(v));
    }
    void put(json v) {
        if (stack_.empty()) {
            root_ = std::move(v);
            return;
        }
        Frame& top = stack_.back();
        if (top.value.is_object())
            top.value.emplace(top.key, std::move(v));
        else
            top.value.push_back(std::move(v));
    }

    std::uint64_t& left_;
    std::size_t skipping_ = 0; // depth inside an element that is left out
    bool cut_ = false;
    std::vector<Frame> stack_;
    json root_;
};

// Infinity and NaN are exactly the doubles whose eleven exponent bits are all set.
bool non_finite(double v) {
    return ((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7FF) == 0x7FF;
}

namespace finite {

// Tests every float the walk hands it and stops the walk at the first
// non-finite one; texts, integers, booleans, handles and nulls pass untested.
class Check {
  public:
    bool stopped() const { return failed_; }
    bool passed() const { return !failed_; }

    void begin_object() {}
    void end_object() {}
    void begin_array() {}
    void end_array() {}
    void key(std::string_view) {}

    void number(double v) {
        if (non_finite(v)) failed_ = true;
    }
    void uint(std::uint64_t) {}
    void sint(std::int64_t) {}
    void boolean(bool) {}
    void null() {}
    void text(std::string_view) {}

    void vec(Vec2 v) {
        number(v.x);
        number(v.y);
    }
    void vec(Vec3 v) {
        number(v.x);
        number(v.y);
        number(v.z);
    }
    void color(const Color&) {}

    // The numbers of the spline's own form: knots, control points, weights,
    // fit points, then the tangents that are present and the tolerance.
    void spline(const zendral_geom::Spline& sp) {
        for (double k : sp.knots) {
            if (failed_) return;
            number(k);
        }
        for (Vec2 p : sp.control) {
            if (failed_) return;
            vec(p);
        }
        for (double w : sp.weights) {
            if (failed_) return;
            number(w);
        }
        for (Vec2 p : sp.fit) {
            if (failed_) return;
            vec(p);
        }
        if (sp.fit_opts.start_tangent) vec(*sp.fit_opts.start_tangent);
        if (sp.fit_opts.end_tangent) vec(*sp.fit_opts.end_tangent);
        number(sp.fit_opts.tolerance);
    }

  private:
    bool failed_ = false;
};

} // namespace finite

// Hands the walk on to a caller's token sink; the values with forms of their
// own go as the members of those forms' JSON values.
class TokenForwarder {
  public:
    explicit TokenForwarder(JsonTokenSink& sink) : sink_(&sink) {}
    static constexpr bool stopped() { return false; }

    void begin_object() { sink_->begin_object(); }
    void end_object() { sink_->end_object(); }
    void begin_array() { sink_->begin_array(); }
    void end_array() { sink_->end_array(); }
    void key(std::string_view k) { sink_->key(k); }
    void number(double v) { sink_->number(v); }
    void uint(std::uint64_t v) { sink_->uint(v); }
    void sint(std::int64_t v) { sink_->sint(v); }
    void boolean(bool b) { sink_->boolean(b); }
    void null() { sink_->null(); }
    void text(std::string_view t) { sink_->text(t); }

    // The point forms are {"x":..,"y":..} and {"x":..,"y":..,"z":..}.
    void vec(Vec2 v) {
        sink_->begin_object();
        sink_->key("x");
        sink_->number(v.x);
        sink_->key("y");
        sink_->number(v.y);
        sink_->end_object();
    }
    void vec(Vec3 v) {
        sink_->begin_object();
        sink_->key("x");
        sink_->number(v.x);
        sink_->key("y");
        sink_->number(v.y);
        sink_->key("z");
        sink_->number(v.z);
        sink_->end_object();
    }
    void color(const Color& c) { json_walk::walk(*this, zendral_color::to_json_value(c)); }
    void spline(const zendral_geom::Spline& sp) {
        json_walk::walk(*this, zendral_geom::to_json_value(sp));
    }

  private:
    JsonTokenSink* sink_;
};

template <class T>
void write_text(std::string& out, const T& v) {
    TextWriter w(out);
    json_walk::put(w, v);
}

template <class T>
json build_value(const T& v) {
    ValueBuilder b;
    json_walk::put(b, v);
    return b.take();
}

template <class T>
bool check(const T& v) {
    finite::Check c;
    json_walk::put(c, v);
    return c.passed();
}

} // namespace

void append_json(std::string& out, Handle h) {
    write_text(out, h);
}
void append_json(std::string& out, const std::optional<Handle>& h) {
    write_text(out, h);
}
void append_json(std::string& out, const std::vector<Handle>& handles) {
    write_text(out, handles);
}
json to_json_value(Handle h) {
    return build_value(h);
}
json to_json_value(const std::optional<Handle>& h) {
    return build_value(h);
}
json to_json_value(const std::vector<Handle>& handles) {
    return build_value(handles);
}

void append_json(std::string& out, Lineweight w) {
    write_text(out, w);
}
json to_json_value(Lineweight w) {
    return build_value(w);
}
void append_json(std::string& out, Transparency t) {
    write_text(out, t);
}
json to_json_value(Transparency t) {
    return build_value(t);
}
void append_json(std::string& out, const RawTag& t) {
    write_text(out, t);
}
json to_json_value(const RawTag& t) {
    return build_value(t);
}

void append_json(std::string& out, const EntityKind& kind) {
    write_text(out, kind);
}
json to_json_value(const EntityKind& kind) {
    return build_value(kind);
}
void walk_json(const EntityKind& kind, JsonTokenSink& sink) {
    TokenForwarder f(sink);
    json_walk::put(f, kind);
}
json to_json_value(const EntityKind& kind, std::uint64_t& items, bool& cut) {
    BoundedBuilder b(items);
    json_walk::put(b, kind);
    cut = b.cut();
    return b.take();
}
void append_json(std::string& out, const Common& common) {
    write_text(out, common);
}
json to_json_value(const Common& common) {
    return build_value(common);
}

void append_json(std::string& out, const Text& text) {
    write_text(out, text);
}
json to_json_value(const Text& text) {
    return build_value(text);
}
void append_json(std::string& out, const MText& mtext) {
    write_text(out, mtext);
}
json to_json_value(const MText& mtext) {
    return build_value(mtext);
}
void append_json(std::string& out, const Attrib& attrib) {
    write_text(out, attrib);
}
json to_json_value(const Attrib& attrib) {
    return build_value(attrib);
}
void append_json(std::string& out, const Insert& insert) {
    write_text(out, insert);
}
json to_json_value(const Insert& insert) {
    return build_value(insert);
}
void append_json(std::string& out, const HatchLoop& loop) {
    write_text(out, loop);
}
json to_json_value(const HatchLoop& loop) {
    return build_value(loop);
}
void append_json(std::string& out, const PatternLine& line) {
    write_text(out, line);
}
json to_json_value(const PatternLine& line) {
    return build_value(line);
}
void append_json(std::string& out, const MLineStyle& style) {
    write_text(out, style);
}
json to_json_value(const MLineStyle& style) {
    return build_value(style);
}

// Records of the tables that entities carry: one text form, written by the
// same walk as the entities that hold them.
void append_json(std::string& out, const AnnoScale& scale) {
    write_text(out, scale);
}
void append_json(std::string& out, const std::vector<AnnoScale>& scales) {
    write_text(out, scales);
}
json to_json_value(const AnnoScale& scale) {
    return build_value(scale);
}
void append_json(std::string& out, const TableBreak& brk) {
    write_text(out, brk);
}
json to_json_value(const TableBreak& brk) {
    return build_value(brk);
}
void append_json(std::string& out, const DataLink& link) {
    write_text(out, link);
}
json to_json_value(const DataLink& link) {
    return build_value(link);
}

bool is_finite(const Entity& entity) {
    return is_finite(entity.common) && is_finite(entity.kind);
}
bool is_finite(const Common& common) {
    return check(common);
}
bool is_finite(const EntityKind& kind) {
    return check(kind);
}

} // namespace zendral_model
