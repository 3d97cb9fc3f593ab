#pragma once
// tp::Callback<R(Args...)>: a copyable holder of something callable, in place of
// std::function, made for the page's download. std::function gives every lambda it holds a
// class of its own with a call, two clones, a destroy, a destroy-and-free and a vtable; most
// of the game's lambdas capture a pointer or an ObjectRef and nothing else.
//
// What is trivially copyable and destructible (every capture so) and fits kInline bytes at
// no stricter alignment than a double's lives inline, and costs one invoke function: it is
// copied with its bytes and never destroyed. Anything else is kept on the heap behind one
// manager function for its type, which clones it or deletes it; moving never calls it.
//
// Empty when default-made, made from nullptr, from a null function pointer or from an empty
// holder that tests as bool (a std::function, another Callback); test with `if (cb)`. Calling
// an empty one is an error, as with std::function (asserted; the page has no exceptions to
// throw).
#include <cassert>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace tp {

template <class Signature>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
 public:
  // Room for four pointers: this and an ObjectRef, or two references and a float.
  static constexpr size_t kInline = 4 * sizeof(void*);
  static constexpr size_t kAlign = alignof(double) > alignof(void*) ? alignof(double) : alignof(void*);

  // Whether a callable of type F is kept inline (and so costs no manager).
  template <class F>
  static constexpr bool kStoredInline = sizeof(F) <= kInline && alignof(F) <= kAlign &&
                                        std::is_trivially_copyable_v<F> &&
                                        std::is_trivially_destructible_v<F>;

  // What a Callback is made from: called as f(args...), its result taken as R.
  template <class D>
  static constexpr bool Callable = std::is_invocable_r_v<R, D&, Args...> && !std::is_member_pointer_v<D>;

  // Inlined where it is made, as a default ObjectRef is (platform/scene.h): 0.25 KB of the
  // page's wasm gzip -9 that its -Oz build spent calling it.
  [[gnu::always_inline]] Callback() noexcept = default;
  Callback(std::nullptr_t) noexcept {}  // NOLINT: nullptr converts to the empty callback

  template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, Callback> && Callable<D>)
  Callback(F&& f) {  // NOLINT: a lambda or function converts, as to std::function
    if constexpr (std::is_pointer_v<std::remove_cvref_t<F>>) {  // not a function named itself
      if (f == nullptr) return;
    } else if constexpr (requires(const D& d) { d.operator bool(); }) {
      if (!static_cast<bool>(f)) return;
    }
    if constexpr (kStoredInline<D>) {
      ::new (static_cast<void*>(buf_)) D(std::forward<F>(f));
      invoke_ = &InvokeInline<D>;
    } else {
      D* held = new D(std::forward<F>(f));
      std::memcpy(buf_, &held, sizeof held);
      invoke_ = &InvokeHeld<D>;
      manage_ = &Manage<D>;
    }
  }

  Callback(const Callback& o) : invoke_(o.invoke_), manage_(o.manage_) {
    if (manage_) {
      manage_(buf_, o.buf_);
    } else {
      std::memcpy(buf_, o.buf_, kInline);
    }
  }
  Callback(Callback&& o) noexcept : invoke_(o.invoke_), manage_(o.manage_) {
    std::memcpy(buf_, o.buf_, kInline);
    o.invoke_ = nullptr;
    o.manage_ = nullptr;
  }
  ~Callback() {
    if (manage_) manage_(nullptr, buf_);
  }

  Callback& operator=(const Callback& o) {
    if (this != &o) *this = Callback(o);
    return *this;
  }
  Callback& operator=(Callback&& o) noexcept {
    if (this != &o) {
      // What this held goes only once the new one is in place: it may own the other.
      Callback old(std::move(*this));
      std::memcpy(buf_, o.buf_, kInline);
      invoke_ = o.invoke_;
      manage_ = o.manage_;
      o.invoke_ = nullptr;
      o.manage_ = nullptr;
    }
    return *this;
  }
  Callback& operator=(std::nullptr_t) noexcept {
    Callback old(std::move(*this));
    return *this;
  }
  template <class F, class D = std::decay_t<F>>
    requires(!std::is_same_v<D, Callback> && Callable<D>)
  Callback& operator=(F&& f) {
    return *this = Callback(std::forward<F>(f));
  }

  explicit operator bool() const noexcept { return invoke_ != nullptr; }
  friend bool operator==(const Callback& c, std::nullptr_t) noexcept { return !c; }

  R operator()(Args... args) const {
    assert(invoke_ && "an empty callback was called");
    return invoke_(buf_, std::forward<Args>(args)...);
  }

 private:
  template <class D>
  static R Call(D& f, Args&&... args) {
    if constexpr (std::is_void_v<R>) {
      f(std::forward<Args>(args)...);
    } else {
      return f(std::forward<Args>(args)...);
    }
  }
  template <class D>
  static R InvokeInline(void* buf, Args... args) {
    return Call(*std::launder(static_cast<D*>(buf)), std::forward<Args>(args)...);
  }
  static void* Held(const void* buf) {
    void* held;
    std::memcpy(&held, buf, sizeof held);
    return held;
  }
  template <class D>
  static R InvokeHeld(void* buf, Args... args) {
    return Call(*static_cast<D*>(Held(buf)), std::forward<Args>(args)...);
  }
  // Copies what src holds into dst, or with no dst deletes what src holds.
  template <class D>
  static void Manage(void* dst, const void* src) {
    D* held = static_cast<D*>(Held(src));
    if (dst) {
      D* copy = new D(*held);
      std::memcpy(dst, &copy, sizeof copy);
    } else {
      delete held;
    }
  }

  // Zeroed, so that copying an inline callable's bytes never reads storage it left unset.
  alignas(kAlign) mutable unsigned char buf_[kInline] = {};
  R (*invoke_)(void*, Args...) = nullptr;
  void (*manage_)(void*, const void*) = nullptr;
};

}  // namespace tp
