/*
 * Turns the query core's results into JSON text, in both directions between a typed query and a
 * list of filters. A query is parsed, and its clauses are then checked against the books property
 * table and written either as a tree or as one filter per conjunct. In the other direction, the
 * filter list is read and turned into nodes, which are normalised, validated and printed as one
 * query. The tree and filter paths pair clauses with source spans purely by visiting order, so the
 * traversal must keep to the parser's order. Problems in the input come back as error records
 * beside a null or empty result.
 */
#include "ffi/answers.h"
#include "ffi/filterreader.h"
#include "language/printer.h"
#include "language/properties.h"
#include "language/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace smartquery {

namespace {

using json = nlohmann::json;
using Form = DateDescription::Form;

std::string dump(const json &j)
{
    // Inputs are checked UTF-8 and every string is cut at ASCII bytes, so
    // nothing needs replacing; "replace" only keeps a slip from throwing.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The span must belong to this same text, because both ends are converted by utf16Position against
// it.
json errorRecord(ErrorCode code, std::string_view text, Span span)
{
    return json{{"code", errorCodeText(code)},
                {"end", utf16Position(text, span.end)},
                {"start", utf16Position(text, span.start)}};
}

// JSON has no notation for infinity or NaN, so such a value is sent as null.
json finiteOrNull(double v)
{
    return std::isfinite(v) ? json(v) : json(nullptr);
}

// Only the fields that belong to the form are written, so a reader must look at "form" before
// expecting any other key.
json dateJson(const DateDescription &d)
{
    json j = json::object();
    j["form"] = dateFormName(d.form);
    switch (d.form) {
    case Form::Ago:
    case Form::Last:
        j["count"] = d.count;
        j["unit"] = unitName(d.unit);
        break;
    case Form::Period:
        j["offset"] = d.offset;
        j["unit"] = unitName(d.unit);
        break;
    case Form::Weekday:
        j["weekday"] = weekdayName(d.weekday);
        j["next"] = d.next;
        break;
    case Form::Day:
        j["date"] = formatDate(d.date);
        break;
    case Form::MonthName:
        j["month"] = monthName(d.month);
        j["which"] = monthWhichName(d.which);
        break;
    case Form::Month:
        j["month"] = monthName(d.month);
        j["year"] = d.year;
        break;
    case Form::At: {
        // A date with a time is written as a nested day plus the time. The copy takes dayForm as
        // its form and goes through this function again, which ends only because dayForm is a form
        // other than At.
        DateDescription day = d;
        day.form = d.dayForm;
        j["day"] = dateJson(day);
        j["time"] = formatTime(d.time);
        break;
    }
    case Form::StartOfToday:
        break;
    }
    return j;
}

// Resolves the date to an interval and lets the operator pick which edge bounds the range; null
// marks an open side. If the date resolves to Monday 00:00 until Tuesday 00:00, Greater starts at
// Tuesday 00:00, past the whole day, while AtLeast starts at Monday 00:00. Likewise Less ends at
// Monday 00:00 and AtMost at Tuesday 00:00.
json rangeJson(const DateDescription &d, Operator op, const DateTime &now)
{
    const Interval iv = resolveDate(d, now);
    const json s = formatDateTime(iv.start);
    const json e = formatDateTime(iv.end);
    switch (op) {
    case Operator::None: return json{{"end", e}, {"start", s}};
    case Operator::AtLeast: return json{{"end", nullptr}, {"start", s}};
    case Operator::Greater: return json{{"end", nullptr}, {"start", e}};
    case Operator::AtMost: return json{{"end", e}, {"start", nullptr}};
    case Operator::Less: return json{{"end", s}, {"start", nullptr}};
    }
    // Reached only for an operator value outside the cases above; it is treated like None.
    return json{{"end", e}, {"start", s}};
}

json typedJson(const TypedValue &t, Operator op, const std::optional<DateTime> &now)
{
    switch (t.kind) {
    case TypedValue::Kind::Unknown: return json{{"type", "unknown"}};
    case TypedValue::Kind::Any: return json{{"type", "any"}};
    case TypedValue::Kind::Text: return json{{"type", "text"}};
    case TypedValue::Kind::Integer: return json{{"type", "integer"}, {"value", t.integer}};
    case TypedValue::Kind::Number: return json{{"type", "number"}, {"value", finiteOrNull(t.number)}};
    // Size shares the number field with Number but goes out under "bytes" instead of "value".
    case TypedValue::Kind::Size: return json{{"bytes", finiteOrNull(t.number)}, {"type", "size"}};
    case TypedValue::Kind::Date: {
        json j{{"date", dateJson(t.date)}, {"type", "date"}};
        // Relative dates need a reference time to become a range. Without one the "range" key is
        // left out altogether, not set to null.
        if (now)
            j["range"] = rangeJson(t.date, op, *now);
        return j;
    }
    }
    return json{{"type", "unknown"}};
}

// Walks the parsed tree depth first and writes each node as JSON, gathering clause errors on the
// way. It keeps references to the spans and the time, so both must outlive it. The span counter is
// not reset, so one builder serves one call of build on a root.
class TreeBuilder
{
public:
    TreeBuilder(std::string_view text, const std::vector<Span> &spans, const std::optional<DateTime> &now)
        : m_text(text), m_spans(spans), m_now(now)
    {}

    // Filled by clause in visiting order; complete only once build has returned for the root.
    json errors = json::array();

    json build(const Node &node)
    {
        switch (node.kind) {
        case Node::Kind::Or:
        case Node::Kind::And: {
            // Children are built strictly left to right, because each clause reached takes the
            // next span.
            json children = json::array();
            for (const Node &c : node.children)
                children.push_back(build(c));
            return json{{"children", std::move(children)}, {"type", node.kind == Node::Kind::Or ? "or" : "and"}};
        }
        case Node::Kind::Not:
            return json{{"child", node.children.empty() ? json(nullptr) : build(node.children.front())},
                        {"type", "not"}};
        default:
            return clause(node);
        }
    }

private:
    json clause(const Node &node)
    {
        // The nth clause visited takes the nth span. The counter is raised before the positions
        // are computed, hence the <= below: with 3 spans the third clause moves it from 2 to 3 and
        // still has a span, while a fourth would move it to 4 and get 0 for both ends.
        Span span;
        if (m_next < m_spans.size())
            span = m_spans[m_next];
        ++m_next;
        const std::size_t start = m_next <= m_spans.size() ? utf16Position(m_text, span.start) : 0;
        const std::size_t end = m_next <= m_spans.size() ? utf16Position(m_text, span.end) : 0;

        json j = json::object();
        j["type"] = "clause";
        j["property"] = node.property;
        j["operator"] = node.op == Operator::None ? json(nullptr) : json(operatorText(node.op));
        // An any-clause gets an empty array here, and the "any" flag tells it apart from a clause
        // with values.
        j["values"] = node.kind == Node::Kind::AnyClause ? json::array() : json(node.values);
        j["any"] = node.kind == Node::Kind::AnyClause;
        j["start"] = start;
        j["end"] = end;
        // The check yields either an error code or a typed value, so a clause carries "error" or
        // "typed" but not both. A failing clause stays in the tree, and its error is also added to
        // the shared list with the same positions.
        const TermCheck check = checkTerm(booksPropertyTable(), node);
        if (const auto *code = std::get_if<ErrorCode>(&check)) {
            j["error"] = errorCodeText(*code);
            errors.push_back(json{{"code", errorCodeText(*code)}, {"end", end}, {"start", start}});
        } else {
            j["typed"] = typedJson(std::get<TypedValue>(check), node.op, m_now);
        }
        return j;
    }

    std::string_view m_text;
    const std::vector<Span> &m_spans;
    const std::optional<DateTime> &m_now;
    std::size_t m_next = 0;
};

// An empty string counts as blank too, since all_of is true for an empty range.
bool isAsciiBlankOnly(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), isTrimBlank);
}

json filterRecord(const PropertyRecord &p, Condition c, json values, json date)
{
    return json{{"condition", conditionName(c)},
                {"date", std::move(date)},
                {"property", p.name},
                {"values", std::move(values)}};
}

// One conjunct as a filter; nothing when it cannot be one.
std::optional<json> conjunctFilter(const Node &conjunct)
{
    // Only one level of negation is unwrapped. If what lies beneath is not a clause, such as a
    // negated group, there is no filter for it.
    const bool negated = conjunct.kind == Node::Kind::Not;
    const Node &term = negated ? conjunct.children.front() : conjunct;
    if (!term.isClause())
        return std::nullopt;
    const PropertyRecord *p = findProperty(booksPropertyTable(), term.property);
    if (!p)
        return std::nullopt;

    // Without an operator, an any-clause maps to Set or NotSet and other clauses to Eq or NotEq,
    // depending on the negation. Greater and Less map to Gt and Lt only for a single value that is
    // not negated. Everything else, such as AtLeast or a negated Greater, has no matching
    // condition and gives nothing.
    Condition c;
    if (term.op == Operator::None) {
        if (term.kind == Node::Kind::AnyClause)
            c = negated ? Condition::NotSet : Condition::Set;
        else
            c = negated ? Condition::NotEq : Condition::Eq;
    } else if (term.kind == Node::Kind::SingleClause && !negated
               && (term.op == Operator::Greater || term.op == Operator::Less)) {
        c = term.op == Operator::Greater ? Condition::Gt : Condition::Lt;
    } else {
        return std::nullopt;
    }
    // The table has the last word: a condition the property does not list gives no filter, even
    // where the clause itself checked out.
    if (!p->allowsCondition(c))
        return std::nullopt;

    switch (term.kind) {
    case Node::Kind::AnyClause:
        return filterRecord(*p, c, json::array(), nullptr);
    case Node::Kind::SingleClause:
        if (p->input == InputKind::Date) {
            // A date filter can hold only a count and a unit, so just the Ago form fits; a fixed
            // day or a weekday makes the conjunct inexpressible. The values stay empty because the
            // date field carries the content.
            const auto d = readDate(term.values.front());
            if (!d || d->form != Form::Ago)
                return std::nullopt;
            return filterRecord(*p, c, json::array(), json{{"count", d->count}, {"unit", unitName(d->unit)}});
        }
        return filterRecord(*p, c, json::array({term.values.front()}), nullptr);
    case Node::Kind::ListClause:
        // Several values fit only an input that accepts multiple selections.
        if (p->input != InputKind::MultiSelect)
            return std::nullopt;
        return filterRecord(*p, c, json(term.values), nullptr);
    default:
        return std::nullopt;
    }
}

// Every error collected in printFiltersAnswer is given an index, and the sort and output there
// dereference it unchecked. The one error about the whole query is held separately for that
// reason.
struct FilterError {
    ErrorCode code;
    std::optional<std::size_t> index;
};

// The reverse of unitName, found by comparing with the name of each unit; the match is exact,
// including case.
std::optional<DateUnit> unitFromName(std::string_view name)
{
    for (DateUnit u : {DateUnit::Day, DateUnit::Week, DateUnit::Month, DateUnit::Year}) {
        if (unitName(u) == name)
            return u;
    }
    return std::nullopt;
}

} // namespace

// Describes every property of the table: names, operators, and the filter conditions with their
// input kind. It takes no input, so its error list is always empty.
std::string configAnswer()
{
    json properties = json::array();
    for (const PropertyRecord &p : booksPropertyTable()) {
        json aliases = json::array();
        for (std::string_view a : p.aliases)
            aliases.push_back(a);
        json operators = json::array();
        for (Operator op : p.operators)
            operators.push_back(operatorText(op));
        json conditions = json::array();
        for (Condition c : p.conditions)
            conditions.push_back(conditionName(c));
        properties.push_back(json{
            {"aliases", std::move(aliases)},
            {"any", p.any},
            {"filter", json{{"conditions", std::move(conditions)}, {"input", inputKindName(p.input)}}},
            {"list", p.list},
            {"name", p.name},
            {"operators", std::move(operators)},
            {"type", valueTypeName(p.type)},
        });
    }
    return dump(json{{"config", json{{"id", "books"}, {"properties", std::move(properties)}}},
                     {"errors", json::array()}});
}

// A parse failure gives a null tree and a single error. Once the query parses, the tree is
// returned even if some clauses fail their check, with those errors listed beside it.
std::string treeAnswer(std::string_view query, const std::optional<DateTime> &now)
{
    ParseResult parsed = parseQuery(query);
    if (const auto *error = std::get_if<ParseError>(&parsed)) {
        return dump(json{{"errors", json::array({errorRecord(error->code, query, error->span)})},
                         {"tree", nullptr}});
    }
    // This refers into parsed, and the builder in turn refers to its spans, so parsed must stay
    // alive and unmoved until the tree is built.
    const auto &pq = std::get<ParsedQuery>(parsed);
    TreeBuilder builder(query, pq.spans, now);
    json tree = builder.build(pq.root);
    // The errors are moved out only after build has finished; taking them earlier would lose those
    // of the clauses.
    return dump(json{{"errors", std::move(builder.errors)}, {"tree", std::move(tree)}});
}

// There are three outcomes. Parse or clause errors give null filters with the errors listed. A
// valid query that filters cannot express gives null filters with no errors. Otherwise the filters
// are returned, one per top-level conjunct.
std::string parseFiltersAnswer(std::string_view query)
{
    // Blank input means no filters, so it is answered with an empty list before the parser sees
    // it.
    if (isAsciiBlankOnly(query))
        return dump(json{{"errors", json::array()}, {"filters", json::array()}});
    ParseResult parsed = parseQuery(query);
    if (const auto *error = std::get_if<ParseError>(&parsed)) {
        return dump(json{{"errors", json::array({errorRecord(error->code, query, error->span)})},
                         {"filters", nullptr}});
    }
    const auto &pq = std::get<ParsedQuery>(parsed);

    // All clauses are checked before any is converted, so a bad clause is reported even when the
    // query's shape would rule out filters anyway.
    json errors = json::array();
    std::size_t index = 0;
    forEachClause(pq.root, [&](const Node &clause) {
        const Span span = index < pq.spans.size() ? pq.spans[index] : Span{};
        ++index;
        const TermCheck check = checkTerm(booksPropertyTable(), clause);
        if (const auto *code = std::get_if<ErrorCode>(&check))
            errors.push_back(errorRecord(*code, query, span));
    });
    if (!errors.empty())
        return dump(json{{"errors", std::move(errors)}, {"filters", nullptr}});

    // A top-level And is split into its children; any other root counts as a single conjunct. The
    // pointers refer into the parsed tree and stay valid as long as it is not changed.
    std::vector<const Node *> conjuncts;
    if (pq.root.kind == Node::Kind::And) {
        for (const Node &c : pq.root.children)
            conjuncts.push_back(&c);
    } else {
        conjuncts.push_back(&pq.root);
    }
    json filters = json::array();
    for (const Node *c : conjuncts) {
        std::optional<json> f = conjunctFilter(*c);
        // One conjunct that cannot be a filter discards the whole list, because leaving it out
        // would return filters that mean something other than the query.
        if (!f)
            return dump(json{{"errors", json::array()}, {"filters", nullptr}});
        filters.push_back(std::move(*f));
    }
    return dump(json{{"errors", json::array()}, {"filters", std::move(filters)}});
}

// Works in two passes and then combines the surviving clauses under one And. A bad filter does not
// stop the others, so the answer can hold both errors and a query. Only unreadable JSON ends it at
// once.
std::string printFiltersAnswer(std::string_view filtersJson)
{
    std::optional<std::vector<FilterInput>> list = readFilterList(filtersJson);
    if (!list)
        return dump(json{{"errors", json::array({json{{"code", "invalid_filters"}}})}, {"query", nullptr}});

    // The pointer refers into the list read above, which must not grow or move while these are in
    // use. The index is the filter's position in the input, kept because rejected filters leave
    // gaps in this vector.
    struct Accepted {
        const FilterInput *filter;
        Condition condition;
        std::optional<std::pair<std::uint32_t, DateUnit>> relative;
        std::size_t index;
    };
    std::vector<FilterError> errors;
    std::vector<Accepted> accepted;

    // First pass: conditions and dates.
    for (std::size_t i = 0; i < list->size(); ++i) {
        const FilterInput &f = (*list)[i];
        const std::optional<Condition> c = conditionFromName(f.condition);
        if (!c) {
            errors.push_back({ErrorCode::ConditionNotAllowed, i});
            continue;
        }
        Accepted a{&f, *c, std::nullopt, i};
        // A date whose count is not given yet is no error; relative simply stays empty. Once there
        // is a count, it must be valid and come with a known unit, whatever the property or
        // condition turns out to be.
        if (f.hasDate && f.count != FilterInput::Count::None) {
            const std::optional<DateUnit> unit = f.unit ? unitFromName(*f.unit) : std::nullopt;
            if (f.count == FilterInput::Count::Invalid || !unit) {
                errors.push_back({ErrorCode::InvalidDate, i});
                continue;
            }
            a.relative = std::make_pair(f.countValue, *unit);
        }
        accepted.push_back(a);
    }

    // Second pass: properties, conditions, values.
    std::vector<Node> nodes;
    for (const Accepted &a : accepted) {
        const PropertyRecord *p = findProperty(booksPropertyTable(), a.filter->property);
        if (!p) {
            errors.push_back({ErrorCode::UnknownProperty, a.index});
            continue;
        }
        if (!p->allowsCondition(a.condition)) {
            errors.push_back({ErrorCode::ConditionNotAllowed, a.index});
            continue;
        }
        // Eq and NotEq both use no operator here. The difference is added further down by wrapping
        // the finished clause in a negation.
        const Operator op = a.condition == Condition::Gt ? Operator::Greater
            : a.condition == Condition::Lt               ? Operator::Less
                                                         : Operator::None;
        Node clause;
        // Set and NotSet need no operand, so any values or date sent with them are ignored.
        if (a.condition == Condition::Set || a.condition == Condition::NotSet) {
            clause = Node::anyClause(std::string(p->name), op);
        } else if (p->input == InputKind::Date) {
            if (!a.relative)
                continue; // still being filled in
            // Spells the date as query text, with a plural s for every count but 1: for the unit
            // name "day", 1 gives "1 day ago", while 0 and 3 give "0 days ago" and "3 days ago".
            const auto [count, unit] = *a.relative;
            std::string text = std::to_string(count);
            text.push_back(' ');
            text.append(unitName(unit));
            if (count != 1)
                text.push_back('s');
            text.append(" ago");
            clause = Node::singleClause(std::string(p->name), op, std::move(text));
        } else {
            std::vector<std::string> values;
            // Blank values are dropped, but the others are kept exactly as given, without
            // trimming.
            for (const std::string &v : a.filter->values) {
                if (!isAsciiBlankOnly(v))
                    values.push_back(v);
            }
            if (values.empty())
                continue; // still being filled in
            if (values.size() == 1) {
                clause = Node::singleClause(std::string(p->name), op, std::move(values.front()));
            } else if (p->input == InputKind::MultiSelect) {
                clause = Node::listClause(std::string(p->name), op, std::move(values));
            } else {
                errors.push_back({ErrorCode::TooManyValues, a.index});
                continue;
            }
        }
        // A failed check is reported but does not drop the clause, which still goes into the
        // query.
        const TermCheck check = checkTerm(booksPropertyTable(), clause);
        if (const auto *code = std::get_if<ErrorCode>(&check))
            errors.push_back({*code, a.index});
        if (a.condition == Condition::NotEq || a.condition == Condition::NotSet)
            nodes.push_back(Node::negation(std::move(clause)));
        else
            nodes.push_back(std::move(clause));
    }

    // Combine.
    std::string query;
    std::optional<ErrorCode> whole;
    if (!nodes.empty()) {
        // Each later step runs only if the one before succeeded, so at most one whole-query error
        // is set and the query text then stays empty. With no nodes at all the query is empty too,
        // but without an error.
        const std::optional<Node> normal = normaliseQuery(Node::group(Node::Kind::And, std::move(nodes)));
        if (!normal) {
            whole = ErrorCode::EmptyQuery;
        } else if (const auto invalid = validateQuery(*normal)) {
            whole = *invalid;
        } else {
            query = printQuery(*normal);
            // The limit is applied to the printed text, so it can be known only after printing; a
            // query over it is cleared, not cut.
            if (countCharacters(query) > MaxQueryCharacters) {
                query.clear();
                whole = ErrorCode::QueryTooLong;
            }
        }
    }

    // Errors by index, in the order found for equal indexes, whole-query last.
    std::stable_sort(errors.begin(), errors.end(), [](const FilterError &a, const FilterError &b) {
        // Sorting is needed because the two passes append separately: a first-pass error for
        // filter 2 lies before a second-pass error for filter 0.
        return *a.index < *b.index;
    });
    json out = json::array();
    for (const FilterError &e : errors)
        out.push_back(json{{"code", errorCodeText(e.code)}, {"index", *e.index}});
    if (whole)
        out.push_back(json{{"code", errorCodeText(*whole)}});
    return dump(json{{"errors", std::move(out)}, {"query", std::move(query)}});
}

} // namespace smartquery
