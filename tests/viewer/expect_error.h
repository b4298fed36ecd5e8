/*
 * Turns a thrown RuntimeError into non-fatal gtest checks on its fields, so the calling test
 * carries on after a mismatch.
 */
#pragma once
// Runs a statement that must raise one error, and checks its number, source and message.

#include <gtest/gtest.h>

#include "base/error.h"

// raised_ makes a statement that throws nothing fail, since the handler's checks would then be
// skipped. Exceptions of other types pass through uncaught. A comma in the statement outside
// parentheses would split the macro's arguments.
#define EXPECT_RUNTIME_ERROR(statement, number, source, message) \
  do {                                                           \
    bool raised_ = false;                                        \
    try {                                                        \
      statement;                                                 \
    } catch (const RuntimeError& e) {                            \
      raised_ = true;                                            \
      EXPECT_EQ(e.Number, number);                               \
      EXPECT_EQ(e.Source, source);                               \
      EXPECT_EQ(e.Message, message);                             \
    }                                                            \
    EXPECT_TRUE(raised_) << "no error from " #statement;         \
  } while (false)
