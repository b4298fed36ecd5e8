#pragma once
// Modal message box with a single OK button. The program installs one host (the Qt
// backend, the scripted test toolkit, or the console host of the headless tool); the
// call returns when the box has been closed.

#include <string>
#include <string_view>

class MessageBoxHost {
 public:
  virtual ~MessageBoxHost() = default;
  virtual void ShowMessageBox(std::string_view text, std::string_view title) = 0;
};

// The host in force; without an installed one, boxes are written to standard error.
MessageBoxHost& CurrentMessageBoxHost();
// Installs a host program-wide; nullptr puts the console host back.
void SetMessageBoxHost(MessageBoxHost* host);

// The application's title, used as the caption of message boxes and dialogs.
const std::string& AppTitle();
void SetAppTitle(std::string title);

// Shows text in a message box titled with the application's title.
void MsgBox(std::string_view text);

// Installs a host for the life of a scope (tests, the headless tool).
class ScopedMessageBoxHost {
 public:
  explicit ScopedMessageBoxHost(MessageBoxHost& host) : previous_(&CurrentMessageBoxHost()) {
    SetMessageBoxHost(&host);
  }
  ~ScopedMessageBoxHost() { SetMessageBoxHost(previous_); }
  ScopedMessageBoxHost(const ScopedMessageBoxHost&) = delete;
  ScopedMessageBoxHost& operator=(const ScopedMessageBoxHost&) = delete;

 private:
  MessageBoxHost* previous_;
};
