#include "app/lib/window_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "runtime/signals.h"
#include "frontends/window/module.h"

namespace kolvari {

namespace {

// Where the module may lie, from the program's own file: beside it in a build, or in the
// package's private folder next to its bin/. Absolute paths, so that no LD_LIBRARY_PATH or
// working folder can put another module in its place.
std::vector<std::filesystem::path> module_candidates() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !self.is_absolute()) return {};
  const std::filesystem::path dir = self.parent_path();
  return {dir / window_module_name, dir / KOLVARI_WINDOW_MODULE_DIR / window_module_name};
}

window_opener linked_opener = nullptr;

}  // namespace

void open_windows_with(window_opener opener) {
  linked_opener = opener;
}

std::unique_ptr<frontend> load_window(const window_options& options, std::string& error) {
  if (linked_opener) return linked_opener(options, error);
  const std::vector<std::filesystem::path> candidates = module_candidates();
  std::string why = candidates.empty() ? "the program's own file is not known"
                                       : std::string("no ") + window_module_name + " in";
  for (const std::filesystem::path& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      why += (&path == &candidates.front() ? " " : " or ") + path.parent_path().string();
      continue;
    }
    // Kept loaded until the program ends: the window's threads and its exit handlers run in it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      why = dlerror();
      break;
    }
    auto entry = reinterpret_cast<open_window_entry>(dlsym(module, window_module_entry));
    if (!entry) {
      why = path.string() + " has no " + window_module_entry;
      break;
    }
    return std::unique_ptr<frontend>(entry(&options, &error, stop_signal_note()));
  }
  error = "cannot open the window's module: " + why;
  return nullptr;
}

}  // namespace kolvari
