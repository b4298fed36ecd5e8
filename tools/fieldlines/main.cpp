// fieldlines: the viewers' scenes and pictures without a window. See options.h.

#include <string>
#include <vector>

#include "tools/fieldlines/run_tool.h"

int main(int argc, char** argv) { return RunTool(std::vector<std::string>(argv + 1, argv + argc)); }
