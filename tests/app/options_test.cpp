/*
 * Runs parse_options() over a table of argument lists, without starting the program, and checks
 * either the two fields it filled in or the error text it left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lib/app.h"

namespace {

TEST(AppOptions, ScalingAndRendererFromTheCommandLine) {
  struct test_case {
    std::vector<std::string> args;
    bool ok;
    bool integer_scale;
    std::string renderer;
  };
  // Where `ok` is false the last two values are not looked at.
  const std::vector<test_case> cases = {
      {{}, true, false, "auto"},
      {{"--integer-scale"}, true, true, "auto"},
      {{"--renderer", "software"}, true, false, "software"},
      {{"--renderer", "accelerated", "--integer-scale"}, true, true, "accelerated"},
      {{"--renderer", "auto"}, true, false, "auto"},
      {{"--renderer", "opengl"}, false, false, ""},
      {{"--renderer"}, false, false, ""},
  };
  for (const test_case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::string error;
    const auto o = kolvari::parse_options(c.args, error);
    // Stops the test on a mismatch, so below it an empty result is an expected refusal, whose
    // message must name --renderer.
    ASSERT_EQ(o.has_value(), c.ok) << error;
    if (!o) {
      EXPECT_NE(error.find("--renderer"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(o->integer_scale, c.integer_scale);
    EXPECT_EQ(o->renderer, c.renderer);
  }
}

}  // namespace
