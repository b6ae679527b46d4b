/*
 * Feeds English data into the shared boundary test. An abbreviation before a full stop holds a
 * boundary back, and a sentence starter in the text after it can lift that hold, so the two sets
 * work against each other in abbreviation_ends_sentence. After a run of marks the test also asks
 * about the pronoun I, which is a capital even inside a sentence and would otherwise look like a
 * new start.
 */
#include "languages/en.h"

#include "languages/boundaries.h"
#include "unicode_text.h"

namespace segmenter {

std::string_view english_sentence_starter_list()
{
    static constexpr std::string_view list =
R"list(// Function words and auxiliaries that open sentences. Used only as a one-way override: a starter after an abbreviation or an initial forces a boundary the abbreviation test would suppress; it never suppresses one.
// Proper nouns stay out of this list: they stand mid-sentence too often.
// "I" and "A" are left out as ambiguous.
// Every word has a capital initial: the lookup is case-sensitive.
About
According
Accordingly
Actually
Additionally
After
Again
All
Also
Although
Always
Among
An
And
Another
Any
Anyway
Apparently
Are
As
At
Back
Because
Before
Besides
Between
Both
But
By
Can
Cannot
Clearly
Coincidentally
Consequently
Conversely
Could
Dear
Despite
Did
Do
Does
Don't
During
Each
Early
Eight
Even
Eventually
Every
Everybody
Everyone
Except
Fifth
Finally
First
Following
For
Four
Fourth
From
Further
Furthermore
Generally
Given
Go
Great
Had
Has
Have
Having
He
Hence
Her
Here
His
How
However
If
In
Indeed
Initially
Instead
Is
It
Its
Just
Last
Later
Lately
Let
Like
Many
Maybe
Meanwhile
Might
More
Moreover
Most
Much
Must
My
Neither
Never
Nevertheless
New
Next
Ninth
No
None
Nonetheless
Nor
Not
Nothing
Now
Obviously
Of
Often
On
Once
One
Only
Or
Other
Others
Otherwise
Ought
Our
Over
Particularly
People
Perhaps
Please
Previous
Rarely
Rather
Recent
Recently
Right
Second
See
Seventh
Several
Shall
She
Shortly
Should
Similarly
Since
Sixth
So
Some
Sometimes
Soon
Specifically
Start
Still
Subsequently
Such
Suddenly
Take
Tenth
That
The
Their
Then
There
Thereafter
Therefore
These
They
Third
This
Those
Three
Through
Thus
To
Today
Tomorrow
Tonight
Two
Under
Unfortunately
Unlike
Until
Upon
Using
Usually
Was
We
Were
Well
What
Whatever
When
Whenever
Where
Whereas
Wherever
Whether
Which
Whichever
While
Whilst
Who
Whose
Why
Will
With
Within
Without
Would
Yes
Yesterday
Yet
You
Your
)list";
    return list;
}

const WordSet &english_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &english_sentence_starter_set()
{
    // The lambda fills the set before the static pointer is assigned, so the first caller, and a
    // thread waiting on it, sees a complete set.
    static const WordSet *set = [] {
        auto *s = new WordSet();
        extend_word_set_from_lines(*s, english_sentence_starter_list());
        return s;
    }();
    return *set;
}

const Regex &english_pronoun_i_regex()
{
    // ICU spells U+2019 as \x{2019}.
    static const Regex *re = new Regex("^\\s+I(?:[\\s'\\x{2019}]|$)");
    return *re;
}

bool starts_with_pronoun_i(std::string_view text)
{
    // ^\s+I(?:[\s'\x{2019}]|$), without running the pattern.
    const std::size_t n = leading_space_length(text);
    if (n == 0 || n >= text.size() || text[n] != 'I')
        return false;
    if (n + 1 == text.size())
        return true;
    const char32_t next = decode_at(text, n + 1);
    return is_white_space(next) || next == U'\'' || next == U'\u2019';
}

const WordSet &EnglishRules::abbreviations() const
{
    return english_abbreviation_set();
}

const WordSet &EnglishRules::sentence_starters() const
{
    return english_sentence_starter_set();
}

bool EnglishRules::starts_with_space_then_lowercase(std::string_view text) const
{
    return LanguageRules::starts_with_space_then_lowercase(text) || starts_with_pronoun_i(text);
}

} // namespace segmenter
