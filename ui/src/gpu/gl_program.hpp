// Shader programs of a vertex and a fragment stage, built in the current GL
// context, for the window's own drawing (the canvas's pipelines, the lines
// the frame hands the GL).
//
//   std::string error;
//   const std::uint32_t prog = gpu::link_program(vertex, fragment, "the canvas shader", error);
//   if (prog == 0) log(error); // "the canvas shader does not compile: ..."
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zendral_ui::gpu {

// The GL name of a program of the two stages, or 0 with the reason in
// `error`, which names the program by `what`.
std::uint32_t link_program(const std::string& vertex, const std::string& fragment,
                           std::string_view what, std::string& error);

} // namespace zendral_ui::gpu
