/*
 * Holds the picture's image, size, parameters and palette as globals; when the image cannot be
 * created, the new size is already stored but the bounds keep their old values.
 */
#include "engine/scene_buffers.h"

#include "engine/random.h"
#include "engine/scene_state.h"

DibImage sceneImage;
int32_t sceneWidth = 0;
int32_t sceneHeight = 0;
SceneState scene;
Palette palette;

int initSceneBuffers(int32_t width, int32_t height)
{
    sceneWidth = width;
    sceneHeight = height;
    buildSineTable();
    if (sceneImage.create(sceneWidth, sceneHeight) != 0)
        return -1;
    scene.xMin = 0;
    scene.yMin = 0;
    scene.xMax = width - 1;
    scene.yMax = height - 1;
    return 0;
}

int freeSceneBuffers()
{
    sceneImage.release();
    return 0;
}
