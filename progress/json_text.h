#pragma once
// JSON text written as it is made, for the statements: objects, strings, numbers and truths,
// in the order they are given. Its text is byte for byte what nlohmann's dump makes of the
// same values (no spaces; invalid UTF-8 replaced by U+FFFD), so the page needs no library
// for it.
#include <string>
#include <string_view>

namespace kolvari::progress::json_text {

// `text` as a JSON string: quoted; " and \ escaped, \b \f \n \r \t as such, other control
// characters as \u00xx; valid UTF-8 passed through, each invalid sequence one U+FFFD.
void append_string(std::string& out, std::string_view text);
// Shortest digits that read back as `value`, always with a point or an exponent ("1.0",
// "0.8", "1e-05", "1.5e+300"); NaN and infinities as null.
void append_number(std::string& out, double value);

class writer {
 public:
  writer& open();
  writer& close();
  writer& key(std::string_view name);
  writer& text(std::string_view value);
  writer& integer(long long value);
  writer& number(double value);
  writer& truth(bool value);
  // key and value in one.
  writer& field(std::string_view name, std::string_view value) { return key(name).text(value); }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
  bool after_value_ = false;
};

}  // namespace kolvari::progress::json_text
