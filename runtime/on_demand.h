#pragma once
// Libraries that only some runs use are loaded at the first call into them, not at every
// start: the program names no SQLite, libpng or giflib for the loader to map. A file of the
// layer that uses one (NAME_on_demand.cpp) defines the functions of it that the suite calls,
// each as a call into the library as found at that first call. A definition that does not
// match the library's header does not build.
#include <dlfcn.h>

namespace kolvari::on_demand {

// The library by its soname, found as the loader finds what a program names; one that
// cannot be loaded ends the program as the loader would have at the start.
void* load(const char* soname);

// `name` in `library`; a library without it ends the program.
void* symbol(void* library, const char* soname, const char* name);

// `F` is the function's declaration in the library's header: its type is the one looked up.
template <auto F>
auto found(void* library, const char* soname, const char* name) {
  static const auto f = reinterpret_cast<decltype(F)>(symbol(library, soname, name));
  return f;
}

}  // namespace kolvari::on_demand

// Defined in each library's file: its handle, loaded at the first call.
#define KOLVARI_ON_DEMAND_LIBRARY(soname)                           \
  namespace {                                                       \
  constexpr const char* library_soname = soname;                    \
  void* library() {                                                 \
    static void* const loaded = ::kolvari::on_demand::load(soname); \
    return loaded;                                                  \
  }                                                                 \
  }

// The library's own `function`.
#define KOLVARI_CALL(function) \
  ::kolvari::on_demand::found<&function>(library(), library_soname, #function)
