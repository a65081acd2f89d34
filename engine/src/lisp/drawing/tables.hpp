// Read access from Lisp to the symbol tables of the current drawing: a record
// by name (TBLSEARCH) and a walk through a table one record per call
// (TBLNEXT). Records are group lists built afresh from the drawing on every
// call; nothing here changes the drawing.
//
//   (tblsearch "layer" "0")   ; ((0 . "LAYER") (2 . "0") (70 . 0) (62 . 7) (6 . "Continuous"))
//   (tblnext "LTYPE" T)       ; the first linetype, and the walk starts over
#pragma once

#include <string_view>
#include <vector>

#include "zendral_base/result.hpp"
#include "zendral_engine/lisp/error.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/lisp/value.hpp"
#include "zendral_model/drawing.hpp"

namespace zendral_engine::lisp::drawing {

// The records of a table ("LAYER", "LTYPE", "STYLE", "DIMSTYLE", "BLOCK",
// "APPID"; the name already upper-case) as group lists, in table order;
// empty for any other name.
std::vector<Value> table_records(const zendral_model::Drawing& drawing, std::string_view table);

// TBLSEARCH table name [setnext]: the record, or nil; a non-nil third
// argument makes the next TBLNEXT of that table give the record after it.
zendral_base::Result<Flow, LispError> tblsearch(Ctx& ctx, std::vector<Value> args);
// TBLNEXT table [rewind]: the next record of the table, or nil past the end;
// a non-nil second argument starts from the first record again.
zendral_base::Result<Flow, LispError> tblnext(Ctx& ctx, std::vector<Value> args);

} // namespace zendral_engine::lisp::drawing
