// Build tool: the manual page from its template, with its SYNOPSIS and option entries from the
// table of options and its programs from the registry, so that --help and the page cannot
// drift apart.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "programs/options.h"
#include "programs/registry.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: kolvari_manual TEMPLATE OUT\n";
    return 64;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream page;
  page << in.rdbuf();
  if (!in) {
    std::cerr << "kolvari_manual: cannot read " << argv[1] << "\n";
    return 66;
  }
  std::string missing;
  const std::string filled =
      kolvari::with_program_entries(kolvari::with_option_tables(page.str(), &missing), &missing);
  if (!missing.empty()) {
    std::cerr << "kolvari_manual: " << argv[1] << " lacks the line " << missing;
    return 65;
  }
  const std::string temporary = std::string(argv[2]) + ".new";
  std::ofstream out(temporary, std::ios::binary);
  out << filled;
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << "kolvari_manual: cannot write " << argv[2] << "\n";
    return 73;
  }
  return 0;
}
