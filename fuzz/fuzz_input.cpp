// Fuzzes the input script reader (README "Input file"): any bytes are read and checked whole,
// answered with events or one line naming the file, never a crash or an exception.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "app/InputScript.h"

using namespace mobrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The default step and run length, then the longest run at the longest step.
    for (const auto& [dt, frames] :
         {std::pair{1.0 / 60, int64_t{600}}, std::pair{1.0, std::numeric_limits<int64_t>::max()}}) {
        InputScript script;
        const auto error = script.LoadText("in.json", text, dt, frames);
        if (error) {
            fuzz::Require(error->starts_with("in.json: "), "an error names the file");
            continue;
        }
        int64_t last = 0;
        for (const ScriptEvent& e : script.events()) {
            fuzz::Require(e.frame >= 1, "an event lands in frame 1 or later");
            fuzz::Require(e.frame == ScriptEvent::kNever || e.frame <= frames,
                          "an event lands in the run or never");
            fuzz::Require(e.frame >= last, "events come in frame order");
            last = e.frame;
        }
    }
    return 0;
}
