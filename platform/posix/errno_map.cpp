/*
 * Maps an errno value to a Win32 result code through one stateless switch. It works on the number
 * passed in, so a caller must save errno before a cleanup call such as close() can overwrite it.
 */
#include "platform/posix/errno_map.h"

#include <cerrno>

namespace tnv::platform {

ErrorCode Win32ErrorFromErrno(int error, ErrnoUse use) {
  switch (error) {
    case 0: return kErrSuccess;
    // DirectoryListing::Open passes CreateName, so a missing directory gives kErrPathNotFound;
    // StatusOfPath keeps the default and gets kErrFileNotFound.
    case ENOENT: return use == ErrnoUse::CreateName ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR: return kErrPathNotFound;
    case ELOOP: return kErrCantResolveFilename;
    case EACCES:
    case EPERM:
    // EPERM and EACCES merge here, and ErrorText turns the shared code back into EACCES.
    case EROFS: return error == EROFS ? kErrWriteProtect : kErrAccessDenied;
    case EEXIST: return use == ErrnoUse::OpenFile ? kErrFileExists : kErrAlreadyExists;
    case EXDEV: return kErrNotSameDevice;
    case ENOTEMPTY: return kErrDirNotEmpty;
    case EMLINK: return kErrTooManyLinks;
    case ENOSPC: return kErrDiskFull;
    case EDQUOT: return kErrDiskQuotaExceeded;
    case ENAMETOOLONG: return kErrFilenameExcedRange;
    case ENOMEM: return kErrNotEnoughMemory;
    case EMFILE:
    case ENFILE: return kErrTooManyOpenFiles;
    case EBADF: return kErrInvalidHandle;
    case EINVAL: return kErrInvalidParameter;
    case EISDIR: return kErrAccessDenied;  // opening a directory as a file
    case EBUSY: return kErrBusy;
    case ETXTBSY: return kErrSharingViolation;
    case EAGAIN: return kErrLockViolation;
    case EPIPE: return kErrBrokenPipe;
    case EOPNOTSUPP: return kErrNotSupported;
#if ENOTSUP != EOPNOTSUPP
    // Compiled only where the two values differ, since duplicate case labels are an error.
    case ENOTSUP: return kErrNotSupported;
#endif
    case ENOSYS: return kErrInvalidFunction;
    case ECANCELED: return kErrOperationAborted;
    case EIO: return kErrIoDevice;
    case ENODEV:
    case ENXIO: return kErrInvalidDrive;
    case EFBIG: return kErrFileTooLarge;
    // An errno with no case, such as EINTR, still comes back as a failure.
    default: return kErrGenFailure;
  }
}

}  // namespace tnv::platform
