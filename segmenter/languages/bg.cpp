/*
 * Turns the Bulgarian list, one entry per line, into a set on first use and serves it through the
 * rule class.
 */
#include "languages/bg.h"

namespace segmenter {

std::string_view bulgarian_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(p.s
акад
ал
б.р
б.ред
бел.а
бел.пр
бр
бул
в
вж
вкл
вм
вр
г
ген
гр
дж
дм
доц
др
ем
заб
зам
инж
к.с
кв.м
кв
кг
км
кор
куб.м
куб
л
лв
м.г
м
мин
млн
млрд
мм
н.с
напр
пл
полк
проф
р
рис
с
св
сек
см
сп
срв
ст
стр
т.г
т.е
т.н
т.нар
т
табл
тел
у
ул
фиг
ха
хил
ч
чл
щ.д
)list";
    return list;
}

const WordSet &bulgarian_abbreviation_set()
{
    // Allocated once and never deleted, so returned references stay valid even while other static
    // objects are destroyed.
    static const WordSet *set = new WordSet(word_set_from_list(bulgarian_abbreviation_list()));
    return *set;
}

const WordSet &BulgarianRules::abbreviations() const
{
    return bulgarian_abbreviation_set();
}

} // namespace segmenter
