#include "zendral_engine/lisp/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "lisp/builtins.hpp"
#include "zendral_base/disk_file.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_engine/lisp/env.hpp"
#include "zendral_engine/lisp/eval.hpp"
#include "zendral_engine/session/session.hpp"

namespace zendral_engine::lisp {

namespace {

using zendral_base::fail;
using FileFlow = zendral_base::Result<Flow, LispError>;

zendral_base::Result<std::string_view, LispError> file_str_arg(const Value& v) {
    const Str* s = v.get<Str>();
    if (!s) return fail(LispError::bad_arg("stringp", v));
    return s->view();
}

// A name with a NUL byte would be cut short by the system and name another
// file: it names none.
bool usable_name(std::string_view name) {
    return name.find('\0') == std::string_view::npos;
}

// Lines end at a line feed, a carriage return right before it going with
// it; text after the last line feed is a last line when not empty.
std::deque<std::string> split_lines(std::string_view text) {
    std::deque<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        const bool last = end == std::string_view::npos;
        if (last) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        at = end + 1;
    }
    return lines;
}

std::string system_text(int code) {
    return std::system_category().message(code);
}

} // namespace

std::optional<std::string> read_text_file(const std::string& path) {
    if (!usable_name(path)) return std::nullopt;
    auto bytes = zendral_base::disk::read_regular_file(path, kTextFileLimit);
    if (!bytes) return std::nullopt;
    return zendral_base::utf8::lossy(*bytes);
}

std::vector<std::string> alert_lines(std::string& output, std::string_view message) {
    std::vector<std::string> lines;
    if (!output.empty()) {
        lines.push_back(std::move(output));
        output.clear();
    }
    for (std::string& line : split_lines(message)) lines.push_back(std::move(line));
    return lines;
}

zendral_base::Result<void, std::string> store_file(LispFile& file) {
    if (!usable_name(file.path)) return fail(system_text(ENOENT));
    // Not blocking: a FIFO without a reader refuses at once instead of
    // holding the interface thread.
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (file.append ? O_APPEND : O_TRUNC);
    const int fd = ::open(file.path.c_str(), flags, 0666);
    if (fd < 0) return fail(system_text(errno));
    // The file now holds what this open kept; a later attempt adds to it.
    file.append = true;
    std::size_t written = 0;
    int error = 0;
    while (written < file.pending.size()) {
        const ssize_t n = ::write(fd, file.pending.data() + written, file.pending.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        if (n == 0) {
            error = EIO;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
    file.pending.erase(0, written);
    if (error != 0) return fail(system_text(error));
    return {};
}

FileFlow prompt(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    auto text = file_str_arg(args[0]);
    if (!text) return fail(text.error());
    auto written = emit(*ctx.env, *text, nullptr);
    if (!written) return fail(written.error());
    return flow_value(Value());
}

FileFlow alert(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    auto text = file_str_arg(args[0]);
    if (!text) return fail(text.error());
    auto charged = charge_bytes(text->size());
    if (!charged) return fail(charged.error());
    std::vector<std::string> lines = alert_lines(ctx.env->output, *text);
    if (!ctx.session) {
        for (const std::string& line : lines) {
            ctx.env->output += line;
            ctx.env->output += '\n';
        }
        return flow_value(Value());
    }
    for (std::string& line : lines) ctx.session->echo(std::move(line));
    // The history's last lines are this environment's now, as after a flush.
    if (!lines.empty()) ctx.env->echoed = ctx.session->history.size();
    return flow_value(Value());
}

FileFlow open(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 2, 3)) return fail(*count);
    auto name = file_str_arg(args[0]);
    if (!name) return fail(name.error());
    auto mode_text = file_str_arg(args[1]);
    if (!mode_text) return fail(mode_text.error());
    const std::string mode = zendral_base::utf8::ascii_lower(*mode_text);
    if (mode != "r" && mode != "w" && mode != "a")
        return fail(LispError::catchable("bad argument value: file mode " + mode));

    LispFile file;
    file.path = std::string(*name);
    if (mode == "r") {
        auto text = read_text_file(file.path);
        if (!text) return flow_value(Value());
        auto charged = charge_bytes(text->size());
        if (!charged) return fail(charged.error());
        file.lines = split_lines(*text);
    } else {
        if (!usable_name(file.path)) return flow_value(Value());
        const std::filesystem::path folder = std::filesystem::path(file.path).parent_path();
        std::error_code ec;
        if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
            return flow_value(Value());
        file.writable = true;
        file.append = mode == "a";
    }
    const std::uint32_t number = ctx.env->next_file++;
    ctx.env->files.insert_or_assign(number, std::move(file));
    return flow_value(Value(File{number}));
}

FileFlow close(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    const File* handle = args[0].get<File>();
    const auto it = handle ? ctx.env->files.find(handle->number) : ctx.env->files.end();
    if (it == ctx.env->files.end()) return fail(LispError::bad_arg("streamp", args[0]));
    if (it->second.writable) {
        auto stored = store_file(it->second);
        if (!stored)
            return fail(LispError::catchable("file not written: " + it->second.path + ": " +
                                             stored.error()));
    }
    ctx.env->files.erase(it);
    return flow_value(Value());
}

FileFlow read_line(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 0, 1)) return fail(*count);
    const File* handle = args.empty() ? nullptr : args[0].get<File>();
    if (!handle) return flow_value(Value());
    const auto it = ctx.env->files.find(handle->number);
    if (it == ctx.env->files.end() || it->second.writable || it->second.lines.empty())
        return flow_value(Value());
    Value line = Value::str(std::move(it->second.lines.front()));
    it->second.lines.pop_front();
    return flow_value(std::move(line));
}

FileFlow write_line(Ctx& ctx, std::vector<Value> args) {
    if (auto count = arity(args.size(), 1, 2)) return fail(*count);
    auto text = file_str_arg(args[0]);
    if (!text) return fail(text.error());
    std::string line(*text);
    line += '\n';
    auto written = emit(*ctx.env, line, args.size() == 2 ? &args[1] : nullptr);
    if (!written) return fail(written.error());
    return flow_value(std::move(args[0]));
}

zendral_base::Result<Value, LispError> findfile(std::span<const Value> args) {
    if (auto count = arity(args.size(), 1, 1)) return fail(*count);
    auto name = file_str_arg(args[0]);
    if (!name) return fail(name.error());
    if (name->empty() || !usable_name(*name)) return Value();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::path(std::string(*name)), ec))
        return Value();
    return args[0];
}

} // namespace zendral_engine::lisp
