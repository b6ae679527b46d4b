/*
 * Supplies the Kazakh abbreviations and replaces two base tests. last_word picks the word before a
 * mark that the shared code looks up in the abbreviation set, so the way it cuts decides which
 * entries can match. The continuation test looks the other way, at the text after a single mark,
 * and is asked first.
 */
#include "languages/kk.h"

#include "unicode_text.h"

namespace segmenter {

std::string_view kazakh_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(afp
anp
atp
aбб
bae
bg
bp
cam
cctv
cd
cez
cgi
cnpc
dvd
eiti
epo
er
farc
fbi
gp
gps
has
hiv
hrh
http
icu
idf
imd
ime
ip
iso
kaz
kpa
kpo
kz
mgm
mri
nasa
nba
nbc
nds
ohl
omlt
pda
pkk
ppm
psm
psp
raf
rss
rtl
sas
sme
sms
tnt
udf
uefa
usb
utc
x
zdf
а.
аақ
авг.
аек
ак
акад.
акср
акцион.
ақ
ақш
амт
англ
аөсшк
апр.
апр
аум.
аф
ацат
әқбк
әөк
әч
б. з. б.
б. з. д.
б. т.
б. э. д.
б.б.
ббс
биікт.
биол.
биохим
бмтрк
боак
бө
бсн
бта
бұұ
бхооо
вич
всоонл
г
геогр.
геол.
гленкор
гсбп
гсдп
гулаг
гэс
ғ. с.
ғ.
дек.
дк
днқ
дсұ
еақк
еаэы
еқыұ
ембімұнайгаз
ео
еуразэқ
еуроодақ
еұу
еэы
ж.
жж.
жіө
жко
жкт
жққ
жоо
жсдп
жск
жтсх
жхл
жшс
жэк
зоо
и.
инта
исаф
іім
камаз
кг
кгб
кеу
кимеп
км
км²
км³
кмс
кокп
кота
кср
ксро
кту
кхдр
қ.
қазатомпром
қазкср
қазмұнайгаз
қазпошта
қазтаг
қазұу
қк
қкп
ққс
қмдб
қр
қхр
лат.
м.
м
м²
м³
магатэ
маж
май.
максам
мб
мбф
мвт
мемдум
мемл
мин
мқо
млн
млрд
мм.
мм
мр
мсоп
мт
мтк
мыс.
наса
нато
нквд
нояб.
нұсжп
оар
обб
обл.
огпу
оеб
окт.
оңт.
опек
өгк
өзенмұнайгаз
өұқ
өф
пәк
пед.
пиқ
р.
ржмб
ркфср
рлдп
рнқ
рсфср
ртж
руб
рф
рфкп
с.
с.ш.
сбд
сбл
свс
сву
сду
сент.
сес
см
снпс
солт.
сооно
спбму
сср
ссро
ссс
ссср
сэс
т. б.
т. с. с.
т.
т.с.с
т
тв
тереңд.
тех.
тж
тжқ
тим
тмд
төм.
тр
трлн
тэц
уаз
уефа
ук
ұқк
ұқшұ
февр.
фкққ
фққ
фсб
хвқ
хдо
хдп
хим.
хқко
хтқо
цас
цтп
ш.
ш.б.
шұар
шыұ
экон.
экспо
эқк
эөкк
эыдұ
юнеско
янв.
А
М
Т
)list";
    return list;
}

const WordSet &kazakh_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(kazakh_abbreviation_list()));
    return *set;
}

const WordSet &KazakhRules::abbreviations() const
{
    return kazakh_abbreviation_set();
}

const Regex &kazakh_continuation_regex()
{
    // A capital is a word character that \W* cannot pass, so " ол" matches and " Ол" does not.
    static const Regex *re = new Regex("^\\W*[0-9a-z\u0430-\u044f]");
    return *re;
}

std::string_view KazakhRules::last_word(std::string_view text) const
{
    // The last non-empty piece between White_Space and ".": unlike the
    // default, a "/" stays inside the word (km/h) and trailing separators are
    // skipped. The word itself is bounded like the default's.
    auto separator = [](char32_t c) { return c == U'.' || is_white_space(c); };
    std::size_t end = text.size();
    // Moves end back over trailing blanks and full stops: "60 км/сағ. " leaves end right after the
    // ғ. Text made up of separators alone brings end to 0 and gives an empty word.
    while (end > 0) {
        std::size_t prev = 0;
        if (!separator(decode_before(text, end, &prev)))
            break;
        end = prev;
    }
    // The limit is counted from the end of the word, not of the text, so skipped separators do not
    // use it up.
    const std::size_t floor = end > kWordScanLimit ? end - kWordScanLimit : 0;
    std::size_t start = end;
    while (start > 0) {
        std::size_t prev = 0;
        // A character that would begin before floor is left out whole, so start stays on a
        // character boundary.
        if (separator(decode_before(text, start, &prev)) || prev < floor)
            break;
        start = prev;
    }
    return text.substr(start, end - start);
}

bool KazakhRules::starts_like_continuation(std::string_view text) const
{
    return kazakh_continuation_regex().is_match(text);
}

} // namespace segmenter
