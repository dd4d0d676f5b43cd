#pragma once
// The text a saved picture carries to say how to make it again (the PNG `Skyvale` chunk):
// "image=N size=WxH", and at another size than the catalogue's how it was painted.
// Files of version 1.1 carry no rendering: theirs is the recipe at that size.
#include <cstdint>
#include <string>

#include "skyvale/skyvale.h"

namespace skyvale {

inline std::string pictureRecipe(int32_t imageNumber, int32_t width, int32_t height,
                                 SizedRendering rendering = SizedRendering::composition)
{
    std::string text = "image=" + std::to_string(imageNumber) + " size=" + std::to_string(width) + "x" +
                       std::to_string(height);
    if (width != catalogueWidth || height != catalogueHeight)
        text += rendering == SizedRendering::recipe ? " rendering=recipe" : " rendering=composition";
    return text;
}

} // namespace skyvale
