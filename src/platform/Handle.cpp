/*
 * Hands out handles from one static slot table. Slot 0 is reserved as the end mark of the free
 * list, and the table grows only when no freed slot is left. Free raises the slot's generation, so
 * old handles no longer match.
 */
#include "platform/Handle.h"

#include <cassert>

namespace mobrix {

std::vector<HandleTable::Slot> HandleTable::slots_(1);
uint32_t HandleTable::freeHead_ = 0;
size_t HandleTable::live_ = 0;

Handle HandleTable::Allocate(void* address, HandleKind kind) {
    uint32_t index = freeHead_;
    if (index != 0) {
        freeHead_ = slots_[index].nextFree;
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    s.address = address;
    s.kind = kind;
    s.nextFree = 0;
    ++live_;
    return Handle{index, s.generation};
}

void HandleTable::Free(Handle h) {
    assert(h.index < slots_.size() && slots_[h.index].generation == h.generation && "freeing a handle twice");
    Slot& s = slots_[h.index];
    s.address = nullptr;
    // Generation 0 is never handed out, so a default Handle{0,0} can never match a slot.
    if (++s.generation == 0) s.generation = 1;
    // The slot becomes the new list head, so the next Allocate takes it.
    s.nextFree = freeHead_;
    freeHead_ = h.index;
    --live_;
}

}  // namespace mobrix
