/*
 * Turns the symbol tables of the current drawing into Lisp group lists and serves them one record
 * per call. Both built-ins upper-case the table name, get the drawing through the session and have
 * table_records build the whole table before they pick one record by its index. What lasts between
 * calls is the index in the environment's table_next, kept per upper-case table name: tblsearch
 * can set it and tblnext advances it. It counts positions in the list built by that call and holds
 * no reference to a record.
 */
#include "lisp/drawing/tables.hpp"

#include <memory>
#include <string>
#include <variant>

#include "zendral_base/overloaded.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/print.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::lisp::drawing {

namespace {

using zendral_base::fail;
using zendral_model::Drawing;
namespace utf8 = zendral_base::utf8;

Value table_pair(std::int32_t code, Value value) {
    return Value::cons(Value::integer(code), std::move(value));
}

Value table_text(std::int32_t code, const std::string& text) {
    return table_pair(code, Value::str(text));
}

// The colour number of a layer record: 256 by layer, 0 by block, the index,
// 7 for a true colour; negative while the layer is off.
std::int32_t table_layer_colour(const zendral_model::Layer& layer) {
    const std::int32_t n =
        std::visit(zendral_base::Overloaded{
                       [](zendral_color::Color::ByLayer) { return 256; },
                       [](zendral_color::Color::ByBlock) { return 0; },
                       [](zendral_color::Color::Index i) { return static_cast<int>(i.index); },
                       [](const zendral_color::Color::True&) { return 7; },
                   },
                   layer.color.value);
    // Index 5 gives 5 while the layer is on and -5 while it is off.
    return layer.on ? n : -n;
}

Value table_layer(const zendral_model::Layer& layer) {
    // The two bits add up: a layer both frozen and locked gives 1 + 4 = 5, one that is neither
    // gives 0.
    const std::int32_t flags = (layer.frozen ? 1 : 0) + (layer.locked ? 4 : 0);
    return Value::list(
        {table_text(0, "LAYER"), table_text(2, layer.name), table_pair(70, Value::integer(flags)),
         table_pair(62, Value::integer(table_layer_colour(layer))), table_text(6, layer.linetype)});
}

// The current document's drawing, shared for the length of a call; null
// without a session or a current document.
std::shared_ptr<const Drawing> table_drawing(const Ctx& ctx) {
    if (!ctx.session) return nullptr;
    auto state = ctx.session->state();
    if (!state) return nullptr;
    return (*state)->drawing;
}

// The name of a record: the plain text of the value of its first group 2.
std::string table_record_name(const Value& record) {
    ListIter it = record.iter();
    while (auto element = it.next()) {
        if (element->kind() != Kind::List) continue;
        const Value code = element->car();
        // The group code may be held as an integer or a real, so 2 and 2.0 both mark the name.
        const Int* i = code.get<Int>();
        const Real* r = code.get<Real>();
        if ((i && i->value == 2) || (r && r->value == 2.0)) return to_text(element->cdr(), false);
    }
    return {};
}

} // namespace

std::vector<Value> table_records(const Drawing& drawing, std::string_view table) {
    std::vector<Value> out;
    if (table == "LAYER") {
        for (const zendral_model::Layer& layer : drawing.layers) out.push_back(table_layer(layer));
    } else if (table == "LTYPE") {
        for (const zendral_model::Linetype& lt : drawing.linetypes)
            out.push_back(
                Value::list({table_text(0, "LTYPE"), table_text(2, lt.name),
                             table_pair(70, Value::integer(0)), table_text(3, lt.description)}));
    } else if (table == "STYLE") {
        for (const zendral_model::TextStyle& st : drawing.text_styles)
            out.push_back(Value::list(
                {table_text(0, "STYLE"), table_text(2, st.name), table_pair(70, Value::integer(0)),
                 table_pair(40, Value::real(st.height)),
                 table_pair(41, Value::real(st.widthFactor)), table_text(3, st.font)}));
    } else if (table == "DIMSTYLE") {
        for (const zendral_model::DimStyle& ds : drawing.dim_styles)
            out.push_back(Value::list({table_text(0, "DIMSTYLE"), table_text(2, ds.name),
                                       table_pair(70, Value::integer(0))}));
    } else if (table == "BLOCK") {
        // The map's order is the byte order of the names.
        for (const auto& [name, block] : drawing.blocks) {
            // A null block still yields a record, with the map key as its name and a default base
            // point.
            const zendral_geom::Vec3 base = block ? block->base : zendral_geom::Vec3{};
            out.push_back(
                Value::list({table_text(0, "BLOCK"), table_text(2, block ? block->name : name),
                             table_pair(70, Value::integer(0)),
                             Value::list({Value::integer(10), Value::real(base.x),
                                          Value::real(base.y), Value::real(base.z)})}));
        }
    } else if (table == "APPID") {
        // The one APPID record is fixed and takes nothing from the drawing.
        out.push_back(Value::list(
            {table_text(0, "APPID"), table_text(2, "ACAD"), table_pair(70, Value::integer(0))}));
    }
    return out;
}

zendral_base::Result<Flow, LispError> tblsearch(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 2, 3)) return fail(*e);
    const Str* table = args[0].get<Str>();
    if (!table) return fail(LispError::bad_arg("stringp", args[0]));
    const Str* name = args[1].get<Str>();
    if (!name) return fail(LispError::bad_arg("stringp", args[1]));
    const std::string key = utf8::ascii_upper(table->view());
    const auto drawing = table_drawing(ctx);
    // The argument checks come first, so a wrong type is an error even when there is no drawing to
    // search.
    if (!drawing) return flow_value(Value());
    std::vector<Value> records = table_records(*drawing, key);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The comparison ignores ASCII case only, and the first record that matches ends the
        // search.
        if (!utf8::ascii_iequal(table_record_name(records[i]), name->view())) continue;
        // The next index is stored only on a match, so a failed search leaves the walk where it
        // was. A match at index 0 stores 1; a match on the last record stores the table's size,
        // and the next tblnext then gives nil.
        if (args.size() == 3 && !args[2].is_nil()) ctx.env->table_next[key] = i + 1;
        return flow_value(std::move(records[i]));
    }
    return flow_value(Value());
}

zendral_base::Result<Flow, LispError> tblnext(Ctx& ctx, std::vector<Value> args) {
    if (auto e = arity(args.size(), 1, 2)) return fail(*e);
    const Str* table = args[0].get<Str>();
    if (!table) return fail(LispError::bad_arg("stringp", args[0]));
    const bool rewind = args.size() == 2 && !args[1].is_nil();
    const auto drawing = table_drawing(ctx);
    // Returning before the cursor is touched means that a call without a drawing neither advances
    // nor rewinds the walk.
    if (!drawing) return flow_value(Value());
    const std::string key = utf8::ascii_upper(table->view());
    std::vector<Value> records = table_records(*drawing, key);
    // A table not walked before starts at 0. The cursor is held by reference, so the assignment
    // below updates the environment itself.
    std::size_t& cursor = ctx.env->table_next[key];
    const std::size_t index = rewind ? 0 : cursor;
    // The cursor also moves past the end, so a walk that ran out stays out
    // until it is rewound.
    cursor = index + 1;
    // With three records and a cursor of 3, the call has stored 4 and gives nil. An unknown table
    // name has no records and ends here too.
    if (index >= records.size()) return flow_value(Value());
    return flow_value(std::move(records[index]));
}

} // namespace zendral_engine::lisp::drawing
