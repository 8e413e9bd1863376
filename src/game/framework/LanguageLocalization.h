// LanguageLocalization: put on a text label, it shows the language-table text of `key` and re-reads it
// each time it becomes active and when "LanguageChanged" is raised. Not for numbers or composed texts:
// pages set those themselves.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"

class LanguageLocalization : public engine::Component {
    MUSTER_COMPONENT(LanguageLocalization)

  public:
    // The text id shown; set on the label's template ("key").
    int32_t key = 0;

    // Writes the text of `key` in the current language into the label on this object.
    void Refresh();
    void OnLanguageChanged();

  protected:
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    bool listening = false;
};
