# Probes of the include roots (scripts/check-shape builds them; the build itself does not).
# skyvale_shape_probe(NAME FLOOR HEADER TARGET): HEADER included as a source of TARGET, a
# library of FLOOR's folder, is compiled (with TARGET's include directories). Whether it may
# compile is cmake/Floors.cmake's answer, written with the probe's name to shape-probes.txt
# for scripts/check-shape, which wants the allowed ones to compile and the others to miss the file.
set(SKYVALE_SHAPE_PROBES ${CMAKE_BINARY_DIR}/shape-probes.txt)
file(WRITE ${SKYVALE_SHAPE_PROBES} "")
function(skyvale_shape_probe name floor header target)
  get_target_property(sources ${target} SOURCES)
  list(GET sources 0 source)
  if(NOT source MATCHES "^${CMAKE_SOURCE_DIR}/${SKYVALE_FLOOR_FOLDER_${floor}}/")
    message(FATAL_ERROR "shape probe ${name}: ${target} is not a library of ${floor}/")
  endif()
  add_library(shape_probe_${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/shape/include_probe.cpp)
  target_include_directories(shape_probe_${name} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(shape_probe_${name} PRIVATE "SKYVALE_PROBE_INCLUDE=\"${header}\"")
  skyvale_floor_includes(${floor} includes)
  if("${header}\"" MATCHES "^${includes}")
    set(answer allowed)
  else()
    set(answer refused)
  endif()
  file(APPEND ${SKYVALE_SHAPE_PROBES} "${name} ${header} ${answer}\n")
endfunction()

# Each floor sees its own folder and the floors below.
skyvale_shape_probe(layer_sees_engine sky sky/sky.h skyvale_sky)
skyvale_shape_probe(driver_sees_layers driver landscape/landscape.h skyvale_engine)
skyvale_shape_probe(frontend_sees_face frontend skyvale/skyvale.h skyvale_frontend)
skyvale_shape_probe(front_end_sees_face cli frontend/saver_core.h skyvale_command_line)
# Nothing up, sideways, or past the face into the engine's floors: the engine's value types
# that the face hands out too are reached through the face alone.
skyvale_shape_probe(engine_reaches_up engine sky/sky.h skyvale_core)
skyvale_shape_probe(layer_reaches_sideways sky planets/sphere.h skyvale_sky)
skyvale_shape_probe(layer_reaches_up landscape driver/scene_driver.h skyvale_landscape)
skyvale_shape_probe(frontend_reaches_past_face frontend landscape/landscape.h skyvale_frontend)
skyvale_shape_probe(frontend_reaches_scene frontend engine/scene.h skyvale_frontend)
skyvale_shape_probe(frontend_reaches_image frontend engine/dib_image.h skyvale_frontend)
skyvale_shape_probe(front_end_reaches_engine cli engine/random.h skyvale_command_line)
skyvale_shape_probe(front_end_reaches_parameters cli engine/scene_state.h skyvale_command_line)
skyvale_shape_probe(frontend_reaches_driver frontend driver/scene_driver.h skyvale_frontend)
skyvale_shape_probe(frontend_reaches_up frontend cli/command_line.h skyvale_frontend)
skyvale_shape_probe(front_end_reaches_sideways cli x11/options.h skyvale_command_line)
