#include "uachelper/record_body.h"

#include <span>
#include <vector>

#include "engine/job/job_check.h"
#include "engine/model/path_contains.h"
#include "links/real_location.h"

namespace tnv {
namespace {

enum class BodyPart { Job, WindowLine, PathLine };

constexpr BodyPart kOneJob[] = {BodyPart::Job, BodyPart::WindowLine};
constexpr BodyPart kMirror[] = {BodyPart::Job, BodyPart::Job, BodyPart::WindowLine};
constexpr BodyPart kTempvault[] = {BodyPart::Job, BodyPart::WindowLine, BodyPart::Job, BodyPart::PathLine};

std::span<const BodyPart> LayoutOf(char16_t letter) {
  switch (letter) {
    case u'r':
    case u's':
    case u't': return kOneJob;
    case u'w': return kMirror;
    case u'v': return kTempvault;
    default: return {};
  }
}

// The path line's text, its CR included, fits the driver's 8192-unit buffer
// with the terminator.
constexpr std::size_t kPathLineLimit = 8191;

bool CheckWindowLine(CheckedInput& in) {
  std::uint32_t value = 0;
  return in.Hex32(value) && in.Literal(u',') && in.Hex32(value) && in.Literal(u',') && in.Hex32(value) &&
         in.Literal(u',') && in.Hex32(value) && in.LineEnd();
}

bool CheckPathLine(CheckedInput& in, std::u16string& path) {
  if (!in.Text(u'\n', path, kPathLineLimit) || !in.Literal(u'\n')) return false;
  if (path.back() == u'\r') path.pop_back();  // a CR LF writer's line
  return IsFullPath(path);
}

// Whether `inner` lies strictly inside `outer`, links resolved.
bool LiesInside(std::u16string_view inner, std::u16string_view outer) {
  const std::u16string realInner = RealLocation(inner);
  const std::u16string realOuter = RealLocation(outer);
  return PathContains(realInner, realOuter).has_value() && !PathsEqual(realInner, realOuter);
}

// A mirror removes from each destination root what its source root lacks;
// a source inside its destination would be removed with the rest.
bool SourcesStayOutside(char16_t letter, const std::vector<CheckedJob>& jobs, const std::u16string& newBackup) {
  if (letter == u'w') {
    for (const AnchorPath& anchor : jobs[0].m_Anchors) {
      if (LiesInside(anchor.m_Source, anchor.m_Destination)) return false;
    }
  }
  if (letter == u'v') {
    // The last backup's clone becomes the new backup, and the source is
    // mirrored onto it.
    for (const AnchorPath& anchor : jobs[1].m_Anchors) {
      if (LiesInside(anchor.m_Source, newBackup) || LiesInside(anchor.m_Source, anchor.m_Destination)) return false;
    }
  }
  return true;
}

}  // namespace

BodyStatus ReadRecordBody(Utf16Reader& file, char16_t letter, std::u16string& text) {
  text.clear();
  const std::span<const BodyPart> layout = LayoutOf(letter);
  if (layout.empty()) return BodyStatus::None;
  CheckedInput in(file, text);
  std::vector<CheckedJob> jobs;
  std::u16string newBackup;
  for (const BodyPart part : layout) {
    bool sound = false;
    switch (part) {
      case BodyPart::Job:
        jobs.emplace_back();
        sound = CheckJob(in, jobs.back());
        break;
      case BodyPart::WindowLine: sound = CheckWindowLine(in); break;
      case BodyPart::PathLine: sound = CheckPathLine(in, newBackup); break;
    }
    if (!sound) return BodyStatus::Malformed;
  }
  return SourcesStayOutside(letter, jobs, newBackup) ? BodyStatus::Ok : BodyStatus::Malformed;
}

}  // namespace tnv
