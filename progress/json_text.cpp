/*
 * Writes JSON text piece by piece onto the end of a string. The writer's calls share one flag,
 * after_value_, which tells the next key whether a comma must come before it. Strings go through
 * append_string, which turns malformed UTF-8 into U+FFFD, and doubles through append_number, which
 * writes finite ones so that they read back exactly. The caller keeps the order, open, then a key
 * and one value for each member, then close, for nothing here checks it.
 */
#include "progress/json_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kolvari::progress::json_text {
namespace {

constexpr char replacement[] = "\xEF\xBF\xBD";

// How many bytes follow `lead` in a well-formed sequence, and the range its second byte must
// be in (the rest are 80..BF): 0 for a byte that starts none.
struct sequence {
  int follow;
  unsigned char low, high;
};

// ED lies within E1..EF, so its narrower range must be tested first. Continuation bytes, C0, C1
// and F5..FF fall through to the last line.
sequence sequence_of(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {1, 0x80, 0xBF};
  if (lead == 0xE0) return {2, 0xA0, 0xBF};  // no overlong forms
  if (lead == 0xED) return {2, 0x80, 0x9F};  // no surrogates
  if (lead >= 0xE1 && lead <= 0xEF) return {2, 0x80, 0xBF};
  if (lead == 0xF0) return {3, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {3, 0x80, 0xBF};
  if (lead == 0xF4) return {3, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            char code[7];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    const sequence s = sequence_of(c);
    if (s.follow == 0) {
      out += replacement;
      ++i;
      continue;
    }
    // A sequence cut short is one replacement, and the byte that cut it starts afresh.
    std::size_t n = 1;
    // For E2 82 41, `n` stops at 2 because 41 does not fit: one replacement is written, `i` moves
    // on by 2, and 41 comes out as the letter A.
    while (n <= static_cast<std::size_t>(s.follow) && i + n < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + n]);
      const bool fits = n == 1 ? next >= s.low && next <= s.high : next >= 0x80 && next <= 0xBF;
      if (!fits) break;
      ++n;
    }
    if (n == static_cast<std::size_t>(s.follow) + 1)
      out.append(text.substr(i, n));
    else
      out += replacement;
    i += n;
  }
  out += '"';
}

void append_number(std::string& out, double value) {
  // JSON has no number for infinity or NaN.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The fewest significant digits that read back as the value: "d.ddde+XX".
  char sci[32];
  // Seventeen significant digits are enough to read back any double, so precision 16 is the last
  // one needed.
  for (int precision = 0; precision <= 16; ++precision) {
    std::snprintf(sci, sizeof sci, "%.*e", precision, value);
    if (std::strtod(sci, nullptr) == value) break;
  }
  std::string digits;
  const char* p = sci;
  if (*p == '-') {
    out += '-';
    ++p;
  }
  for (; *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exponent = std::atoi(p + 1);
  // The point's place among the digits; within 10^-4..10^15 written out, past them with an
  // exponent of at least two digits.
  const int k = static_cast<int>(digits.size());
  // `n` is how many digits stand before the point. 1500 is 1.5e+03, so the digits are 15, k = 2
  // and n = 4: two zeros are added, giving 1500.0.
  const int n = exponent + 1;
  if (k <= n && n <= 15) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 15) {
    // 12.5 has the digits 125 and n = 2, so the point goes after 12.
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-4 < n && n <= 0) {
    // 0.00025 is 2.5e-04, so n = -3: three zeros, then 25.
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    // 1e15 has n = 16 and comes out as 1e+15; 0.00001 has n = -4 and comes out as 1e-05.
    out += digits[0];
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += tail;
  }
}

writer& writer::open() {
  out_ += '{';
  after_value_ = false;
  return *this;
}

// A closed object is itself a value, so a key after it gets its comma, as before "c" in
// {"a":{"b":1},"c":2}.
writer& writer::close() {
  out_ += '}';
  after_value_ = true;
  return *this;
}

writer& writer::key(std::string_view name) {
  if (after_value_) out_ += ',';
  append_string(out_, name);
  out_ += ':';
  after_value_ = false;
  return *this;
}

writer& writer::text(std::string_view value) {
  append_string(out_, value);
  after_value_ = true;
  return *this;
}

writer& writer::integer(long long value) {
  out_ += std::to_string(value);
  after_value_ = true;
  return *this;
}

writer& writer::number(double value) {
  append_number(out_, value);
  after_value_ = true;
  return *this;
}

writer& writer::truth(bool value) {
  out_ += value ? "true" : "false";
  after_value_ = true;
  return *this;
}

}  // namespace kolvari::progress::json_text
