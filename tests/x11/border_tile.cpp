// Writes the border tile the engine makes after picture N at the catalogue size, as a
// binary PGM on standard output: what the classic layout repeats in the margin.
// Usage: x11_border_tile N
#include <cstdio>
#include <cstdlib>

#include "skyvale/skyvale.h"

using namespace skyvale;

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const SceneHandle scene = newScene();
    int32_t number = std::atoi(argv[1]);
    if (!scene)
        return 1;
    generateScene(*scene, number);
    const auto tile = makeBorderTile(*scene);
    if (!tile || skippedSteps(*scene) != 0)
        return 1;
    std::printf("P5\n%d %d\n255\n", borderTileSize, borderTileSize);
    return std::fwrite(tile.get(), 1, size_t(borderTileSize) * borderTileSize, stdout) ==
                   size_t(borderTileSize) * borderTileSize
               ? 0
               : 1;
}
