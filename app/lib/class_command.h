#pragma once
// `kolvari class join|status|leave|send`, and a run's link to the class joined: its store
// queues a statement with each answer and a sender delivers them beside the run.
#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "progress/sender.h"
#include "progress/store.h"

namespace kolvari {

// How long a run's end waits for what it can still send.
inline constexpr std::chrono::milliseconds run_end_sending{3000};

int class_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err);

// A run's class: the store it keeps answers in, joined, and the sender beside it.
class class_link {
 public:
  // Nothing when no class is joined in `folder`; `notice` says why a class joined there
  // cannot be used.
  static std::unique_ptr<class_link> open(const std::filesystem::path& folder,
                                          const std::string& progress_path, std::string& notice);
  progress::store& store() { return store_; }
  progress::background_sender& sender() { return *sender_; }

 private:
  progress::store store_;
  std::unique_ptr<progress::background_sender> sender_;
};

}  // namespace kolvari
