/*
 * Reduces mouse and touch events to one pointer by tracking who holds it. A Down claims the
 * pointer only when nobody holds it, and Move and Up count only from the holder. Refused events
 * return false before they reach the tracker or the last position.
 */
#include "platform/Input.h"

namespace mobrix {

bool PointerArbiter::Feed(const PointerEvent& e) {
    if (e.device == PointerDevice::Mouse) {
        switch (e.phase) {
            case PointerPhase::Down:
                if (held()) return false;
                mouseDown_ = true;
                pointer_.Down(e.at);
                break;
            case PointerPhase::Move:
                if (!mouseDown_) return false;
                pointer_.Move(e.at);
                break;
            case PointerPhase::Up:
                if (!mouseDown_) return false;
                mouseDown_ = false;
                pointer_.Up(e.at);
                break;
        }
    } else {
        if (e.phase == PointerPhase::Down) {
            if (held()) return false;
            finger_ = e.finger;
            pointer_.Down(e.at);
        } else {
            // An empty finger_ equals no id, so a finger whose Down was refused stays ignored
            // until it lifts.
            if (finger_ != e.finger) return false;
            if (e.phase == PointerPhase::Move) {
                pointer_.Move(e.at);
            } else {
                finger_.reset();
                pointer_.Up(e.at);
            }
        }
    }
    lastAt_ = e.at;
    return true;
}

bool PointerArbiter::LoseFocus() {
    if (!held()) return false;
    mouseDown_ = false;
    finger_.reset();
    pointer_.Up(lastAt_);
    return true;
}

}  // namespace mobrix
