// The program's list with access by position. It holds the value catalogue and the time-base
// list: built once, appended to only, read by position everywhere.
#pragma once

#include <deque>
#include <limits>
#include <new>

template <typename T>
class CDynamicArray {
 public:
  static constexpr int kMaxCount = std::numeric_limits<int>::max();

  // Appends a copy; returns its position, or -1 when the list is full or the copy cannot be
  // allocated. Elements never move, so references taken earlier stay valid.
  int Add(const T& element) {
    if (GetCount() == kMaxCount) return -1;
    try {
      elements_.push_back(element);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    return GetCount() - 1;
  }

  int GetCount() const { return static_cast<int>(elements_.size()); }

  // A position outside 0 ... count - 1 yields the first element; callers rely on this instead of
  // checking positions read from settings or documents. An empty list yields a value-initialised
  // T shared by all empty lists of that type.
  const T& GetAt(int position) const {
    if (elements_.empty()) return EmptyElement();
    if (position < 0 || position >= GetCount()) return elements_.front();
    return elements_[static_cast<typename std::deque<T>::size_type>(position)];
  }

  auto begin() const { return elements_.begin(); }
  auto end() const { return elements_.end(); }

 private:
  static const T& EmptyElement() {
    static const T empty{};
    return empty;
  }

  std::deque<T> elements_;
};
