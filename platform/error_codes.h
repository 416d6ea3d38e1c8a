// Result codes: 32-bit Win32 error numbers on every platform, so that exit
// codes, log lines and failure records read the same on Linux and Windows.
#pragma once

#include <cstdint>

namespace tnv {

using ErrorCode = std::uint32_t;

inline constexpr ErrorCode kErrSuccess = 0;
inline constexpr ErrorCode kErrInvalidFunction = 1;
inline constexpr ErrorCode kErrFileNotFound = 2;
inline constexpr ErrorCode kErrPathNotFound = 3;
inline constexpr ErrorCode kErrTooManyOpenFiles = 4;
inline constexpr ErrorCode kErrAccessDenied = 5;
inline constexpr ErrorCode kErrInvalidHandle = 6;
inline constexpr ErrorCode kErrNotEnoughMemory = 8;
inline constexpr ErrorCode kErrInvalidData = 13;
inline constexpr ErrorCode kErrOutOfMemory = 14;
inline constexpr ErrorCode kErrInvalidDrive = 15;
inline constexpr ErrorCode kErrNotSameDevice = 17;
inline constexpr ErrorCode kErrNoMoreFiles = 18;
inline constexpr ErrorCode kErrWriteProtect = 19;
inline constexpr ErrorCode kErrNotReady = 21;
inline constexpr ErrorCode kErrSharingViolation = 32;
inline constexpr ErrorCode kErrLockViolation = 33;
inline constexpr ErrorCode kErrHandleEof = 38;
inline constexpr ErrorCode kErrNotSupported = 50;
inline constexpr ErrorCode kErrBadNetPath = 53;
inline constexpr ErrorCode kErrFileExists = 80;
inline constexpr ErrorCode kErrInvalidParameter = 87;
inline constexpr ErrorCode kErrBrokenPipe = 109;
inline constexpr ErrorCode kErrDiskFull = 112;
inline constexpr ErrorCode kErrInsufficientBuffer = 122;
inline constexpr ErrorCode kErrFileTooLarge = 223;
inline constexpr ErrorCode kErrInvalidName = 123;
inline constexpr ErrorCode kErrDirNotEmpty = 145;
inline constexpr ErrorCode kErrBusy = 170;
inline constexpr ErrorCode kErrAlreadyExists = 183;
inline constexpr ErrorCode kErrFilenameExcedRange = 206;
inline constexpr ErrorCode kErrMoreData = 234;
inline constexpr ErrorCode kErrNoMoreItems = 259;
inline constexpr ErrorCode kErrDirectory = 267;
inline constexpr ErrorCode kErrNotAReparsePoint = 4390;
inline constexpr ErrorCode kErrReparseTagMismatch = 4394;
inline constexpr ErrorCode kErrReparseTagInvalid = 4393;
inline constexpr ErrorCode kErrOperationAborted = 995;
inline constexpr ErrorCode kErrIoPending = 997;
inline constexpr ErrorCode kErrNoToken = 1008;
inline constexpr ErrorCode kErrBadPathname = 161;
inline constexpr ErrorCode kErrCircularDependency = 1059;
inline constexpr ErrorCode kErrIoDevice = 1117;
inline constexpr ErrorCode kErrTooManyLinks = 1142;
inline constexpr ErrorCode kErrDiskQuotaExceeded = 1295;
inline constexpr ErrorCode kErrRequestAborted = 1235;
inline constexpr ErrorCode kErrStackGuard = 1282;  // the walk's nesting went past its stack budget
inline constexpr ErrorCode kErrNotAllAssigned = 1300;
inline constexpr ErrorCode kErrNoSuchPrivilege = 1313;
inline constexpr ErrorCode kErrPrivilegeNotHeld = 1314;
inline constexpr ErrorCode kErrResourceDataNotFound = 1812;
inline constexpr ErrorCode kErrResourceTypeNotFound = 1813;
inline constexpr ErrorCode kErrResourceNameNotFound = 1814;
inline constexpr ErrorCode kErrResourceLangNotFound = 1815;
inline constexpr ErrorCode kErrCantAccessFile = 1920;
inline constexpr ErrorCode kErrCantResolveFilename = 1921;
inline constexpr ErrorCode kErrItemSlotBusy = 4320;  // the progress channel still holds an unfetched item
inline constexpr ErrorCode kErrSymlinkNotSupported = 1464;
inline constexpr ErrorCode kErrBadEnvironment = 10;
inline constexpr ErrorCode kErrGenFailure = 31;
inline constexpr ErrorCode kErrFileInvalid = 1006;  // the file cannot be used as asked (an empty file mapped)
inline constexpr ErrorCode kErrBadDb = 1009;        // a settings hive that is not a readable database
inline constexpr ErrorCode kErrKeyDeleted = 1018;   // the settings key was deleted while open
inline constexpr ErrorCode kErrNoneMapped = 1332;   // a SID that names no account
inline constexpr ErrorCode kErrInvalidSecurityDescr = 1338;  // a security record that cannot be read back

}  // namespace tnv
