/*
 * Parses query text by recursive descent into a Node tree, together with one byte span per clause
 * for later error reporting. Control runs from run() through expression ("or"), conjunction ("and"
 * or mere juxtaposition) and unary ("not", parentheses) down to clause, so "or" binds loosest and
 * "not" tightest. The methods share one position that moves along the text, and a false return
 * means m_error has been set and the whole parse is given up. Finished clauses record their spans
 * in text order, which is the order a left-to-right walk of the tree meets them.
 */
#include "language/query.h"
#include "language/text.h"

#include <optional>
#include <utility>

namespace smartquery {

// None gives empty text, so the printer can append the result for a clause without an operator and
// add nothing.
std::string_view operatorText(Operator op) noexcept
{
    switch (op) {
    case Operator::AtLeast: return ">=";
    case Operator::Greater: return ">";
    case Operator::AtMost: return "<=";
    case Operator::Less: return "<";
    case Operator::None: break;
    }
    return {};
}

std::string_view errorCodeText(ErrorCode code) noexcept
{
    // Indexed by the numeric value of the code, so the order here must stay that of the ErrorCode
    // enumerators. A value past the end falls back to "internal_error".
    static constexpr std::string_view texts[] = {
        "empty_query", "query_too_long", "nesting_too_deep", "expected_clause",
        "expected_colon", "expected_value", "expected_comma", "unexpected_character",
        "unexpected_closing_parenthesis", "unclosed_parenthesis", "unterminated_string",
        "empty_list", "any_in_list", "invalid_property", "operator_not_allowed",
        "any_not_allowed", "list_not_allowed", "invalid_number", "invalid_size",
        "invalid_date", "unknown_property", "condition_not_allowed", "too_many_values",
    };
    const auto i = static_cast<std::size_t>(code);
    return i < std::size(texts) ? texts[i] : std::string_view("internal_error");
}

// Values stay empty, since the kind alone carries the star. That keeps it apart from a single
// clause whose value is the literal text "*".
Node Node::anyClause(std::string property, Operator op)
{
    Node n;
    n.kind = Kind::AnyClause;
    n.property = std::move(property);
    n.op = op;
    return n;
}

Node Node::singleClause(std::string property, Operator op, std::string value)
{
    Node n;
    n.kind = Kind::SingleClause;
    n.property = std::move(property);
    n.op = op;
    n.values.push_back(std::move(value));
    return n;
}

Node Node::listClause(std::string property, Operator op, std::vector<std::string> values)
{
    Node n;
    n.kind = Kind::ListClause;
    n.property = std::move(property);
    n.op = op;
    n.values = std::move(values);
    return n;
}

Node Node::group(Kind kind, std::vector<Node> children)
{
    Node n;
    n.kind = kind;
    n.children = std::move(children);
    return n;
}

// The operand is stored as the first child, which is where the printer and the validator look for
// it.
Node Node::negation(Node child)
{
    Node n;
    n.kind = Kind::Not;
    n.children.push_back(std::move(child));
    return n;
}

namespace {

class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // Good for one call: the root and the spans are moved out on success, and the position is not
    // reset.
    ParseResult run()
    {
        // The length test comes before everything else.
        std::size_t chars = 0;
        // Counts characters rather than bytes by skipping UTF-8 continuation bytes, so a two-byte
        // "é" counts once. The error span begins at the first character over the limit and runs to
        // the end of the text.
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            if (isUtf8Continuation(static_cast<unsigned char>(m_text[i])))
                continue;
            if (++chars > MaxQueryCharacters)
                return ParseError{ErrorCode::QueryTooLong, {i, m_text.size()}};
        }
        // Without this test a query of blanks alone would reach unary and be reported as a missing
        // clause at the end of the text.
        bool blank = true;
        for (char c : m_text) {
            if (!isBlank(c)) {
                blank = false;
                break;
            }
        }
        if (blank)
            return ParseError{ErrorCode::EmptyQuery, {0, m_text.size()}};

        skipBlanks();
        Node root;
        if (!expression(root))
            return *m_error;
        skipBlanks();
        // expression stops at what it cannot continue with, so leftover text is an error here:
        // "a:1)" reports the closing parenthesis, "a:1 ," an unexpected character.
        if (!atEnd()) {
            const ErrorCode code = peek() == ')' ? ErrorCode::UnexpectedClosingParenthesis
                                                 : ErrorCode::UnexpectedCharacter;
            failAtCharacter(code);
            return *m_error;
        }
        return ParsedQuery{std::move(root), std::move(m_spans)};
    }

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return m_text[m_pos]; }

    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++m_pos;
    }

    bool fail(ErrorCode code, std::size_t start, std::size_t end)
    {
        m_error = ParseError{code, {start, end}};
        return false;
    }

    // The span of the character at the current position (its UTF-8 length),
    // or the empty span at the end of the text.
    bool failAtCharacter(ErrorCode code)
    {
        if (atEnd())
            return fail(code, m_text.size(), m_text.size());
        // A truncated UTF-8 sequence at the end of the text could claim more bytes than remain, so
        // the length is cut to keep the span inside the text.
        std::size_t len = utf8SequenceLength(static_cast<unsigned char>(peek()));
        if (len > m_text.size() - m_pos)
            len = m_text.size() - m_pos;
        return fail(code, m_pos, m_pos + len);
    }

    // A keyword at the current position: its letters in any case, ending the
    // text or followed by a non-word character whose first non-blank
    // successor is not ":" (a keyword followed by ":" is a property name).
    bool keywordAt(std::size_t at, std::string_view word) const
    {
        // Relies on at being no greater than the text size, otherwise the unsigned subtraction
        // would wrap. Callers test atEnd() first.
        if (m_text.size() - at < word.size())
            return false;
        if (!equalsAsciiNoCase(m_text.substr(at, word.size()), word))
            return false;
        std::size_t after = at + word.size();
        if (after == m_text.size())
            return true;
        // Keeps "order" from being taken for "or" followed by "der".
        if (isWordChar(m_text[after]))
            return false;
        while (after < m_text.size() && isBlank(m_text[after]))
            ++after;
        return after == m_text.size() || m_text[after] != ':';
    }

    // Builds a group, or passes a lone member through unwrapped. Members of the same kind are
    // merged, so "a:1 and (b:2 and c:3)" becomes one And with three children. Merging one level is
    // enough because an inner group came out of join already flat.
    static void join(Node::Kind kind, std::vector<Node> &members, Node &out)
    {
        if (members.size() == 1) {
            out = std::move(members.front());
            return;
        }
        std::vector<Node> children;
        children.reserve(members.size());
        for (Node &m : members) {
            if (m.kind == kind) {
                for (Node &c : m.children)
                    children.push_back(std::move(c));
            } else {
                children.push_back(std::move(m));
            }
        }
        out = Node::group(kind, std::move(children));
    }

    bool expression(Node &out)
    {
        std::vector<Node> members(1);
        if (!conjunction(members.back()))
            return false;
        for (;;) {
            // Blanks are skipped just to look for "or". If none follows, the position goes back to
            // directly after the last member.
            const std::size_t save = m_pos;
            skipBlanks();
            if (atEnd() || !keywordAt(m_pos, "or")) {
                m_pos = save;
                break;
            }
            m_pos += 2;
            skipBlanks();
            // Once "or" is consumed another operand is required, so "a:1 or" fails with
            // ExpectedClause at the end of the text.
            members.emplace_back();
            if (!conjunction(members.back()))
                return false;
        }
        join(Node::Kind::Or, members, out);
        return true;
    }

    bool conjunction(Node &out)
    {
        std::vector<Node> members(1);
        if (!unary(members.back()))
            return false;
        for (;;) {
            const std::size_t save = m_pos;
            skipBlanks();
            // The explicit "and" must be tested before juxtaposition, because its letters are word
            // characters and would otherwise start a clause named "and".
            if (!atEnd() && keywordAt(m_pos, "and")) {
                m_pos += 3;
                skipBlanks();
            } else if (atEnd() || (peek() != '(' && !isWordChar(peek())) || keywordAt(m_pos, "or")) {
                // Only "(" or a word character can start an implied member, and the keyword "or"
                // is left for expression. In "a:1 or:5" the colon makes "or" a property name, so
                // the two clauses are joined by And.
                m_pos = save;
                break;
            }
            // otherwise juxtaposition: an implied "and"
            members.emplace_back();
            if (!unary(members.back()))
                return false;
        }
        join(Node::Kind::And, members, out);
        return true;
    }

    // Each "not" and each open parenthesis takes one level, which also bounds the recursion. The
    // level is given back on success alone, as a failure ends the parse.
    bool unary(Node &out)
    {
        if (!atEnd() && keywordAt(m_pos, "not")) {
            if (++m_level > MaxNestingLevel)
                return fail(ErrorCode::NestingTooDeep, m_pos, m_pos + 3);
            m_pos += 3;
            skipBlanks();
            Node child;
            // Recurses into unary, not conjunction, so "not a:1 b:2" negates just the first
            // clause.
            if (!unary(child))
                return false;
            --m_level;
            out = Node::negation(std::move(child));
            return true;
        }
        if (!atEnd() && peek() == '(') {
            const std::size_t open = m_pos;
            if (++m_level > MaxNestingLevel)
                return fail(ErrorCode::NestingTooDeep, open, open + 1);
            ++m_pos;
            skipBlanks();
            if (!expression(out))
                return false;
            skipBlanks();
            // The span points at the opening parenthesis, as the end of the text would not show
            // which one was left open.
            if (atEnd())
                return fail(ErrorCode::UnclosedParenthesis, open, open + 1);
            if (peek() != ')')
                return failAtCharacter(ErrorCode::UnexpectedCharacter);
            ++m_pos;
            --m_level;
            return true;
        }
        if (!atEnd() && isWordChar(peek()))
            return clause(out);
        return failAtCharacter(ErrorCode::ExpectedClause);
    }

    // Reads name, colon, optional operator and value. Blanks may stand between these parts but not
    // inside an operator: "a:> =5" gives Greater with the value "=5".
    bool clause(Node &out)
    {
        const std::size_t start = m_pos;
        while (!atEnd() && isWordChar(peek()))
            ++m_pos;
        std::string name(m_text.substr(start, m_pos - start));
        skipBlanks();
        if (atEnd() || peek() != ':')
            return failAtCharacter(ErrorCode::ExpectedColon);
        ++m_pos;
        skipBlanks();

        Operator op = Operator::None;
        if (!atEnd() && (peek() == '>' || peek() == '<')) {
            const bool greater = peek() == '>';
            ++m_pos;
            const bool orEqual = !atEnd() && peek() == '=';
            if (orEqual)
                ++m_pos;
            op = greater ? (orEqual ? Operator::AtLeast : Operator::Greater)
                         : (orEqual ? Operator::AtMost : Operator::Less);
        }
        skipBlanks();
        if (atEnd())
            return failAtCharacter(ErrorCode::ExpectedValue);

        const char c = peek();
        if (c == '"') {
            std::string value;
            if (!quoted(value))
                return false;
            out = Node::singleClause(std::move(name), op, std::move(value));
        } else if (c == '(') {
            std::vector<std::string> values;
            if (!list(values))
                return false;
            // A list of one value becomes a single clause here, so "a:(x)" and "a:x" give the same
            // tree.
            if (values.size() == 1)
                out = Node::singleClause(std::move(name), op, std::move(values.front()));
            else
                out = Node::listClause(std::move(name), op, std::move(values));
        } else if (c == ')' || c == ',') {
            return failAtCharacter(ErrorCode::ExpectedValue);
        } else {
            // Never empty, since the current character is neither a blank nor a terminator. A
            // colon does not end a bare value, so "a:b:c" has the value "b:c".
            std::string_view value = bare();
            // Just the unquoted star means any value. A quoted one took the branch above and stays
            // literal text.
            if (value == "*")
                out = Node::anyClause(std::move(name), op);
            else
                out = Node::singleClause(std::move(name), op, std::string(value));
        }
        // Pushed once per finished clause, from the first byte of the name to just past the value.
        // firstTermError pairs spans with clauses by index, so no clause may skip this.
        m_spans.push_back({start, m_pos});
        return true;
    }

    static bool isValueTerminator(char c)
    {
        return isBlank(c) || c == '"' || c == '(' || c == ')' || c == ',';
    }

    std::string_view bare()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && !isValueTerminator(peek()))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    bool quoted(std::string &value)
    {
        const std::size_t open = m_pos++;
        for (;;) {
            if (atEnd())
                return fail(ErrorCode::UnterminatedString, open, m_text.size());
            const char c = peek();
            if (c == '"') {
                ++m_pos;
                return true;
            }
            // A backslash escapes only a double quote or another backslash. Before anything else
            // it is kept, so \n stays two characters.
            if (c == '\\' && m_pos + 1 < m_text.size()
                && (m_text[m_pos + 1] == '"' || m_text[m_pos + 1] == '\\')) {
                value.push_back(m_text[m_pos + 1]);
                m_pos += 2;
                continue;
            }
            value.push_back(c);
            ++m_pos;
        }
    }

    // Reads values up to the closing parenthesis and allows one trailing comma: "(a,)" holds one
    // value, while "(,a)" and "(a,,b)" fail with ExpectedValue.
    bool list(std::vector<std::string> &values)
    {
        const std::size_t open = m_pos++;
        skipBlanks();
        if (!atEnd() && peek() == ')')
            return fail(ErrorCode::EmptyList, open, m_pos + 1);
        for (;;) {
            if (atEnd())
                return fail(ErrorCode::UnclosedParenthesis, open, open + 1);
            const char c = peek();
            if (c == '"') {
                values.emplace_back();
                if (!quoted(values.back()))
                    return false;
            } else if (c == '(' || c == ',') {
                return failAtCharacter(ErrorCode::ExpectedValue);
            } else {
                // A ")" cannot stand here, because both places that lead to an item have already
                // handled it. The item therefore has at least one byte and the loop moves forward.
                const std::size_t itemStart = m_pos;
                std::string_view item = bare();
                if (item == "*")
                    return fail(ErrorCode::AnyInList, itemStart, itemStart + 1);
                values.emplace_back(item);
            }
            skipBlanks();
            if (atEnd())
                return fail(ErrorCode::UnclosedParenthesis, open, open + 1);
            if (peek() == ')') {
                ++m_pos;
                return true;
            }
            if (peek() != ',')
                return failAtCharacter(ErrorCode::ExpectedComma);
            ++m_pos;
            skipBlanks();
            if (!atEnd() && peek() == ')') {
                ++m_pos;
                return true;
            }
        }
    }

    // A view, not a copy: the text must outlive the parser.
    std::string_view m_text;
    // Byte offset into m_text; the spans are in bytes as well.
    std::size_t m_pos = 0;
    int m_level = 0;
    std::vector<Span> m_spans;
    // Set by fail before false is returned. run dereferences it without a test, so a new failure
    // path must go through fail too.
    std::optional<ParseError> m_error;
};

} // namespace

// Names and values are copied into the tree as strings, so the text need not outlive this call.
ParseResult parseQuery(std::string_view text)
{
    return Parser(text).run();
}

} // namespace smartquery
