// The shell's operations progress dialog (the one Explorer shows for its
// copies), through COM. Failures of its calls are not checked: a dialog that
// misbehaves must never stop an operation.
#include "platform/progress_dialog.h"

#include <windows.h>
#include <objbase.h>
#include <oleidl.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <cstring>
#include <string>

namespace tnv::platform {
namespace {

// At two bytes a unit this is 16 KB a buffer, so UpdateLocations keeps its three as thread-local
// statics, not on the stack.
constexpr std::size_t kPathChars = 8192;

// A shell item for `path` (at most kPathChars - 1 units), or null.
IShellItem* ItemFor(const wchar_t* path) {
  IShellItem* item = nullptr;
  // On success the caller owns one reference to the item and has to release it.
  if (FAILED(::SHCreateItemFromParsingName(path, nullptr, IID_IShellItem, reinterpret_cast<void**>(&item)))) {
    return nullptr;
  }
  return item;
}

void Release(IUnknown* object) {
  if (object != nullptr) object->Release();
}

// The path in a buffer of its own, cut at the buffer's size.
void CopyPath(wchar_t (&buffer)[kPathChars], std::u16string_view path) {
  // One unit stays free for the terminating NUL: of a path of 9000 units, 8191 are copied and the
  // NUL goes to index 8191.
  const std::size_t n = path.size() < kPathChars - 1 ? path.size() : kPathChars - 1;
  std::memcpy(buffer, path.data(), n * sizeof(wchar_t));
  buffer[n] = 0;
}

// Takes over the single reference CoCreateInstance returned, without an AddRef, and gives it back
// in the destructor. The pointer must not be null, since no method checks it.
class ShellProgressDialog final : public ProgressDialog {
 public:
  explicit ShellProgressDialog(IOperationsProgressDialog* dialog) : m_Dialog(dialog) {}
  ~ShellProgressDialog() override { m_Dialog->Release(); }

  void StartProgressDialog(std::uint32_t flags) override { (void)m_Dialog->StartProgressDialog(nullptr, flags); }
  void StopProgressDialog() override { (void)m_Dialog->StopProgressDialog(); }
  // The number is passed on unchanged, so callers must use the shell's own PDMODE values;
  // SetOperation expects SPACTION values in the same way.
  void SetMode(std::uint32_t mode) override { (void)m_Dialog->SetMode(static_cast<PDMODE>(mode)); }
  void SetOperation(std::uint32_t action) override { (void)m_Dialog->SetOperation(static_cast<SPACTION>(action)); }
  void UpdateProgress(std::uint64_t pointsCurrent, std::uint64_t pointsTotal, std::uint64_t bytesCurrent,
                      std::uint64_t bytesTotal, std::uint64_t itemsCurrent, std::uint64_t itemsTotal) override {
    (void)m_Dialog->UpdateProgress(pointsCurrent, pointsTotal, bytesCurrent, bytesTotal, itemsCurrent, itemsTotal);
  }
  // The folders shown are derived from the two file paths. With item "C:\a\f.txt" and target
  // "D:\b\f.txt", the dialog gets the item itself, source folder "C:\a" and target folder "D:\b".
  void UpdateLocations(std::u16string_view itemPath, std::u16string_view targetPath) override {
    static thread_local wchar_t item[kPathChars];
    static thread_local wchar_t source[kPathChars];
    static thread_local wchar_t target[kPathChars];
    CopyPath(item, itemPath);
    CopyPath(source, itemPath);
    CopyPath(target, targetPath);
    ::PathRemoveFileSpecW(source);
    ::PathRemoveFileSpecW(target);
    // Any of the three may be null when the shell can't make an item for its path; the others are
    // still passed on.
    IShellItem* itemObject = ItemFor(item);
    IShellItem* sourceObject = ItemFor(source);
    IShellItem* targetObject = ItemFor(target);
    (void)m_Dialog->UpdateLocations(sourceObject, targetObject, itemObject);
    // These drop only the references taken here; under COM's rules the dialog holds its own on
    // whatever it keeps.
    Release(itemObject);
    Release(sourceObject);
    Release(targetObject);
  }
  void ShowWindow() override {
    ::ShowWindow(Window(), SW_SHOWNORMAL);  // none when the dialog gave no window
  }
  // False means only that there is no window to move; the result of the move itself is not
  // reported.
  bool MoveWindow(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) override {
    HWND window = Window();
    if (window == nullptr) return false;
    ::MoveWindow(window, left, top, width, height, TRUE);
    return true;
  }
  std::uint32_t GetOperationStatus() override {
    // Preset so that a failed query reads as still running, not as a pause or a cancellation.
    PDOPSTATUS status = PDOPS_RUNNING;
    (void)m_Dialog->GetOperationStatus(&status);
    return static_cast<std::uint32_t>(status);
  }

 private:
  // The dialog's window through IOleWindow, or null.
  HWND Window() {
    IOleWindow* oleWindow = nullptr;
    if (FAILED(m_Dialog->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&oleWindow))) ||
        oleWindow == nullptr) {
      return nullptr;
    }
    HWND window = nullptr;
    if (FAILED(oleWindow->GetWindow(&window))) window = nullptr;
    // The window belongs to the dialog, so its handle stays usable after this interface is
    // released.
    oleWindow->Release();
    return window;
  }

  IOperationsProgressDialog* m_Dialog;
};

}  // namespace

// COM has to be initialised on the calling thread, which ComApartment does, and the returned
// dialog must be destroyed before that apartment ends.
std::unique_ptr<ProgressDialog> CreateSystemProgressDialog() {
  IOperationsProgressDialog* dialog = nullptr;
  const HRESULT hr = ::CoCreateInstance(CLSID_ProgressDialog, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_IOperationsProgressDialog, reinterpret_cast<void**>(&dialog));
  if (FAILED(hr) || dialog == nullptr) return nullptr;  // no display, the operation runs without
  return std::make_unique<ShellProgressDialog>(dialog);
}

// CoInitialize also succeeds, with S_FALSE, on a thread already initialised in the same mode, and
// that call needs its own CoUninitialize. When the thread has another mode it fails, and nothing
// may be undone.
ComApartment::ComApartment() : m_Initialised(SUCCEEDED(::CoInitialize(nullptr))) {}
ComApartment::~ComApartment() {
  if (m_Initialised) ::CoUninitialize();
}

}  // namespace tnv::platform
