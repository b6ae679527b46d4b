/*
 * Supplies the German word data the shared boundary test asks for: the months are tried on the
 * text after a single mark, and the abbreviation set, built on first use, on the word before a
 * full stop.
 */
#include "languages/de.h"

#include "languages/boundaries.h"

namespace segmenter {

std::string_view german_abbreviation_list()
{
    // The pieces join into one text with an entry per line; the short literals between them leave
    // blanks after dr, ev and u.a.
    static constexpr std::string_view list =
        R"list(ä
Ä
adj
adm
adv
ao.univ.prof
art
ass.prof
ass
asst
b.a
b.s
bart
bldg
brig
bros
bse
buchst
bzgl
bzw
c.-à-d
ca
capt
chr
cmdr
co
col
comdr
con
corp
cpl
d.h
d.j
dergl
dgl
di
dipl.-ing
dkr
dr)list"
        "  \n"
        R"list(ens
etc
ev)list"
        " \n"
        R"list(evtl
ff
g.g.a
g.u
gen
ggf
gov
hon.prof
hon
hosp
i.f
i.h.v
ii
iii
insp
iv
ix
jun
k.o
kath
lfd
lt
ltd
m.e
mag
maj
med
messrs
mio
mlle
mm
mme
mr
mrd
mrs
ms
msgr
mwst
no
nos
nr
o.ä
o.univ.-prof
op
ord
pfc
ph
pp
prof
projektass
pvt
rep
reps
res
rev
rt
s
s.p.a
sa
sen
sens
sfc
sgt
sog
sogen
spp
sr
st
std
str)list"
        " \n"
        R"list(stud.ass
supt
surg
T
u.a)list"
        "  \n"
        R"list(u.ä
u.e
u.s.w
u.u
univ.-doz
univ.-prof
univ.ass
usf
usw
v
vgl
vi
vii
viii
vs
x
xi
xii
xiii
xiv
xix
xv
xvi
xvii
xviii
xx
z.b
z.t
z.z
z.zt
zt
zzt
)list";
    return list;
}

const WordSet &german_abbreviation_set()
{
    // Not deleted, so the returned reference also holds while other statics are destroyed at exit.
    static const WordSet *set = new WordSet(word_set_from_lists(german_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &GermanRules::abbreviations() const
{
    return german_abbreviation_set();
}

const std::array<std::string_view, 12> &german_months()
{
    static constexpr std::array<std::string_view, 12> months = {
        "Januar", "Februar", "M\u00e4rz", "April", "Mai", "Juni", "Juli", "August", "September", "Oktober", "November",
        "Dezember"};
    return months;
}

bool GermanRules::starts_like_continuation(std::string_view text) const
{
    // Replaces the base test, so its look for a comma behind quotes is not made here.
    return is_sentence_continuation(text, german_months().data(), german_months().size());
}

} // namespace segmenter
