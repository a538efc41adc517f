/*
 * Stores the build's path macros in const arrays, which only the header's extern declarations make
 * linkable elsewhere.
 */
#include "tests/support/paths.h"

namespace kolvari::build_paths {
const char binary[] = KOLVARI_BUILD_BINARY;
const char source_dir[] = KOLVARI_BUILD_SOURCE_DIR;
const char golden_output[] = KOLVARI_BUILD_GOLDEN_OUTPUT;
}  // namespace kolvari::build_paths
