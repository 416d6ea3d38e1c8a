#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

namespace tnv::platform {
namespace {

// The errno that a result code stands for here: the inverse of the errno
// map, one errno per code (the most common of those that map to it), 0 for
// a code that no errno stands for.
int ErrnoOf(ErrorCode error) {
  struct Pair {
    ErrorCode m_Error;
    int m_Errno;
  };
  static const Pair kPairs[] = {
      {kErrFileNotFound, ENOENT},       {kErrPathNotFound, ENOENT},     {kErrAccessDenied, EACCES},
      {kErrWriteProtect, EROFS},        {kErrFileExists, EEXIST},       {kErrAlreadyExists, EEXIST},
      {kErrNotSameDevice, EXDEV},       {kErrDirNotEmpty, ENOTEMPTY},   {kErrTooManyLinks, EMLINK},
      {kErrDiskFull, ENOSPC},           {kErrDiskQuotaExceeded, EDQUOT}, {kErrFilenameExcedRange, ENAMETOOLONG},
      {kErrNotEnoughMemory, ENOMEM},    {kErrTooManyOpenFiles, EMFILE}, {kErrInvalidHandle, EBADF},
      {kErrInvalidParameter, EINVAL},   {kErrBusy, EBUSY},              {kErrSharingViolation, ETXTBSY},
      {kErrLockViolation, EAGAIN},      {kErrBrokenPipe, EPIPE},        {kErrNotSupported, EOPNOTSUPP},
      {kErrInvalidFunction, ENOSYS},    {kErrOperationAborted, ECANCELED}, {kErrIoDevice, EIO},
      {kErrInvalidDrive, ENODEV},       {kErrFileTooLarge, EFBIG},      {kErrCantResolveFilename, ELOOP},
      {kErrDirectory, ENOTDIR},
  };
  for (const Pair& p : kPairs)
    if (p.m_Error == error) return p.m_Errno;
  return 0;
}

}  // namespace

// The C library's words, first letter small as they run on after a colon,
// and the errno name, as a shell user meets them in the coreutils.
std::string ErrorText(ErrorCode error) {
  if (const int number = ErrnoOf(error); number != 0) {
    std::string words = std::strerror(number);
    if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z' && (words.size() < 2 || words[1] < 'A' || words[1] > 'Z'))
      words[0] = static_cast<char>(words[0] - 'A' + 'a');
    const char* name = ::strerrorname_np(number);
    return name != nullptr ? words + " (" + name + ")" : words;
  }
  if (const char* words = EngineErrorWords(error)) return words;
  return "error " + std::to_string(error);
}

}  // namespace tnv::platform
