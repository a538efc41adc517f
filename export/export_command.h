#pragma once
// `kolvari export WHAT --out FILE` and `kolvari gallery DIR`: the suite's signs as pictures.
#include <string>
#include <vector>

namespace kolvari {

// The arguments after the command's name; returns the exit status.
int run_export_command(const std::vector<std::string>& args);
int run_gallery_command(const std::vector<std::string>& args);

}  // namespace kolvari
