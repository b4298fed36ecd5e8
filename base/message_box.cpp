/*
 * Message boxes go through current_host, which is never null because passing null restores
 * console_host; the pointer is not owned, so an installed host must outlive its use here.
 */
#include "base/message_box.h"

#include <cstdio>

namespace {

class ConsoleMessageBoxHost final : public MessageBoxHost {
 public:
  void ShowMessageBox(std::string_view text, std::string_view title) override {
    // The views need not end in a null byte, so the int precisions bound each read.
    std::fprintf(stderr, "%.*s: %.*s\n", int(title.size()), title.data(), int(text.size()),
                 text.data());
  }
};

ConsoleMessageBoxHost console_host;
MessageBoxHost* current_host = &console_host;
std::string app_title = "fieldlines";

}  // namespace

MessageBoxHost& CurrentMessageBoxHost() { return *current_host; }

void SetMessageBoxHost(MessageBoxHost* host) { current_host = host ? host : &console_host; }

const std::string& AppTitle() { return app_title; }
void SetAppTitle(std::string title) { app_title = std::move(title); }

void MsgBox(std::string_view text) { current_host->ShowMessageBox(text, app_title); }
