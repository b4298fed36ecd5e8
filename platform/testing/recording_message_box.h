#pragma once
// Test double: records every message box instead of showing it.

#include <string>
#include <vector>

#include "base/message_box.h"

struct RecordingMessageBoxHost final : MessageBoxHost {
  struct Shown {
    std::string text;
    std::string title;
  };
  std::vector<Shown> shown;

  void ShowMessageBox(std::string_view text, std::string_view title) override {
    shown.push_back({std::string(text), std::string(title)});
  }
};
