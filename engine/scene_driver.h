#pragma once
// The single entry point of the scene engine: an image number in, a picture in
// sceneImage out.
#include <atomic>
#include <cstdint>
#include <functional>

#include "engine/scene_buffers.h"

// Called with a step name after set-up ("setup"), after the composition draws
// ("compose") and after each layer that ran ("sky", "galaxy", "comet1", "suns",
// "bigplanet", "moons", "clouds", "comet2", "landscape").
using StepObserver = std::function<void(const char* step)>;

// The number -1 asks for a picture number made from the tick count: its low 15 bits
// rotated right by 5 within 15 bits.
int32_t imageNumberFromTicks(uint32_t ticks);

// The two draws after set-up that choose the optional layers: d (0..2) decides
// galaxy and planets, e whether the suns come before or after the planets.
struct Composition {
    int32_t d;
    int32_t e;
};
Composition drawComposition();

// Bit 0 of *cancelFlags, set by another thread, stops the picture at the next check.
void generateScene(int32_t& imageNumber, const std::atomic<int32_t>* cancelFlags = nullptr,
                   const StepObserver* observer = nullptr);
