/*
 * Turns the events of one Wayland seat into calls of a single callback that ends the saver. The
 * seat announces its device classes, setCapabilities takes or drops the matching keyboard, pointer
 * and touch objects, and their listeners get the SaverInput as their data pointer. Key, button and
 * touch presses call inputSeen directly. Pointer events are first compared with an anchor, the
 * surface and position of the first entry, which the enter and motion handlers share.
 */
#include "wayland/saver_input.h"

#include <unistd.h>

#include <utility>

namespace skyvale {

namespace {

void onKeymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t)
{
    // The descriptor belongs to the client once received, so each keymap event would leak one if
    // it were not closed here.
    close(fd);
}
void onKeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onKeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
// Releases are ignored, so letting go of a key that was already down when the saver started does
// not end it.
void onKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t state)
{
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED)
        static_cast<SaverInput*>(data)->inputSeen();
}
void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
// The slots are matched by position and must stay in the protocol's event order. Events without an
// effect still need a function, because libwayland aborts on an event whose slot is null.
const wl_keyboard_listener keyboardListener = {onKeymap, onKeyboardEnter, onKeyboardLeave,
                                               onKey,    onModifiers,     onRepeatInfo};

void onPointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y)
{
    SaverInput& input = *static_cast<SaverInput*>(data);
    // The cursor image is undefined after each enter, so it has to be hidden every time, with that
    // event's serial.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0); // hidden
    const double px = wl_fixed_to_double(x);
    const double py = wl_fixed_to_double(y);
    // A null pointerSurface means there is no anchor yet, so this entry sets it and cannot end the
    // saver.
    if (!input.pointerSurface) {
        input.pointerSurface = surface;
        input.pointerX = px;
        input.pointerY = py;
    } else if (surface != input.pointerSurface || pointerMovedFar(input.pointerX, input.pointerY, px, py)) {
        input.inputSeen(); // it crossed to another output
    }
}
// The anchor is kept on leaving: coming back to the same surface is still measured from where the
// pointer first was.
void onPointerLeave(void*, wl_pointer*, uint32_t, wl_surface*) {}
void onMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    SaverInput& input = *static_cast<SaverInput*>(data);
    const double px = wl_fixed_to_double(x);
    const double py = wl_fixed_to_double(y);
    // Without an anchor, as after forgetSurface, motion cannot end the saver. The next enter sets
    // the surface and position together.
    if (!input.pointerSurface) {
        input.pointerX = px;
        input.pointerY = py;
        return;
    }
    // Measured from the anchor, not from the previous event, so slow drift adds up: from x = 100,
    // reaching 104 is tolerated and 105 ends the saver.
    if (pointerMovedFar(input.pointerX, input.pointerY, px, py))
        input.inputSeen();
}
void onButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t, uint32_t state)
{
    if (state == WL_POINTER_BUTTON_STATE_PRESSED)
        static_cast<SaverInput*>(data)->inputSeen();
}
void onAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void onPointerFrame(void*, wl_pointer*) {}
void onAxisSource(void*, wl_pointer*, uint32_t) {}
void onAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void onAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
void onAxisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener pointerListener = {onPointerEnter, onPointerLeave, onMotion,       onButton,
                                             onAxis,         onPointerFrame, onAxisSource,   onAxisStop,
                                             onAxisDiscrete, onAxisValue120};

void onTouchDown(void* data, wl_touch*, uint32_t, uint32_t, wl_surface*, int32_t, wl_fixed_t, wl_fixed_t)
{
    static_cast<SaverInput*>(data)->inputSeen();
}
void onTouchUp(void*, wl_touch*, uint32_t, uint32_t, int32_t) {}
void onTouchMotion(void*, wl_touch*, uint32_t, int32_t, wl_fixed_t, wl_fixed_t) {}
void onTouchFrame(void*, wl_touch*) {}
void onTouchCancel(void*, wl_touch*) {}
void onTouchShape(void*, wl_touch*, int32_t, wl_fixed_t, wl_fixed_t) {}
void onTouchOrientation(void*, wl_touch*, int32_t, wl_fixed_t) {}
const wl_touch_listener touchListener = {onTouchDown,   onTouchUp,    onTouchMotion,     onTouchFrame,
                                         onTouchCancel, onTouchShape, onTouchOrientation};

void onCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    static_cast<SaverInput*>(data)->setCapabilities(capabilities);
}
void onSeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener seatListener = {onCapabilities, onSeatName};

} // namespace

// The listeners keep this address, so the object must not move while the seat lives. The devices
// stay null until the first capabilities event is dispatched. The callback must not be empty,
// since calling an empty std::function throws.
SaverInput::SaverInput(wl_seat* seat_, std::function<void()> seen) : seat(seat_), inputSeen(std::move(seen))
{
    wl_seat_add_listener(seat, &seatListener, this);
}

SaverInput::~SaverInput()
{
    // The devices go first, while the seat can still be asked for its version.
    setCapabilities(0);
    // The release request exists from seat version 5; below that only the client's proxy can be
    // destroyed.
    wl_seat_get_version(seat) >= 5 ? wl_seat_release(seat) : wl_seat_destroy(seat);
}

// Without this, pointerSurface would dangle, and an entry on a new surface would count as a
// crossing and end the saver.
void SaverInput::forgetSurface(wl_surface* surface)
{
    if (pointerSurface == surface)
        pointerSurface = nullptr;
}

// A device class that goes (the last keyboard unplugged) makes its object inert: it is
// let go, and a new one taken when such a device comes back.
void SaverInput::setCapabilities(uint32_t capabilities)
{
    // The devices' release requests came with version 3, earlier than the seat's own.
    const bool releasable = wl_seat_get_version(seat) >= 3;
    // The mask is the whole present set, not a change. Testing the held object as well makes a
    // repeated mask harmless: nothing is taken twice or dropped twice.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboardListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && keyboard) {
        releasable ? wl_keyboard_release(keyboard) : wl_keyboard_destroy(keyboard);
        keyboard = nullptr;
    }
    if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && pointer) {
        releasable ? wl_pointer_release(pointer) : wl_pointer_destroy(pointer);
        pointer = nullptr;
        pointerSurface = nullptr; // a new pointer starts from where it enters
    }
    if ((capabilities & WL_SEAT_CAPABILITY_TOUCH) && !touch) {
        touch = wl_seat_get_touch(seat);
        wl_touch_add_listener(touch, &touchListener, this);
    } else if (!(capabilities & WL_SEAT_CAPABILITY_TOUCH) && touch) {
        releasable ? wl_touch_release(touch) : wl_touch_destroy(touch);
        touch = nullptr;
    }
}

} // namespace skyvale
