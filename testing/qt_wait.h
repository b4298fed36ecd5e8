#pragma once
// Waiting on Qt without a fixed sleep, for the Qt tests and the tick benchmark: a wait for a
// condition that keeps Qt's event loop running, and the answer to the next message box.

#include <QString>
#include <functional>

// Runs Qt's event loop until the condition holds or limit_ms have passed; false then.
bool WaitUntil(const std::function<bool()>& condition, int limit_ms = 10000);

// Answers the next message box with OK, keeping its text.
void AnswerMessageBox(QString* text);
