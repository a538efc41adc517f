// The libcurl the class's sender calls.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "runtime/on_demand.h"

KOLVARI_ON_DEMAND_LIBRARY(KOLVARI_ON_DEMAND_SONAME)

namespace {
// What an option's value is, by the range its number lies in (curl.h's CURLOPTTYPE_*).
bool takes_long(int option) {
  return option < CURLOPTTYPE_OBJECTPOINT;
}
bool takes_off_t(int option) {
  return option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB;
}
}  // namespace

// The header's own declarations end their named parameters with an enum, as libcurl's
// definitions do; its values fit an int, so the variadic ones start after it alike.
#ifdef __clang__
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  return KOLVARI_CALL(curl_global_init)(flags);
}
CURL* curl_easy_init(void) {
  return KOLVARI_CALL(curl_easy_init)();
}
void curl_easy_cleanup(CURL* handle) {
  KOLVARI_CALL(curl_easy_cleanup)(handle);
}
CURLcode curl_easy_perform(CURL* handle) {
  return KOLVARI_CALL(curl_easy_perform)(handle);
}
const char* curl_easy_strerror(CURLcode code) {
  return KOLVARI_CALL(curl_easy_strerror)(code);
}
curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  return KOLVARI_CALL(curl_slist_append)(list, text);
}
void curl_slist_free_all(curl_slist* list) {
  KOLVARI_CALL(curl_slist_free_all)(list);
}
// Each option takes one value, of the type its number says.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  std::va_list values;
  va_start(values, option);
  CURLcode rc;
  const auto set = KOLVARI_CALL(curl_easy_setopt);
  if (takes_long(option))
    rc = set(handle, option, va_arg(values, long));
  else if (takes_off_t(option))
    rc = set(handle, option, va_arg(values, curl_off_t));
  else
    rc = set(handle, option, va_arg(values, void*));
  va_end(values);
  return rc;
}
// The sender asks only for numbers and pointers, each passed as a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  std::va_list values;
  va_start(values, info);
  void* to = va_arg(values, void*);
  va_end(values);
  return KOLVARI_CALL(curl_easy_getinfo)(handle, info, to);
}

}  // extern "C"
