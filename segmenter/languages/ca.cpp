#include "languages/ca.h"

#include "languages/boundaries.h"

namespace segmenter {

std::string_view catalan_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(a.c
a
a/c
abr
adj
admón
aero
afmo
ago
almte
ambi
an
anfi
ante
anti
ap
apdo
archi
arci
arq
art
atte
auto
av
avda
bco
bi
bibl
bien
bis
bs. as
c.f
c.g
c
c/c
c/u
cap
cc.aa
cdad
cm
co
com
con
contra
cra
crio
cta
cuadri
cuasi
cuatri
cv
d.e.p
da
dcha
dcho
de
deci
dep
des
di
dic
dicc
dir
dis
dn
doc
dom
dpto
dr
dra
dto
ecto
ee
ej
en
endo
entlo
entre
epi
equi
esq
etc
ex
excmo
ext
extra
f.c
fca
fdo
febr
ff. aa
ff.cc
fig
fil
fra
g.p
g/p
geo
gob
gr
gral
grs
hemi
hetero
hiper
hipo
hnos
homo
hs
i
igl
iltre
im
imp
impr
impto
in
incl
infra
ing
inst
inter
intra
iso
izdo
izq
izqdo
j.c
jue
jul
jun
kg
km
lcdo
ldo
let
lic
ltd
lun
macro
mar
máx
may
mega
mg
micro
mié
min
mín
mini
mm
mono
mt
multi
n. del t
n.b
neo
no
nos
nov
ntra. sra
núm
oct
omni
p.a
p.d
p.ej
p.v.p
p
pág
págs
para
párr
párrf
pen
ph.d
ph
pluri
poli
pos
post
pp
ppal
pre
prev
pro
prof
prov
pseudo
ptas
pts
pza
q.e.g.e
q.e.p.d
q.e.s.m
re
reg
rep
retro
rr. hh
rte
s. a
s.a.r
s.e
s.l
s.r.c
s.r.l
s.s.s
s
s/n
sáb
sdad
seg
semi
sept
seudo
sig
sobre
sr
sra
sres
srta
sta
sto
sub
super
supra
t.v.e
tamb
tel
tfno
trans
tras
tri
ud
uds
ulter
ultra
un
uni
univ
uu
v.b
v.e
vd
vds
vice
vid
vie
vol
vs
vto
yuxta

)list";
    return list;
}

const WordSet &catalan_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(catalan_abbreviation_list()));
    return *set;
}

const WordSet &CatalanRules::abbreviations() const
{
    return catalan_abbreviation_set();
}

bool starts_with_continuation_pattern(std::string_view text)
{
    return CONTINUATION_REGEX().is_match(text);
}

bool CatalanRules::starts_like_continuation(std::string_view text) const
{
    return starts_with_continuation_pattern(text);
}

} // namespace segmenter
