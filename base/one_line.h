#pragma once
// A message as one line of text: control characters (a newline in a file's name, a tab, a
// byte the TOML parser quotes as it saw it) written as escapes, \n, \t, \r and \xNN.

#include <string>
#include <string_view>

std::string OneLine(std::string_view text);
