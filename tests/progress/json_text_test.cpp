// The statements' JSON writer against nlohmann's dump, which wrote them before and still
// reads the class's statements back.
#include "progress/json_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>

namespace kolvari::progress::json_text_tests {
namespace {

std::string nlohmann_text(const nlohmann::ordered_json& j) {
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ours(std::string_view text) {
  std::string out;
  json_text::append_string(out, text);
  return out;
}

std::string ours(double value) {
  std::string out;
  json_text::append_number(out, value);
  return out;
}

TEST(JsonText, StringsAreWhatNlohmannsDumpMakesOfThemWhateverTheirBytes) {
  using namespace std::string_literals;
  const std::string tricky[] = {
      "",
      "plain STAGE",
      "\"\\/",
      "\b\f\n\r\t",
      "\x01\x1f\x7f"s,
      "\0 nul"s,
      "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xad",  // two, three and four bytes
      "\xef\xbf\xbd",                               // U+FFFD itself
      "\xff",
      "\x80 lone continuation",
      "\xc0\xaf overlong slash",
      "\xc1\xbf",
      "\xe0\x80\xaf overlong three",
      "\xe0\xa0\x80",            // the first three-byte code point
      "\xed\xa0\x80 surrogate",  // U+D800
      "\xed\x9f\xbf",            // U+D7FF
      "\xf0\x8f\xbf\xbf overlong four",
      "\xf4\x8f\xbf\xbf",  // U+10FFFF
      "\xf4\x90\x80\x80 past the last",
      "\xf5\x80\x80\x80",
      "\xe2\x28\xa1",  // cut short by an ASCII byte, which stays
      "\xe2\x82",      // cut short by the end
      "\xf0\x9f\x8e",
      "\xc3",
      "\xc3\xc3\xa9",  // cut short by a lead byte that starts afresh
      "\xf0\x9f\xc3\xa9\"",
      "\xe2\x82\xac\x80\x80\xe2",
      "amy \xff\xfe\n7",
  };
  for (const auto& s : tricky) EXPECT_EQ(ours(s), nlohmann_text(s)) << ::testing::PrintToString(s);

  // Short strings of the bytes that matter, many times over.
  const unsigned char alphabet[] = {'a',  '"',  '\\', '\n', 0x00, 0x1f, 0x7f, 0x80, 0x8f,
                                    0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc2, 0xdf, 0xe0, 0xe1,
                                    0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xff};
  std::mt19937 random(20270104);
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<int> length(1, 8);
  int differing = 0;
  for (int n = 0; n < 50000; ++n) {
    std::string s;
    for (int k = length(random); k > 0; --k) s += static_cast<char>(alphabet[pick(random)]);
    if (ours(s) != nlohmann_text(s) && ++differing <= 5)
      ADD_FAILURE() << ::testing::PrintToString(s) << ": " << ours(s) << " against "
                    << nlohmann_text(s);
  }
  EXPECT_EQ(differing, 0);
}

TEST(JsonText, NumbersAreWhatNlohmannsDumpMakesOfThem) {
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                0.8,
                                0.1,
                                1.0 / 3,
                                2.0 / 3,
                                0.7,
                                4.24,
                                2.5,
                                1e-4,
                                1e-5,
                                0.00012345,
                                1e15,
                                1e16,
                                9.99e14,
                                1.5e15,
                                123456789012345678.0,
                                1e21,
                                1e100,
                                1e300,
                                1.5e-300,
                                5e-324,
                                DBL_MIN,
                                DBL_MAX,
                                -2.75,
                                100.0,
                                12345.67};
  // A test's share right (its games are of ten questions, and ten times over), and a spelled
  // word's speed to a hundredth.
  for (int questions = 1; questions <= 100; ++questions)
    for (int right = 0; right <= questions; ++right)
      values.push_back(static_cast<double>(right) / questions);
  for (int hundredths = 1; hundredths <= 10000000; hundredths += 37)
    values.push_back(std::round(hundredths / 100.0 * 100) / 100);
  int differing = 0;
  for (const double d : values)
    if (ours(d) != nlohmann_text(d) && ++differing <= 5)
      ADD_FAILURE() << d << ": " << ours(d) << " against " << nlohmann_text(d);
  EXPECT_EQ(differing, 0);

  // Past those, nlohmann's digits are now and then one longer than they need be (35/127 is
  // 0.2755905511811024 here, 0.27559055118110237 there): the value read back is the same.
  std::mt19937_64 random(4242);
  for (int n = 0; n < 20000; ++n) {
    const std::uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    const std::string text = ours(d);
    EXPECT_EQ(nlohmann::json::parse(text).get<double>(), d) << text;
    EXPECT_LE(text.size(), nlohmann_text(d).size()) << text;
  }
  for (const double odd : {std::nan(""), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()})
    EXPECT_EQ(ours(odd), "null");
}

TEST(JsonText, AnObjectIsWrittenInTheOrderGivenWithItsCommas) {
  json_text::writer w;
  w.open().field("a", "x").key("inner").open().key("n").integer(-3).close();
  w.key("empty").open().close().key("yes").truth(true).key("no").truth(false);
  w.key("share").number(0.8).close();
  nlohmann::ordered_json j = {
      {"a", "x"},    {"inner", {{"n", -3}}}, {"empty", nlohmann::ordered_json::object()},
      {"yes", true}, {"no", false},          {"share", 0.8}};
  EXPECT_EQ(w.str(), nlohmann_text(j));
}

}  // namespace
}  // namespace kolvari::progress::json_text_tests
