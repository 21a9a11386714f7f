// Fuzzes the save file: any bytes as prefs.json. The store opens (moving a corrupt file aside) or
// works from memory; what it loads it saves again and reads back the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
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
