// The operations a worker thread runs on a prepared container.
#pragma once

#include <cstdint>

namespace tnv {

// Operation kinds; the same kinds select the preparation and the estimate.
// Each keeps the number the operation is known by.
enum class OperationKind : std::uint32_t {
  SmartMove = 1,
  SmartClone = 4,
  MirrorCopy = 32,
  MirrorDelete = 64,
  SmartCopy = 128,
};
inline constexpr OperationKind kOpSmartMove = OperationKind::SmartMove;
inline constexpr OperationKind kOpSmartClone = OperationKind::SmartClone;
inline constexpr OperationKind kOpMirrorCopy = OperationKind::MirrorCopy;
inline constexpr OperationKind kOpMirrorDelete = OperationKind::MirrorDelete;
inline constexpr OperationKind kOpSmartCopy = OperationKind::SmartCopy;

}  // namespace tnv
