// Hand-made dynamic blocks for the tests: kept objects built group by group,
// a block record whose extension dictionary names an evaluation graph, and
// references whose representation chain stores values.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zendral_base/utf8.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_model::dynblock_test {

using Groups = std::vector<RawTag>;

inline Groups groups(std::initializer_list<std::pair<std::int32_t, std::string>> list) {
    Groups out;
    for (const auto& [code, value] : list) out.push_back(RawTag{code, value});
    return out;
}

inline Groups operator+(Groups a, const Groups& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct DynFixture {
    Drawing d = Drawing::bare();
    std::uint64_t next = 0x500;
    Handle record; // the block record of the last graph made

    Handle object(std::string kind, Groups tags) {
        const Handle h{next++};
        make_mut(d.foreign).objects.push_back(ForeignObject{std::move(kind), std::move(tags), h});
        return h;
    }

    // A dictionary with these entries, each name followed by a 350 group.
    Handle dictionary(const std::vector<std::pair<std::string, Handle>>& entries) {
        Groups tags = groups({{100, "AcDbDictionary"}});
        for (const auto& [name, h] : entries) {
            tags.push_back({3, name});
            tags.push_back({350, h.hex()});
        }
        return object("DICTIONARY", std::move(tags));
    }

    // Block `name` (with a block record) whose graph lists these members.
    Handle graph(const std::string& name, const std::vector<Handle>& members) {
        Groups tags = groups({{100, "AcDbEvalGraph"}});
        for (const Handle m : members) tags.push_back({360, m.hex()});
        const Handle g = object("ACAD_EVALUATION_GRAPH", std::move(tags));
        record = block_record(name, dictionary({{"ACAD_ENHANCEDBLOCK", g}}));
        return g;
    }

    // Block `name` with a block record under its own handle; gives that handle.
    Handle block_record(const std::string& name, Handle xdictionary, Vec3 base = {}) {
        auto block = std::make_shared<Block>(Block::make(name));
        block->base = base;
        d.blocks[name] = block;
        ForeignExtra extra;
        extra.xdictionary = xdictionary;
        const Identity id{"BLOCK_RECORD", zendral_base::utf8::ascii_upper(name)};
        const Handle rec{next++};
        Foreign& f = make_mut(d.foreign);
        f.by_name[id] = extra;
        f.handle_identities[rec] = id;
        return rec;
    }
};

// A member's common head: its node id and element name.
inline Groups member_head(const std::string& node, const std::string& element = "") {
    return groups({{100, "AcDbEvalExpr"}, {90, node}, {100, "AcDbBlockElement"}, {300, element}});
}

} // namespace zendral_model::dynblock_test
