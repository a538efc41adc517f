#include "frontends/window/module.h"

#include <type_traits>

#include "runtime/signals.h"

// Only this symbol leaves the module (module.map): the core inside it is a copy of
// its own, never mixed with the program's.
extern "C" kolvari::frontend* kolvari_open_window(const kolvari::window_options* options,
                                                  std::string* error,
                                                  volatile std::sig_atomic_t* stop_note) noexcept {
  kolvari::read_stop_signals_from(stop_note);
  return kolvari::open_window(*options, *error).release();
}

// The entry's type and the one the loader casts to must not drift apart.
static_assert(std::is_same_v<decltype(&kolvari_open_window), kolvari::open_window_entry>);
