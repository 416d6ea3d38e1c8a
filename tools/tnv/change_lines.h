// tnv -v (--itemize): one line per change a run makes on the disk, on
// standard output in UTF-8 as each is recorded: the change's code, a space,
// and the item's path relative to the root of its tree ("+f docs/a.txt").
// The codes are the operation log's own item codes (report/log_codes.h),
// so that the lines and the log say the same of an item; the outcome table
// (report/outcome_table.h) says which outcomes are changes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/progress_dialog.h"
#include "report/result_recorder.h"

namespace tnv::tool {

class ChangeLines final : public ChangeListener {
 public:
  // `roots`: the roots the run's trees land in (a mirror's DEST, a backup's
  // dated folder, a copy's tree under DEST). With several, a path keeps its
  // tree's own name in front, so that lines of two trees never read alike.
  explicit ChangeLines(const std::vector<std::u16string>& roots);

  void Changed(const OutcomeRow& row, std::u16string_view path) const override;

  // The line shown for a change of `row` at `path`, without its line end.
  std::u16string Line(const OutcomeRow& row, std::u16string_view path) const;

 private:
  // What is cut off the front of a path: a root, or with several roots the
  // folder each lies in; without long-path prefix and trailing separator.
  std::vector<std::u16string> m_Bases;
  bool m_NamesLead = false;
  // Worker threads record at once; a line is written whole.
  mutable std::mutex m_Write;
};

// The progress display for a run whose change lines go to the terminal: it
// still turns Ctrl-C into a cancel but draws nothing, since its lines on the
// same terminal would be torn through by the change lines.
std::unique_ptr<platform::ProgressDialog> UndrawnProgressDisplay();

}  // namespace tnv::tool
