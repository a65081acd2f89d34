// Shared pieces of the drawing-command tests: reading the handle a runner
// returns, listing the model-space entities, adding fixture entities, and a
// typed script that keeps what was echoed.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::draw_fixture {

// The entities of model space in draw order.
inline std::vector<zendral_model::Entity> model(const zendral_engine::Session& s) {
    std::vector<zendral_model::Entity> out;
    for (const zendral_model::EntityPtr& e : s.docs[s.current].drawing->model) out.push_back(*e);
    return out;
}

// The entity a runner's {"handle": ...} result names.
inline zendral_model::Entity added(const zendral_engine::Session& s, const JsonValue& result) {
    const auto h = zendral_model::Handle::parse_hex(result.get().at("handle").get<std::string>());
    const zendral_model::EntityPtr* e = s.docs[s.current].drawing->entity(*h);
    if (!e) {
        ADD_FAILURE() << "no entity " << result.get().dump();
        return {};
    }
    return **e;
}

inline zendral_model::Handle add(zendral_engine::Session& s, zendral_model::EntityKind kind) {
    auto h = s.add_entity(std::move(kind));
    EXPECT_TRUE(h.ok());
    return h.ok() ? *h : zendral_model::Handle{};
}

inline zendral_model::EntityKind line(double x1, double y1, double x2, double y2) {
    return zendral_model::EntityKind{zendral_model::Line{{x1, y1, 0}, {x2, y2, 0}}};
}

inline zendral_model::EntityKind circle(double x, double y, double r) {
    return zendral_model::EntityKind{zendral_model::Circle{{x, y, 0}, r}};
}

// The header variable of the current drawing, or null.
inline const zendral_model::HVal* header(const zendral_engine::Session& s, std::string_view name) {
    return s.docs[s.current].drawing->header.get(name);
}

// A script of typed lines as failure messages show it: [line][line]...
inline std::string script_of(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "[" + l + "]";
    return out;
}

// A harness that types scripted lines and keeps every echoed line in order.
// A test derives its own script from it, sets up its drawing in the
// constructor (draining the set-up echoes there when it wants them out) and
// adds what it reads back.
struct Script {
    zendral_engine::testing::Harness h;
    std::vector<std::string> echoes;

    explicit Script(bool metric = true) : h(metric) {}

    // Types each line, "<enter>" pressing Enter; stops at the first refused line.
    void type(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) {
            auto r = l == "<enter>" ? h.enter() : h.type(l);
            ASSERT_TRUE(r.ok()) << l << ": " << r.error().text();
        }
        collect();
    }
    void click(zendral_geom::Vec2 p) {
        ASSERT_TRUE(h.click(p).ok());
        collect();
    }
    void collect() {
        for (std::string& e : h.echoed()) echoes.push_back(std::move(e));
    }
    bool echoed(const std::string& line) const {
        return std::find(echoes.begin(), echoes.end(), line) != echoes.end();
    }
};

} // namespace zendral_engine::draw_fixture
