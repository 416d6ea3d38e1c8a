// UTF-16 between the program logic and Qt, unit for unit.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tnv::config::qt {

inline QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

}  // namespace tnv::config::qt
