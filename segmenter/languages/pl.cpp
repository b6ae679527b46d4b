/*
 * Turns the Polish list into a set on first use and returns that same set from the rules class.
 */
#include "languages/pl.h"

namespace segmenter {

std::string_view polish_abbreviation_list()
{
    // In a raw string every character counts, so a blank or comment typed here becomes part of the
    // list.
    static constexpr std::string_view list =
        R"list(ags
alb
ang
aor
awest
bałt
bojkow
bret
brus
bsł
bułg
c.b.d.o
c.b.d.u
celt
chorw
cs
czakaw
czerw
czes
dłuż
dniem
dor
dubrow
duń
ekaw
fiń
franc
gal
germ
głuż
gniem
goc
gr
grudz
hebr
het
hol
I cont
ie
ikaw
irań
irl
islandz
itd
itd.
itp
jekaw
kajkaw
kasz
kirg
kwiec
łac
lip
listop
lit
łot
lp
maced
mar
młpol
moraw
n.e
nb.
ngr
niem
nord
norw
np
np.
ok.
orm
oset
osk
p.n
p.n.e
p.o
pazdz
pers
pie
pod red.
podhal
pol
połab
port
prekm
pskow
psł
R cont
rez
rom
rozdz.
rum
rus
rys.
sas
sch
scs
serb
sierp
śl
sła
słe
słi
słow
sp. z o.o
śrdniem
śrgniem
śrirl
stbułg
stind
stpol
stpr
str.
strus
stwniem
stycz
sztokaw
szwedz
t.
tj.
tłum.
toch
tur
tzn
ukr
ul
umbr
wed
węg
wlkpol
włos
wrzes
wyd.
zakarp
)list";
    return list;
}

const WordSet &polish_abbreviation_set()
{
    // No English abbreviations are joined in, unlike the Malayalam and Punjabi sets; one that
    // Polish text needs must be listed above.
    static const WordSet *set = new WordSet(word_set_from_list(polish_abbreviation_list()));
    return *set;
}

const WordSet &PolishRules::abbreviations() const
{
    return polish_abbreviation_set();
}

} // namespace segmenter
