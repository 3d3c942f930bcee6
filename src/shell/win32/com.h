// The little COM the WebView2 host needs: an owning interface pointer, and a handler object made
// from a callable for one of the SDK's completion or event handler interfaces.
//   auto handler = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
//       [](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) { return S_OK; });
//   view->add_WebMessageReceived(handler.get(), &token);
#pragma once

#include <windows.h>

#include <atomic>
#include <utility>

namespace kelpa::shell {

template <class T>
class Com {
 public:
  Com() = default;
  explicit Com(T* owned) : p_(owned) {}
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  Com(Com&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Com& operator=(Com&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Com() { reset(); }

  // Takes a new reference to an object someone else owns.
  static Com share(T* borrowed) {
    if (borrowed) borrowed->AddRef();
    return Com(borrowed);
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out parameter: drops what is held first.
  T** put() {
    reset();
    return &p_;
  }
  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

template <class Interface, class Callable, class Method = decltype(&Interface::Invoke)>
class Handler;

template <class Interface, class Callable, class... Args>
class Handler<Interface, Callable, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
 public:
  explicit Handler(Callable callable) : callable_(std::move(callable)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, __uuidof(Interface))) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return callable_(args...); }

 private:
  std::atomic<ULONG> references_{1};
  Callable callable_;
};

template <class Interface, class Callable>
Com<Interface> make_handler(Callable callable) {
  return Com<Interface>(new Handler<Interface, Callable>(std::move(callable)));
}

}  // namespace kelpa::shell
