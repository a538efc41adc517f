#pragma once
// Where the tests find the program, the sources and the folder the golden tests write what
// they got to. Each test file is given this header first. The paths are this build's own and
// are compiled into paths.cpp alone: every other test object is the same in every clone, and
// the compiler cache serves it to a fresh one.
namespace kolvari::build_paths {
extern const char binary[];
extern const char source_dir[];
extern const char golden_output[];
}  // namespace kolvari::build_paths

#define KOLVARI_BINARY (::kolvari::build_paths::binary)
#define KOLVARI_SOURCE_DIR (::kolvari::build_paths::source_dir)
#define KOLVARI_GOLDEN_OUTPUT (::kolvari::build_paths::golden_output)
