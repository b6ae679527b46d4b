/*
 * Converts a query tree to text that parseQuery can read, with separate steps to tidy the tree and
 * to check that its text would be accepted. normaliseQuery builds a simplified copy, validateQuery
 * walks a tree counting the nesting levels its printed form would need, and printQuery writes the
 * text. Printing does no checks of its own, so a tree not built by the parser should go through
 * the other two first.
 */
#include "language/printer.h"
#include "language/text.h"

namespace smartquery {

// Works from the leaves up and leaves the input unchanged. A group whose children all vanish
// vanishes too, and so does a negation of nothing.
std::optional<Node> normaliseQuery(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Or:
    case Node::Kind::And: {
        std::vector<Node> kept;
        for (const Node &child : node.children) {
            std::optional<Node> n = normaliseQuery(child);
            if (!n)
                continue;
            // Compares the kind after normalising, so groups that collapse are merged as well. In
            // And(Or(And(a, b)), c) the Or shrinks to And(a, b), and the result is And(a, b, c).
            if (n->kind == node.kind) {
                for (Node &c : n->children)
                    kept.push_back(std::move(c));
            } else {
                kept.push_back(std::move(*n));
            }
        }
        if (kept.empty())
            return std::nullopt;
        if (kept.size() == 1)
            return std::move(kept.front());
        return Node::group(node.kind, std::move(kept));
    }
    case Node::Kind::Not: {
        if (node.children.empty())
            return std::nullopt;
        std::optional<Node> child = normaliseQuery(node.children.front());
        if (!child)
            return std::nullopt;
        return Node::negation(std::move(*child));
    }
    // A list without values is returned as it is, and validateQuery then reports it as EmptyList.
    case Node::Kind::ListClause:
        if (node.values.size() == 1)
            return Node::singleClause(node.property, node.op, node.values.front());
        return node;
    default:
        return node;
    }
}

namespace {

// depth is the number of levels already open around the node, counted as the parser counts them:
// one for each "not" and one for each pair of parentheses.
std::optional<ErrorCode> validateAt(const Node &node, int depth)
{
    switch (node.kind) {
    case Node::Kind::Not: {
        if (depth > MaxNestingLevel - 1)
            return ErrorCode::NestingTooDeep;
        if (node.children.empty())
            return std::nullopt;
        const Node &child = node.children.front();
        // A negated group prints as "not (...)" and needs two levels, so with one level left it is
        // already too deep.
        if (child.isGroup() && depth == MaxNestingLevel - 1)
            return ErrorCode::NestingTooDeep;
        return validateAt(child, depth + (child.isGroup() ? 2 : 1));
    }
    case Node::Kind::Or:
    case Node::Kind::And:
        for (const Node &child : node.children) {
            if (child.isGroup()) {
                if (depth > MaxNestingLevel - 1)
                    return ErrorCode::NestingTooDeep;
                if (auto e = validateAt(child, depth + 1))
                    return e;
            } else if (auto e = validateAt(child, depth)) {
                // A child that is not a group prints without parentheses and stays at the same
                // depth.
                return e;
            }
        }
        return std::nullopt;
    default:
        if (node.property.empty())
            return ErrorCode::InvalidProperty;
        // The parser reads a name as a run of word characters, so any other character would cut it
        // short on reading back.
        for (char c : node.property) {
            if (!isWordChar(c))
                return ErrorCode::InvalidProperty;
        }
        if (node.kind == Node::Kind::ListClause && node.values.empty())
            return ErrorCode::EmptyList;
        return std::nullopt;
    }
}

// Declared early because printMember and printInto call each other.
void printInto(std::string &out, const Node &node);

void appendClauseHead(std::string &out, const Node &clause)
{
    // The colon follows the name directly, which lets a property named "and", "or" or "not" read
    // back as a name instead of a keyword.
    out.append(clause.property).push_back(':');
    out.append(operatorText(clause.op));
}

// A group inside another node stands in parentheses.
void printMember(std::string &out, const Node &member)
{
    // Without the parentheses an Or inside an And would regroup on reading: "(a:1 or b:2) and c:3"
    // would become a:1 or (b:2 and c:3).
    if (member.isGroup()) {
        out.push_back('(');
        printInto(out, member);
        out.push_back(')');
    } else {
        printInto(out, member);
    }
}

void printInto(std::string &out, const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Or:
    case Node::Kind::And: {
        const std::string_view sep = node.kind == Node::Kind::Or ? " or " : " and ";
        bool first = true;
        for (const Node &child : node.children) {
            if (!first)
                out.append(sep);
            first = false;
            printMember(out, child);
        }
        return;
    }
    case Node::Kind::Not: {
        out.append("not ");
        if (node.children.empty())
            return;
        printMember(out, node.children.front());
        return;
    }
    case Node::Kind::AnyClause:
        appendClauseHead(out, node);
        out.push_back('*');
        return;
    case Node::Kind::SingleClause:
        appendClauseHead(out, node);
        // Quoting every value keeps blanks, commas and a literal "*" from being read as syntax. A
        // clause without a value prints an empty pair of quotes.
        appendQuoted(out, node.values.empty() ? std::string_view() : std::string_view(node.values.front()));
        return;
    case Node::Kind::ListClause: {
        appendClauseHead(out, node);
        out.push_back('(');
        bool first = true;
        for (const std::string &v : node.values) {
            if (!first)
                out.push_back(',');
            first = false;
            appendQuoted(out, v);
        }
        out.push_back(')');
        return;
    }
    }
}

} // namespace

std::optional<ErrorCode> validateQuery(const Node &node)
{
    // Starts at zero because the outermost group is printed without parentheses.
    return validateAt(node, 0);
}

std::string printQuery(const Node &node)
{
    std::string out;
    printInto(out, node);
    return out;
}

void appendQuoted(std::string &out, std::string_view value)
{
    out.push_back('"');
    // Undoes what the parser's quoted does. Going byte by byte is sound for UTF-8, whose
    // multi-byte sequences contain no byte equal to a quote or backslash.
    for (char c : value) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
}

} // namespace smartquery
