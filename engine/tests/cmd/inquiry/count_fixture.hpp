// Block definitions and references for the counting tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inquiry_fixture.hpp"
#include "zendral_model/block.hpp"

namespace count_fixture {

using inquiry_fixture::EntityKind;
using inquiry_fixture::Handle;

// A reference of the block, an array of cols × rows when given.
inline EntityKind ref(std::string block, std::uint32_t cols = 1, std::uint32_t rows = 1) {
    zendral_model::Insert i;
    i.block = std::move(block);
    i.cols = cols;
    i.rows = rows;
    return EntityKind{std::move(i)};
}

// Puts a definition into the current drawing as a file would bring it.
inline void define(zendral_engine::Session& s, const std::string& name,
                   std::vector<EntityKind> kinds) {
    zendral_model::Drawing& d = **s.doc_mut();
    auto def = std::make_shared<zendral_model::Block>(zendral_model::Block::make(name));
    for (EntityKind& k : kinds)
        def->entities.push(zendral_model::Entity{Handle{d.next_handle++}, {}, std::move(k)});
    d.blocks[name] = std::move(def);
}

} // namespace count_fixture
