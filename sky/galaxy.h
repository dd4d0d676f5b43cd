#pragma once
// A tinted galaxy of glow sprites with spiral arms and a bright core.
void drawGalaxy();
