// What the sheet asks of a page: its title (a text marker), whether its
// window exists yet, and Apply (run for OK and for Apply).
#pragma once

#include <string_view>

namespace tnv::config {

class PropertyPage {
 public:
  virtual ~PropertyPage() = default;

  virtual std::u16string_view TitleMarker() const = 0;
  virtual int TemplateId() const = 0;

  // The page's dialog initialisation, run once when its window is created
  // (the first time the user selects it). Views call it after translating.
  void Initialise() {
    m_HasWindow = true;
    OnInitialise();
  }
  bool HasWindow() const { return m_HasWindow; }

  // Apply: clears the modified mark and stores the page's settings.
  void Apply() {
    m_Modified = false;
    OnOk();
  }
  bool IsModified() const { return m_Modified; }

 protected:
  virtual void OnInitialise() = 0;
  virtual void OnOk() = 0;
  void SetModified() { m_Modified = true; }

 private:
  bool m_HasWindow = false;
  bool m_Modified = false;
};

}  // namespace tnv::config
