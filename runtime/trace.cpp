/*
 * Formats values as text and writes event lines, remembering the first output error; from then on
 * event and flush write nothing.
 */
#include "runtime/trace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace kolvari {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    // Unsigned, so that a byte above 127 is not negative: 0xE9 comes out as \xE9.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

std::string number_text(double v) {
  char buf[32];
  // 3.0 gives 3, 2.5 gives 2.5, and 1e15 gives 1e+15.
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
    std::snprintf(buf, sizeof buf, "%.0f", v);
  else
    std::snprintf(buf, sizeof buf, "%.7g", v);
  return buf;
}

void trace_sink::check(bool ok) {
  // A failure that left errno at 0 still counts, as EIO.
  if (!ok && error_ == 0) error_ = errno != 0 ? errno : EIO;
}

void trace_sink::event(double t, std::string_view name, std::string_view args) {
  if (failed()) return;  // the rest of a cut trace would only mislead
  // An errno left by an earlier call would pass for this one's.
  errno = 0;
  check(std::fprintf(out_, "%.3f %.*s", t, static_cast<int>(name.size()), name.data()) >= 0);
  if (!args.empty()) check(std::fprintf(out_, " %.*s", static_cast<int>(args.size()), args.data()) >= 0);
  check(std::fputc('\n', out_) != EOF);
}

void trace_sink::flush() {
  if (failed()) return;
  errno = 0;
  check(std::fflush(out_) == 0 && !std::ferror(out_));
}

}  // namespace kolvari
