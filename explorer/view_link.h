#pragma once
// The explorer's view as a link's fragment, so that a copied link opens the same view: the
// camera and the settings of the command (request/view_command.h) without the scene and
// the picture's size, which the link's query and the window give.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "request/view_command.h"

// `pos=X,Y,Z&forward=...&up=...&view-distance=V&...`, every number written so that it
// reads back as the same double.
std::string ViewFragment(const ViewDescription& view);

// A fragment read back: its keys and values in order, each value as written (a value is
// percent-decoded; "+" is a space). A leading "#" is skipped.
std::vector<std::pair<std::string, std::string>> FragmentPairs(std::string_view fragment);

// "X,Y,Z" of finite numbers, or none.
std::optional<Vector3> FragmentVector(std::string_view text);
// A finite number written as the fragment writes it, or none.
std::optional<double> FragmentNumber(std::string_view text);
