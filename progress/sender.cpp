/*
 * Empties the outbox of queued statements into the record store, either directly through
 * send_queued or from a background thread. A pass takes batches from the outbox, posts them
 * through one reused libcurl handle, and marks, splits or keeps them according to the status. The
 * thread sleeps until poked, a back-off ends or the run finishes. The mutex guards the flags, the
 * deadline and the notice; the cut-off is atomic because libcurl's progress callback reads it in
 * the middle of a transfer, without the lock.
 */
#include "progress/sender.h"

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <utility>

namespace kolvari::progress {
namespace {

using clock_type = std::chrono::steady_clock;

// An answer is read for its status; what it says beyond this is not kept.
constexpr std::size_t answer_bound = 16384;
constexpr long largest_answer = 1 << 20;
// Caps the back-off, which goes 0.5, 1, 2, 4, 8, 16, 32 and then 60 seconds.
constexpr auto longest_wait = std::chrono::seconds(60);
// The time for a whole background pass, not for one post. A pass that runs out of it counts as
// away, so the rest of the queue waits for the back-off.
constexpr auto background_timeout = std::chrono::seconds(20);

std::size_t keep_bounded(char* data, std::size_t size, std::size_t count, void* to) {
  auto& kept = *static_cast<std::string*>(to);
  const std::size_t n = size * count;
  // With 16000 bytes kept and 1000 arriving, 384 are added and the rest dropped.
  if (kept.size() < answer_bound) kept.append(data, std::min(n, answer_bound - kept.size()));
  // The full size is returned even when bytes were dropped: libcurl takes a smaller number as a
  // write error and fails the transfer.
  return n;
}

long long steady_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch())
      .count();
}

// libcurl calls this during a transfer, and a result other than 0 aborts it. Without a cut-off
// set, the transfer is left to its timeouts.
int past_cut_off(void* at, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cut = static_cast<const std::atomic<long long>*>(at);
  return cut && steady_nanoseconds() > cut->load() ? 1 : 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The record store's words, made safe to show: printable ASCII, one short line.
std::string shown(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    if (out.size() >= 160) break;
    const auto c = static_cast<unsigned char>(ch);
    out += c >= 0x20 && c < 0x7f ? ch : ' ';
  }
  return out;
}

// Joins the half-open range [from, to) into a JSON array. The texts go in as they are, so each has
// to be complete JSON already.
std::string batch_text(const std::vector<queued_statement>& batch, std::size_t from,
                       std::size_t to) {
  std::string body = "[";
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) body += ',';
    body += batch[i].text;
  }
  return body + "]";
}

bool delivered(long status) {
  return status == 200 || status == 204 || status == 409;
}

struct batch_sender {
  outbox& box;
  lrs_client& client;
  clock_type::time_point until;
  send_outcome out;

  std::chrono::milliseconds time_left() const {
    // Never less than a millisecond, because libcurl reads a timeout of 0 as no limit.
    return std::max(
        std::chrono::duration_cast<std::chrono::milliseconds>(until - clock_type::now()),
        std::chrono::milliseconds(1));
  }

  // False when sending must stop: the record store is away or refused the credentials.
  bool send(const std::vector<queued_statement>& batch, std::size_t from, std::size_t to) {
    // Checked before each post, the halves of a split batch included, so a long run of splits also
    // ends in time.
    if (clock_type::now() >= until) {
      out.away = true;
      out.why = "out of time";
      return false;
    }
    const post_answer answer = client.post(batch_text(batch, from, to), time_left());
    if (delivered(answer.status)) {
      std::vector<long long> rows;
      for (std::size_t i = from; i < to; ++i) rows.push_back(batch[i].row);
      // Rows are marked right after their own post, so a later failure in the same batch does not
      // send them again.
      box.mark_sent(rows);
      out.delivered += static_cast<long long>(to - from);
      return true;
    }
    if (answer.status == 400) {
      if (to - from == 1) {
        box.set_aside(batch[from].row);
        ++out.set_aside;
        return true;
      }
      // Five statements split into [0, 2) and [2, 5). If the first half has to stop, && skips the
      // second, whose rows stay queued.
      const std::size_t middle = from + (to - from) / 2;
      return send(batch, from, middle) && send(batch, middle, to);
    }
    if (answer.status == 401 || answer.status == 403) {
      out.refused = answer.status;
      out.why = "the record store refused the credentials (" + std::to_string(answer.status) + ")";
      return false;
    }
    out.away = true;
    out.why =
        answer.status ? "the record store answered " + std::to_string(answer.status) : answer.why;
    return false;
  }
};

}  // namespace

lrs_client::lrs_client(const class_settings& settings, std::string secret)
    : url_(endpoint_of(settings.lrs) + "statements"),
      key_(settings.key),
      secret_(std::move(secret)) {}

// The handle goes first, since it still points to the header list, which libcurl does not copy.
lrs_client::~lrs_client() {
  if (handle_) curl_easy_cleanup(handle_);
  if (headers_) curl_slist_free_all(static_cast<curl_slist*>(headers_));
}

post_answer lrs_client::post(const std::string& body, std::chrono::milliseconds timeout) {
  // The handle and its lasting options are set up on the first post and reused. What is set in
  // this block, the cut-off pointer included, does not change for later posts.
  if (!handle_) {
    global_init();
    handle_ = curl_easy_init();
    if (!handle_) return {0, "libcurl could not start"};
    curl_slist* h = nullptr;
    h = curl_slist_append(h, "Content-Type: application/json");
    h = curl_slist_append(h, "X-Experience-API-Version: 1.0.3");
    // An empty Expect header keeps libcurl from announcing a larger body and waiting for a 100
    // Continue before sending it.
    h = curl_slist_append(h, "Expect:");
    headers_ = h;
    CURL* c = handle_;
    curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h);
    // The credentials travel only to this address: no redirect is followed, no other
    // protocol spoken, nothing written anywhere.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(c, CURLOPT_USERNAME, key_.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, secret_.c_str());
    // Timeouts must not use signals, as posts run on a background thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE, largest_answer);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &keep_bounded);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer_);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "KOLVARI for Theater");
    // The progress callback is called only while NOPROGRESS is off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &past_cut_off);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, const_cast<std::atomic<long long>*>(cut_off_));
  }
  CURL* c = handle_;
  answer_.clear();
  // libcurl keeps a pointer to the body instead of a copy; `body` outlives the transfer, which
  // ends within this call.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  const long ms = static_cast<long>(std::max<long long>(timeout.count(), 1));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  // Connecting gets at most 5 seconds of the total: 20000 ms allows 5000, 800 ms allows 800.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, std::min(ms, 5000L));
  const CURLcode rc = curl_easy_perform(c);
  // A timeout or a cut-off ends here too. Status 0 counts as away in batch_sender, so the
  // statements stay queued.
  if (rc != CURLE_OK)
    return {0, std::string("no answer from the record store (") + curl_easy_strerror(rc) + ")"};
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  if (status < 100 || status > 599) return {0, "the record store's answer could not be read"};
  return {status, delivered(status) ? "" : shown(answer_)};
}

send_outcome send_queued(outbox& box, lrs_client& client, const class_settings& settings,
                         clock_type::time_point until) {
  batch_sender s{box, client, until, {}};
  for (;;) {
    const std::vector<queued_statement> batch = box.queued(settings.lrs, batch_size);
    if (batch.empty()) {
      // An empty batch can also mean that the outbox could not be read; its problem text tells
      // that from an empty queue.
      if (!box.problem().empty()) {
        s.out.away = true;
        s.out.why = "the progress store: " + box.problem();
      }
      break;
    }
    if (!s.send(batch, 0, batch.size())) break;
  }
  // The refusal is stored with the time of joining, which run compares to tell a standing refusal
  // from one made before the class was joined again.
  if (s.out.refused) box.refuse(settings.lrs, settings.joined, static_cast<int>(s.out.refused));
  return s.out;
}

std::string refused_line(const class_settings& settings, long status) {
  return "The class's record store " + shown(settings.lrs) + " refused the key and secret (" +
         std::to_string(status) +
         "): answers are kept and queued; join the class again with the right ones.";
}

background_sender::background_sender(std::filesystem::path store, class_settings settings,
                                     std::string secret)
    : store_(std::move(store)), settings_(std::move(settings)), secret_(std::move(secret)) {
  // Started in the body, once the members that run uses are constructed.
  thread_ = std::thread([this] { run(); });
}

// Without an earlier finish the deadline is now, so a post under way is aborted and the rest stays
// queued. The join is needed because destroying a joinable thread ends the program.
background_sender::~background_sender() {
  {
    std::lock_guard lock(mutex_);
    if (!finishing_) {
      finishing_ = true;
      finish_by_ = clock_type::now();
      cut_off_ = steady_nanoseconds();
    }
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void background_sender::poke() {
  {
    std::lock_guard lock(mutex_);
    poked_ = true;
  }
  wake_.notify_all();
}

// `seconds` is a count of milliseconds. The first call sets the deadline and later ones do not
// move it; the call blocks until the thread has ended.
void background_sender::finish(std::chrono::milliseconds seconds) {
  {
    std::lock_guard lock(mutex_);
    if (!finishing_) {
      finishing_ = true;
      finish_by_ = clock_type::now() + seconds;
      cut_off_ = std::chrono::duration_cast<std::chrono::nanoseconds>(finish_by_.time_since_epoch())
                     .count();
      poked_ = true;
    }
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::optional<std::string> background_sender::take_notice() {
  std::lock_guard lock(mutex_);
  if (!notice_ || notice_given_) return std::nullopt;
  notice_given_ = true;
  return notice_;
}

void background_sender::run() {
  outbox box(store_);
  std::optional<lrs_client> client;
  std::mt19937 jitter(std::random_device{}());
  auto backoff = std::chrono::milliseconds(0);
  clock_type::time_point not_before{};
  for (;;) {
    bool last = false;
    clock_type::time_point until;
    {
      std::unique_lock lock(mutex_);
      for (;;) {
        // Finishing is tested before the back-off, so the last pass is tried even while a wait is
        // running.
        if (finishing_) break;
        if (poked_ && clock_type::now() >= not_before) break;
        if (poked_)
          wake_.wait_until(lock, not_before);
        else
          wake_.wait(lock);
      }
      last = finishing_;
      // Cleared before sending, so that a poke arriving during the pass is kept and starts
      // another.
      poked_ = false;
      until = last ? finish_by_ : clock_type::now() + background_timeout;
    }
    // Refused credentials stay refused until the class is joined again.
    const auto refused = box.refused(settings_.lrs);
    // With the flag already cleared, `continue` goes back to sleep until the next poke instead of
    // spinning.
    if (refused && refused->joined == settings_.joined) {
      if (last) return;
      continue;
    }
    if (refused) box.forget_refusal(settings_.lrs);
    if (!box.queued(settings_.lrs, 1).empty()) {
      if (!client) {
        client.emplace(settings_, secret_);
        // Must come before the first post, which is when the pointer is handed to libcurl.
        client->cut_off_at(&cut_off_);
      }
      const send_outcome out = send_queued(box, *client, settings_, until);
      if (out.refused) {
        std::lock_guard lock(mutex_);
        if (!notice_) notice_ = refused_line(settings_, out.refused);
      }
      if (out.away) {
        // Twice as long each time, to a minute, and a little at random so that a class of
        // learners whose record store comes back do not all come back at once.
        backoff = std::min<std::chrono::milliseconds>(
            std::max<std::chrono::milliseconds>(backoff * 2, std::chrono::milliseconds(500)),
            longest_wait);
        // Adds up to a quarter of the back-off: 0 to 125 ms on 500 ms, and at most 75 seconds in
        // all at the cap.
        not_before = clock_type::now() + backoff +
                     std::chrono::milliseconds(jitter() % (backoff.count() / 4 + 1));
        std::lock_guard lock(mutex_);
        poked_ = true;  // the queue is not empty: try again once the wait is over
      } else {
        backoff = std::chrono::milliseconds(0);
        not_before = {};
      }
    }
    if (last) return;
  }
}

}  // namespace kolvari::progress
