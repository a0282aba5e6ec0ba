// The converters on any bytes: UTF-8 made Shift-JIS in parts, cut where the
// input's first byte says, gives what the whole gives, and every Shift-JIS
// that it makes reads back as UTF-8 with nothing replaced but the marks it
// wrote for what had no form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "convert/utf8_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t cut = data[0] % (size - 1);
    const unsigned char* text = data + 1;
    const int length = static_cast<int>(size - 1);
    std::vector<unsigned char> whole(static_cast<std::size_t>(CP932_A_UTF8_BYTE * length));
    const cp932_part all = utf8_part_to_cp932(text, length, whole.data(), true);
    if (all.consumed != length || all.length > CP932_A_UTF8_BYTE * length)
        std::abort();

    std::vector<unsigned char> parts(whole.size() + 16);
    const cp932_part a = utf8_part_to_cp932(text, static_cast<int>(cut), parts.data(), false);
    if (static_cast<int>(cut) - a.consumed > 7)
        std::abort();  // more waits than a reader keeps
    std::vector<unsigned char> rest(text + a.consumed, text + length);
    const cp932_part b = utf8_part_to_cp932(rest.data(), static_cast<int>(rest.size()), parts.data() + a.length, true);
    if (a.length + b.length != all.length || a.replaced + b.replaced != all.replaced)
        std::abort();
    for (int k = 0; k < all.length; k++) {
        if (parts[static_cast<std::size_t>(k)] != whole[static_cast<std::size_t>(k)])
            std::abort();
    }

    std::vector<unsigned char> back(static_cast<std::size_t>(UTF8_A_CP932_BYTE * all.length + 1));
    const utf8_text u = cp932_to_utf8(whole.data(), all.length, back.data(), true);
    if (u.consumed != all.length || u.replaced != 0)
        std::abort();  // what the converter writes is code page 932 that has a Unicode form
    return 0;
}
