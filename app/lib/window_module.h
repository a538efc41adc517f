#pragma once
// Opens the window through its module, found beside the program or where the package puts
// it, never through a search path.
#include <memory>
#include <string>

#include "runtime/frontend.h"
#include "frontends/window/window.h"

namespace kolvari {

// The window, or nullptr with `error` set to one line: no display, or no module.
std::unique_ptr<frontend> load_window(const window_options& options, std::string& error);

// What load_window opens the window with instead of the module: tests that drive the window
// linked into them pass open_window, so that the window run_app opens is the one they see.
using window_opener = std::unique_ptr<frontend> (*)(const window_options&, std::string&);
void open_windows_with(window_opener opener);

}  // namespace kolvari
