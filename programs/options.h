#pragma once
// Every option of a run, once: what --help says, what the manual page says, and the name the
// page takes in its URL for it.
#include <span>
#include <string>
#include <string_view>

namespace kolvari {

struct option_row {
  std::string_view names;     // "--mode"; "--help, -h"
  std::string_view argument;  // "N"; "" for a flag
  std::string_view help;      // --help's lines, broken where they break
  std::string_view manual;    // the manual page's paragraph, in roff
  std::string_view url = {};  // the page's URL parameter; "" where the page has none
};

std::span<const option_row> run_option_rows();

// The page's URL parameter for the program to start.
inline constexpr std::string_view program_url_name = "program";
// The URL name of the option `names` begins with; "" when the page takes none.
std::string_view url_name(std::string_view option);

// The options as --help lists them, after "Options:\n".
std::string options_help_text();
// The manual page's OPTIONS section, from ".SH OPTIONS" on.
std::string options_manual_text();
// The line of the manual page's template that the OPTIONS section takes the place of.
inline constexpr std::string_view options_marker = ".\\\" OPTIONS: from the table of options\n";
// The template with its marker replaced; as it is when it has none.
std::string with_options_section(std::string_view page);

}  // namespace kolvari
