// Journal: the in-memory records the simulated services keep for tests and tools to read (the
// sounds played, the vibration pulses, the analytics calls sent, the ad calls). A session can
// last for days, so each keeps only its most recent entries: once it holds twice kJournalKeep,
// the oldest are dropped down to kJournalKeep (in one go, so a record costs O(1) on average).
// What goes to a file or the log is not affected: only these copies in memory are.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

namespace mobrix {

inline constexpr size_t kJournalKeep = 4096;

template <class T>
void KeepRecent(std::vector<T>& journal) {
    if (journal.size() < 2 * kJournalKeep) return;
    journal.erase(journal.begin(), journal.end() - static_cast<std::ptrdiff_t>(kJournalKeep));
}

}  // namespace mobrix
