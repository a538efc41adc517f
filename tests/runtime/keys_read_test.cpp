#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "frontends/headless/headless.h"
#include "runtime/key_script.h"
#include "runtime/services.h"

namespace kolvari {
namespace {

// Records what the core says about each read, as a page without a keyboard hears it.
class reads_frontend final : public headless_frontend {
 public:
  void keys_read(std::string_view keys, key_reading how) override {
    reads.emplace_back(std::string(keys), how);
  }
  std::vector<std::tuple<std::string, key_reading>> reads;
};

TEST(KeysRead, EveryReadSaysTheKeysTheRunningProgramTakesAndHow) {
  reads_frontend front;
  services rt(front, nullptr, key_source(parse_key_script("ab{ENTER}x")));
  rt.program_starting("FOYER", {"12", "yn"});
  EXPECT_EQ(rt.input_line("Q"), "ab");
  rt.program_starting("CURTAIN1", {"345", "ab"});
  EXPECT_EQ(rt.poll_key(), "x");
  // An empty poll is a read as well: a program that polls in a loop says so each time.
  EXPECT_THROW(rt.poll_key(), run_ended);
  // One that says nothing of its keys is offered every key it might take.
  rt.program_starting("OTHER");
  EXPECT_THROW(rt.poll_key(), run_ended);
  using r = std::tuple<std::string, key_reading>;
  EXPECT_EQ(front.reads, (std::vector<r>{{"yn", key_reading::line},
                                         {"345", key_reading::poll},
                                         {"345", key_reading::poll},
                                         {std::string(any_keys.poll), key_reading::poll}}));
}

}  // namespace
}  // namespace kolvari
