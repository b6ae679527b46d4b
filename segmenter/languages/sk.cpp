/*
 * Supplies Slovak abbreviations and recognises a sentence that goes on after a full stop. The
 * abbreviations come in two layers, a base set from the list and a copy of it extended with
 * numerals, and the rules class serves the extended one. The continuation test hands the month
 * names to a shared helper.
 */
#include "languages/sk.h"

#include "languages/boundaries.h"
#include "languages/word_sets.h"

namespace segmenter {

std::string_view slovak_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(a. d
a. g. p
a. i. i
a. k. a
a. m
a. r. k
a. s. a. p
a. s
a. v
a.d
a.g.p
a.i.i
a.k.a
a.m
a.s.a.p
a.s
a.v
akad
al
apod
arm
atď.
atd
atď
bc
bros
c. k
c.k
č
cca
co
corp
čs
csc
čsl
d. c
d.c
doc
dr
drsc
e. t
e.t
el
etc
ev
gen
hl
hod
i. b
i.b
ii
iii
inc
ind
ing
iv
jr
judr
k. o
k.o
kol
konkr
kt
ll. m
ll.m
ltd
m. n. m
m.n.m
m.o
max
mgr
mil
min
ml
mld
mr
mudr
mvdr
n. a
n. o
n. w. a
n.a
n.o
n.w.a
nám
napr
např
naprk
nár
nešp
no
nr
o. c. p
o. f. i
o. k
o. z
o.c.p
o.f.i
o.i
o.k
o.z
obr
obv
odd
ods
os
p. a
p. n. l
p. s
p.a
p.n.l
p.s
p
paeddr
pedg
ph. d
ph.d
phd
phdr
písm
plgr
pod
pok
pol. pr
pol.pr
por
pozn
pp
pr
prek
príp
prof
r. o
r.o
red
resp
rndr
roz
rozh
rsdr
rtg
s. a
s. e. g
š. p
s. r. o
s.a
s.e.g
š.p
s.r.o
skr
sl
slov
soc
sp
spol
sr
st
št
stor
str
stred
súkr
sv
sz
t. č
t. j
t. z
t.č
t.j
t.z
tel
tis
tj
tr
tu
tvz
tz
tzn
tzv
ú. p. v. o
u. s
ú.p.v.o
u.s
ul
v. sp
v.sp
var
vi
viď
vs
vyd
vz
xx
z. z
z.z
zák
zb
zdravot
zs
zz
)list";
    return list;
}

// Holds the listed words without the generated numerals, for callers that need to tell the two
// apart.
const WordSet &slovak_base_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(slovak_abbreviation_list()));
    return *set;
}

const WordSet &slovak_abbreviation_set()
{
    static const WordSet *set = [] {
        // Works on a copy, so the numerals never reach the base set, which other callers may
        // already hold by reference.
        auto *s = new WordSet(slovak_base_abbreviation_set());
        add_letter_numerals(*s);
        return s;
    }();
    return *set;
}

const WordSet &SlovakRules::abbreviations() const
{
    return slovak_abbreviation_set();
}

const std::array<std::string_view, 24> &slovak_months()
{
    // Twelve nominative forms, then the same months in the genitive, as dates use them. The size
    // is part of the type: a name added here needs the count raised in the header too.
    static constexpr std::array<std::string_view, 24> months = {
        "Janu\u00e1r", "Febru\u00e1r", "Marec", "Apr\u00edl", "M\u00e1j", "J\u00fan", "J\u00fal", "August",
        "September", "Okt\u00f3ber", "November", "December", "Janu\u00e1ra", "Febru\u00e1ra", "Marca",
        "Apr\u00edla", "M\u00e1ja", "J\u00fana", "J\u00fala", "Augusta", "Septembra", "Okt\u00f3bra",
        "Novembra", "Decembra"};
    return months;
}

bool SlovakRules::starts_like_continuation(std::string_view text) const
{
    return is_sentence_continuation(text, slovak_months().data(), slovak_months().size());
}

} // namespace segmenter
