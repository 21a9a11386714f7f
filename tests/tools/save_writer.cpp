// save_writer: a stand-in for the game writing its save, for scripts/killtest.sh. It keeps the
// store as the game does (PrefsStore, one file) and writes without pause, saying on stdout which
// value each write that returned had, so a test that kills it knows what was acknowledged.
//
//     save_writer FILE FIRST    writes "k" = FIRST, FIRST+1, ... (and "CoinNo" beside it), printing
//                               each k once SetInt has returned; stops only when killed
//     save_writer --check FILE  opens FILE as the game does, prints "k", and exits 0 when the file
//                               opened as it was (1 when it was corrupt or could not be used)
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Log.h"
#include "platform/Prefs.h"

namespace {

int Usage() {
    std::fputs("usage: save_writer FILE FIRST | save_writer --check FILE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    mobrix::Log log;
    log.Quiet();
    mobrix::PrefsStore prefs;
    const std::string first = argv[1];
    if (first == "--check") {
        const bool opened = prefs.Open(argv[2], log);
        std::printf("%d\n", prefs.GetInt("k"));
        for (const std::string& line : log.Lines())
            std::fprintf(stderr, "%s\n", line.c_str());
        return opened && log.Lines().empty() ? 0 : 1;
    }
    int32_t k = 0;
    const std::string from = argv[2];
    if (std::from_chars(from.data(), from.data() + from.size(), k).ec != std::errc()) return Usage();
    if (!prefs.Open(argv[1], log) || !log.Lines().empty()) return 1;
    for (;; ++k) {
        prefs.SetInt("k", k);
        prefs.SetInt("CoinNo", k % 1000);
        if (!log.Lines().empty()) return 1;
        // Acknowledged: this write returned, so it must survive any kill from now on.
        const std::string ack = std::to_string(k) + "\n";
        if (::write(1, ack.data(), ack.size()) != static_cast<ssize_t>(ack.size())) return 1;
    }
}
