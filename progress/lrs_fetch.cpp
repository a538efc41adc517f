// GET /statements through libcurl, page by page.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <thread>

#include "progress/lrs_read.h"

namespace kolvari::progress {

namespace {

struct page_body {
  std::string text;
  std::size_t largest = 0;
  bool too_large = false;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* to) {
  auto& body = *static_cast<page_body*>(to);
  const std::size_t bytes = size * count;
  if (body.text.size() + bytes > body.largest) {
    body.too_large = true;
    return 0;  // which ends the transfer
  }
  body.text.append(data, bytes);
  return bytes;
}

struct curl_closer {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct list_closer {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string with_query(const std::string& endpoint) {
  std::string url = endpoint;
  if (!url.ends_with("/")) url += '/';
  // Only answers: the LRS holds the tests' statements too, and other programs' of the school.
  return url + "statements?verb=http%3A%2F%2Fadlnet.gov%2Fexpapi%2Fverbs%2Fanswered&limit=500";
}

}  // namespace

lrs_reading read_lrs_answers(const lrs_access& access,
                             const std::function<bool(const class_answer&)>& each,
                             lrs_counts& counts, std::string& why, const lrs_limits& limits) {
  const std::unique_ptr<CURL, curl_closer> curl(curl_easy_init());
  if (!curl) {
    why = "libcurl could not start";
    return lrs_reading::unreachable;
  }
  std::unique_ptr<curl_slist, list_closer> headers;
  for (const char* h : {"X-Experience-API-Version: 1.0.3", "Accept: application/json"}) {
    curl_slist* const grown = curl_slist_append(headers.get(), h);
    if (!grown) {
      why = "no memory for the request";
      return lrs_reading::unreachable;
    }
    // The list's head is the same once it has one.
    if (grown != headers.get()) headers.reset(grown);
  }
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(c, CURLOPT_USERNAME, access.key.c_str());
  curl_easy_setopt(c, CURLOPT_PASSWORD, access.secret.c_str());
  // Neither a redirect nor another scheme takes the credentials anywhere else.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.seconds_a_page);
  // An LRS that stops sending in the middle of a page is given up, not waited for.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, take_body);
  page_body body;
  body.largest = limits.largest_page;
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);

  std::string url = with_query(access.endpoint);
  std::unordered_set<std::string> followed;
  while (!url.empty()) {
    if (counts.pages >= limits.most_pages) {
      why = "more than " + std::to_string(limits.most_pages) + " pages of statements";
      return lrs_reading::damaged;
    }
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // A GET may be asked again: a network that drops a request, or an LRS busy for a moment,
    // does not cost the teacher the report.
    CURLcode done = CURLE_OK;
    long status = 0;
    for (int attempt = 0;; ++attempt) {
      body.text.clear();
      body.too_large = false;
      done = curl_easy_perform(c);
      status = 0;
      if (done == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
      const bool again = (done != CURLE_OK && !body.too_large) || status >= 500;
      if (!again || attempt + 1 >= limits.attempts) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250 << attempt));
    }
    if (body.too_large) {
      why = "an answer of the LRS larger than " + std::to_string(limits.largest_page) + " bytes";
      return lrs_reading::damaged;
    }
    if (done != CURLE_OK) {
      why = std::string("the LRS could not be read: ") + curl_easy_strerror(done);
      return lrs_reading::unreachable;
    }
    if (status == 401 || status == 403) {
      why = "the LRS refused the key and secret (" + std::to_string(status) + ")";
      return lrs_reading::refused;
    }
    if (status != 200) {
      why = "the LRS answered " + std::to_string(status) + " to the statements asked for";
      return lrs_reading::unreachable;
    }
    std::string more;
    if (!read_statements_page(body.text, each, more, counts, why, limits))
      return lrs_reading::damaged;
    if (more.empty()) break;
    url = more_url(access.endpoint, more);
    if (url.empty()) {
      why = "the LRS's link to more statements leads to another server";
      return lrs_reading::damaged;
    }
    // A link given again would go round for ever.
    if (!followed.insert(url).second) {
      why = "the LRS's links to more statements go round in a circle";
      return lrs_reading::damaged;
    }
  }
  return lrs_reading::read;
}

}  // namespace kolvari::progress
