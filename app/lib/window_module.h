#pragma once
// Opens the window through its module, found beside the program or where the package puts
// it, never through a search path.
#include <memory>
#include <string>

#include "runtime/frontend.h"
#include "runtime/window/window.h"

namespace kolvari {

// The window, or nullptr with `error` set to one line: no display, or no module.
std::unique_ptr<frontend> load_window(const window_options& options, std::string& error);

}  // namespace kolvari
