/*
 * Supplies the Russian abbreviation set and a test for text that continues a sentence, each built
 * on first use and then shared.
 */
#include "languages/ru.h"

namespace segmenter {

std::string_view russian_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(y.e
y
а
авт
адм.-терр
акад
в
вв
вкз
вост.-европ
г
гг
гос
гр
д
деп
дисс
дол
долл
ежедн
ж
жен
з
зап.-европ
зап
заруб
и
ин
иностр
инст
к
канд
кв
кг
куб
л.h
л.н
л
м
мин
моск
муж
н
нед
о
п
пгт
пер
пп
пр
просп
проф
р
руб
с
сек
см
спб
стр
т
тел
тов
тт
тыс
у.е
у
ул
ф
ч
)list";
    return list;
}

const WordSet &russian_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(russian_abbreviation_list()));
    return *set;
}

const WordSet &RussianRules::abbreviations() const
{
    return russian_abbreviation_set();
}

const Regex &russian_continuation_regex()
{
    // Looks at the first character only, and digits and a-z count as well: "5 руб" continues the
    // sentence, while "Москва" or text with a leading blank does not.
    static const Regex *re = new Regex("^[0-9a-z\u0430-\u044f]");
    return *re;
}

bool RussianRules::starts_like_continuation(std::string_view text) const
{
    return russian_continuation_regex().is_match(text);
}

} // namespace segmenter
