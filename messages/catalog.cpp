// Each text of the catalog in its two encodings: as written, in UTF-8, and
// in Shift-JIS, made from it here when the programs are built, a character
// at a time through the suite's one mapping of code page 932.
#include "messages/catalog.h"

#include <cstddef>

#include "convert/cp932.h"

// Not constexpr, and never defined: reached while a text is converted, it
// stops the build, and the compiler's note names the character's code
// point.
unsigned character_without_a_form(unsigned code_point);

namespace {

static_assert(static_cast<unsigned char>("あ"[0]) == 0xE3 && static_cast<unsigned char>("あ"[2]) == 0x82,
              "the compiler keeps the texts in UTF-8");

// Every character of a text has its form in code page 932, a pair of bytes
// beyond ASCII (no text uses half-width katakana).
constexpr unsigned sjis_code_of(unsigned code_point)
{
    const unsigned code = cp932_code_of(code_point);
    return code > 0xFF ? code : character_without_a_form(code_point);
}

// A sequence of two to four bytes, the texts being valid UTF-8.
constexpr unsigned code_point_at(const char* text, std::size_t* at)
{
    const unsigned char lead = static_cast<unsigned char>(text[*at]);
    const int continuations = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    unsigned code_point = lead & (0x3Fu >> continuations);
    for (int k = 1; k <= continuations; k++)
        code_point = code_point << 6 | (static_cast<unsigned char>(text[*at + static_cast<std::size_t>(k)]) & 0x3Fu);
    *at += static_cast<std::size_t>(continuations) + 1;
    return code_point;
}

// No character takes more bytes in Shift-JIS than in UTF-8.
template <std::size_t N>
struct sjis_text {
    char bytes[N];
};

template <std::size_t N>
constexpr sjis_text<N> sjis_of(const char (&text)[N])
{
    sjis_text<N> out = {};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < N;) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            out.bytes[o++] = text[i++];
            continue;
        }
        const unsigned code = sjis_code_of(code_point_at(text, &i));
        out.bytes[o++] = static_cast<char>(code >> 8);
        out.bytes[o++] = static_cast<char>(code & 0xFF);
    }
    return out;
}

#define MESSAGE(name, kind, programs, text, english) constexpr sjis_text<sizeof text> name##_SJIS = sjis_of(text);
#include "messages/catalog.def"
#undef MESSAGE

}  // namespace

const message_text MESSAGE_TEXTS[MESSAGE_COUNT] = {
#define MESSAGE(name, kind, programs, text, english) {KIND_##kind, text, name##_SJIS.bytes, english},
#include "messages/catalog.def"
#undef MESSAGE
};
