/*
 * Supplies the Finnish abbreviations, without joining the English ones, and a month table; the
 * shared boundary test tries the months on the text after a single mark before it looks up the
 * word before a full stop.
 */
#include "languages/fi.h"

#include "languages/boundaries.h"

namespace segmenter {

std::string_view finnish_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(A
B
C
D
E
F
G
H
I
J
K
L
M
N
O
P
Q
R
S
T
U
V
W
X
Y
Z
Å
Ä
Ö
// List of titles.
// These are often followed by upper-case names but do not indicate sentence breaks
alik
alil
amir
apul
apul.prof
arkkit
ass
assist
dipl
dipl.arkkit
dipl.ekon
dipl.ins
dipl.kielenk
dipl.kirjeenv
dipl.kosm
dipl.urk
dos
Dr
erikoiseläinl
erikoishammasl
erikoisl
erikoist
ev.luutn
evp
fil
ft
hallinton
hallintot
hammaslääket
jatk
jääk
kansaned
kapt
kapt.luutn
kenr
kenr.luutn
kenr.maj
kers
kirjeenv
kom
kom.kapt
komm
konst
korpr
luutn
maist
maj
Mr
Mrs
Ms
M.Sc
neuv
nimim
Ph.D
prof
puh.joht
pääll
res
san
siht
suom
sähköp
säv
toht
toim
toim.apul
toim.joht
toim.siht
tuom
ups
vänr
vääp
ye.ups
ylik
ylil
ylim
ylimatr
yliop
yliopp
ylip
yliv
// misc - odd period-ending items that NEVER indicate breaks (p.m. does NOT fall
// into this category - it sometimes ends a sentence)
e.g
ent
esim
huom
i.e
ilm
l
mm
myöh
nk
nyk
par
po
t
v
)list";
    return list;
}

const WordSet &finnish_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(finnish_abbreviation_list()));
    return *set;
}

const WordSet &FinnishRules::abbreviations() const
{
    return finnish_abbreviation_set();
}

const std::array<std::string_view, 12> &finnish_months()
{
    static constexpr std::array<std::string_view, 12> months = {
        "tammikuu", "helmikuu", "maaliskuu", "huhtikuu", "toukokuu", "kes\u00e4kuu", "hein\u00e4kuu", "elokuu",
        "syyskuu", "lokakuu", "marraskuu", "joulukuu"};
    return months;
}

bool FinnishRules::starts_like_continuation(std::string_view text) const
{
    // Words starting with a lower-case ASCII letter already match the shared continuation pattern,
    // so the table matters for a capitalised month: "1. Tammikuu" is held together, while the
    // inflected "Tammikuussa" is a different word and finds no entry.
    return is_sentence_continuation(text, finnish_months().data(), finnish_months().size());
}

} // namespace segmenter
