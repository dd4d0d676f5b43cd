# Probes of the include roots (scripts/check-shape builds them; the build itself does not).
# skyvale_shape_probe(NAME HEADER CONTEXT-TARGET [ROOT]): HEADER included where a source of
# CONTEXT-TARGET's folder would include it (ROOT: that folder's own root, which a target
# gives its sources privately).
function(skyvale_shape_probe name header context)
  add_library(shape_probe_${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/shape/include_probe.cpp)
  target_link_libraries(shape_probe_${name} PRIVATE ${context})
  if(ARGC GREATER 3)
    target_include_directories(shape_probe_${name} PRIVATE ${ARGV3})
  endif()
  target_compile_definitions(shape_probe_${name} PRIVATE "SKYVALE_PROBE_INCLUDE=\"${header}\"")
endfunction()

# Allowed: each floor sees its own folder and the floors below.
skyvale_shape_probe(layer_sees_engine sky/sky.h skyvale_core ${SKYVALE_ROOT_sky})
skyvale_shape_probe(driver_sees_layers landscape/landscape.h skyvale_core
  "${SKYVALE_ROOT_driver};${SKYVALE_ROOT_sky};${SKYVALE_ROOT_planets};${SKYVALE_ROOT_landscape}")
skyvale_shape_probe(front_end_sees_face frontend/saver_core.h skyvale_frontend ${SKYVALE_ROOT_cli})
# Refused: up, sideways, and past the face into the engine's floors.
skyvale_shape_probe(engine_reaches_up sky/sky.h skyvale_core)
skyvale_shape_probe(layer_reaches_sideways planets/sphere.h skyvale_core ${SKYVALE_ROOT_sky})
skyvale_shape_probe(layer_reaches_up driver/scene_driver.h skyvale_core ${SKYVALE_ROOT_landscape})
skyvale_shape_probe(frontend_reaches_past_face landscape/landscape.h skyvale_frontend)
skyvale_shape_probe(frontend_reaches_scene engine/scene.h skyvale_frontend)
skyvale_shape_probe(front_end_reaches_engine engine/random.h skyvale_frontend ${SKYVALE_ROOT_cli})
skyvale_shape_probe(frontend_reaches_driver driver/scene_driver.h skyvale_frontend)
skyvale_shape_probe(frontend_reaches_up cli/command_line.h skyvale_frontend)
skyvale_shape_probe(front_end_reaches_sideways x11/options.h skyvale_frontend ${SKYVALE_ROOT_cli})
