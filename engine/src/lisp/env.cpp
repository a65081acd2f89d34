/*
 * Keeps global Lisp bindings in a map where an absent symbol reads as nil, so setting nil erases
 * the entry.
 */
#include "zendral_engine/lisp/env.hpp"

#include "lisp/builtins.hpp"

namespace zendral_engine::lisp {

Env Env::fresh() {
    Env env;
    install(env);
    return env;
}

void Env::set(const Sym& symbol, Value value) {
    if (value.is_nil()) {
        globals.erase(symbol);
        return;
    }
    globals.insert_or_assign(symbol, std::move(value));
}

Value lookup(const Env& env, const Sym& symbol) {
    auto it = env.globals.find(symbol);
    return it == env.globals.end() ? Value() : it->second;
}

SavedBinding save_binding(const Env& env, const Sym& symbol) {
    auto it = env.globals.find(symbol);
    if (it == env.globals.end()) return {symbol, std::nullopt};
    return {symbol, it->second};
}

void restore(Env& env, std::vector<SavedBinding>& saved) {
    // Walking backwards matters when a symbol was saved twice: its earliest value is written last
    // and wins. A symbol saved as unbound is erased again.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        env.set(it->first, it->second ? std::move(*it->second) : Value());
    }
    saved.clear();
}

} // namespace zendral_engine::lisp
