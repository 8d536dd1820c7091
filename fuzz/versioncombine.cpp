// Arbitrary bytes as the module catalogue, read with and without the lower-case flag. Nothing may
// crash, every stored key must be found again, and a failed parse must leave the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/UpdateModuleTable.h"

namespace {

const char kKnown[] = "<m><module key=\"Known\"/></m>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    for (int lowerCase = 0; lowerCase < 2; ++lowerCase) {
        UpdateModuleTable table(lowerCase);
        if (table.Parse(kKnown, sizeof kKnown - 1) != 1) std::abort();
        if (table.Parse(text, size) == 0) {
            if (table.Count() != 1 || table.Find("Known") == nullptr) std::abort();
            continue;
        }
        for (const auto& [key, task] : table.Tasks()) {
            if (!key.empty() && table.Find(key) != task.get()) std::abort();
            UpdateModuleTask copy = *task;
            std::vector<UpdateModuleResult> results;
            copy.CollectResults(results);
            if (results.size() != 1 + copy.SubModules().size()) std::abort();
            copy.SetResult(key, 0, "");
            if (!key.empty() && copy.Main().done != 1) std::abort();
        }
    }
    return 0;
}
