#pragma once
// Turning a query tree back into text that the parser reads into the same
// tree: normalising, validating, printing.

#include "language/query.h"

#include <optional>
#include <string>

namespace smartquery {

// Drops empty groups, merges nested groups of the same kind and turns a list
// of one value into a single value. Nothing left gives no node.
std::optional<Node> normaliseQuery(const Node &node);

// The first reason why the printed text would not read back, if any:
// "nesting_too_deep", "invalid_property" or "empty_list".
std::optional<ErrorCode> validateQuery(const Node &node);

std::string printQuery(const Node &node);

// A value between double quotes, with a backslash before each double quote
// and each backslash.
void appendQuoted(std::string &out, std::string_view value);

} // namespace smartquery
