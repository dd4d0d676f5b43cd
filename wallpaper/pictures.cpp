/*
 * Paints the plan's pictures in parallel and writes them out as image files with a title and a
 * recipe. paintAndWriteFiles runs the whole path: paintPictures fills the scenes, pointers to
 * their images are gathered, and writeWallpaperFile saves either one picture or a part of the
 * desktop composed from several. The scenes own the pixels, so they must stay as they are while
 * the pointers are in use. Failures come back as false with a message.
 */
#include "wallpaper/pictures.h"

#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "frontend/path_text.h"

#include "frontend/picture_recipe.h"
#include "frontend/safe_file.h"
#include "wallpaper/folder_files.h"
#ifdef SKYVALE_HAVE_PNG
#include "frontend/png_file.h"
#endif

namespace skyvale {

namespace {

// saveFile's status is 0 for success, else an errno value that strerror can word. The writer is
// handed over as a function that sends its bytes to the sink.
bool savePictureFile(const DibImage& image, const std::string& path, const std::string& title,
                     const std::string& recipe, std::string& error)
{
    int status;
#ifdef SKYVALE_HAVE_PNG
    const std::vector<PngText> text = {
        {"Title", title}, {"Software", std::string("Skyvale ") + SKYVALE_VERSION}, {"Skyvale", recipe}};
    status = saveFile(path, [&](const ByteSink& sink) { return writePng(image, text, sink); });
#else
    (void)title;
    (void)recipe;
    status = saveFile(path, [&](const ByteSink& sink) { return writeBmp(image, sink); });
#endif
    if (status != 0)
        error = "cannot write '" + path + "': " + std::strerror(status);
    return status == 0;
}

} // namespace

// The scenes are all allocated before a thread starts: the threads refer to the vector, which must
// not grow under them, and a lack of memory can then return with nothing running.
bool paintPictures(const WallpaperPlan& plan, std::vector<SceneHandle>& scenes, std::string& error)
{
    scenes.clear();
    for (const WallpaperPicture& p : plan.pictures) {
        SceneHandle scene = newScene(p.rect.width, p.rect.height);
        if (!scene) {
            error = "not enough memory for a " + std::to_string(p.rect.width) + " x " + std::to_string(p.rect.height) +
                    " picture";
            return false;
        }
        scenes.push_back(std::move(scene));
    }
    const auto paint = [&](size_t i) {
        int32_t n = plan.pictures[i].number;
        generateScene(*scenes[i], n);
    };
    std::vector<std::thread> painters;
    painters.reserve(scenes.size()); // so that only starting a thread can fail below
    std::vector<size_t> unstarted; // no thread to be had (a limit on processes): painted on this one
    for (size_t i = 0; i < scenes.size(); ++i) {
        try {
            painters.emplace_back(paint, i);
        } catch (const std::system_error&) {
            unstarted.push_back(i);
        }
    }
    // Left until the threads have been started, so that painting here runs alongside them instead
    // of holding them up.
    for (const size_t i : unstarted)
        paint(i);
    // Joined before any return, since destroying a thread that is still joinable ends the program.
    // The scenes may be read only from here on.
    for (std::thread& t : painters)
        t.join();
    for (size_t i = 0; i < scenes.size(); ++i)
        if (skippedSteps(*scenes[i])) {
            error = "picture " + std::to_string(plan.pictures[i].number) +
                    ": out of memory, a step of the picture could not be painted";
            return false;
        }
    return true;
}

bool writeWallpaperFile(const WallpaperPlan& plan, const std::vector<const DibImage*>& pictures,
                        const WallpaperFile& file, std::string& error)
{
    DibImage whole;
    const DibImage* image = nullptr;
    std::string title, recipe;
    // With a picture index the painted image is written as it is, without a copy. Otherwise
    // file.rect is an area of the desktop, composed into whole, which must live until the save at
    // the end.
    if (file.picture) {
        const WallpaperPicture& p = plan.pictures[*file.picture];
        image = pictures[*file.picture];
        title = "Skyvale " + std::to_string(p.number);
        recipe = pictureRecipe(p.number, p.rect.width, p.rect.height, RenderOptions{}.rendering);
    } else {
        if (!composeDesktop(plan, pictures, file.rect, whole, error))
            return false;
        image = &whole;
        title = file.rect == plan.desktop ? "Skyvale desktop" : "Skyvale desktop, part " + rectText(file.rect);
        // Pictures are joined by "; ", each with its place, as in "... at=1920x1080+0+0; ...
        // at=1280x1024+1920+0". A file that shows less than the desktop ends with its own area,
        // such as "; part=1280x1024+1920+0".
        for (const WallpaperPicture& p : plan.pictures)
            recipe += (recipe.empty() ? "" : "; ") +
                      pictureRecipe(p.number, p.rect.width, p.rect.height, RenderOptions{}.rendering) + " at=" +
                      rectText(p.rect);
        if (!(file.rect == plan.desktop))
            recipe += "; part=" + rectText(file.rect);
    }
    return savePictureFile(*image, file.path, title, recipe, error);
}

std::vector<std::string> fileNames(const std::vector<WallpaperFile>& files)
{
    std::vector<std::string> names;
    for (const WallpaperFile& f : files)
        names.push_back(pathText(fileSystemPath(f.path).filename()));
    return names;
}

bool paintAndWriteFiles(const WallpaperPlan& plan, const std::vector<WallpaperFile>& files, const std::string& folder,
                        std::vector<SceneHandle>& scenes, std::vector<const DibImage*>& pictures, std::string& error)
{
    if (!paintPictures(plan, scenes, error))
        return false;
    // The addresses stay valid as long as scenes is neither changed nor destroyed, which is why
    // the caller holds both vectors.
    pictures.clear();
    for (const SceneHandle& scene : scenes)
        pictures.push_back(&sceneImage(*scene));
    std::error_code ec;
    // Comes after the painting, so a picture that fails leaves the disk untouched. A folder that
    // already exists is no error.
    std::filesystem::create_directories(fileSystemPath(folder), ec);
    if (ec) {
        error = "cannot create folder '" + folder + "': " + ec.message();
        return false;
    }
    // The files finished so far, by name: when a later one fails, these are taken away again, so
    // no partial set stays behind.
    std::vector<std::string> written;
    for (const WallpaperFile& f : files) {
        if (!writeWallpaperFile(plan, pictures, f, error)) {
            removeFiles(folder, written);
            return false;
        }
        written.push_back(pathText(fileSystemPath(f.path).filename()));
    }
    return true;
}

} // namespace skyvale
