// The failure lines of the operation log.
#include "platform/text.h"
#include "report/operation_log.h"

namespace tnv {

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
