#pragma once
// The command line's parser, made from the table of options: each row a command takes that
// says where its value goes is that option of the parser, required or excluding the row
// before as its usage says. A command's verb is a subcommand of the rows that name it, each
// required by the verbs that say so; its alternatives may come together.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <string_view>
#include <variant>

#include "programs/options.h"

namespace kolvari {

template <class T>
void add_option_rows(CLI::App& app, std::string_view command, T& into, std::string_view verb = {}) {
  CLI::Option* previous = nullptr;
  for (const option_block& b : option_blocks())
    for (const option_row& r : b.rows) {
      const auto* to = std::get_if<bound_to<T>>(&r.bind);
      if (!to || !takes(r, command)) continue;
      const std::string names = parser_names(r);
      if (to->verb) {
        // A verb of the command is a parser of its own, of the rows it takes.
        if (!verb.empty()) continue;
        const std::string name(first_name(r));
        std::string help(r.help);
        std::replace(help.begin(), help.end(), '\n', ' ');
        CLI::App* sub = app.add_subcommand(name, help);
        sub->callback([&into, to, name] { into.*(to->verb) = name; });
        add_option_rows(*sub, command, into, name);
        continue;
      }
      if (!verb_takes(r, verb)) continue;
      // A row of its own for help: the help and its text are the table's, not the parser's.
      if (first_name(r) == "--help") app.set_help_flag();
      CLI::Option* o = nullptr;
      if (to->flag) {
        o = app.add_flag(names, into.*(to->flag));
      } else if (to->text) {
        o = app.add_option(names, into.*(to->text));
        if (to->one_of_argument) o->check(CLI::IsMember(argument_choices(r)));
      } else if (to->texts) {
        o = app.add_option(names, into.*(to->texts))->expected(1, -1);
      } else {
        o = app.add_option_function<std::string>(
            names,
            [&into, read = to->read, name = std::string(first_name(r))](const std::string& text) {
              const std::string problem = read(into, text);
              if (!problem.empty()) throw CLI::ValidationError(name, problem);
            });
      }
      if (r.usage == in_usage::required || required_by(r, verb)) o->required();
      // A verb's alternatives are the usage's, what it needs one of; they may come together.
      if (r.usage == in_usage::or_previous && previous && verb.empty()) o->excludes(previous);
      previous = o;
    }
}

}  // namespace kolvari
