// A session with one drawing and a Lisp environment for it, for the tests of
// the Lisp drawing functions: entities added straight to the drawing, names
// bound to entity names, program text run with the session in its context,
// and the handles of the selection set a program gives.
#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lisp/drawing/selection.hpp"
#include "lisp_drawing_fixture.hpp"
#include "lisp_eval_fixture.hpp"
#include "zendral_color/color.hpp"
#include "zendral_engine/harness.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/space.hpp"

namespace lisp_test {

struct SessionLisp {
    zendral_engine::testing::Harness h;
    lisp::Env env = test_env();
    lisp::Machine machine;

    SessionLisp() { lisp_drawing_test::install_entity_codec(); }

    zendral_engine::Session& session() { return h.session(); }
    zendral_model::Drawing& drawing() { return *session().doc_mut().value(); }

    // Adds an entity to model space or to a layout, on a layer, in a colour.
    zendral_model::Handle add(zendral_model::EntityKind kind, std::string layer = "0",
                              zendral_color::Color color = zendral_color::Color::ByLayer{},
                              zendral_model::Space space = zendral_model::Space::model()) {
        zendral_model::Common common;
        common.layer = std::move(layer);
        common.color = color;
        auto h = drawing().add(space, std::move(common), std::move(kind));
        EXPECT_TRUE(h.ok());
        return h.ok() ? *h : zendral_model::Handle{};
    }

    // Binds the symbol to the entity name of the handle.
    void bind(std::string_view name, zendral_model::Handle handle) {
        env.set(lisp::Sym::make(name), Value(lisp::Ename{handle}));
    }

    void bind(std::string_view name, Value value) {
        env.set(lisp::Sym::make(name), std::move(value));
    }

    // Starts a new run of the text.
    lisp::Outcome run(std::string_view text) {
        machine = machine_for(text);
        return resume();
    }
    // Drives the current run on, as the session does after a parked run's
    // command took its next input.
    lisp::Outcome resume() {
        lisp::Ctx ctx{&session(), &env};
        return machine.run(ctx, std::numeric_limits<std::uint64_t>::max());
    }
    // The printed value, or "error: " and the message.
    std::string eval(std::string_view text) { return outcome_text(run(text)); }

    // The handles of the selection set the program gives; a failure and
    // nothing when it gives something else.
    std::vector<zendral_model::Handle> set_of(std::string_view text) {
        const lisp::Outcome out = run(text);
        const auto* done = std::get_if<lisp::outcome::Done>(&out);
        const lisp::Pickset* set = done ? done->value.get<lisp::Pickset>() : nullptr;
        if (!set) {
            ADD_FAILURE() << text << " gave " << outcome_text(out);
            return {};
        }
        return zendral_engine::lisp::drawing::items(*set);
    }
};

} // namespace lisp_test
