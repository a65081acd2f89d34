// Where an entity lives: model space, or the paper space of a named layout.
#pragma once

#include <string>
#include <variant>

namespace zendral_model {

struct Space {
    struct Model {
        friend bool operator==(const Model&, const Model&) = default;
    };
    struct Paper {
        std::string layout; // matched byte for byte against layout names
        friend bool operator==(const Paper&, const Paper&) = default;
    };

    std::variant<Model, Paper> v;

    static Space model() { return {Model{}}; }
    static Space paper(std::string layout) { return {Paper{std::move(layout)}}; }

    bool is_model() const { return std::holds_alternative<Model>(v); }
    // The layout name of a paper space; null for model space.
    const std::string* layout() const {
        const Paper* p = std::get_if<Paper>(&v);
        return p ? &p->layout : nullptr;
    }

    // "Model", or "Paper(" with the layout name in double quotes (a backslash
    // before any '"' or '\' inside it) and ")", as document errors show it.
    std::string debug() const;

    friend bool operator==(const Space&, const Space&) = default;
};

} // namespace zendral_model
