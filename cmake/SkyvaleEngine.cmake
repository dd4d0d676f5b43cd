# The scene engine: one static library per subsystem, so that a subsystem's tests
# build and link without the others. skyvale_engine adds the scene driver, which
# calls every layer, and is the whole engine.
foreach(part core sky planets landscape)
  if(part STREQUAL "core")
    set(dir engine)
  else()
    set(dir ${part})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/scene_driver\\.cpp$")
  add_library(skyvale_${part} STATIC ${sources})
  target_include_directories(skyvale_${part} PUBLIC ${CMAKE_SOURCE_DIR})
endforeach()
target_link_libraries(skyvale_sky PUBLIC skyvale_core)
target_link_libraries(skyvale_planets PUBLIC skyvale_core)
target_link_libraries(skyvale_landscape PUBLIC skyvale_planets skyvale_core)

add_library(skyvale_engine STATIC ${CMAKE_SOURCE_DIR}/engine/scene_driver.cpp)
target_link_libraries(skyvale_engine PUBLIC
  skyvale_sky skyvale_planets skyvale_landscape skyvale_core)
