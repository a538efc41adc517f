#pragma once
// Delivers the outbox to the class's record store over HTTP (libcurl, loaded at its first
// use): batches of at most 50, each statement counted delivered on 200, 204 or 409. A batch
// refused with 400 is halved until the statement refused is found, which is set aside and
// never sent again; 401 or 403 keeps everything and sends nothing more until the class is
// joined again. Whatever the record store answers is read to a bound and used only for its
// status.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "progress/class_settings.h"
#include "progress/outbox.h"

namespace kolvari::progress {

inline constexpr std::size_t batch_size = 50;

// What one POST came back with: the HTTP status, or 0 with `why` when no answer came.
struct post_answer {
  long status = 0;
  std::string why;
};

// One connection to the record store, kept between posts.
class lrs_client {
 public:
  lrs_client(const class_settings& settings, std::string secret);
  ~lrs_client();
  lrs_client(const lrs_client&) = delete;
  lrs_client& operator=(const lrs_client&) = delete;
  // POSTs `body` (a JSON array of statements) to the statements resource.
  post_answer post(const std::string& body, std::chrono::milliseconds timeout);
  // A transfer still going at this time (steady clock, nanoseconds; read as it goes, from
  // another thread too) is cut off there.
  void cut_off_at(const std::atomic<long long>* at) { cut_off_ = at; }

 private:
  const std::atomic<long long>* cut_off_ = nullptr;
  void* handle_ = nullptr;
  void* headers_ = nullptr;
  std::string url_, key_, secret_, answer_;
};

struct send_outcome {
  long long delivered = 0;
  long long set_aside = 0;
  bool away = false;  // no answer, or one saying to try later: back off
  long refused = 0;   // 401 or 403: the credentials were refused
  std::string why;    // of the last failure, one line without the secret
};

// Sends what `box` holds for the class until it is empty, the record store is away or
// refuses the credentials, or `until` has passed.
send_outcome send_queued(outbox& box, lrs_client& client, const class_settings& settings,
                         std::chrono::steady_clock::time_point until);

// The sender of a run: a thread that sends as statements are queued, backing off while the
// record store is away, and at the end sends what it can in a few seconds.
class background_sender {
 public:
  background_sender(std::filesystem::path store, class_settings settings, std::string secret);
  ~background_sender();
  background_sender(const background_sender&) = delete;
  background_sender& operator=(const background_sender&) = delete;

  // A statement was queued.
  void poke();
  // Sends what it can within `seconds`, then stops.
  void finish(std::chrono::milliseconds seconds);
  // The one line saying the credentials were refused, the first time it is asked after that.
  std::optional<std::string> take_notice();

 private:
  void run();
  std::filesystem::path store_;
  class_settings settings_;
  std::string secret_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = true;
  bool finishing_ = false;
  std::chrono::steady_clock::time_point finish_by_{};
  // The run's end cuts off a post still going then: finish_by_, once it is set.
  std::atomic<long long> cut_off_{std::numeric_limits<long long>::max()};
  std::optional<std::string> notice_;
  bool notice_given_ = false;
  std::thread thread_;
};

// The line said once when the record store refuses the credentials.
std::string refused_line(const class_settings& settings, long status);

}  // namespace kolvari::progress
