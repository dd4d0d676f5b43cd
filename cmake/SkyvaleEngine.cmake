# The scene engine, one static library per floor so that a floor's tests build and
# link without the floors above it: skyvale_core (engine/: image, random sources,
# grey maps, BMP, set-up), the layers (skyvale_sky, skyvale_planets,
# skyvale_landscape), and skyvale_engine (driver/: the driver and the public face
# in include/skyvale/), which is the whole engine.
foreach(part core sky planets landscape)
  if(part STREQUAL "core")
    set(dir engine)
  else()
    set(dir ${part})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  add_library(skyvale_${part} STATIC ${sources})
  target_include_directories(skyvale_${part} PUBLIC ${CMAKE_SOURCE_DIR})
endforeach()
target_link_libraries(skyvale_sky PUBLIC skyvale_core)
target_link_libraries(skyvale_planets PUBLIC skyvale_core)
target_link_libraries(skyvale_landscape PUBLIC skyvale_planets skyvale_core)

file(GLOB SKYVALE_DRIVER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/driver/*.cpp)
add_library(skyvale_engine STATIC ${SKYVALE_DRIVER_SOURCES})
target_include_directories(skyvale_engine PUBLIC ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR})
target_link_libraries(skyvale_engine PUBLIC
  skyvale_sky skyvale_planets skyvale_landscape skyvale_core)

# What the front ends share: saving files safely (the POSIX or the Win32 way), contact
# sheets, where the classic picture and its border tiles go in a window, and the
# savers' picture numbers.
if(WIN32)
  set(SKYVALE_SAFE_FILE ${CMAKE_SOURCE_DIR}/frontend/safe_file_win32.cpp)
else()
  set(SKYVALE_SAFE_FILE ${CMAKE_SOURCE_DIR}/frontend/safe_file_posix.cpp)
endif()
add_library(skyvale_frontend STATIC ${SKYVALE_SAFE_FILE} ${CMAKE_SOURCE_DIR}/frontend/contact_sheet.cpp
  ${CMAKE_SOURCE_DIR}/frontend/scene_layout.cpp ${CMAKE_SOURCE_DIR}/frontend/picture_number.cpp
  ${CMAKE_SOURCE_DIR}/frontend/saver_frame.cpp ${CMAKE_SOURCE_DIR}/frontend/saver_core.cpp
  ${CMAKE_SOURCE_DIR}/frontend/wallpaper_plan.cpp ${CMAKE_SOURCE_DIR}/frontend/wallpaper_files.cpp)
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
    target_link_libraries(skyvale_png PUBLIC skyvale_engine PRIVATE PNG::PNG)
    set(SKYVALE_HAVE_PNG ON)
  endif()
endif()
