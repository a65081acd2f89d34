// Shared libraries kept loaded for the rest of the process.
//
//   zendral_base::keep_loaded({"/dri/", "libGL"}); // the GL driver stays mapped
//
// A library that is unloaded while the process runs on (the GL driver when
// its last context goes) takes its module's name with it: what it kept in
// its own globals then looks leaked from nowhere to the leak checker, whose
// suppressions can only name modules that still exist.
#pragma once

#include <initializer_list>
#include <string_view>

namespace zendral_base {

// Gives every loaded library whose path holds one of `parts` one more
// reference that dlclose never drops. Safe while other threads load and
// unload libraries. Libraries loaded later are not affected.
void keep_loaded(std::initializer_list<std::string_view> parts);

} // namespace zendral_base
