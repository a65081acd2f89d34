// The picture a frame draws, compared with the last one drawn.
#include "zendral_ui/gpu/frame_picture.hpp"

#include <imgui.h>

#include <atomic>
#include <cstring>

namespace zendral_ui::gpu {

namespace {

std::atomic<std::uint64_t> g_changes{0};

template <typename T>
void copy_bytes(const ImVector<T>& from, std::vector<std::uint8_t>& to) {
    const std::size_t n = static_cast<std::size_t>(from.Size) * sizeof(T);
    to.resize(n);
    if (n > 0) std::memcpy(to.data(), from.Data, n);
}

} // namespace

bool same_picture(const FramePicture& last, const FramePicture& next) {
    if (!last.taken || !next.taken || last.unknown_callback || next.unknown_callback) return false;
    if (last.framebuffer != next.framebuffer || last.display_pos != next.display_pos ||
        last.display_size != next.display_size || last.scale != next.scale ||
        last.changes != next.changes || last.count != next.count) {
        return false;
    }
    for (std::size_t i = 0; i < next.count; ++i) {
        if (!(last.lists[i] == next.lists[i])) return false;
    }
    return true;
}

void take_picture(const ImDrawData& data, int width, int height, FramePicture& out) {
    out.taken = true;
    out.framebuffer = {width, height};
    out.display_pos = {data.DisplayPos.x, data.DisplayPos.y};
    out.display_size = {data.DisplaySize.x, data.DisplaySize.y};
    out.scale = {data.FramebufferScale.x, data.FramebufferScale.y};
    out.changes = picture_changes();
    out.unknown_callback = false;
    const std::size_t count =
        data.CmdListsCount > 0 ? static_cast<std::size_t>(data.CmdListsCount) : 0;
    if (out.lists.size() < count) out.lists.resize(count);
    out.count = count;
    const std::uintptr_t canvas = canvas_callback_id();
    const auto reset = reinterpret_cast<std::uintptr_t>(ImDrawCallback_ResetRenderState);
    for (std::size_t l = 0; l < count; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        DrawListCopy& copy = out.lists[l];
        copy_bytes(list.VtxBuffer, copy.vertices);
        copy_bytes(list.IdxBuffer, copy.indices);
        copy.commands.resize(static_cast<std::size_t>(list.CmdBuffer.Size));
        for (int c = 0; c < list.CmdBuffer.Size; ++c) {
            const ImDrawCmd& cmd = list.CmdBuffer[c];
            DrawCommand& d = copy.commands[static_cast<std::size_t>(c)];
            d.clip = {cmd.ClipRect.x, cmd.ClipRect.y, cmd.ClipRect.z, cmd.ClipRect.w};
            d.texture = reinterpret_cast<std::uintptr_t>(cmd.TextureId);
            d.vertex_offset = cmd.VtxOffset;
            d.index_offset = cmd.IdxOffset;
            d.elements = cmd.ElemCount;
            d.callback = reinterpret_cast<std::uintptr_t>(cmd.UserCallback);
            d.callback_data = reinterpret_cast<std::uintptr_t>(cmd.UserCallbackData);
            if (d.callback != 0 && d.callback != reset && d.callback != canvas)
                out.unknown_callback = true;
        }
    }
}

void picture_changed() {
    g_changes.fetch_add(1, std::memory_order_relaxed);
}

std::uint64_t picture_changes() {
    return g_changes.load(std::memory_order_relaxed);
}

} // namespace zendral_ui::gpu
