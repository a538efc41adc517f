#pragma once
// The run as one event per line, `<t> <event> <args>`, for tests to read.
#include <cstdio>
#include <string>
#include <string_view>

namespace kolvari {

// The exit status of a run whose output could not be written.
inline constexpr int output_failed_status = 73;

// A text in double quotes with C escapes.
std::string quoted(std::string_view text);
// A number as the trace and the screen show it: whole numbers without a point.
std::string number_text(double v);

class trace_sink {
 public:
  explicit trace_sink(std::FILE* out) : out_(out) {}
  void event(double t, std::string_view name, std::string_view args = {});
  // Hands the buffered lines to the file.
  void flush();
  // True once a line could not be written; error() is the errno of the first failure.
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  void check(bool ok);

  std::FILE* out_;
  int error_ = 0;
};

}  // namespace kolvari
