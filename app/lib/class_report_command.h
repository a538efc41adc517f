#pragma once
// `kolvari class report`: a class's answers, from its LRS or from its learners' CSV files, as
// CSV, as a matrix or as a page to print.
#include <iosfwd>
#include <string>
#include <vector>

namespace kolvari {

// `args` are those after "class report"; a secret asked for is read from `in`, the report
// goes to `out`, what is wrong to `err`.
int class_report_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                         std::ostream& err);

}  // namespace kolvari
