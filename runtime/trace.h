#pragma once
// The run as one event per line, `<t> <event> <args>`, for tests to read.
#include <cstdio>
#include <string>
#include <string_view>

namespace kolvari {

// A text in double quotes with C escapes.
std::string quoted(std::string_view text);
// A number as the trace and the screen show it: whole numbers without a point.
std::string number_text(double v);

class trace_sink {
 public:
  explicit trace_sink(std::FILE* out) : out_(out) {}
  void event(double t, std::string_view name, std::string_view args = {});

 private:
  std::FILE* out_;
};

}  // namespace kolvari
