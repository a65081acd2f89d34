// The Lisp environment of one drawing: the binding of every variable and
// function its programs use, built-ins included, and the output the print
// functions wrote that is not yet shown. Only non-nil values are stored, so
// an unbound symbol and a symbol bound to nil are the same thing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zendral_engine/lisp/files.hpp"
#include "zendral_engine/lisp/input.hpp"
#include "zendral_engine/lisp/value.hpp"

namespace zendral_engine::lisp {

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
