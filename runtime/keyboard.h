#pragma once
// Typed keys wait here in order until a program polls or reads a line.
#include <cstddef>
#include <deque>
#include <string>

namespace kolvari {

// A key as programs see it: one ASCII character, or code 0 followed by a scan code.
using key_text = std::string;

namespace keys {
inline constexpr char esc = 27, enter = 13, backspace = 8, tab = 9;
inline key_text extended(int scan) {
  return key_text{'\0', static_cast<char>(scan)};
}
inline constexpr int f1 = 59, up = 72, down = 80, left = 75, right = 77, home = 71, end = 79,
                     del = 83;
}  // namespace keys

class key_buffer {
 public:
  // Bounded so that a held key cannot queue minutes of repeats.
  static constexpr std::size_t capacity = 16;

  // False when the buffer is full or the key is not one programs can see; the key is dropped.
  // Esc is never dropped: into a full buffer it takes the newest key's place, so a burst of
  // keys cannot keep a learner from leaving.
  bool push(const key_text& key);
  // A held key's auto-repeat joins only an empty buffer, so that holding a key queues at most
  // one motion and whatever is typed next (Esc) comes soon after.
  bool push_repeat(const key_text& key);
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  bool full() const { return keys_.size() >= capacity; }
  key_text pop();
  // The key pop() would give, without taking it; none when empty.
  key_text front() const { return keys_.empty() ? key_text{} : keys_.front(); }

 private:
  std::deque<key_text> keys_;
};

}  // namespace kolvari
