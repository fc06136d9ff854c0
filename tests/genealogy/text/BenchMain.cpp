// text_bench: the speed figures of genealogy/text. With no argument every
// benchmark runs; "era" or "parser" runs one of them.

#include <cstdio>
#include <cstring>

int RunEraBench();
int RunParserBench();

int main(int argc, char** argv)
{
    bool all = argc < 2;
    int result = 0;
    if (all || std::strcmp(argv[1], "era") == 0)
        result |= RunEraBench();
    if (all)
        std::printf("\n");
    if (all || std::strcmp(argv[1], "parser") == 0)
        result |= RunParserBench();
    return result;
}
