#pragma once
// The moons and smaller planets, or the one giant body.
void drawMoons();
