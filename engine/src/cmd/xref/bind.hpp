// Binding a loaded external reference into its host: the reference block
// becomes an ordinary block, and every dependent symbol X|S it brought in gets
// a name of the host's own, X$i$S (bind type) or S (insert type, where a host
// symbol of that name takes the place of the dependent one).
//
//   auto ok = bind::bind(drawing, "plan", /*insert=*/false);
//   // PLAN|Walls is now PLAN$0$Walls; the block PLAN has no path
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/cmd/xref/load.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::cmd::xref::bind {

using load::Sym;

// Whether the drawing has a symbol of the kind named `name`, ASCII case
// ignored (for blocks the exact key first, as `Drawing::block` looks).
bool taken(const zendral_model::Drawing& drawing, Sym sym, std::string_view name);

// The names of one kind as they stand: table order, block-map order for blocks.
std::vector<std::string> names(const zendral_model::Drawing& drawing, Sym sym);

// Old name to new name by kind, for one bind; old names are keyed with their
// ASCII letters upper-cased.
class RenameMap {
public:
    void record(Sym sym, std::string_view old_name, std::string new_name);
    // The new name recorded for (kind, name), ASCII case ignored; none when
    // the name was not renamed.
    std::optional<std::string> lookup(Sym sym, std::string_view name) const;

private:
    std::unordered_map<std::string, std::string> map_;
};

// Renames the first record of a table kind (not `Block`) named `old_name` to
// `new_name`; when `clash`, removes every record named `old_name` instead,
// leaving the host's own record `new_name` in place.
void rename_symbol(zendral_model::Drawing& drawing, Sym sym, std::string_view old_name,
                   const std::string& new_name, bool clash);

// Binds the loaded reference `name` (found as `Drawing::block` finds it) with
// the insert type when `insert`, else the bind type. Fails, with the drawing
// unchanged, with "no xref \"NAME\"", "\"NAME\" is not an xref" or
// "xref \"NAME\" is not loaded".
zendral_base::Result<void, std::string> bind(zendral_model::Drawing& drawing, std::string_view name,
                                             bool insert);

// Binds one dependent symbol X|S of a loaded reference X as the independent
// copy X$0$S (every further "|" written "$0$"), leaving X|S in place. A
// layer's dependent linetype, a dimension style's dependent text style and
// every dependent symbol a block's contents use are bound first, so that the
// copy names only independent symbols; one bound before is reused. `depth`
// is 0 for a top-level call; deeper than 16 fails. Gives the new name, or
// the reason it cannot be bound (the drawing may then be partly changed:
// callers work on a copy).
zendral_base::Result<std::string, std::string> xbind_in(zendral_model::Drawing& drawing, Sym sym,
                                                        std::string_view name, unsigned depth);

} // namespace zendral_engine::cmd::xref::bind
