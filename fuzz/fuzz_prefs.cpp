// Fuzzes the save file: any bytes as prefs.json. The store opens (moving a file that is no JSON
// object aside, dropping only a bad value from one that is) or works from memory; what it loads it
// saves again and reads back the same.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "platform/JsonText.h"
#include "platform/Log.h"
#include "platform/Prefs.h"

using namespace mobrix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::FuzzFolder scratch("mobrix-fuzz-prefs");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    const auto file = scratch / "prefs.json";
    fuzz::WriteBytes(file, data, size);

    Log log;
    log.Quiet();
    PrefsStore prefs;
    const bool opened = prefs.Open(file, log);
    fuzz::Require(log.Lines().size() <= 1, "one line at most about the file");
    // A file that is a JSON object is never set aside: each value that is a 32-bit integer is kept.
    std::string problem;
    const auto doc = ParseJsonText(std::string(reinterpret_cast<const char*>(data), size), problem);
    if (opened && doc && doc->is_object()) {
        fuzz::Require(!std::filesystem::exists(scratch / "prefs.json.corrupt"),
                      "an object is never set aside");
        for (const auto& [key, value] : doc->items()) {
            if (value.is_number_integer() && value >= INT32_MIN && value <= INT32_MAX)
                fuzz::Require(prefs.HasKey(key) && prefs.GetInt(key) == value.get<int64_t>(),
                              "every good value is kept");
        }
    }
    const std::string loaded = prefs.ToJson();
    prefs.SetInt("mobrix.fuzz", 1);
    prefs.SetInt("mobrix.fuzz", 2);
    if (!opened) return 0;

    Log again;
    again.Quiet();
    PrefsStore reread;
    fuzz::Require(reread.Open(file, again), "a file the store wrote opens");
    fuzz::Require(again.Lines().empty(), "a file the store wrote is not corrupt");
    fuzz::Require(reread.ToJson() == prefs.ToJson(), "what was saved reads back the same");
    (void)loaded;
    return 0;
}
