#pragma once
// The grey texture tiled around a picture that does not fill its window.
#include <cstdint>
#include <memory>

namespace skyvale::engine {

struct Scene;

inline constexpr int32_t borderTileSize = 64;
// The borderTileSize square tile, drawn from the scene's generator and pool after a
// picture; empty when memory is short.
std::unique_ptr<uint8_t[]> makeBorderTile(Scene& scene);

} // namespace skyvale::engine
