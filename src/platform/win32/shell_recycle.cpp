#include "platform/win32/shell_recycle.h"

#include <windows.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstdio>

#include "platform/win32/handles.h"
#include "platform/win32/win32_removal.h"

namespace kelpa::platform {
namespace {

// A failed shell answer, its code in the description as the user sees it: "error 0x20".
IoError shell_error(std::optional<uint32_t> code, unsigned long shown) {
  char text[32];
  std::snprintf(text, sizeof text, "error 0x%lX", shown);
  return IoError{code, IoErrorKind::Other, text};
}

IoError hresult_failure(HRESULT hr) { return shell_error(static_cast<uint32_t>(hr), static_cast<unsigned long>(hr)); }

// SHFileOperationW answers a system error code, or one of the shell's own older codes (0x71 to 0x88,
// 0xB7, 0x402 and 0x10000 up), which carry no system error.
IoError file_operation_failure(int result) {
  const auto code = static_cast<unsigned long>(result);
  const bool own = (code >= 0x71 && code <= 0x88) || code == 0xB7 || code == 0x402 || code >= 0x10000;
  return shell_error(own ? std::nullopt : std::optional<uint32_t>(HRESULT_FROM_WIN32(code)), code);
}

// One that another program holds open without sharing its deletion cannot move; told before the
// shell is asked, so every route says so in the same words.
std::optional<IoError> held_elsewhere(const std::wstring& path) {
  Handle probe(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (probe.valid()) return std::nullopt;
  DWORD code = GetLastError();
  if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return io_error_from_code(code);
  return std::nullopt;
}

class ComApartment {
 public:
  ComApartment() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {}
  ~ComApartment() {
    if (owned_) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  bool owned_;
};

template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T** put() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Hears the shell before each deletion: one it would not send to the Recycle Bin is refused, so
// nothing is deleted for good. Lives on the stack, longer than the operation that holds it.
class RecycleOnly final : public IFileOperationProgressSink {
 public:
  bool refused = false;
  HRESULT failure = S_OK;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IFileOperationProgressSink) {
      *out = static_cast<IFileOperationProgressSink*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override {
    if (flags & TSF_DELETE_RECYCLE_IF_POSSIBLE) return S_OK;
    refused = true;
    return E_ABORT;
  }
  HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT result, IShellItem*) override {
    if (FAILED(result) && SUCCEEDED(failure)) failure = result;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT, IShellItem*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// What the file operation answered; `unavailable` when this shell has none that works (Wine's
// answers E_NOTIMPL to every call), and nothing was done.
struct ItemOutcome {
  bool unavailable = false;
  std::optional<IoError> failure;
};

ItemOutcome recycle_through_file_operation(const std::wstring& path) {
  ComApartment com;
  RecycleOnly sink;
  Com<IFileOperation> op;
  if (FAILED(CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                              reinterpret_cast<void**>(op.put())))) {
    return {true, std::nullopt};
  }
  HRESULT hr = op->SetOperationFlags(FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT);
  if (hr == E_NOTIMPL) return {true, std::nullopt};
  if (FAILED(hr)) return {false, hresult_failure(hr)};
  DWORD cookie = 0;
  hr = op->Advise(&sink, &cookie);
  if (hr == E_NOTIMPL) return {true, std::nullopt};
  if (FAILED(hr)) return {false, hresult_failure(hr)};
  Com<IShellItem> item;
  hr = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item.put()));
  if (SUCCEEDED(hr)) hr = op->DeleteItem(item.get(), nullptr);
  if (SUCCEEDED(hr)) hr = op->PerformOperations();
  op->Unadvise(cookie);
  if (hr == E_NOTIMPL) return {true, std::nullopt};
  if (sink.refused) return {false, io_failure(kBinCannotTakeIt)};
  if (FAILED(sink.failure)) return {false, hresult_failure(sink.failure)};
  if (FAILED(hr)) return {false, hresult_failure(hr)};
  BOOL aborted = FALSE;
  if (SUCCEEDED(op->GetAnyOperationsAborted(&aborted)) && aborted) return {false, io_failure("the move was cancelled")};
  return {};
}

LRESULT CALLBACK refuse_every_window(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) return 1;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The older call, for a shell without a working file operation. Asked to warn before deleting for
// good, it turns an entry it cannot recycle into a question before deleting anything; the
// question's window is refused on this thread, which answers No, and the entry stays.
std::optional<IoError> recycle_through_file_list(std::wstring path) {
  HHOOK hook = SetWindowsHookExW(WH_CBT, refuse_every_window, nullptr, GetCurrentThreadId());
  if (!hook) return io_error_from_code(GetLastError());
  // pFrom is a list ending in an empty name, hence two terminators.
  path.append(2, L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = path.c_str();
  op.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_NOERRORUI | FOF_SILENT;
  int result = SHFileOperationW(&op);
  UnhookWindowsHookEx(hook);
  if (op.fAnyOperationsAborted) return io_failure(kBinCannotTakeIt);
  if (result != 0) return file_operation_failure(result);
  return std::nullopt;
}

}  // namespace

std::optional<IoError> recycle_entry(const std::wstring& path) {
  if (auto held = held_elsewhere(path)) return held;
  ItemOutcome outcome = recycle_through_file_operation(path);
  if (!outcome.unavailable) return outcome.failure;
  return recycle_through_file_list(path);
}

}  // namespace kelpa::platform
