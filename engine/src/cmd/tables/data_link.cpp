// DATALINK and DATALINKUPDATE: the linked file read and split into records,
// and the table rewritten from them through the shared table edit.
#include "cmd/tables/data_link.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/tables/table_edit.hpp"
#include "session/result_message.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/cmd/machines.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/table.hpp"

namespace zendral_engine::cmd::table::breaks {

namespace {

using nlohmann::json;
using zendral_base::fail;
using zendral_model::DataLink;
using zendral_model::Handle;
using zendral_model::Table;
using zendral_model::TableCell;
namespace utf8 = zendral_base::utf8;

constexpr std::string_view kLink = "datalink";
constexpr std::string_view kUpdate = "datalinkupdate";
constexpr std::string_view kPathRequired = "`path` of a CSV file is required";

// The row height of a table without rows, when its own text height is of no
// use: 5/3 of the default text height.
constexpr double kDefaultTextHeight = 0.18;
constexpr double kNewColumnWidth = 2.5;

const Table* linked_target(const Session& session, Handle handle) {
    auto state = session.state();
    return state ? table_entity(*(*state)->drawing, handle) : nullptr;
}

bool linked_table(const Session& session, Handle handle) {
    const Table* t = linked_target(session, handle);
    return t != nullptr && t->dataLink.has_value();
}

// The handle of a table edit's answer.
std::optional<Handle> answered_handle(const JsonValue& answer) {
    const json& a = answer.get();
    const auto it = a.find("handle");
    if (it == a.end() || !it->is_string()) return std::nullopt;
    return Handle::parse_hex(it->get_ref<const std::string&>());
}

// The extension of the path's file name, ASCII letters lowered: the text
// after the name's last dot, unless that dot begins the name; empty for none.
std::string extension_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return utf8::ascii_lower(name.substr(dot + 1));
}

constexpr std::string_view kLinkableOnly = "a data link reads only .csv, .txt and .tsv files";

// The bytes of a link's file, or why it is not read ("{path}: {reason}").
// The path names a file of any folder, and a drawing from elsewhere chooses
// it: only files of the kinds a link reads are read, by the link's own name
// and by the name of the file it finally leads to, so that neither a
// password list nor a link to a private key ends up in a table and in the
// next save. The links are resolved first and the file then opened without
// following a link, so that a link put in its place meanwhile is not read.
zendral_base::Result<std::string, std::string> read_link_file(const std::string& path) {
    const auto refused = [&path](std::string_view why) {
        return fail(path + ": " + std::string(why));
    };
    if (path.find('\0') != std::string::npos)
        return refused("file name contained an unexpected NUL byte");
    if (!linkable_file(path)) return refused(kLinkableOnly);
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error) return refused(error.message());
    if (!linkable_file(resolved.string()))
        return refused("leads to " + resolved.string() + ", and " + std::string(kLinkableOnly));
    // Only a regular file is read, and never more than the limit and a byte:
    // a FIFO, a device or a folder is refused before anything waits on it.
    auto bytes = zendral_base::disk::read_regular_file(resolved.string(), kMaxLinkBytes,
                                                       zendral_base::disk::FinalLink::refuse);
    if (!bytes) return refused(bytes.error().text);
    return std::move(*bytes);
}

} // namespace

bool linkable_file(std::string_view path) {
    const std::string ext = extension_of(path);
    return ext == "csv" || ext == "txt" || ext == "tsv";
}

char link_separator(std::string_view path, std::string_view text) {
    const std::string ext = extension_of(path);
    if (ext == "txt" || ext == "tsv") return '\t';
    std::string_view first = text.substr(0, text.find('\n'));
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    const bool semicolon = first.find(';') != std::string_view::npos;
    const bool comma = first.find(',') != std::string_view::npos;
    return semicolon && !comma ? ';' : ',';
}

// Byte by byte: every character that steers the reading is ASCII, and the
// bytes of a multi-byte UTF-8 sequence are never ASCII, so no sequence is
// split or mistaken for one.
Records split_records(std::string_view text, char separator) {
    Records out;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;
    const auto end_field = [&] {
        if (record.size() < kMaxLinkFields) record.push_back(std::move(field));
        field.clear();
    };
    const auto end_record = [&] {
        end_field();
        out.push_back(std::move(record));
        record.clear();
    };

    std::size_t i = 0;
    while (i < text.size()) {
        if (out.size() == kMaxLinkRecords) return out;
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                // What follows the closing quote goes on in the same field.
                quoted = false;
            }
            ++i;
            continue;
        }
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == separator) {
            end_field();
        } else if (c == '\n') {
            end_record();
        } else if (c == '\r') {
            end_record();
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            field += c;
        }
        ++i;
    }
    if ((!field.empty() || !record.empty()) && out.size() < kMaxLinkRecords) end_record();
    return out;
}

void fill_from_records(Table& t, const Records& records, std::uint64_t start_row) {
    const std::size_t rows = t.rowHeights.size();
    const std::size_t cols = t.colWidths.size();
    const std::size_t s = static_cast<std::size_t>(std::min<std::uint64_t>(rows, start_row));
    std::size_t width = 1;
    for (const auto& r : records) width = std::max(width, std::min(r.size(), kMaxLinkFields));
    const std::size_t n =
        std::min(s + std::max<std::size_t>(records.size(), 1), kEditMaxRows);

    const double text_height =
        std::isfinite(t.textHeight) && t.textHeight > 0.0 ? t.textHeight : kDefaultTextHeight;
    const double new_height = rows > 0 ? t.rowHeights.back() : text_height * 5.0 / 3.0;
    const double new_width = cols > 0 ? t.colWidths.back() : kNewColumnWidth;

    // Only the merges wholly above the file's rows stay.
    std::vector<Anchor> kept = anchors(t.cells);
    std::erase_if(kept, [s](const Anchor& a) { return a.row >= s; });

    t.rowHeights.resize(n, new_height);
    t.colWidths.resize(width, new_width);
    t.cells.resize(n);
    for (auto& row : t.cells) row.resize(width);
    if (t.rowStyles.size() > n) t.rowStyles.resize(n);

    for (std::size_t r = s; r < n; ++r) {
        const std::vector<std::string>* record =
            r - s < records.size() ? &records[r - s] : nullptr;
        for (std::size_t j = 0; j < width; ++j) {
            TableCell& cell = t.cells[r][j];
            TableCell fresh;
            fresh.style = std::move(cell.style);
            if (record != nullptr && j < record->size()) fresh.text = (*record)[j];
            cell = std::move(fresh);
        }
    }

    apply_anchors(t.cells, kept, n, width);
    if (t.title && n > 0 && s > 0) {
        if (width > 1)
            t.cells[0][0].merged = std::pair{std::uint32_t{1}, static_cast<std::uint32_t>(width)};
        else
            t.cells[0][0].merged.reset();
    }
}

EngineResult<std::pair<std::size_t, std::size_t>> update(Session& session, Handle handle) {
    if (!session.has_document()) return fail(EngineError::no_document());
    const Table* table = linked_target(session, handle);
    if (table == nullptr) return fail(bad(kUpdate, "object is not a table"));
    if (!table->dataLink) return fail(bad(kUpdate, "the table has no data link"));
    const DataLink link = *table->dataLink;

    auto bytes = read_link_file(link.path);
    if (!bytes) return fail(bad(kUpdate, bytes.error()));
    const std::string text = utf8::lossy(*bytes);
    const Records records = split_records(text, link_separator(link.path, text));

    auto done = edit(session, json{{"handle", handle.hex()}}, kUpdate,
                     [&records](Table& t, const json&) -> ChangeResult {
                         fill_from_records(t, records, t.dataLink ? t.dataLink->startRow : 0);
                         return std::nullopt;
                     });
    if (!done) return fail(done.error());
    const Table* after = linked_target(session, handle);
    if (after == nullptr) return fail(bad(kUpdate, "object is not a table"));
    return std::pair{after->rowHeights.size(), after->colWidths.size()};
}

EngineResult<JsonValue> run_datalink(Session& session, const json& args) {
    if (!args.is_object() || args.empty()) return fail(bad(kLink, kPathRequired));

    if (bool_or(args, "remove", false)) {
        auto done = edit(session, args, kLink, [](Table& t, const json&) -> ChangeResult {
            t.dataLink.reset();
            return std::nullopt;
        });
        if (!done) return fail(done.error());
        return JsonValue(json{{"removed", true}});
    }

    auto path_arg = path_param(kLink, args, "path");
    if (!path_arg) return fail(path_arg.error());
    const std::string path = *path_arg ? std::string(utf8::trim(**path_arg)) : std::string();
    if (path.empty()) return fail(bad(kLink, kPathRequired));
    const std::optional<std::uint64_t> start = index_arg(args, "startRow");

    // The link and the refresh stand or fall together: a link whose first
    // refresh failed is not kept.
    return all_or_nothing(session, [&]() -> EngineResult<JsonValue> {
        auto linked = edit(session, args, kLink, [&](Table& t, const json&) -> ChangeResult {
            const std::uint64_t wanted = start.value_or(t.title ? 1 : 0);
            t.dataLink = DataLink{path, std::min<std::uint64_t>(t.rowHeights.size(), wanted)};
            return std::nullopt;
        });
        if (!linked) return fail(linked.error());
        const std::optional<Handle> handle = answered_handle(*linked);
        if (!handle) return fail(bad(kLink, "object is not a table"));
        auto size = update(session, *handle);
        if (!size) return fail(size.error());
        return JsonValue(json{{"handle", handle->hex()},
                              {"rows", size->first},
                              {"cols", size->second}});
    });
}

EngineResult<JsonValue> run_update(Session& session, const json& args) {
    std::optional<std::vector<Handle>> named;
    if (const json* list = member(args, "handles"); list != nullptr && list->is_array()) {
        named.emplace();
        for (const json& v : *list) {
            if (!v.is_string()) continue;
            if (const std::optional<Handle> h = Handle::parse_hex(v.get_ref<const std::string&>()))
                named->push_back(*h);
        }
    } else if (const std::optional<std::string_view> one = str_param(args, "handle")) {
        if (const std::optional<Handle> h = Handle::parse_hex(*one)) named.emplace({*h});
    }
    if (!session.has_document()) return fail(EngineError::no_document());

    std::vector<Handle> tables;
    if (named) {
        for (Handle h : *named)
            if (linked_table(session, h)) tables.push_back(h);
    } else {
        const zendral_model::Drawing& d = *session.docs[session.current].drawing;
        const auto collect = [&tables](const zendral_model::EntityStore& store) {
            for (const zendral_model::EntityPtr& e : store) {
                const Table* t = e->kind.get<Table>();
                if (t != nullptr && t->dataLink) tables.push_back(e->handle);
            }
        };
        collect(d.model);
        for (const zendral_model::Layout& layout : d.layouts) collect(layout.entities);
    }

    std::size_t updated = 0;
    json errors = json::array();
    std::string message;
    for (Handle h : tables) {
        if (auto done = update(session, h)) {
            ++updated;
        } else {
            errors.push_back(done.error().text());
            message += "\n" + done.error().text();
        }
    }
    // The failures' lines follow the count as written: they are the errors' texts.
    message = said_message(session, {UserText("{n} data link(s) updated.",
                                              {{"n", std::to_string(updated)}})}) +
              message;
    return JsonValue(json{{"updated", updated}, {"errors", std::move(errors)}, {"message", message}});
}

EngineResult<std::unique_ptr<Interactive>> start_update(const Session&) {
    return std::unique_ptr<Interactive>(
        std::make_unique<machines::SelectRun>("datalinkupdate", "DATALINKUPDATE"));
}

} // namespace zendral_engine::cmd::table::breaks
