/*
 * Replaces text markers in a window and its descendants, reading at most 511 units of each text
 * and skipping controls that hold user data.
 */
#include "config/translate_window.h"

namespace tnv::config {
namespace {

bool HoldsUserData(const std::u16string& className) {
  // The rich edit test is a substring match, so "RichEdit20W" counts too.
  return className == kClassEdit || className == kClassComboBox ||
         className.find(kClassRichEdit) != std::u16string::npos;
}

std::u16string CappedText(const WindowNode& window) {
  std::u16string text = window.Text();
  if (text.size() > kWindowTextUnits) text.resize(kWindowTextUnits);
  return text;
}

}  // namespace

void TranslateWindow(WindowNode& window, const CMultiLanguage& language) {
  if (!window.IsWindow()) return;
  const std::u16string own = CappedText(window);
  window.SetText(IsTextMarker(own) ? std::u16string(language.TranslateText(own)) : own);
  for (WindowNode* child : window.Descendants()) {
    // A null or dead entry ends the whole walk; later descendants stay untranslated.
    if (child == nullptr || !child->IsWindow()) break;
    if (HoldsUserData(child->ClassName())) continue;
    const std::u16string text = CappedText(*child);
    if (!text.empty()) child->SetText(std::u16string(language.TranslateText(text)));
  }
}

}  // namespace tnv::config
