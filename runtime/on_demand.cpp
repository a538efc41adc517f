#include "runtime/on_demand.h"

#include <cstdio>
#include <cstdlib>

namespace kolvari::on_demand {

namespace {
// The loader's own status for a library it cannot find.
constexpr int cannot_load_status = 127;
}  // namespace

void* load(const char* soname) {
  // Kept to the end: what it allocated may be freed at any later call.
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (library) return library;
  std::fprintf(stderr, "kolvari: cannot load %s: %s\n", soname, dlerror());
  std::_Exit(cannot_load_status);
}

void* symbol(void* library, const char* soname, const char* name) {
  dlerror();
  void* found = dlsym(library, name);
  if (found) return found;
  std::fprintf(stderr, "kolvari: %s has no %s\n", soname, name);
  std::_Exit(cannot_load_status);
}

}  // namespace kolvari::on_demand
