#pragma once
// What the entry point of a run hands to the programs that ask for it, found by its type: the
// core carries it without knowing what it is.
#include <map>
#include <typeindex>
#include <typeinfo>

namespace kolvari {

class handles {
 public:
  template <class T>
  void hand(T& thing) {
    things_[std::type_index(typeid(T))] = &thing;
  }
  // Nothing when the run was handed none.
  template <class T>
  T* find() const {
    const auto it = things_.find(std::type_index(typeid(T)));
    return it == things_.end() ? nullptr : static_cast<T*>(it->second);
  }

 private:
  std::map<std::type_index, void*> things_;
};

}  // namespace kolvari
