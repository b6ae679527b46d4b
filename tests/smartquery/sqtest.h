#pragma once
// Helpers shared by the query core's tests: a compact description of query
// trees and owned answers of the plain functions.

#include "ffi/plm_smart_query.h"
#include "language/query.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <string>

namespace sqtest {

// Trees written compactly: and(a:'1', not(b:>=*)), lists as c:('x','y').
inline std::string describe(const smartquery::Node &n)
{
    using K = smartquery::Node::Kind;
    std::string out;
    auto clauseHead = [&] {
        out += n.property;
        out += ':';
        out += smartquery::operatorText(n.op);
    };
    switch (n.kind) {
    case K::AnyClause:
        clauseHead();
        out += '*';
        break;
    case K::SingleClause:
        clauseHead();
        out += '\'' + n.values.front() + '\'';
        break;
    case K::ListClause:
        clauseHead();
        out += '(';
        for (std::size_t i = 0; i < n.values.size(); ++i)
            out += (i ? ",'" : "'") + n.values[i] + '\'';
        out += ')';
        break;
    case K::Or:
    case K::And:
    case K::Not:
        out += n.kind == K::Or ? "or(" : n.kind == K::And ? "and(" : "not(";
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            if (i)
                out += ", ";
            out += describe(n.children[i]);
        }
        out += ')';
        break;
    }
    return out;
}

// Takes a text of the core, copies it and releases it.
inline QByteArray owned(char *text)
{
    QByteArray copy(text ? text : "");
    plm_smart_query_free_string(text);
    return copy;
}

inline QByteArray tree(const QByteArray &query, const char *now = nullptr)
{
    return owned(plm_smart_query_tree("books", query.constData(), now));
}

inline QByteArray parseFilters(const QByteArray &query)
{
    return owned(plm_smart_query_parse_filters("books", query.constData()));
}

inline QByteArray printFilters(const QByteArray &filters)
{
    return owned(plm_smart_query_print_filters("books", filters.constData()));
}

} // namespace sqtest
