#pragma once
// Every option of every command, once: what --help says, the usage lines, what the manual
// page says, and the name the page takes in its URL for it.
#include <span>
#include <string>
#include <string_view>

namespace kolvari {

// How a row stands in its command's usage line.
enum class in_usage {
  optional,     // [--mode N]
  required,     // --out FILE
  or_previous,  // the other choice of the row before: [--keys TEXT | --keys-file F]
};

struct option_row {
  std::string_view names;     // "--mode"; "--help, -h"; an operand, "WHAT"; a verb, "new"
  std::string_view argument;  // "N"; "" for a flag
  std::string_view help;      // --help's lines, broken where they break; "" where it has none
  std::string_view manual;    // the manual page's paragraph, in roff; "" where its prose tells it
  std::string_view url = {};  // the page's URL parameter; "" where the page has none
  std::string_view commands = {};  // the commands that take it, "export gallery"; "" the run
  in_usage usage = in_usage::optional;
  std::string_view usage_argument = {};  // the argument as the usage spells it, where it differs
  std::string_view label = {};           // --help's label, where it is not names and argument
};

// A block of --help, under its heading, and the manual page's entries for it.
struct option_block {
  std::string_view heading;  // "Options:"
  std::string_view marker;   // the template's line that the block's manual entries replace
  std::span<const option_row> rows;
};

std::span<const option_block> option_blocks();
// The run's own options, the first block's.
std::span<const option_row> run_option_rows();

// The page's URL parameter for the program to start.
inline constexpr std::string_view program_url_name = "program";
// The URL name of the run's option `option`; "" when the page takes none.
std::string_view url_name(std::string_view option);

// The first of a row's names, the one the usage and the command line go by.
std::string_view first_name(const option_row& r);
// Whether `command` ("" the run) takes the row.
bool takes(const option_row& r, std::string_view command);

// The usage lines of every command, "usage: kolvari ..." first.
std::string usage_text();
// The usage lines of one command.
std::string usage_text(std::string_view command);
// Every block as --help lists them, each after its heading, a blank line between.
std::string blocks_help_text();
// One command's usage and the blocks that hold its rows: its own --help.
std::string command_help_text(std::string_view command);

// The manual page's template line that its SYNOPSIS takes the place of.
inline constexpr std::string_view synopsis_marker = ".\\\" SYNOPSIS: from the table of options\n";
// The template with every marker replaced; `missing`, if given, gets the first it lacks.
std::string with_option_tables(std::string_view page, std::string* missing = nullptr);

// Where the manual page lists the built-in lessons it does not name in its own words, each
// with what it teaches, so that a lesson added as its file alone is named there too.
inline constexpr std::string_view lessons_marker = ".\\\" LESSONS: the built-in lessons not named above\n";

}  // namespace kolvari
