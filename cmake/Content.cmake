# Content build: the table tool turns content/tables/*.csv into the binary
# tables, which go with content/package/ into the zip "indata"; content/builtin
# is copied beside the binary as "builtin".

add_executable(tablegen tools/tablegen/main.cpp)
target_link_libraries(tablegen PRIVATE muster_tables muster_warnings)

set(MUSTER_STAGE ${CMAKE_BINARY_DIR}/package-stage)
set(MUSTER_PACKAGE_ROOT ${MUSTER_STAGE}/Assets/AssetsPackage)
file(MAKE_DIRECTORY ${MUSTER_PACKAGE_ROOT}/Bin)

file(GLOB MUSTER_TABLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/content/tables/*.csv)
set(_table_outputs)
foreach(csv ${MUSTER_TABLES})
  get_filename_component(_name ${csv} NAME_WE)
  set(_out ${MUSTER_PACKAGE_ROOT}/Bin/${_name}.bytes)
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MUSTER_PACKAGE_ROOT}/Bin
    COMMAND tablegen ${csv} ${_out}
    DEPENDS tablegen ${csv}
    COMMENT "tablegen ${_name}"
    VERBATIM)
  list(APPEND _table_outputs ${_out})
endforeach()

file(GLOB_RECURSE MUSTER_PACKAGE_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/content/package/*)
set(_copied)
foreach(f ${MUSTER_PACKAGE_FILES})
  file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR}/content/package ${f})
  set(_dst ${MUSTER_PACKAGE_ROOT}/${_rel})
  add_custom_command(OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${_dst}
    DEPENDS ${f} VERBATIM)
  list(APPEND _copied ${_dst})
endforeach()

# tools/packzip writes the entries in name order with one date and no extra fields, so the package is
# byte-identical between builds (`cmake -E tar --format=zip` stores each staged file's access and change
# times, which no step can fix).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(MUSTER_PACKZIP ${CMAKE_CURRENT_SOURCE_DIR}/tools/packzip/packzip.py)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/indata
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MUSTER_PACKAGE_ROOT}
  COMMAND Python3::Interpreter ${MUSTER_PACKZIP} --date 2026-01-01 ${CMAKE_BINARY_DIR}/indata Assets
  WORKING_DIRECTORY ${MUSTER_STAGE}
  DEPENDS ${_table_outputs} ${_copied} ${MUSTER_PACKZIP}
  COMMENT "Packing content package indata"
  VERBATIM)

file(GLOB_RECURSE MUSTER_BUILTIN_FILES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/content/builtin/*)
set(_builtin)
foreach(f ${MUSTER_BUILTIN_FILES})
  file(RELATIVE_PATH _rel ${CMAKE_CURRENT_SOURCE_DIR}/content/builtin ${f})
  set(_dst ${CMAKE_BINARY_DIR}/builtin/${_rel})
  add_custom_command(OUTPUT ${_dst}
    COMMAND ${CMAKE_COMMAND} -E copy ${f} ${_dst}
    DEPENDS ${f} VERBATIM)
  list(APPEND _builtin ${_dst})
endforeach()

add_custom_target(muster_content ALL DEPENDS ${CMAKE_BINARY_DIR}/indata ${_builtin})
# Every file of the content, for targets that need it at run time only (the test binaries link
# after it is made, and compile without waiting for it).
set_property(GLOBAL APPEND PROPERTY MUSTER_CONTENT_FILES ${CMAKE_BINARY_DIR}/indata ${_builtin})

# ---- the game's fonts -------------------------------------------------------
# Fonts come from Debian packages (scripts/deps) and are copied into
# builtin/Fonts under a fixed name.
function(muster_builtin_font target source output package)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "${source} is missing: run scripts/deps (package ${package})")
  endif()
  set(_out ${CMAKE_BINARY_DIR}/builtin/Fonts/${output})
  add_custom_command(OUTPUT ${_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/builtin/Fonts
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${_out}
    DEPENDS ${source}
    COMMENT "Copying ${output} into builtin/Fonts"
    VERBATIM)
  add_custom_target(${target} DEPENDS ${_out})
  add_dependencies(muster_content ${target})
  set_property(GLOBAL APPEND PROPERTY MUSTER_CONTENT_FILES ${_out})
endfunction()

# The main font: DejaVu Sans Bold.
muster_builtin_font(muster_font /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf Main.ttf
                    fonts-dejavu-core)
# The main font has no CJK glyphs: WenQuanYi Micro Hei is the fallback the text
# system consults for them.
muster_builtin_font(muster_fallback_font /usr/share/fonts/truetype/wqy/wqy-microhei.ttc Fallback.ttc
                    fonts-wqy-microhei)

# ---- generated sounds ------------------------------------------------------
# tools/sfxgen renders content/sounds.txt into builtin/ (WAV, and MP3 through
# LAME for the music), so the repository holds parameters, not recordings.
pkg_check_modules(LAME REQUIRED IMPORTED_TARGET lame)
file(GLOB MUSTER_SFXGEN_SRC CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/sfxgen/*.cpp)
add_executable(sfxgen ${MUSTER_SFXGEN_SRC})
target_link_libraries(sfxgen PRIVATE PkgConfig::LAME muster_warnings)

set(MUSTER_SOUNDS ${CMAKE_CURRENT_SOURCE_DIR}/content/sounds.txt)
# The output list comes from the file itself: a new sound re-runs configure.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MUSTER_SOUNDS})
file(STRINGS ${MUSTER_SOUNDS} _sound_lines REGEX "^[^# \t|]+\\.(wav|mp3)([ \t]|$)")
set(_sound_outputs)
foreach(_line ${_sound_lines})
  string(REGEX MATCH "^[^ \t]+" _sound_path "${_line}")
  list(APPEND _sound_outputs ${CMAKE_BINARY_DIR}/builtin/${_sound_path})
endforeach()
add_custom_command(OUTPUT ${_sound_outputs}
  COMMAND sfxgen ${MUSTER_SOUNDS} ${CMAKE_BINARY_DIR}/builtin
  DEPENDS sfxgen ${MUSTER_SOUNDS}
  COMMENT "sfxgen: rendering the sounds"
  VERBATIM)
add_custom_target(muster_sounds DEPENDS ${_sound_outputs})
set_property(GLOBAL APPEND PROPERTY MUSTER_CONTENT_FILES ${_sound_outputs})
add_dependencies(muster_content muster_sounds)

# ---- generated fighter models and arenas ------------------------------------
# tools/modelgen builds the fighter templates (one for each fighter of the
# fighter tables, cmake/Roster.cmake), their shared animation
# controller and the stage arenas from primitives straight into the package
# folder.
add_executable(modelgen tools/modelgen/main.cpp)
target_include_directories(modelgen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools)
target_link_libraries(modelgen PRIVATE nlohmann_json::nlohmann_json muster_warnings)

include(${CMAKE_CURRENT_LIST_DIR}/Roster.cmake)
set(_model_outputs ${MUSTER_PACKAGE_ROOT}/Models/Fighter.controller.json)
foreach(_id IN LISTS MUSTER_FIGHTER_IDS)
  list(APPEND _model_outputs ${MUSTER_PACKAGE_ROOT}/Models/Role${_id}.json)
endforeach()
foreach(_scene RANGE 1 3)
  list(APPEND _model_outputs ${MUSTER_PACKAGE_ROOT}/Scenes/Scenery${_scene}.json)
endforeach()
add_custom_command(OUTPUT ${_model_outputs}
  COMMAND modelgen ${MUSTER_PACKAGE_ROOT} ${MUSTER_FIGHTER_TABLES}
  DEPENDS modelgen ${MUSTER_FIGHTER_TABLES}
  COMMENT "modelgen: writing the fighter models"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/indata APPEND DEPENDS ${_model_outputs})

# ---- generated icons ----------------------------------------------------------
# tools/icongen draws the fighter portraits (unlocked and locked) and the small
# UI pictures as PNG files into the package folder; the small pictures go into
# builtin/Icons too, for the page templates.
add_executable(icongen tools/icongen/main.cpp tools/icongen/Canvas.cpp)
target_include_directories(icongen PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools)
target_link_libraries(icongen PRIVATE PkgConfig::STB muster_warnings)

set(_icon_outputs)
set(_builtin_icons)
foreach(_name gold lock star star_off)
  list(APPEND _icon_outputs ${MUSTER_PACKAGE_ROOT}/Icons/${_name}.png)
  list(APPEND _builtin_icons ${CMAKE_BINARY_DIR}/builtin/Icons/${_name}.png)
endforeach()
foreach(_id IN LISTS MUSTER_FIGHTER_IDS)
  list(APPEND _icon_outputs ${MUSTER_PACKAGE_ROOT}/Icons/Role${_id}.png
                            ${MUSTER_PACKAGE_ROOT}/Icons/Role${_id}_off.png)
endforeach()
list(APPEND _builtin_icons ${CMAKE_BINARY_DIR}/builtin/Icons/AppIcon.png)
add_custom_command(OUTPUT ${_icon_outputs} ${_builtin_icons}
  COMMAND icongen ${MUSTER_PACKAGE_ROOT} ${CMAKE_BINARY_DIR}/builtin ${MUSTER_FIGHTER_TABLES}
  DEPENDS icongen ${MUSTER_FIGHTER_TABLES}
  COMMENT "icongen: drawing the icons"
  VERBATIM)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/indata APPEND DEPENDS ${_icon_outputs})
add_custom_target(muster_icons DEPENDS ${_builtin_icons})
set_property(GLOBAL APPEND PROPERTY MUSTER_CONTENT_FILES ${_builtin_icons})
add_dependencies(muster_content muster_icons)

# ---- generated model showcase scene -------------------------------------------
# tools/showcasegen puts the fighters, the arena and the effects the package holds into the layout of
# the showcase scene (builtin/Scenes/ModelShowcase.json), so it shows the models as they are built now.
set(_showcase ${CMAKE_BINARY_DIR}/builtin/Scenes/ModelShowcase.json)
add_custom_command(OUTPUT ${_showcase}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/tools/showcasegen/showcasegen.py
          ${CMAKE_CURRENT_SOURCE_DIR}/tools/showcasegen/ModelShowcase.layout.json ${MUSTER_PACKAGE_ROOT} ${_showcase}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/showcasegen/showcasegen.py
          ${CMAKE_CURRENT_SOURCE_DIR}/tools/showcasegen/ModelShowcase.layout.json
          ${CMAKE_CURRENT_SOURCE_DIR}/tools/templatefmt/templatefmt.py
          ${_model_outputs} ${_copied}
  COMMENT "showcasegen: writing the model showcase scene"
  VERBATIM)
add_custom_target(muster_showcase DEPENDS ${_showcase})
add_dependencies(muster_content muster_showcase)
set_property(GLOBAL APPEND PROPERTY MUSTER_CONTENT_FILES ${_showcase})

# The game runs with its content beside it: linking it makes the content, its compile does not wait.
get_property(_content GLOBAL PROPERTY MUSTER_CONTENT_FILES)
set_property(TARGET muster APPEND PROPERTY LINK_DEPENDS ${_content})
