#pragma once
// The statements a store queued for a class's record store, as the sender sees them: on a
// connection of its own, so that it can work beside the run that keeps the answers.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kolvari::progress {

struct queued_statement {
  long long row = 0;
  std::string uuid;
  std::string text;
};

struct outbox_counts {
  long long queued = 0;
  long long sent = 0;
  long long set_aside = 0;  // refused by the record store one by one: kept, never sent again
};

// The record store's refusal of the credentials it was given when the class was joined as
// `joined`: nothing is sent to it again until the class is joined anew.
struct refusal {
  std::string joined;
  int status = 0;
};

class outbox {
 public:
  explicit outbox(std::filesystem::path store);
  ~outbox();
  outbox(const outbox&) = delete;
  outbox& operator=(const outbox&) = delete;

  // Whether the store is there and has its outbox; tried again at each call until it has
  // (the store is made at the first answer).
  bool ready();
  // Up to `at_most` statements queued for `lrs`, the oldest first.
  std::vector<queued_statement> queued(const std::string& lrs, std::size_t at_most);
  void mark_sent(const std::vector<long long>& rows);
  void set_aside(long long row);
  outbox_counts counts(const std::string& lrs);
  // Every record store that statements are queued for, besides `lrs`.
  std::vector<std::string> others(const std::string& lrs);

  std::optional<refusal> refused(const std::string& lrs);
  void refuse(const std::string& lrs, const std::string& joined, int status);
  void forget_refusal(const std::string& lrs);

  // Why the last call failed, or "".
  const std::string& problem() const { return problem_; }

 private:
  void close();
  void fail(const std::string& why);
  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  std::string problem_;
};

}  // namespace kolvari::progress
