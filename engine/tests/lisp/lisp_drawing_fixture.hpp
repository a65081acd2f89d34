// A session with one open drawing and its Lisp environment, for the tests of
// the Lisp functions that work on the drawing. The entity codec is the file
// library's, installed as the executable installs it.
#pragma once

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lisp_eval_fixture.hpp"
#include "zendral_engine/cmd/file/file_hooks.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_io/dxf_entity.hpp"
#include "zendral_io/dxf_write_entity.hpp"
#include "zendral_model/drawing.hpp"

namespace lisp_drawing_test {

namespace lisp = zendral_engine::lisp;
using lisp::Value;
using zendral_model::Handle;

inline void install_entity_codec() {
    namespace file = zendral_engine::cmd::file;
    file::CODEC.set(file::EntityCodec{
        [](const zendral_model::Drawing& d, const zendral_model::Entity& e) {
            return zendral_io::dxf_write::entity_groups(d, e);
        },
        [](std::string_view type,
           const std::vector<zendral_dxf::Tag>& groups) -> std::optional<zendral_model::Entity> {
            auto parts = zendral_io::dxf_read::entity_from_groups(type, groups);
            if (!parts) return std::nullopt;
            return zendral_model::Entity{{}, std::move(parts->first), std::move(parts->second)};
        }});
}

struct LispDrawing {
    zendral_engine::Session session = zendral_engine::Session::empty();
    lisp::Env env = lisp_test::test_env();

    // Opens a bare drawing (layers "0" and "Defpoints", layouts "Layout1"
    // and "Layout2"), with the codec installed unless told otherwise.
    explicit LispDrawing(bool codec = true) {
        if (codec) install_entity_codec();
        session.open_drawing(zendral_model::Drawing::bare(), "Plan", std::nullopt);
    }

    zendral_model::Drawing& drawing() { return **session.doc_mut(); }
    const zendral_model::Drawing& shared() const { return *session.docs[session.current].drawing; }
    std::uint64_t revision() const { return session.docs[session.current].revision; }

    Handle add(zendral_model::EntityKind kind,
               const zendral_model::Space& space = zendral_model::Space::model(),
               std::string layer = "0") {
        zendral_model::Common common;
        common.layer = std::move(layer);
        auto h = drawing().add(space, std::move(common), std::move(kind));
        EXPECT_TRUE(h.ok());
        return h.ok() ? *h : Handle{};
    }
    Handle add_line(double x1, double y1, double x2, double y2,
                    const zendral_model::Space& space = zendral_model::Space::model()) {
        return add(zendral_model::EntityKind{zendral_model::Line{{x1, y1, 0}, {x2, y2, 0}}}, space);
    }

    // Binds a Lisp variable to the entity name of a handle.
    void name(std::string_view variable, Handle h) {
        env.set(lisp::Sym::make(variable), Value(lisp::Ename{h}));
    }

    // Runs program text with this session and environment: the value printed
    // readably, or "error: " and the message.
    std::string run(std::string_view text) {
        lisp::Machine m = lisp_test::machine_for(text);
        lisp::Ctx ctx{&session, &env};
        return lisp_test::outcome_text(m.run(ctx, std::numeric_limits<std::uint64_t>::max()));
    }
};

// The printed entity name of a handle, as results show it.
inline std::string ename_text(Handle h) {
    return lisp::to_text(Value(lisp::Ename{h}), true);
}

} // namespace lisp_drawing_test
