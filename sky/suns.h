#pragma once
// One or two suns; also moves the planets aside.
void drawSuns();
