// The raw copy of an encrypted item: the export runs on a reader thread of its
// own, the import on the calling thread, and the two hand the data over one
// chunk at a time through two auto-reset events, each wait bounded. The
// export's end wakes the import once more, which then ends the import with a
// length of 0.
#include "platform/encrypted_copy.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/win32/system_calls.h"
#include "platform/win32/wide.h"
#include "platform/worker_thread.h"

namespace tnv::platform {
namespace {

constexpr DWORD kHandOverTimeout = 10000;

// The raw transfer record, shared by the two sides.
struct RawTransfer {
  PVOID m_SourceContext = nullptr;
  ULONG m_ChunkOffset = 0;
  PBYTE m_Chunk = nullptr;
  ULONG m_ChunkRemaining = 0;
  HANDLE m_Consumed = nullptr;
  HANDLE m_Ready = nullptr;
  RawProgressRoutine m_Progress = nullptr;
  void* m_ProgressData = nullptr;
  std::int64_t m_Total = 0;
  std::int64_t m_Transferred = 0;
  // The export's end and its result, set by the reader before it wakes the
  // import a last time; the import's stop, set when it gives up early, so
  // that the export stops offering chunks.
  std::atomic<bool> m_ExportDone{false};
  std::atomic<DWORD> m_ExportResult{ERROR_SUCCESS};
  std::atomic<bool> m_ImportStopped{false};
};

// Export side (reader thread): offers one chunk and waits until it is taken.
DWORD WINAPI ExportCallback(PBYTE data, PVOID context, ULONG length) {
  auto* transfer = static_cast<RawTransfer*>(context);
  if (transfer->m_ImportStopped.load()) return ERROR_OPERATION_ABORTED;
  transfer->m_Chunk = data;
  transfer->m_ChunkRemaining = length;
  ::SetEvent(transfer->m_Ready);
  const DWORD waited = ::WaitForSingleObject(transfer->m_Consumed, kHandOverTimeout);
  if (waited != WAIT_OBJECT_0) return waited;
  return transfer->m_ImportStopped.load() ? ERROR_OPERATION_ABORTED : ERROR_SUCCESS;
}

// Import side (calling thread): takes what the current chunk holds. The end
// is a length of 0 with ERROR_SUCCESS, once the export has ended and its
// last chunk is taken; any other answer fails the import.
DWORD WINAPI ImportCallback(PBYTE data, PVOID context, PULONG length) {
  auto* transfer = static_cast<RawTransfer*>(context);
  if (transfer->m_ChunkOffset == 0) {
    const DWORD waited = ::WaitForSingleObject(transfer->m_Ready, kHandOverTimeout);
    if (waited != WAIT_OBJECT_0) {
      *length = 0;
      return waited;
    }
    if (transfer->m_ExportDone.load()) {
      *length = 0;
      return transfer->m_ExportResult.load();
    }
  }
  DWORD answer = ERROR_SUCCESS;
  const ULONG n = (std::min)(*length, transfer->m_ChunkRemaining);
  *length = n;
  transfer->m_ChunkRemaining -= n;
  if (n > 0) {
    std::memcpy(data, transfer->m_Chunk + transfer->m_ChunkOffset, n);
    transfer->m_Transferred += n;
    if (transfer->m_Progress != nullptr) {
      const auto total = static_cast<std::uint64_t>(transfer->m_Total);
      const auto done = static_cast<std::uint64_t>(transfer->m_Transferred);
      const std::uint32_t reply =
          transfer->m_Progress(total, done, total, done, 0, 0, 0, 0, transfer->m_ProgressData);
      if (reply == 1 || reply == 2) answer = ERROR_OPERATION_ABORTED;
    }
  }
  transfer->m_ChunkOffset += n;
  if (transfer->m_ChunkRemaining == 0) {
    transfer->m_ChunkOffset = 0;
    ::SetEvent(transfer->m_Consumed);
  }
  return answer;
}

}  // namespace

ErrorCode CopyEncryptedRaw(std::u16string_view source, std::u16string_view destination, RawProgressRoutine progress,
                           void* progressData, std::uint64_t total, bool directory) {
  const win32::SystemCalls& calls = win32::Calls();
  PVOID sourceContext = nullptr;
  PVOID destinationContext = nullptr;
  DWORD error = calls.m_OpenEncryptedFileRaw(win32::Wide(source).c_str(), 0, &sourceContext);
  if (error != ERROR_SUCCESS) return error;
  error = calls.m_OpenEncryptedFileRaw(win32::Wide(destination).c_str(),
                                       CREATE_FOR_IMPORT | (directory ? CREATE_FOR_DIR : 0), &destinationContext);
  if (error != ERROR_SUCCESS) {
    calls.m_CloseEncryptedFileRaw(sourceContext);
    return error;
  }
  RawTransfer transfer;
  transfer.m_SourceContext = sourceContext;
  win32::UniqueHandle consumed(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  win32::UniqueHandle ready(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  transfer.m_Consumed = consumed.Get();
  transfer.m_Ready = ready.Get();
  transfer.m_Progress = progress;
  transfer.m_ProgressData = progressData;
  transfer.m_Total = static_cast<std::int64_t>(total);
  {
    WorkerThread reader;  // joined before the record and its events go
    const ErrorCode started = reader.Start(
        [&transfer, &calls] {
          transfer.m_ExportResult = calls.m_ReadEncryptedFileRaw(ExportCallback, &transfer, transfer.m_SourceContext);
          transfer.m_ExportDone = true;
          ::SetEvent(transfer.m_Ready);  // the import's last wait ends here
        },
        kWorkerStackSize);
    error = started != kErrSuccess ? started
                                   : calls.m_WriteEncryptedFileRaw(ImportCallback, &transfer, destinationContext);
    // An import that stopped early lets the export go rather than wait out
    // its hand-over.
    transfer.m_ImportStopped = true;
    ::SetEvent(transfer.m_Consumed);
    reader.Join();
  }
  calls.m_CloseEncryptedFileRaw(sourceContext);
  calls.m_CloseEncryptedFileRaw(destinationContext);
  if (error == ERROR_SUCCESS && transfer.m_ExportResult.load() != ERROR_SUCCESS) error = transfer.m_ExportResult.load();
  return error;
}

}  // namespace tnv::platform
