/*
 * Moving hands over the duty to remove an uncommitted file: the exchange empties the source's
 * m_NewFile, which marks it as having nothing to remove.
 */
#include "platform/replacement_file.h"

#include <utility>

namespace tnv::platform {

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : m_Path(std::move(other.m_Path)), m_NewFile(std::exchange(other.m_NewFile, {})) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    Discard();
    m_Path = std::move(other.m_Path);
    m_NewFile = std::exchange(other.m_NewFile, {});
  }
  return *this;
}

}  // namespace tnv::platform
