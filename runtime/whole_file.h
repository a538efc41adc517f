#pragma once
// Output files written whole or not at all: into a temporary name in the same folder
// (.NAME.XXXXXX.tmp), made world-readable, then renamed over the target, so that a failed or
// stopped write never leaves a cut file under its name.
#include <cstdio>
#include <functional>
#include <string>

namespace kolvari {

// `write` fills the open file and returns false (with `reason` set, or left empty for the
// system's last error) when it fails. False with `reason` set when the file cannot be made.
bool write_file(const std::string& path, const std::function<bool(std::FILE*, std::string&)>& write,
                std::string& reason);

}  // namespace kolvari
