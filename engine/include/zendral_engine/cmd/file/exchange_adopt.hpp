// Bringing entities and block definitions of another drawing into this one,
// shared by IMPORT and by INSERT of a drawing file: `block_names` decides
// under which name each block of the other drawing enters, and `adopt` makes
// each of its entities fit the target.
//
//   NameMap names = block_names(source, taken_block_names(target)); // "*U3" -> "*U4"
//   auto e = adopt(target, *source_entity, names);  // fresh handle, "*U4" referenced
//   if (e) target.model.push(std::move(*e));
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "zendral_engine/session/error.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/named_table.hpp"

namespace zendral_engine::cmd::exchange {

// Renamed anonymous blocks take the first free number up to this one.
inline constexpr std::uint64_t kMostAnonymousNumber = 1'000'000;

// Source block name -> the name under which that block enters the target,
// for the blocks that are brought in (a free name maps to itself). `names`
// is ordered bytewise by source name.
struct NameMap {
    std::map<std::string, std::string> names;

    void add(const std::string& from, const std::string& to);
    // The new name of a block as an entity of the source spells it: the exact
    // name first, then the name with ASCII case ignored (the first source
    // name in byte order), as the source drawing finds its blocks. Null when
    // the block is not brought in.
    const std::string* find(std::string_view source_name) const;

  private:
    zendral_model::FoldedMap<std::string> folded_;
};

// The target's block names with ASCII letters upper-cased.
std::set<std::string> taken_block_names(const zendral_model::Drawing& target);

// Names the source's blocks, in its name order, against `taken` (upper-cased
// names, which grows by every name handed out): the model-space and
// paper-space blocks are left out; a free name stays; a taken named block is
// left out (the target's definition serves); a taken anonymous one takes the
// characters before its first digit and the first number from 1 up to
// kMostAnonymousNumber that is free, else it is left out.
NameMap block_names(const zendral_model::Drawing& source, std::set<std::string> taken);

// A full copy of the entity for the target: the target's next handle (the
// counter then rises by one), block references, dimension geometry blocks and
// multileader block contents renamed through `names`, and a dimension's
// associations dropped, since they name objects of the source. Everything
// else is copied as it is. The entity is not stored. Fails, with the counter
// unchanged, when no new handle is left.
EngineResult<zendral_model::Entity> adopt(zendral_model::Drawing& target,
                                          const zendral_model::Entity& entity,
                                          const NameMap& names);

} // namespace zendral_engine::cmd::exchange
