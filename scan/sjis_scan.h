// Shift-JIS double-byte scanning: keeps the double-byte characters of a byte
// string and sorts one character into kanji, katakana or other.
//
// Nothing here validates Shift-JIS. A character is recognised by its first
// byte alone and whatever byte follows is taken as its second byte; the
// programs' outputs depend on exactly that, malformed input included.
#ifndef SCAN_SJIS_SCAN_H
#define SCAN_SJIS_SCAN_H

enum char_class {
    CLASS_KANJI = 0,
    CLASS_KATAKANA = 1,
    CLASS_OTHER = 2,
};

// The first bytes of the double-byte characters: two ranges. 0xF0 and
// above, which code page 932 uses for extension and user-defined
// characters, are deliberately not lead bytes.
constexpr unsigned char LEAD_LOW_MIN = 0x80;
constexpr unsigned char LEAD_LOW_MAX = 0x9F;
constexpr unsigned char LEAD_HIGH_MIN = 0xE0;
constexpr unsigned char LEAD_HIGH_MAX = 0xEF;

constexpr unsigned char KANJI_LEAD_MIN = 0x88;
constexpr unsigned char KATAKANA_LEAD = 0x83;
constexpr unsigned char KATAKANA_TRAIL_MIN = 40;   // forty decimal, below any valid trail byte
constexpr unsigned char KATAKANA_TRAIL_MAX = 150;  // 0x83 0x96 is the small ke
constexpr unsigned char LONG_VOWEL_FIRST = 0x81;   // the long-vowel mark is 0x81 0x5B
constexpr unsigned char LONG_VOWEL_SECOND = 0x5B;

// The byte that ends the input of the runs, as its real end does: 0xFF
// is no byte of Shift-JIS text, and no lead byte.
constexpr unsigned char END_MARKER = 0xFF;

// The marks that stand alone among the morphemes, all 0x81 and
// a second byte from 0x41 to 0x44; the two full stops end its utterances.
constexpr unsigned char MARK_FIRST = 0x81;
constexpr unsigned char IDEOGRAPHIC_COMMA = 0x41;      // 、
constexpr unsigned char IDEOGRAPHIC_FULL_STOP = 0x42;  // 。
constexpr unsigned char FULL_WIDTH_COMMA = 0x43;       // ，
constexpr unsigned char FULL_WIDTH_FULL_STOP = 0x44;   // ．
constexpr unsigned char MARK_SECOND_MIN = IDEOGRAPHIC_COMMA;
constexpr unsigned char MARK_SECOND_MAX = FULL_WIDTH_FULL_STOP;

constexpr bool is_lead_byte(unsigned char b)
{
    return (b >= LEAD_LOW_MIN && b <= LEAD_LOW_MAX) || (b >= LEAD_HIGH_MIN && b <= LEAD_HIGH_MAX);
}

constexpr bool is_kanji_lead(unsigned char a)
{
    return a >= KANJI_LEAD_MIN;
}

// The tests below combine with & and |, not && and ||: the filters classify
// every pair of their input, and a branch on the text would often guess
// wrong.
constexpr bool is_katakana_pair(unsigned char a, unsigned char b)
{
    return (a == KATAKANA_LEAD) & (b >= KATAKANA_TRAIL_MIN) & (b <= KATAKANA_TRAIL_MAX);
}

constexpr bool is_katakana_or_long_vowel(unsigned char a, unsigned char b)
{
    return is_katakana_pair(a, b) | ((a == LONG_VOWEL_FIRST) & (b == LONG_VOWEL_SECOND));
}

// One of the four marks "．", "。", "，" or "、".
constexpr bool is_mark_pair(unsigned char a, unsigned char b)
{
    return (a == MARK_FIRST) & (b >= MARK_SECOND_MIN) & (b <= MARK_SECOND_MAX);
}

// "．" or "。".
constexpr bool is_full_stop_pair(unsigned char a, unsigned char b)
{
    return a == MARK_FIRST && (b == FULL_WIDTH_FULL_STOP || b == IDEOGRAPHIC_FULL_STOP);
}

// The classes of the morpheme cut: the long-vowel mark is CLASS_OTHER, so katakana
// words are cut at it. A terminator position (a == 0) is CLASS_OTHER whatever b is.
constexpr char_class classify_pair(unsigned char a, unsigned char b)
{
    if (is_kanji_lead(a))
        return CLASS_KANJI;
    if (is_katakana_pair(a, b))
        return CLASS_KATAKANA;
    return CLASS_OTHER;
}

// The classes of the runs: the long-vowel mark belongs to katakana.
// Kanji and katakana exclude each other, so the class is CLASS_OTHER less
// two for kanji, less one for katakana: no branch on the text.
constexpr char_class classify_pair_kana_mark(unsigned char a, unsigned char b)
{
    static_assert(CLASS_OTHER - 2 == CLASS_KANJI && CLASS_OTHER - 1 == CLASS_KATAKANA, "the classes' numbers");
    int kanji = is_kanji_lead(a);
    int kana = is_katakana_or_long_vowel(a, b);
    return static_cast<char_class>(CLASS_OTHER - 2 * kanji - kana);
}

// The pairs that whole runs count as kanji beside the kanji themselves: the
// marks 仝, 々, 〆 and 〇 (0x81 0x57 to 0x5A), and the small katakana ヵ and
// ヶ (0x83 0x95 and 0x96), the counters of 一ヵ所 and 三ヶ月.
constexpr unsigned char KANJI_MARK_FIRST = 0x81;
constexpr unsigned char KANJI_MARK_SECOND_MIN = 0x57;
constexpr unsigned char KANJI_MARK_SECOND_MAX = 0x5A;
constexpr unsigned char COUNTER_KANA_SECOND_MIN = 0x95;
constexpr unsigned char COUNTER_KANA_SECOND_MAX = 0x96;

constexpr bool is_kanji_mark(unsigned char a, unsigned char b)
{
    return (a == KANJI_MARK_FIRST) & (b >= KANJI_MARK_SECOND_MIN) & (b <= KANJI_MARK_SECOND_MAX);
}

constexpr bool is_counter_kana(unsigned char a, unsigned char b)
{
    return (a == KATAKANA_LEAD) & (b >= COUNTER_KANA_SECOND_MIN) & (b <= COUNTER_KANA_SECOND_MAX);
}

// The classes of whole runs: those of the runs, with the marks and
// the counters above as kanji.
constexpr char_class classify_pair_whole(unsigned char a, unsigned char b)
{
    int kanji = int{is_kanji_lead(a)} | int{is_kanji_mark(a, b)} | int{is_counter_kana(a, b)};
    int kana = int{is_katakana_or_long_vowel(a, b)} & int{!is_counter_kana(a, b)};
    return static_cast<char_class>(CLASS_OTHER - 2 * kanji - kana);
}

// Copies the double-byte characters of in_bytes[0, byte_count) to out_pairs,
// two bytes each, and ends them with one zero byte. The byte after a lead
// byte is copied unexamined, even when it lies at index byte_count, so that
// byte must exist. out_pairs needs byte_count + 1 bytes, or byte_count + 2
// when the last counted byte is a lead byte that starts a pair.
void extract_double_bytes(unsigned char* out_pairs, const unsigned char* in_bytes, int byte_count);

#endif
