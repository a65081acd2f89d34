// Drawings for the block dialogs' tests: blocks with attribute definitions,
// references in model space, a layout and another block, built straight
// into the drawing and opened in the application.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zendral_engine/session/session.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/entity/insert.hpp"
#include "zendral_model/entity/text.hpp"
#include "zendral_ui/app.hpp"

namespace zendral_ui::test {

struct Def {
    std::string tag{};
    std::string prompt{};
    std::string value{};
    bool invisible = false;
    bool constant = false;
    double height = 2.5;
};

inline zendral_model::EntityKind attdef(const Def& d) {
    zendral_model::Attrib a;
    a.tag = d.tag;
    a.prompt = d.prompt;
    a.text.value = d.value;
    a.text.height = d.height;
    a.text.style = "Standard";
    a.invisible = d.invisible;
    a.constant = d.constant;
    return zendral_model::EntityKind{std::move(a)};
}

inline zendral_model::EntityKind line(double x0, double y0, double x1, double y1) {
    return zendral_model::EntityKind{zendral_model::Line{{x0, y0, 0}, {x1, y1, 0}}};
}

inline zendral_model::EntityKind reference(std::string block, double x = 0, double y = 0) {
    zendral_model::Insert i;
    i.block = std::move(block);
    i.insert = {x, y, 0};
    i.scale = {1, 1, 1};
    return zendral_model::EntityKind{std::move(i)};
}

// Stores a definition of the entities under its name.
inline void define(zendral_model::Drawing& d, const std::string& name,
                   std::vector<zendral_model::EntityKind> kinds, std::string description = {}) {
    zendral_model::Block b = zendral_model::Block::make(name);
    b.description = std::move(description);
    for (auto& kind : kinds)
        b.entities.push({zendral_model::Handle{d.next_handle++}, {}, std::move(kind)});
    d.blocks[name] = std::make_shared<zendral_model::Block>(std::move(b));
}

inline zendral_model::Handle place(zendral_model::Drawing& d, zendral_model::EntityKind kind) {
    return *d.add(zendral_model::Space::model(), {}, std::move(kind));
}

// The application with the drawing open and current.
inline CadApp app_with(zendral_model::Drawing d, std::string name = "blocks.dxf") {
    CadApp app = CadApp::make(zendral_engine::Session::empty());
    app.session.open_drawing(std::move(d), std::move(name), std::nullopt);
    return app;
}

inline const zendral_model::Drawing& drawing_of(const CadApp& app) {
    return *app.session.docs[app.session.current].drawing;
}

} // namespace zendral_ui::test
