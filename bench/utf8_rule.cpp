// How many lines of standard input the rule takes for UTF-8, and the first
// few of them by number: the measure of the rule on a text.
#include <cstdio>
#include <string>

#include "scan/utf8_lines.h"

int main()
{
    constexpr int SHOWN = 5;
    long long lines = 0, taken = 0;
    std::string line;
    for (int c = std::getchar();; c = std::getchar()) {
        if (c != EOF && c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        if (c == EOF && line.empty())
            break;
        lines++;
        if (line_looks_utf8(reinterpret_cast<const unsigned char*>(line.data()), static_cast<int>(line.size()))) {
            if (++taken <= SHOWN)
                std::printf("line %lld looks like UTF-8\n", lines);
        }
        line.clear();
        if (c == EOF)
            break;
    }
    std::printf("%lld lines, %lld taken for UTF-8\n", lines, taken);
    return 0;
}
