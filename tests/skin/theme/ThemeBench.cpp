// Speed figures of the theme data against the goals they serve: mapping and
// parsing the embedded theme (under 5 ms), a cached property query (under
// 100 ns), a miss through all fallbacks (under 2 us), a warm refresh of the
// metrics and of the palette (under 1 ms each), and the bytes of the module
// and of the property store. A program to run by hand (scripts/bench.sh
// theme), not a test.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "skin/theme/SkinColors.h"
#include "skin/theme/SkinMetrics.h"
#include "skin/theme/SkinSchema.h"
#include "skin/theme/SkinThemeData.h"
#include "skin/theme/ThemeResources.h"
#include "skin/theme/ThemeTestSupport.h"
#include "support/TestSupport.h"

namespace {

using testsupport::NowSeconds;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

size_t StoreBytes(const SkinSchema& schema) {
    using Map = decltype(schema.properties);
    size_t bytes = schema.properties.tableSize * sizeof(void*);
    const size_t nodes = (schema.properties.GetCount() + 9) / 10 * 10;
    bytes += nodes * sizeof(Map::Node);
    for (auto* node = schema.properties.GetStartPosition(); node; node = schema.properties.GetNextNode(node)) {
        const ThemeValue* value = node->value;
        bytes += sizeof(ThemeValue);
        if (value->type == ThemeValueString) bytes += (wcslen(value->text) + 1) * sizeof(wchar_t);
        if (value->type == ThemeValueFont) bytes += sizeof(LOGFONTW);
    }
    return bytes;
}

}  // namespace

int main() {
    // This program carries the theme module as the program does.
    const std::vector<BYTE> module = themetest::ResourceBytes(L"SKIN", 217);
    if (module.empty()) {
        std::printf("theme_bench: the theme module is missing\n");
        return 1;
    }

    std::vector<double> loads;
    for (int run = 0; run < 100; ++run) {
        const double start = NowSeconds();
        SkinSchema* schema = themetest::LoadModuleTheme(module);
        loads.push_back(NowSeconds() - start);
        if (!schema) {
            std::printf("theme_bench: the theme does not load\n");
            return 1;
        }
        schema->Release();
    }
    SkinSchema* schema = themetest::LoadModuleTheme(module);
    std::printf("map + parse the theme:      %8.3f ms median, %.3f ms best (goal < 5 ms); %d properties\n",
                Median(loads) * 1e3, *std::min_element(loads.begin(), loads.end()) * 1e3,
                schema->properties.GetCount());

    // A query that the handle answers from its cache.
    SkinThemeData* button = schema->OpenThemeData(L"Button");
    const int kQueries = 2000000;
    volatile int sink = 0;
    button->GetColor(1, 2, 3803, 0);
    double start = NowSeconds();
    for (int i = 0; i < kQueries; ++i) sink = sink + static_cast<int>(button->GetColor(1, 2, 3803, 0));
    const double cached = (NowSeconds() - start) / kQueries;
    std::printf("cached query:               %8.1f ns (goal < 100 ns)\n", cached * 1e9);

    // A property no section gives, asked with a part and a state: all five
    // keys are looked up.
    const int kMisses = 1000000;
    start = NowSeconds();
    for (int i = 0; i < kMisses; ++i)
        sink = sink + (schema->FindProperty(7, 1 + (i & 3), 1 + (i & 3), 3816) != nullptr);
    const double miss = (NowSeconds() - start) / kMisses;
    std::printf("miss through all fallbacks: %8.1f ns (goal < 2000 ns)\n", miss * 1e9);

    // Warm refreshes.
    std::vector<double> metrics, colors;
    schema->metrics->Refresh();
    SkinColors::Instance().Refresh();
    for (int run = 0; run < 200; ++run) {
        start = NowSeconds();
        schema->metrics->Refresh();
        metrics.push_back(NowSeconds() - start);
        start = NowSeconds();
        SkinColors::Instance().Refresh();
        colors.push_back(NowSeconds() - start);
    }
    std::printf("SkinMetrics::Refresh warm:  %8.3f ms median (goal < 1 ms)\n", Median(metrics) * 1e3);
    std::printf("SkinColors::Refresh warm:   %8.3f ms median (goal < 1 ms)\n", Median(colors) * 1e3);

    std::printf("module bytes:               %8lu\n", static_cast<unsigned long>(module.size()));
    std::printf("property store bytes:       %8zu\n", StoreBytes(*schema));
    schema->Release();
    return sink == 42 ? 1 : 0;
}
