// The failure lines of the operation log.
#include <array>

#include "platform/text.h"
#include "report/operation_log.h"

namespace tnv {
namespace {

// The code of each failure kind, by kind number. Kind 26 is a backslash and
// "f", the mirror of kind 27's "/f".
constexpr std::array<std::u16string_view, 34> kFailureCodes = {
    u"nop", u"+f", u"*h", u"+d", u"+j", u"+s", u"+h", u"+r", u"-j", u"-m", u"-s", u"-d",
    u"-f",  u"=f", u"=d", u"=j", u"=s", u"=h", u"?d", u"?j", u"?m", u"?s", u"?f", u"?r",
    u"&j",  u"&m", u"\\f", u"/f", u"%f", u"%d", u"+t", u"+e", u"+p", u"\u00B0f",
};

}  // namespace

std::u16string FailureLineText(const PathNameStatus& failure) {
  std::u16string line;
  line += u'!';
  if (failure.m_Kind < kFailureCodes.size()) {
    line += kFailureCodes[failure.m_Kind];
  } else {
    AppendHex(line, failure.m_Kind, 2);
  }
  line += u"(0x";
  AppendHex(line, failure.m_Error, 8);
  line += u") ";
  line += failure.m_Path;
  line += u'\n';
  return line;
}

ErrorCode WriteFailures(Utf16Writer& log, const FailureList& failures) {
  ErrorCode first = kErrSuccess;
  bool wroteAny = false;
  for (const PathNameStatus& failure : failures) {
    // An item that was already as required is no failure.
    if (failure.m_Error == kErrAlreadyExists) continue;
    log.Write(FailureLineText(failure));
    if (!wroteAny) {
      first = failure.m_Error;
      wroteAny = true;
    }
  }
  return first;
}

}  // namespace tnv
