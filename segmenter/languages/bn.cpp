/*
 * Builds one set from the Bengali letter names and the English abbreviations on first use; every
 * BengaliRules object returns a reference to that same set.
 */
#include "languages/bn.h"

namespace segmenter {

std::string_view bengali_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(এ
বি
সি
ডি
ঈ
এফ
জি
এইচ
আই
জে
কে
এল
এম
এন
ও
পি
কিউ
আর
এস
টি
ইউ
ভি
ডাবলিউ
এক্স
ওয়াই
জেড
)list";
    return list;
}

const WordSet &bengali_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_lists(bengali_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &BengaliRules::abbreviations() const
{
    return bengali_abbreviation_set();
}

} // namespace segmenter
