#pragma once

struct Scene;
// One or two suns; also moves the planets aside.
void drawSuns(Scene& scene);
