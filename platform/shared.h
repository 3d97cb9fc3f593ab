#pragma once
// Shared ownership for the engine's objects: Shared<T> and Weak<T>, made by MakeShared.
//
// What the engine asks of std::shared_ptr, without its library's control blocks: those carry a
// virtual table whose type record pulls the C++ runtime's dynamic-cast machinery into the page
// (2.6 KB of code, though nothing casts). Here the object and its two counts sit in one block
// with plain function pointers for its end. The counts are atomic, as the library's are.
// Supported: copy and move, the conversion to a pointer of a base or a const type, reset,
// get, *, ->, a test for null and a count of owners; Weak's lock and expired.
// Dependencies: none.
#include <atomic>
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace tp {

namespace shared_detail {

struct Block {
  std::atomic<long> owners{1};
  std::atomic<long> watchers{1};  // the weak pointers, and one for all the owners together
  void (*end)(Block*);            // destroys the object
};

template <class T>
struct BlockOf : Block {
  alignas(T) unsigned char object[sizeof(T)];
  T* Object() { return std::launder(reinterpret_cast<T*>(object)); }
};

inline void Unwatch(Block* b) {
  if (b->watchers.fetch_sub(1, std::memory_order_acq_rel) == 1) ::operator delete(b);
}

inline void Disown(Block* b) {
  if (b->owners.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    b->end(b);
    Unwatch(b);
  }
}

}  // namespace shared_detail

template <class T>
class Weak;

template <class T>
class Shared {
 public:
  using element_type = T;

  Shared() = default;
  Shared(std::nullptr_t) {}
  Shared(const Shared& o) : p_(o.p_), b_(o.b_) { Own(); }
  Shared(Shared&& o) noexcept : p_(std::exchange(o.p_, nullptr)), b_(std::exchange(o.b_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Shared(const Shared<U>& o) : p_(o.p_), b_(o.b_) {
    Own();
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Shared(Shared<U>&& o) noexcept
      : p_(std::exchange(o.p_, nullptr)), b_(std::exchange(o.b_, nullptr)) {}
  ~Shared() {
    if (b_) shared_detail::Disown(b_);
  }

  Shared& operator=(Shared o) noexcept {
    std::swap(p_, o.p_);
    std::swap(b_, o.b_);
    return *this;
  }

  void reset() { Shared().swap(*this); }
  void swap(Shared& o) noexcept {
    std::swap(p_, o.p_);
    std::swap(b_, o.b_);
  }

  T* get() const { return p_; }
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  long use_count() const { return b_ ? b_->owners.load(std::memory_order_relaxed) : 0; }

  friend bool operator==(const Shared& a, std::nullptr_t) { return a.p_ == nullptr; }
  template <class U>
  friend bool operator==(const Shared& a, const Shared<U>& b) {
    return a.get() == b.get();
  }

 private:
  template <class U>
  friend class Shared;
  template <class U>
  friend class Weak;
  template <class U, class... Args>
  friend Shared<U> MakeShared(Args&&... args);

  Shared(T* p, shared_detail::Block* b) : p_(p), b_(b) {}
  void Own() {
    if (b_) b_->owners.fetch_add(1, std::memory_order_relaxed);
  }

  T* p_ = nullptr;
  shared_detail::Block* b_ = nullptr;
};

template <class T>
class Weak {
 public:
  Weak() = default;
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Weak(const Shared<U>& s) : p_(s.p_), b_(s.b_) {
    Watch();
  }
  Weak(const Weak& o) : p_(o.p_), b_(o.b_) { Watch(); }
  Weak(Weak&& o) noexcept : p_(std::exchange(o.p_, nullptr)), b_(std::exchange(o.b_, nullptr)) {}
  ~Weak() {
    if (b_) shared_detail::Unwatch(b_);
  }
  Weak& operator=(Weak o) noexcept {
    std::swap(p_, o.p_);
    std::swap(b_, o.b_);
    return *this;
  }

  bool expired() const { return !b_ || b_->owners.load(std::memory_order_acquire) == 0; }
  // An owner while the object lives, else null.
  Shared<T> lock() const {
    if (!b_) return {};
    long n = b_->owners.load(std::memory_order_relaxed);
    while (n > 0)
      if (b_->owners.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return {p_, b_};
    return {};
  }

 private:
  void Watch() {
    if (b_) b_->watchers.fetch_add(1, std::memory_order_relaxed);
  }

  T* p_ = nullptr;
  shared_detail::Block* b_ = nullptr;
};

template <class T, class... Args>
Shared<T> MakeShared(Args&&... args) {
  using B = shared_detail::BlockOf<T>;
  void* memory = ::operator new(sizeof(B));
  B* b = ::new (memory) B;
  T* object = ::new (static_cast<void*>(b->object)) T(std::forward<Args>(args)...);
  b->end = [](shared_detail::Block* block) { static_cast<B*>(block)->Object()->~T(); };
  return Shared<T>(object, b);
}

}  // namespace tp
