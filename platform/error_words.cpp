/*
 * Turns a result code into a fixed English phrase by looking it up in one constant table, and
 * gives null when the table has no row for it.
 */
#include "platform/error_text.h"

namespace tnv::platform {

// The pointer returned is to a string literal, so it stays valid for the whole run and the caller
// must not free it.
const char* EngineErrorWords(ErrorCode error) {
  struct Words {
    ErrorCode m_Error;
    const char* m_Text;
  };
  // Codes may share a phrase: 995 and 1235 both give "cancelled", so the words cannot be turned
  // back into a code.
  static const Words kWords[] = {
      {kErrFileNotFound, "no such file"},
      {kErrPathNotFound, "a folder on the way does not exist"},
      {kErrAccessDenied, "permission denied"},
      {kErrInvalidData, "the input breaks its format"},
      {kErrNotSameDevice, "the two paths are on different file systems"},
      {kErrNotSupported, "not supported here"},
      {kErrFileExists, "the name exists"},
      {kErrInvalidParameter, "invalid argument"},
      {kErrDiskFull, "no space left on the file system"},
      {kErrInvalidName, "the name is not valid"},
      {kErrDirNotEmpty, "the directory is not empty"},
      {kErrBadPathname, "the path is not valid"},
      {kErrBusy, "in use"},
      {kErrAlreadyExists, "the name exists"},
      {kErrFilenameExcedRange, "the path is too long"},
      {kErrDirectory, "not a directory"},
      {kErrNotAReparsePoint, "not a link or mount point"},
      {kErrReparseTagMismatch, "a link of another kind is in the way"},
      {kErrReparseTagInvalid, "a link of an unknown kind"},
      {kErrOperationAborted, "cancelled"},
      {kErrCircularDependency, "the link leads into a loop"},
      {kErrTooManyLinks, "the file has as many hard links as its file system allows"},
      {kErrRequestAborted, "cancelled"},
      {kErrPrivilegeNotHeld, "a privilege the operation needs is not held"},
      {kErrStackGuard, "the tree is nested too deeply"},
      {kErrIoDevice, "input/output error"},
      {kErrFileTooLarge, "the file is too large for the file system"},
      {kErrDiskQuotaExceeded, "the disk quota is exceeded"},
      {1413, "the file system's file numbers cannot be trusted"},
  };
  // The rows are not sorted by code, so the search is linear; the first match wins, and a second
  // row for the same code would never be reached.
  for (const Words& w : kWords)
    if (w.m_Error == error) return w.m_Text;
  // Success (0) ends here too, as does 4; test for null before using the result as text.
  return nullptr;
}

}  // namespace tnv::platform
