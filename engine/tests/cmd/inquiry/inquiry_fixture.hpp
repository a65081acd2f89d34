// Small drawings for the inquiry query tests.
#pragma once

#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_model/drawing.hpp"
#include "zendral_engine/session/session.hpp"

namespace inquiry_fixture {

using nlohmann::json;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::Vec2;
using zendral_model::Vec3;

// A session holding one bare drawing named "Plan", without a path.
inline zendral_engine::Session session_with_bare() {
    zendral_engine::Session s = zendral_engine::Session::empty();
    s.open_drawing(zendral_model::Drawing::bare(), "Plan", std::nullopt);
    return s;
}

// Adds an entity to a space of the current drawing (model space by default).
inline Handle add(zendral_engine::Session& s, std::string layer, EntityKind kind,
                  const zendral_model::Space& space = zendral_model::Space::model()) {
    zendral_model::Common common;
    common.layer = std::move(layer);
    auto h = (*s.doc_mut())->add(space, std::move(common), std::move(kind));
    EXPECT_TRUE(h.ok());
    return h.ok() ? *h : Handle{};
}

inline EntityKind line(Vec2 a, Vec2 b) {
    return EntityKind{zendral_model::Line{{a.x, a.y, 0}, {b.x, b.y, 0}}};
}

inline EntityKind circle(Vec2 c, double r) {
    return EntityKind{zendral_model::Circle{{c.x, c.y, 0}, r}};
}

inline EntityKind text(std::string value, Vec2 at, double height = 1.0) {
    zendral_model::Text t;
    t.insert = {at.x, at.y, 0};
    t.height = height;
    t.value = std::move(value);
    t.style = "Standard";
    return EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(t))};
}

inline EntityKind mtext(std::string contents, Vec2 at, double height = 1.0) {
    zendral_model::MText m;
    m.insert = {at.x, at.y, 0};
    m.height = height;
    m.width = 20;
    m.style = "Notes";
    m.contents = std::move(contents);
    return EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(m))};
}

// Runs a command's JSON runner directly and gives its result or fails the test.
template <class Runner>
json ok(Runner run, zendral_engine::Session& s, const json& args) {
    auto r = run(s, args);
    EXPECT_TRUE(r.ok()) << args.dump() << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r->get() : json();
}

// The error text of a run that must fail.
template <class Runner>
std::string error(Runner run, zendral_engine::Session& s, const json& args) {
    auto r = run(s, args);
    EXPECT_FALSE(r.ok()) << args.dump();
    return r.ok() ? std::string() : r.error().text();
}

} // namespace inquiry_fixture
