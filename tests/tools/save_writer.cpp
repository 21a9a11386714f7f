// save_writer: a stand-in for the game writing its files, for scripts/killtest.sh. It keeps the
// store as the game does (PrefsStore, one file), or the reminder schedule (NotificationService),
// and writes without pause, saying on stdout which value each write that returned had, so a test
// that kills it knows what was acknowledged.
//
//     save_writer FILE FIRST             writes "k" = FIRST, FIRST+1, ... (and "CoinNo" beside it),
//                                        printing each k once SetInt has returned; stops only when killed
//     save_writer --check FILE           opens FILE as the game does, prints "k" and "LevelNo", and exits
//                                        0 when the file opened (a value that was no 32-bit integer may
//                                        have been dropped, nothing else may be said); 1 otherwise
//     save_writer --schedule FILE FIRST  the same for the schedule: one reminder titled "k<k>"
//     save_writer --check-schedule FILE  reads the schedule as the game does, prints its k, and exits 0
//                                        when it was read as it was (1 when it was set aside or unusable)
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/ComponentRegistry.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Prefs.h"
#include "platform/World.h"

namespace {

int Usage() {
    std::fputs(
        "usage: save_writer FILE FIRST | save_writer --check FILE | save_writer --schedule FILE FIRST | "
        "save_writer --check-schedule FILE\n",
        stderr);
    return 2;
}

bool Ack(int32_t k) {
    const std::string ack = std::to_string(k) + "\n";
    return ::write(1, ack.data(), ack.size()) == static_cast<ssize_t>(ack.size());
}

bool ParseK(const std::string& text, int32_t& k) {
    return std::from_chars(text.data(), text.data() + text.size(), k).ec == std::errc();
}

// The one line a save with a bad value may give: that value dropped, the rest kept.
bool OnlyDropped(const mobrix::Log& log) {
    for (const std::string& line : log.Lines()) {
        if (line.find(" is not a 32-bit integer; the game's default stands in") == std::string::npos)
            return false;
    }
    return true;
}

int Schedule(const char* file, int32_t k, bool check) {
    mobrix::ComponentRegistry registry;
    mobrix::PrefsStore prefs;
    mobrix::Log log;
    log.Quiet();
    mobrix::World world(registry, prefs, log);
    mobrix::NotificationService& reminders = mobrix::NotificationService::Install(world);
    if (reminders.KeepIn(file) || !log.Lines().empty()) {
        for (const std::string& line : log.Lines())
            std::fprintf(stderr, "%s\n", line.c_str());
        if (check) std::printf("-1\n");
        return 1;
    }
    if (check) {
        const auto& list = reminders.scheduled();
        int32_t saved = -1;
        if (list.size() == 1 && list[0].title.starts_with("k")) ParseK(list[0].title.substr(1), saved);
        std::printf("%d\n", saved);
        return list.size() <= 1 ? 0 : 1;
    }
    for (;; ++k) {
        reminders.CancelAll();
        mobrix::LocalNotification n;
        n.delayHours = 6;
        n.title = "k" + std::to_string(k);
        n.message = "Crash obstacles and beat everyone on your way";
        n.smallIcon = "icon_small";
        n.largeIcon = "icon_large";
        reminders.Schedule(std::move(n));
        reminders.Run();  // writes the changed schedule, as the end of a frame does
        if (reminders.writeFailure()) return 1;
        if (!Ack(k)) return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string first = argv[1];
    int32_t k = 0;
    if (first == "--schedule") return argc == 4 && ParseK(argv[3], k) ? Schedule(argv[2], k, false) : Usage();
    if (first == "--check-schedule") return argc == 3 ? Schedule(argv[2], 0, true) : Usage();
    if (argc != 3) return Usage();
    mobrix::Log log;
    log.Quiet();
    mobrix::PrefsStore prefs;
    if (first == "--check") {
        const bool opened = prefs.Open(argv[2], log);
        std::printf("%d %d\n", prefs.GetInt("k", -1), prefs.GetInt("LevelNo"));
        for (const std::string& line : log.Lines())
            std::fprintf(stderr, "%s\n", line.c_str());
        return opened && OnlyDropped(log) ? 0 : 1;
    }
    if (!ParseK(argv[2], k)) return Usage();
    if (!prefs.Open(argv[1], log) || !OnlyDropped(log)) return 1;
    log.Clear();
    for (;; ++k) {
        prefs.SetInt("k", k);
        prefs.SetInt("CoinNo", k % 1000);
        if (!log.Lines().empty()) return 1;
        // Acknowledged: this write returned, so it must survive any kill from now on.
        if (!Ack(k)) return 1;
    }
}
