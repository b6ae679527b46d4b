#include "constants.h"

#include "unicode_text.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include <unicode/uchar.h>

namespace segmenter {

// --- terminators ---------------------------------------------------------

const std::array<char32_t, 155> &TERMINALS()
{
    static const std::array<char32_t, 155> table = {
    0x21, 0x2E, 0x3F, 0x589, 0x61D, 0x61E, 0x61F, 0x6D4, 0x700, 0x701,
    0x702, 0x7F9, 0x837, 0x839, 0x83D, 0x83E, 0x964, 0x965, 0x104A, 0x104B,
    0x1362, 0x1367, 0x1368, 0x166E, 0x1735, 0x1736, 0x1803, 0x1809, 0x1944, 0x1945,
    0x1AA8, 0x1AA9, 0x1AAA, 0x1AAB, 0x1B5A, 0x1B5B, 0x1B5E, 0x1B5F, 0x1B7D, 0x1B7E,
    0x1C3B, 0x1C3C, 0x1C7E, 0x1C7F, 0x2024, 0x203C, 0x203D, 0x2047, 0x2048, 0x2049,
    0x2E2E, 0x2E3C, 0x2E53, 0x2E54, 0xA4FF, 0xA60E, 0xA60F, 0xA6F3, 0xA6F7, 0xA876,
    0xA877, 0xA8CE, 0xA8CF, 0xA92F, 0xA9C8, 0xA9C9, 0xAA5D, 0xAA5E, 0xAA5F, 0xAAF0,
    0xAAF1, 0xABEB, 0xFE52, 0xFE56, 0xFE57, 0xFF01, 0xFF0E, 0xFF1F, 0x10A56, 0x10A57,
    0x10F55, 0x10F56, 0x10F57, 0x10F58, 0x10F59, 0x10F86, 0x10F87, 0x10F88, 0x10F89, 0x11047,
    0x11048, 0x110BE, 0x110BF, 0x110C0, 0x110C1, 0x11141, 0x11142, 0x11143, 0x111C5, 0x111C6,
    0x111CD, 0x111DE, 0x111DF, 0x11238, 0x11239, 0x1123B, 0x1123C, 0x112A9, 0x1144B, 0x1144C,
    0x115C2, 0x115C3, 0x115C9, 0x115CA, 0x115CB, 0x115CC, 0x115CD, 0x115CE, 0x115CF, 0x115D0,
    0x115D1, 0x115D2, 0x115D3, 0x115D4, 0x115D5, 0x115D6, 0x115D7, 0x11641, 0x11642, 0x1173C,
    0x1173D, 0x1173E, 0x11944, 0x11946, 0x11A42, 0x11A43, 0x11A9B, 0x11A9C, 0x11C41, 0x11C42,
    0x11EF7, 0x11EF8, 0x11F43, 0x11F44, 0x16A6E, 0x16A6F, 0x16AF5, 0x16B37, 0x16B38, 0x16B44,
    0x16E98, 0x1BC9F, 0x1DA88, 0x3002, 0xFF61,
    };
    return table;
}

const std::string &TERMINALS_TEXT()
{
    static const std::string text = [] {
        std::string s;
        for (const char32_t c : TERMINALS())
            append_utf8(s, c);
        return s;
    }();
    return text;
}

const std::unordered_set<char32_t> &TERMINAL_SET()
{
    static const auto *set = new std::unordered_set<char32_t>(TERMINALS().begin(), TERMINALS().end());
    return *set;
}

bool is_terminal(char32_t c)
{
    if (c < 0x80)
        return c == '!' || c == '.' || c == '?';
    const auto &set = TERMINAL_SET();
    return set.find(c) != set.end();
}

// --- quotation marks -----------------------------------------------------

const std::array<QuotePair, 18> &QUOTE_PAIRS()
{
    static const std::array<QuotePair, 18> table = {{
        {"``", "''", false},
        {"``", "``", false},
        {"''", "''", false},
        {"`", "'", true},
        {"`", "`", true},
        {"'", "'", true},
        {"\"", "\"", false},
        {"\u00AB", "\u00BB", false},
        {"\u2018", "\u2019", false},
        {"\u201A", "\u201A", false},
        {"\u201C", "\u201D", false},
        {"\u201B", "\u201B", false},
        {"\u201E", "\u201C", false},
        {"\u00BB", "\u00AB", false},
        {"\u201F", "\u201F", false},
        {"\u2039", "\u203A", false},
        {"\u300A", "\u300B", false},
        {"\u300C", "\u300D", false},
    }};
    return table;
}

const std::vector<std::string_view> &CLOSING_QUOTES()
{
    static const std::vector<std::string_view> list = [] {
        std::vector<std::string_view> v;
        for (const QuotePair &p : QUOTE_PAIRS())
            v.push_back(p.closer);
        // Insertion sort by length, longest first, ties keeping table order.
        for (std::size_t i = 1; i < v.size(); ++i) {
            std::size_t j = i;
            while (j > 0 && v[j - 1].size() < v[j].size()) {
                std::swap(v[j - 1], v[j]);
                --j;
            }
        }
        std::vector<std::string_view> out;
        for (const auto &c : v) {
            if (out.empty() || out.back() != c)
                out.push_back(c);
        }
        return out;
    }();
    return list;
}

// --- patterns ------------------------------------------------------------

std::string escape_for_char_class(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        if (ch == '-' || ch == '\\' || ch == ']' || ch == '^')
            out += '\\';
        out += ch;
    }
    return out;
}

namespace {

std::string escape_meta(std::string_view text)
{
    static const std::string_view meta = "\\.+*?()|[]{}^$#&-~";
    std::string out;
    for (const char ch : text) {
        if (meta.find(ch) != std::string_view::npos)
            out += '\\';
        out += ch;
    }
    return out;
}

} // namespace

std::string quotes_pattern_text()
{
    std::string pattern;
    auto add = [&pattern](const std::string &item) {
        if (!pattern.empty())
            pattern += '|';
        pattern += item;
    };
    for (const QuotePair &p : QUOTE_PAIRS()) {
        const std::string o = escape_meta(p.opener);
        const std::string c = escape_meta(p.closer);
        if (!p.apostrophe_like)
            add(o + "(?s:.*?)" + c);
        else
            add("\\B" + o + "\\b(?s:.*?[^\\s" + escape_for_char_class(p.closer) + "])" + c + "\\B");
    }
    for (const QuotePair &p : QUOTE_PAIRS()) {
        if (p.apostrophe_like)
            add("(?m:^" + escape_meta(p.opener) + ".+?" + escape_meta(p.closer) + "$)");
    }
    return pattern;
}

const char *brackets_pattern_text()
{
    return "[\\(\uFF08<\\{\\[](?:[^\\)\\]\\}>\uFF09]|\\\\[\\)\\]\\}>\uFF09])*[\\)\\]\\}>\uFF09]";
}

const char *email_pattern_text()
{
    return "[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Z|a-z]{2,7}";
}

const Regex &QUOTES_REGEX()
{
    static const Regex *re = new Regex(quotes_pattern_text());
    return *re;
}

const Regex &BRACKETS_REGEX()
{
    static const Regex *re = new Regex(brackets_pattern_text());
    return *re;
}

const Regex &EMAIL_REGEX()
{
    static const Regex *re = new Regex(email_pattern_text());
    return *re;
}

const Regex &CITATION_REGEX()
{
    static const Regex *re = new Regex("^(\\s*\\[\\d+])+");
    return *re;
}

const Regex &LEADING_SPACE_REGEX()
{
    static const Regex *re = new Regex("^\\s+");
    return *re;
}

// --- ICU's classes as the scanners need them ------------------------------

bool is_regex_word_char(char32_t c)
{
    if (c < 0x80)
        return is_ascii_digit(c) || is_ascii_lower(c) || is_ascii_upper(c) || c == '_';
    if (c == 0x200C || c == 0x200D)
        return true;
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC))
        return true;
    const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
    return (mask & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

bool is_regex_space(char32_t c)
{
    return is_white_space(c);
}

namespace {

bool is_skipped_by_word_boundary(char32_t c)
{
    if (c < 0x80)
        return false;
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)
        || u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR;
}

} // namespace

bool is_regex_word_boundary(std::string_view text, std::size_t pos)
{
    bool here = false;
    if (pos < text.size()) {
        const char32_t c = decode_at(text, pos);
        if (is_skipped_by_word_boundary(c))
            return false;
        here = is_regex_word_char(c);
    }
    bool before = false;
    std::size_t p = pos;
    while (p > 0) {
        std::size_t s = 0;
        const char32_t c = decode_before(text, p, &s);
        p = s;
        if (!is_skipped_by_word_boundary(c)) {
            before = is_regex_word_char(c);
            break;
        }
    }
    return here != before;
}

// --- the linear scanners ----------------------------------------------------

namespace {

// All start offsets of `needle` in `text`, overlapping ones included.
std::vector<std::size_t> occurrences(std::string_view text, std::string_view needle)
{
    std::vector<std::size_t> out;
    std::size_t p = text.find(needle);
    while (p != std::string_view::npos) {
        out.push_back(p);
        p = text.find(needle, p + 1);
    }
    return out;
}

std::optional<std::size_t> first_at_or_after(const std::vector<std::size_t> &sorted, std::size_t pos)
{
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), pos);
    if (it == sorted.end())
        return std::nullopt;
    return *it;
}

// Where the guarded form "\B O \b (?s:.*?[^\s C]) C \B" of a one-byte closer
// can end: for each closer at t preceded by a character x (not white space,
// not the closer) with no word boundary after the closer, x's start and t.
struct GuardedClosers
{
    std::vector<std::size_t> charStarts;
    std::vector<std::size_t> closerPositions;
};

GuardedClosers guarded_closers(std::string_view text, char closer)
{
    GuardedClosers g;
    std::size_t t = text.find(closer, 1);
    while (t != std::string_view::npos) {
        std::size_t xs = 0;
        const char32_t x = decode_before(text, t, &xs);
        if (!is_regex_space(x) && x != static_cast<unsigned char>(closer)
            && !is_regex_word_boundary(text, t + 1)) {
            g.charStarts.push_back(xs);
            g.closerPositions.push_back(t);
        }
        t = text.find(closer, t + 1);
    }
    return g;
}

bool is_quote_opener_lead(unsigned char b)
{
    return b == '`' || b == '\'' || b == '"' || b == 0xC2 || b == 0xE2 || b == 0xE3;
}

} // namespace

std::vector<RegexMatch> quotes_matches(std::string_view text)
{
    std::vector<RegexMatch> out;
    const auto &pairs = QUOTE_PAIRS();
    // Closer occurrence lists, built when an opener of their pair first shows.
    std::array<std::optional<std::vector<std::size_t>>, 18> closerAt;
    std::optional<GuardedClosers> guardedApostrophe, guardedGrave;
    auto guarded = [&](char closer) -> const GuardedClosers & {
        auto &slot = closer == '\'' ? guardedApostrophe : guardedGrave;
        if (!slot)
            slot = guarded_closers(text, closer);
        return *slot;
    };

    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (pos < n) {
        std::size_t p = pos;
        while (p < n && !is_quote_opener_lead(static_cast<unsigned char>(text[p])))
            ++p;
        if (p >= n)
            break;
        const std::string_view rest = text.substr(p);
        std::optional<std::size_t> end;
        for (std::size_t i = 0; i < pairs.size() && !end; ++i) {
            const QuotePair &pair = pairs[i];
            if (rest.substr(0, pair.opener.size()) != pair.opener)
                continue;
            if (!pair.apostrophe_like) {
                if (!closerAt[i])
                    closerAt[i] = occurrences(text, pair.closer);
                if (const auto q = first_at_or_after(*closerAt[i], p + pair.opener.size()))
                    end = *q + pair.closer.size();
                continue;
            }
            if (is_regex_word_boundary(text, p) || !is_regex_word_boundary(text, p + 1))
                continue;
            const GuardedClosers &g = guarded(pair.closer[0]);
            const auto it = std::lower_bound(g.charStarts.begin(), g.charStarts.end(), p + 1);
            if (it != g.charStarts.end())
                end = g.closerPositions[static_cast<std::size_t>(it - g.charStarts.begin())] + 1;
        }
        if (!end && (p == 0 || text[p - 1] == '\n')) {
            for (const QuotePair &pair : pairs) {
                if (!pair.apostrophe_like || text[p] != pair.opener[0])
                    continue;
                std::size_t lineEnd = text.find('\n', p);
                if (lineEnd == std::string_view::npos)
                    lineEnd = n;
                if (lineEnd >= p + 3 && text[lineEnd - 1] == pair.closer[0]) {
                    end = lineEnd;
                    break;
                }
            }
        }
        if (end) {
            out.push_back({p, *end});
            pos = *end;
        } else {
            pos = p + 1;
        }
    }
    return out;
}

std::vector<RegexMatch> bracket_matches(std::string_view text)
{
    static constexpr std::string_view fullOpen = "\uFF08";
    static constexpr std::string_view fullClose = "\uFF09";
    auto opener_len = [&](std::size_t p) -> std::size_t {
        const char ch = text[p];
        if (ch == '(' || ch == '<' || ch == '{' || ch == '[')
            return 1;
        return text.substr(p, 3) == fullOpen ? 3 : 0;
    };
    auto closer_len = [&](std::size_t p) -> std::size_t {
        const char ch = text[p];
        if (ch == ')' || ch == ']' || ch == '}' || ch == '>')
            return 1;
        return text.substr(p, 3) == fullClose ? 3 : 0;
    };
    std::vector<RegexMatch> out;
    const std::size_t n = text.size();
    std::size_t nextCloser = 0; // first closer at or after the scan point, or n
    auto seek_closer = [&](std::size_t from) {
        if (nextCloser >= from && (nextCloser == n || closer_len(nextCloser)))
            return;
        nextCloser = from;
        while (nextCloser < n && !closer_len(nextCloser))
            ++nextCloser;
    };
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t ol = opener_len(pos);
        if (!ol) {
            ++pos;
            continue;
        }
        seek_closer(pos + ol);
        if (nextCloser >= n)
            break; // no closer after this opener, so none after any later one
        const std::size_t end = nextCloser + closer_len(nextCloser);
        out.push_back({pos, end});
        pos = end;
    }
    return out;
}

std::vector<RegexMatch> email_matches(std::string_view text)
{
    auto local = [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.'
            || ch == '_' || ch == '%' || ch == '+' || ch == '-';
    };
    auto domain = [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.'
            || ch == '-';
    };
    auto tld = [](char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '|'; };

    std::vector<RegexMatch> out;
    const std::size_t n = text.size();
    std::size_t resume = 0;
    std::size_t at = text.find('@');
    while (at != std::string_view::npos) {
        std::size_t s = at;
        while (s > resume && local(text[s - 1]))
            --s;
        if (s < at) {
            std::size_t dEnd = at + 1;
            while (dEnd < n && domain(text[dEnd]))
                ++dEnd;
            // The domain run gives back characters until "\.[A-Z|a-z]{2,7}"
            // fits, keeping at least one character before the dot.
            for (std::size_t k = dEnd; k-- > at + 2;) {
                if (text[k] != '.')
                    continue;
                std::size_t t = k + 1;
                while (t < n && t - (k + 1) < 7 && tld(text[t]))
                    ++t;
                if (t - (k + 1) >= 2) {
                    out.push_back({s, t});
                    resume = t;
                    break;
                }
            }
        }
        at = text.find('@', std::max(at + 1, resume));
    }
    return out;
}

// --- word lists ----------------------------------------------------------

std::string_view ENGLISH_ABBREVIATIONS()
{
    static constexpr std::string_view list =
R"list(A
abbrev
adj
adm
adv
al
ala
alta
apr
arc
ariz
ark
art
assn
asst
attys
aug
ave
B
bart
bld
bldg
blvd
brig
bros
btw
C
ca
cal
calif
capt
cf
c.f
cit
cl
cmdr
co
col
colo
comdr
con
conn
corp
cpl
cres
ct
d.phil
D
dak
dc
d.c
dec
del
dept
det
dist
dr.phil
dr.philos
dr
drs
E
e.d
eg
e.g
ens
esp
esq
etc
exec
exp
expy
ext
F
feb
fed
ff
f.f
fig
fla
fr
ft
fwy
fy
G
ga
gen
gov
H
hon
hosp
hr
hway
hwy
i.a
ibid
ie
i.e
I
ia
id
ida
ill
inc
ind
ing
insp
J
jan
jr
jul
jun
K
kan
kans
ken
ky
L
la
ll
llb
ll.b
ll.d
lld
llm
ll.m
loc
lt
ltd
M
maj
// man
mar
// mass
may
md
me
med
messrs
mex
mfg
mich
min
minn
miss
mlle
mm
mme
mo
mont
mr
mrs
ms
msgr
mssrs
mt
mtn
Nº
N°
No̱
No
N
nb
neb
nebr
nem
nev
no
nos
nov
nr
O
oct
ok
okla
ont
op
ord
ore
p
P
pa
pg
p.g
pd
pde
penn
penna
pfc
ph.d
ph
pl
plz
pp
pres
prof
ps
p.s
pps
pvt
Q
qq
qq.v
que
R
rd
re
reg
ref
rep
reps
res
rev
rs
rt
S
sask
sc
scil
sec
sen
sens
sep
sept
sfc
sgt
s.l
sr
s.s
st
supt
surg
T
tce
tenn
tex
u.s
U
univ
usafa
ut
v
V
va
ver
viz
vs
vt
W
wef
w.e.f
// wash
wis
wisc
wrt
w.r.t
wy
wyo
X
Y
yuk
Z
)list";
    return list;
}

const std::array<std::string_view, 20> &LETTER_NUMERALS()
{
    static const std::array<std::string_view, 20> table = {"i",   "ii",  "iii",  "iv",   "v",   "vi", "vii",
                                                           "viii", "ix", "x",    "xi",   "xii", "xiii", "xiv",
                                                           "xv",  "xvi", "xvii", "xviii", "xix", "xx"};
    return table;
}

void for_each_word_list_entry(std::string_view list, const std::function<void(std::string_view)> &fn)
{
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t nl = list.find('\n', pos);
        if (nl == std::string_view::npos)
            nl = list.size();
        const std::string_view line = trim_white_space(list.substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || (line.size() >= 2 && line[0] == '/' && line[1] == '/'))
            continue;
        fn(line);
    }
}

void extend_word_set_from_lines(WordSet &set, std::string_view list)
{
    for_each_word_list_entry(list, [&set](std::string_view entry) { set.emplace(entry); });
}

namespace {

WordSet lower_cased(const WordSet &raw)
{
    WordSet out;
    out.reserve(raw.size());
    for (const std::string &w : raw)
        out.insert(to_lower_full(w));
    return out;
}

} // namespace

WordSet word_set_from_list(std::string_view list)
{
    WordSet raw;
    extend_word_set_from_lines(raw, list);
    return lower_cased(raw);
}

WordSet word_set_from_lists(std::string_view first, std::string_view second)
{
    WordSet raw;
    extend_word_set_from_lines(raw, first);
    extend_word_set_from_lines(raw, second);
    return lower_cased(raw);
}

std::vector<std::string> collect_word_list(std::string_view first, std::string_view second)
{
    std::vector<std::string> out;
    auto add = [&out](std::string_view entry) { out.emplace_back(entry); };
    for_each_word_list_entry(first, add);
    for_each_word_list_entry(second, add);
    return out;
}

// --- small text operations -------------------------------------------------

std::string capitalize_first(std::string_view text)
{
    if (text.empty())
        return {};
    std::size_t len = 0;
    const char32_t c = decode_at(text, 0, &len);
    std::string out = to_upper_full(c);
    out.append(text.substr(len));
    return out;
}

std::string string_without_dots(const char32_t *chars, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (chars[i] != U'.')
            append_utf8(out, chars[i]);
    }
    return out;
}

std::vector<std::string_view> split_at_space_or_dot(std::string_view text)
{
    std::vector<std::string_view> out;
    std::size_t pieceStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 0;
        const char32_t c = decode_at(text, i, &len);
        if (c == U'.' || is_white_space(c)) {
            out.push_back(text.substr(pieceStart, i - pieceStart));
            pieceStart = i + len;
        }
        i += len;
    }
    out.push_back(text.substr(pieceStart));
    return out;
}

} // namespace segmenter
