#pragma once
// The JSON answers of the query core, written compactly with their keys in
// ascending byte order. Arguments are checked by the plain functions before
// these run.

#include "language/dates.h"

#include <optional>
#include <string>
#include <string_view>

namespace smartquery {

std::string configAnswer();
std::string treeAnswer(std::string_view query, const std::optional<DateTime> &now);
std::string parseFiltersAnswer(std::string_view query);
std::string printFiltersAnswer(std::string_view filtersJson);

} // namespace smartquery
