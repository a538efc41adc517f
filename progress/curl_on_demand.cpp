// The libcurl the class's reports and sends call. Its own checks of setopt's argument types
// are macros of the same names as the functions defined here, so they are left out of this
// file; the callers keep them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <cstdarg>

#include "runtime/on_demand.h"

KOLVARI_ON_DEMAND_LIBRARY(KOLVARI_ON_DEMAND_SONAME)

namespace {
// setopt and getinfo take one argument after the option, of the type the option's number
// says; it is read as that type and handed on as it came.
using setopt_function = CURLcode (*)(CURL*, CURLoption, ...);
using getinfo_function = CURLcode (*)(CURL*, CURLINFO, ...);
}  // namespace

extern "C" {

CURL* curl_easy_init(void) {
  return KOLVARI_CALL(curl_easy_init)();
}
void curl_easy_cleanup(CURL* curl) {
  if (curl) KOLVARI_CALL(curl_easy_cleanup)(curl);
}
CURLcode curl_easy_perform(CURL* curl) {
  return KOLVARI_CALL(curl_easy_perform)(curl);
}
const char* curl_easy_strerror(CURLcode code) {
  return KOLVARI_CALL(curl_easy_strerror)(code);
}
struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
  return KOLVARI_CALL(curl_slist_append)(list, text);
}
void curl_slist_free_all(struct curl_slist* list) {
  if (list) KOLVARI_CALL(curl_slist_free_all)(list);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  static const auto f = reinterpret_cast<setopt_function>(
      ::kolvari::on_demand::symbol(library(), library_soname, "curl_easy_setopt"));
  va_list arguments;
  va_start(arguments, option);
  CURLcode result;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    result = f(curl, option, va_arg(arguments, long));
  } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
    result = f(curl, option, va_arg(arguments, curl_off_t));
  } else {
    // Objects, callbacks and blobs are all passed as pointers.
    result = f(curl, option, va_arg(arguments, void*));
  }
  va_end(arguments);
  return result;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  static const auto f = reinterpret_cast<getinfo_function>(
      ::kolvari::on_demand::symbol(library(), library_soname, "curl_easy_getinfo"));
  va_list arguments;
  va_start(arguments, info);
  const CURLcode result = f(curl, info, va_arg(arguments, void*));
  va_end(arguments);
  return result;
}

}  // extern "C"
