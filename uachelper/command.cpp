/*
 * Finds a command's entry by a linear, case-sensitive scan; the first match wins.
 */
#include "uachelper/command.h"

namespace tnv {

const CommandEntry* FindCommand(std::span<const CommandEntry> table, char16_t letter) {
  for (const CommandEntry& entry : table) {
    if (entry.m_Letter == letter) return &entry;
  }
  return nullptr;
}

}  // namespace tnv
