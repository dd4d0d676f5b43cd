# Include roots, one a floor of cmake/Floors.cmake: build/include-roots/<floor> holds a link
# named <floor> to its folder, so that "<floor>/file.h" resolves only where that root is given.
# SKYVALE_ROOT_<floor> is what the floor's sources are given: its own root and the roots of
# the floors it stands on, so that an include that reaches up, sideways or into another floor's
# internals names no file (scripts/check-shape shows it). New files in a folder need nothing here.
include(${CMAKE_CURRENT_LIST_DIR}/Floors.cmake)
# The face's root is made file by file: its headers, and beside them the headers it stands on,
# where its own includes of them look first (the folder of the including file) and an include
# in a front end, which looks in the roots alone, does not. What those headers include of one
# another is linked beside them in turn.
function(skyvale_face_link folder header)
  file(MAKE_DIRECTORY ${folder})
  get_filename_component(name ${header} NAME)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${folder}/${name} SYMBOLIC)
  file(STRINGS ${CMAKE_SOURCE_DIR}/${header} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(included MATCHES "^${floor}/")
      continue() # the face's own header, found in its root
    endif()
    if(NOT included IN_LIST face_headers)
      message(FATAL_ERROR "${header} includes ${included}, which the face does not stand on (cmake/Floors.cmake)")
    endif()
    get_filename_component(subfolder ${included} DIRECTORY)
    skyvale_face_link(${folder}/${subfolder} ${included})
  endforeach()
endfunction()
foreach(floor IN LISTS SKYVALE_FLOORS)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${floor})
  set(folder ${CMAKE_SOURCE_DIR}/${SKYVALE_FLOOR_FOLDER_${floor}})
  set(face_headers ${SKYVALE_FLOOR_HEADERS_${floor}})
  if(face_headers)
    # What is linked beside the headers in the root is found from them alone, not from a
    # source file of the folder.
    file(GLOB sources ${folder}/*.cpp)
    if(sources)
      message(FATAL_ERROR "cmake/Floors.cmake: ${floor} stands on single headers, but only a folder of headers can")
    endif()
    # Made anew, so that a header the table no longer names goes too.
    file(REMOVE_RECURSE ${root})
    file(GLOB own CONFIGURE_DEPENDS ${folder}/*.h)
    foreach(header IN LISTS own)
      file(RELATIVE_PATH header ${CMAKE_SOURCE_DIR} ${header})
      skyvale_face_link(${root}/${floor} ${header})
    endforeach()
    foreach(header IN LISTS face_headers)
      get_filename_component(subfolder ${header} DIRECTORY)
      skyvale_face_link(${root}/${floor}/${subfolder} ${header})
    endforeach()
  elseif(NOT EXISTS ${root}/${floor})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${floor} SYMBOLIC)
  endif()
  set(SKYVALE_OWN_ROOT_${floor} ${root})
endforeach()
foreach(floor IN LISTS SKYVALE_FLOORS)
  set(SKYVALE_ROOT_${floor} ${SKYVALE_OWN_ROOT_${floor}})
  foreach(below IN LISTS SKYVALE_FLOOR_FLOORS_${floor})
    list(APPEND SKYVALE_ROOT_${floor} ${SKYVALE_OWN_ROOT_${below}})
  endforeach()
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
  # A floor's sources see its roots; the floors on it see its own root.
  target_include_directories(skyvale_${part} PRIVATE ${SKYVALE_ROOT_${dir}} INTERFACE ${SKYVALE_OWN_ROOT_${dir}})
endforeach()
target_link_libraries(skyvale_sky PUBLIC skyvale_core)
target_link_libraries(skyvale_planets PUBLIC skyvale_core)
target_link_libraries(skyvale_landscape PUBLIC skyvale_core)

# The face is all the floors above see of the engine: include/skyvale/, and of engine/ only
# the value types it hands out (the image, its BMP file, the border tile, a picture's
# parameters), through include/skyvale/skyvale.h alone.
file(GLOB SKYVALE_DRIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/driver/*.cpp)
add_library(skyvale_engine STATIC ${SKYVALE_DRIVER_SOURCES})
target_include_directories(skyvale_engine PRIVATE ${SKYVALE_ROOT_driver} INTERFACE ${SKYVALE_OWN_ROOT_skyvale})
target_link_libraries(skyvale_engine PRIVATE skyvale_core skyvale_sky skyvale_planets skyvale_landscape)

# What the front ends share: saving files safely (the POSIX or the Win32 way), contact
# sheets, where the classic picture and its border tiles go in a window, the savers'
# picture numbers, and what the program's commands say alike.
if(WIN32)
  set(SKYVALE_SAFE_FILE ${CMAKE_SOURCE_DIR}/frontend/safe_file_win32.cpp)
else()
  set(SKYVALE_SAFE_FILE ${CMAKE_SOURCE_DIR}/frontend/safe_file_posix.cpp)
endif()
# What every front end shares: safe files, contact sheets, the classic layout, reading
# image numbers and lists of them, the local date.
add_library(skyvale_frontend STATIC ${SKYVALE_SAFE_FILE} ${CMAKE_SOURCE_DIR}/frontend/contact_sheet.cpp
  ${CMAKE_SOURCE_DIR}/frontend/scene_layout.cpp ${CMAKE_SOURCE_DIR}/frontend/picture_number.cpp ${CMAKE_SOURCE_DIR}/frontend/image_number.cpp
  ${CMAKE_SOURCE_DIR}/frontend/command_text.cpp ${CMAKE_SOURCE_DIR}/frontend/number_list.cpp
  ${CMAKE_SOURCE_DIR}/frontend/local_date.cpp ${CMAKE_SOURCE_DIR}/frontend/channel_masks.cpp
  ${CMAKE_SOURCE_DIR}/frontend/path_text.cpp)
target_include_directories(skyvale_frontend PRIVATE ${SKYVALE_ROOT_frontend} INTERFACE ${SKYVALE_OWN_ROOT_frontend})
target_link_libraries(skyvale_frontend PUBLIC skyvale_engine)
# What the screen savers share, which the renderer and the browser viewer need not build: the
# core and its frames, fades and drift, the savers' choices, playlists and the power supply.
add_library(skyvale_savers STATIC ${CMAKE_SOURCE_DIR}/frontend/saver_frame.cpp ${CMAKE_SOURCE_DIR}/frontend/frame_mix.cpp
  ${CMAKE_SOURCE_DIR}/frontend/saver_core.cpp ${CMAKE_SOURCE_DIR}/frontend/saver_usage.cpp
  ${CMAKE_SOURCE_DIR}/frontend/playlist.cpp ${CMAKE_SOURCE_DIR}/frontend/power_supply.cpp
  ${CMAKE_SOURCE_DIR}/frontend/drift_path.cpp ${CMAKE_SOURCE_DIR}/frontend/drift_resample.cpp)
target_include_directories(skyvale_savers PRIVATE ${SKYVALE_ROOT_frontend} INTERFACE ${SKYVALE_OWN_ROOT_frontend})
target_link_libraries(skyvale_savers PUBLIC skyvale_frontend skyvale_engine)
if(NOT EMSCRIPTEN)
  find_package(Threads REQUIRED)
  target_link_libraries(skyvale_frontend PUBLIC Threads::Threads)
  target_link_libraries(skyvale_savers PUBLIC Threads::Threads)
endif()

# PNG output (frontend/png_file.h): on Windows through the system's imaging component,
# elsewhere where libpng is at hand. SKYVALE_HAVE_PNG says whether there is any.
set(SKYVALE_HAVE_PNG OFF)
if(WIN32)
  add_library(skyvale_png STATIC ${CMAKE_SOURCE_DIR}/frontend/png_file_win32.cpp)
  target_include_directories(skyvale_png PRIVATE ${SKYVALE_ROOT_frontend} INTERFACE ${SKYVALE_OWN_ROOT_frontend})
  target_link_libraries(skyvale_png PUBLIC skyvale_engine PRIVATE windowscodecs ole32 uuid)
  set(SKYVALE_HAVE_PNG ON)
else()
  find_package(PNG)
  if(PNG_FOUND)
    add_library(skyvale_png STATIC ${CMAKE_SOURCE_DIR}/frontend/png_file.cpp)
    target_include_directories(skyvale_png PRIVATE ${SKYVALE_ROOT_frontend} INTERFACE ${SKYVALE_OWN_ROOT_frontend})
    # zlib (which libpng stands on) for the strips compressed side by side.
    target_link_libraries(skyvale_png PUBLIC skyvale_engine PRIVATE PNG::PNG ZLIB::ZLIB Threads::Threads)
    set(SKYVALE_HAVE_PNG ON)
  endif()
endif()
