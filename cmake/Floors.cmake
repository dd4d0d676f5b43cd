# The floors: which folder's includes may name which. The build makes every floor's include
# roots from this table (cmake/SkyvaleEngine.cmake), and scripts/check-shape checks every
# folder's includes, the include probes and the table in docs/code.md against it.
#
# skyvale_floor(NAME [FOLDER folder] [STANDS_ON floor-or-header...]): the sources in FOLDER
# (NAME/ unless given) include "NAME/...", and of each floor they stand on that floor's own
# headers, never what that floor stands on in turn; a header (engine/x.h) stands for itself
# alone. A floor that stands on single headers is the face: its include root holds its own
# headers and, out of the others' reach, those it stands on, so its own headers alone can name
# them.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.20)
endif()

macro(skyvale_floor name)
  cmake_parse_arguments(skyvale_floor_arg "" "FOLDER" "STANDS_ON" ${ARGN})
  if(skyvale_floor_arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "skyvale_floor(${name}): unknown arguments ${skyvale_floor_arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT skyvale_floor_arg_FOLDER)
    set(skyvale_floor_arg_FOLDER ${name})
  endif()
  list(APPEND SKYVALE_FLOORS ${name})
  set(SKYVALE_FLOOR_FOLDER_${name} ${skyvale_floor_arg_FOLDER})
  set(SKYVALE_FLOOR_FLOORS_${name})
  set(SKYVALE_FLOOR_HEADERS_${name})
  foreach(below IN LISTS skyvale_floor_arg_STANDS_ON)
    if(below MATCHES "/")
      list(APPEND SKYVALE_FLOOR_HEADERS_${name} ${below})
    else()
      list(APPEND SKYVALE_FLOOR_FLOORS_${name} ${below})
    endif()
  endforeach()
endmacro()

#             floor      stands on
skyvale_floor(engine)
skyvale_floor(sky        STANDS_ON engine)
skyvale_floor(planets    STANDS_ON engine)
skyvale_floor(landscape  STANDS_ON engine)
# The driver implements the face.
skyvale_floor(driver     STANDS_ON engine sky planets landscape skyvale)
# The face: of the engine only the value types it hands out, which front ends reach through it.
skyvale_floor(skyvale    FOLDER include/skyvale
                         STANDS_ON engine/bmp_file.h engine/border_tile.h engine/dib_image.h engine/scene_state.h)
skyvale_floor(frontend   STANDS_ON skyvale)
skyvale_floor(cli        STANDS_ON frontend skyvale)
skyvale_floor(wallpaper  STANDS_ON frontend skyvale)
skyvale_floor(x11        STANDS_ON frontend skyvale)
skyvale_floor(wayland    STANDS_ON frontend skyvale)
skyvale_floor(windows    STANDS_ON frontend skyvale)
skyvale_floor(web        STANDS_ON frontend skyvale)

# A floor stands on floors of the table and on headers that exist: a misspelt name would
# otherwise quietly allow less, or more.
get_filename_component(skyvale_floors_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
foreach(floor IN LISTS SKYVALE_FLOORS)
  foreach(below IN LISTS SKYVALE_FLOOR_FLOORS_${floor})
    if(NOT below IN_LIST SKYVALE_FLOORS OR below STREQUAL floor)
      message(FATAL_ERROR "cmake/Floors.cmake: ${floor} stands on ${below}, which is not another floor")
    endif()
  endforeach()
  foreach(header IN LISTS SKYVALE_FLOOR_HEADERS_${floor})
    if(NOT EXISTS ${skyvale_floors_source}/${header})
      message(FATAL_ERROR "cmake/Floors.cmake: ${floor} stands on ${header}, which does not exist")
    endif()
  endforeach()
endforeach()

# The includes a floor's own headers are named by: "NAME/...", or for the face "NAME/file"
# (its root's subfolder holds what it stands on).
function(skyvale_floor_own_includes floor out)
  if(SKYVALE_FLOOR_HEADERS_${floor})
    set(${out} "${floor}/[^/\"]+\"" PARENT_SCOPE)
  else()
    set(${out} "${floor}/" PARENT_SCOPE)
  endif()
endfunction()

# The quoted includes a floor's sources may write, as an extended regular expression for what
# follows `#include "`: its own headers, and those of the floors and the headers it stands on.
function(skyvale_floor_includes floor out)
  skyvale_floor_own_includes(${floor} own)
  set(alternatives ${own})
  foreach(below IN LISTS SKYVALE_FLOOR_FLOORS_${floor})
    skyvale_floor_own_includes(${below} includes)
    list(APPEND alternatives ${includes})
  endforeach()
  foreach(header IN LISTS SKYVALE_FLOOR_HEADERS_${floor})
    string(REPLACE "." "\\." header ${header})
    list(APPEND alternatives "${header}\"")
  endforeach()
  list(JOIN alternatives "|" alternatives)
  set(${out} "(${alternatives})" PARENT_SCOPE)
endfunction()

# Run as a script, the table for others to read: `cmake -P cmake/Floors.cmake` prints a line
# "FOLDER INCLUDES" a floor (INCLUDES as skyvale_floor_includes gives it), and with
# -DSKYVALE_FLOORS_AS=markdown the table docs/code.md shows.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  set(text "")
  if(SKYVALE_FLOORS_AS STREQUAL "markdown")
    string(APPEND text "| folder | includes, besides its own |\n|---|---|\n")
  elseif(SKYVALE_FLOORS_AS)
    message(FATAL_ERROR "cmake/Floors.cmake: SKYVALE_FLOORS_AS is markdown or not given, not ${SKYVALE_FLOORS_AS}")
  endif()
  foreach(floor IN LISTS SKYVALE_FLOORS)
    set(folder ${SKYVALE_FLOOR_FOLDER_${floor}})
    if(SKYVALE_FLOORS_AS STREQUAL "markdown")
      set(named "`${folder}/`")
      if(NOT folder STREQUAL floor)
        string(APPEND named ", included as `${floor}/`")
      endif()
      set(below)
      foreach(name IN LISTS SKYVALE_FLOOR_FLOORS_${floor})
        list(APPEND below "`${name}/`")
      endforeach()
      foreach(header IN LISTS SKYVALE_FLOOR_HEADERS_${floor})
        list(APPEND below "`${header}`")
      endforeach()
      if(NOT below)
        set(below "nothing")
      endif()
      list(JOIN below ", " below)
      string(APPEND text "| ${named} | ${below} |\n")
    else()
      skyvale_floor_includes(${floor} includes)
      string(APPEND text "${folder} ${includes}\n")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${text}")
endif()
