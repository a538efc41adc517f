/*
 * Queues keys oldest first, refusing what programs cannot see.
 */
#include "runtime/keyboard.h"

namespace kolvari {

bool key_buffer::push(const key_text& key) {
  const bool ascii = key.size() == 1 && static_cast<unsigned char>(key[0]) < 128;
  const bool extended = key.size() == 2 && key[0] == '\0';
  if (!(ascii || extended)) return false;
  if (full()) {
    if (key != key_text(1, keys::esc)) return false;
    // The size stays at capacity, and the keys typed earlier are still read before this Esc.
    keys_.back() = key;
    return true;
  }
  keys_.push_back(key);
  return true;
}

bool key_buffer::push_repeat(const key_text& key) {
  if (!keys_.empty() && key != key_text(1, keys::esc)) return false;
  return push(key);
}

key_text key_buffer::pop() {
  // Empty text cannot be mistaken for a key, because push refuses it.
  if (keys_.empty()) return {};
  key_text k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

}  // namespace kolvari
