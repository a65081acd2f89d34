// The Lisp environment of one drawing: the binding of every variable and
// function its programs use, built-ins included, and the output the print
// functions wrote that is not yet shown. Only non-nil values are stored, so
// an unbound symbol and a symbol bound to nil are the same thing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_engine/lisp/files.hpp"
#include "zendral_engine/lisp/input.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_model/space.hpp"

namespace zendral_model {
struct Entity;
}

namespace zendral_engine::lisp {

// An entity ENTDEL took out of the drawing, with the space it came from, kept
// so that a second ENTDEL of its name can put it back.
struct DeletedEntity {
    zendral_model::Space space;
    std::shared_ptr<const zendral_model::Entity> entity;
};

// The entity handles of one state of the drawing, ascending, kept between
// calls so that walking the drawing one ENTNEXT at a time does not sort it
// again for each step. The state is known by the address of the drawing
// object together with the document's revision, which every change raises:
// a drawing changed in place keeps its address, so the address alone would
// keep a stale list.
struct HandleOrder {
    const void* drawing = nullptr;
    std::uint64_t revision = 0;
    std::shared_ptr<const std::vector<zendral_model::Handle>> handles; // null until computed
    // The position in `handles` of the name ENTNEXT gave last. A walk passes
    // that name back, so the next one is found there without a search; the
    // position is only a hint, checked against the handle before it is used.
    std::size_t given = 0;
};

struct Env {
    // Length of the command-line history right after this environment last
    // echoed output.
    std::optional<std::size_t> echoed;
    // Text printed for the command line and not yet echoed.
    std::string output;
    std::unordered_map<Sym, Value> globals;
    // The numbers the next selection set and the next opened file get.
    std::uint32_t next_set = 1;
    std::uint32_t next_file = 1;
    // The open files by number.
    std::unordered_map<std::uint32_t, LispFile> files;
    // Where TBLNEXT goes on in each table: the upper-case table name to the
    // position of the record it gives next (none counts as 0).
    std::unordered_map<std::string, std::size_t> table_next;
    // The INITGET setting the next input request takes.
    std::optional<Initget> initget;
    // Entities ENTDEL took out, kept so a second ENTDEL can restore them.
    std::map<zendral_model::Handle, DeletedEntity> deleted;
    HandleOrder handle_order;

    // An environment with every built-in of the table bound, and T, PI and
    // PAUSE.
    static Env fresh();

    // Binds the symbol to the value; nil removes the binding.
    void set(const Sym& symbol, Value value);
};

// A shared copy of the symbol's value; nil when it is unbound.
Value lookup(const Env& env, const Sym& symbol);

// A binding as it was before a call or loop changed it: none when unbound.
using SavedBinding = std::pair<Sym, std::optional<Value>>;
SavedBinding save_binding(const Env& env, const Sym& symbol);
// Puts saved bindings back, last first, so a symbol saved twice ends with its
// oldest binding.
void restore(Env& env, std::vector<SavedBinding>& saved);

} // namespace zendral_engine::lisp
