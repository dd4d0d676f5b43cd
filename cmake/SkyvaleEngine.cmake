# Include roots, one a source folder: build/include-roots/<folder> holds a link named
# <folder> to it, so that "<folder>/file.h" resolves only where that root is given. Each
# target is given the roots of the floors it stands on and of its own folder: an include
# that reaches up, sideways or into another floor's internals names no file
# (scripts/check-shape shows it). New files in a folder need nothing here.
function(skyvale_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  if(NOT EXISTS ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()
foreach(folder engine sky planets landscape driver frontend cli wallpaper windows x11 wayland web)
  skyvale_include_root(${folder} SKYVALE_ROOT_${folder})
endforeach()

# The scene engine, one static library per floor so that a floor's tests build and
# link without the floors above it: skyvale_core (engine/: image, random sources,
# grey maps, BMP, set-up, the ellipse primitives), the layers (skyvale_sky,
# skyvale_planets, skyvale_landscape), and skyvale_engine (driver/: the driver and the
# public face in include/skyvale/), which is the whole engine.
foreach(part core sky planets landscape)
  if(part STREQUAL "core")
    set(dir engine)
  else()
    set(dir ${part})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_library(skyvale_${part} STATIC ${sources})
  target_include_directories(skyvale_${part} PRIVATE ${SKYVALE_ROOT_${dir}})
endforeach()
target_include_directories(skyvale_core PUBLIC ${SKYVALE_ROOT_engine})
target_link_libraries(skyvale_sky PUBLIC skyvale_core)
target_link_libraries(skyvale_planets PUBLIC skyvale_core)
target_link_libraries(skyvale_landscape PUBLIC skyvale_core)

# The face is all the floors above see of the engine: include/skyvale/, and of engine/ only
# the value types it hands out (the image, its BMP file, the border tile, a picture's
# parameters). A front end that includes any other engine header names no file.
set(SKYVALE_ROOT_face ${CMAKE_BINARY_DIR}/include-roots/face)
if(NOT EXISTS ${SKYVALE_ROOT_face}/skyvale)
  file(MAKE_DIRECTORY ${SKYVALE_ROOT_face})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/include/skyvale ${SKYVALE_ROOT_face}/skyvale SYMBOLIC)
endif()
foreach(header bmp_file.h border_tile.h dib_image.h scene_state.h)
  if(NOT EXISTS ${SKYVALE_ROOT_face}/engine/${header})
    file(MAKE_DIRECTORY ${SKYVALE_ROOT_face}/engine)
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/engine/${header} ${SKYVALE_ROOT_face}/engine/${header} SYMBOLIC)
  endif()
endforeach()
file(GLOB SKYVALE_DRIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/driver/*.cpp)
add_library(skyvale_engine STATIC ${SKYVALE_DRIVER_SOURCES})
target_include_directories(skyvale_engine PUBLIC ${SKYVALE_ROOT_face}
  PRIVATE ${SKYVALE_ROOT_driver} ${SKYVALE_ROOT_sky} ${SKYVALE_ROOT_planets} ${SKYVALE_ROOT_landscape})
target_link_libraries(skyvale_engine PRIVATE skyvale_core skyvale_sky skyvale_planets skyvale_landscape)

# What the front ends share: saving files safely (the POSIX or the Win32 way), contact
# sheets, where the classic picture and its border tiles go in a window, the savers'
# picture numbers, and what the program's commands say alike.
if(WIN32)
  set(SKYVALE_SAFE_FILE ${CMAKE_SOURCE_DIR}/frontend/safe_file_win32.cpp)
else()
  set(SKYVALE_SAFE_FILE ${CMAKE_SOURCE_DIR}/frontend/safe_file_posix.cpp)
endif()
add_library(skyvale_frontend STATIC ${SKYVALE_SAFE_FILE} ${CMAKE_SOURCE_DIR}/frontend/contact_sheet.cpp
  ${CMAKE_SOURCE_DIR}/frontend/scene_layout.cpp ${CMAKE_SOURCE_DIR}/frontend/picture_number.cpp ${CMAKE_SOURCE_DIR}/frontend/image_number.cpp
  ${CMAKE_SOURCE_DIR}/frontend/saver_frame.cpp ${CMAKE_SOURCE_DIR}/frontend/saver_core.cpp
  ${CMAKE_SOURCE_DIR}/frontend/saver_usage.cpp ${CMAKE_SOURCE_DIR}/frontend/command_text.cpp)
target_include_directories(skyvale_frontend PUBLIC ${SKYVALE_ROOT_frontend})
target_link_libraries(skyvale_frontend PUBLIC skyvale_engine)
if(NOT EMSCRIPTEN)
  find_package(Threads REQUIRED)
  target_link_libraries(skyvale_frontend PUBLIC Threads::Threads)
endif()

# PNG output (frontend/png_file.h), where libpng is at hand; the Windows build goes
# without it. SKYVALE_HAVE_PNG says which.
set(SKYVALE_HAVE_PNG OFF)
if(NOT WIN32)
  find_package(PNG)
  if(PNG_FOUND)
    add_library(skyvale_png STATIC ${CMAKE_SOURCE_DIR}/frontend/png_file.cpp)
    target_include_directories(skyvale_png PUBLIC ${SKYVALE_ROOT_frontend})
    target_link_libraries(skyvale_png PUBLIC skyvale_engine PRIVATE PNG::PNG)
    set(SKYVALE_HAVE_PNG ON)
  endif()
endif()
