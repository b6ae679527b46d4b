/*
 * Builds the Portuguese abbreviation set once, from a word list plus generated numerals, and
 * serves it through the rules class.
 */
#include "languages/pt.h"

#include "languages/word_sets.h"

namespace segmenter {

std::string_view portuguese_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(Adj
Adm
Adv
Art
Ca
Capt
Cmdr
Col
Comdr
Con
Corp
Cpl
DR
DRA
Dr
Dra
Dras
Drs
Eng
Enga
Engas
Engos
Ex
Exo
Exmo
Fig
Gen
Hosp
Insp
Lda
MM
MR
MRS
MS
Maj
Mrs
Ms
Msgr
Op
Ord
Pfc
Ph
Prof
Pvt
Rep
Reps
Res
Rev
Rt
Sen
Sens
Sfc
Sgt
Sr
Sra
Sras
Srs
Sto
Supt
Surg
adj
adm
adv
art
cit
col
con
corp
cpl
dr
dra
dras
drs
eng
enga
engas
engos
ex
exo
exmo
fig
op
prof
sr
sra
sras
srs
sto
v
vs
i.e
rev
e.g
)list";
    return list;
}

const WordSet &portuguese_abbreviation_set()
{
    // The lambda lets the numerals go in while the set is still mutable; the static is published
    // only after it returns, so no caller sees a half-filled set.
    static const WordSet *set = [] {
        auto *s = new WordSet(word_set_from_list(portuguese_abbreviation_list()));
        add_letter_numerals(*s);
        return s;
    }();
    return *set;
}

const WordSet &PortugueseRules::abbreviations() const
{
    return portuguese_abbreviation_set();
}

} // namespace segmenter
