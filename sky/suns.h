#pragma once

namespace skyvale::engine {

struct Scene;
// One or two suns; also moves the planets aside.
void drawSuns(Scene& scene);

} // namespace skyvale::engine
