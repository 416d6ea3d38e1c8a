// TranslateWindow: replaces text markers in a window and all its
// descendants. The toolkit's windows are seen through WindowNode, so the walk
// is one piece of code for every view.
#pragma once

#include <string>
#include <vector>

#include "config/multi_language.h"

namespace tnv::config {

inline constexpr std::size_t kWindowTextUnits = 511;

// Class names as the walk compares them: user data lives in these controls,
// so they are never translated.
inline constexpr std::u16string_view kClassEdit = u"Edit";
inline constexpr std::u16string_view kClassComboBox = u"ComboBox";
inline constexpr std::u16string_view kClassRichEdit = u"RichEdit";

class WindowNode {
 public:
  virtual ~WindowNode() = default;
  virtual bool IsWindow() const = 0;
  // The window's class name: "Edit", "ComboBox" and "RichEdit..." for the
  // controls that hold user data, any other name otherwise.
  virtual std::u16string ClassName() const = 0;
  virtual std::u16string Text() const = 0;
  virtual void SetText(std::u16string_view text) = 0;
  // All descendants, in the toolkit's enumeration order (depth first).
  virtual std::vector<WindowNode*> Descendants() = 0;
};

void TranslateWindow(WindowNode& window, const CMultiLanguage& language = MultiLanguage());

}  // namespace tnv::config
