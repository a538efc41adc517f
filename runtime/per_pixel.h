#pragma once
// A number for every pixel of the graphics screen, all 0 to begin with. The memory comes
// from the system already cleared, so a page of it costs something only once a pixel on it
// is written: a run that draws little does not start by clearing all 64,000.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "runtime/screen.h"

namespace kolvari {

template <class T>
class per_pixel {
  static_assert(std::is_integral_v<T>, "calloc's zero bytes are the value 0 only for integers");

 public:
  static constexpr std::size_t size = screen::width * screen::height;

  per_pixel() : values_(static_cast<T*>(std::calloc(size, sizeof(T)))) {
    if (!values_) throw std::bad_alloc();
  }

  T& operator[](std::size_t i) { return values_.get()[i]; }
  const T& operator[](std::size_t i) const { return values_.get()[i]; }
  void clear() { std::fill_n(values_.get(), size, T{0}); }

 private:
  struct freed {
    void operator()(T* p) const { std::free(p); }
  };
  std::unique_ptr<T, freed> values_;
};

}  // namespace kolvari
