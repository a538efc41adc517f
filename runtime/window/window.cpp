#include "runtime/window/window.h"

namespace kolvari {

std::unique_ptr<frontend> open_window(const window_options&, std::string& error) {
  error = "the window is not built yet; use --headless";
  return nullptr;
}

}  // namespace kolvari
