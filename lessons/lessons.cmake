# The lesson files: toml++ for the reader in lesson/, and each lessons/NAME/NAME.toml built
# into the program as the text its NAME_lesson() reads.

# toml++ is header-only here, also in the web build, which must not see the rest of
# /usr/include: a folder of our own holds a link to its headers alone.
kolvari_find(path KOLVARI_TOMLPP_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT KOLVARI_TOMLPP_INCLUDE)
  message(FATAL_ERROR "toml++ not found: install libtomlplusplus-dev")
endif()
set(kolvari_toml_dir ${PROJECT_BINARY_DIR}/generated/tomlplusplus)
file(MAKE_DIRECTORY ${kolvari_toml_dir})
file(CREATE_LINK ${KOLVARI_TOMLPP_INCLUDE}/toml++ ${kolvari_toml_dir}/toml++ SYMBOLIC)
target_include_directories(kolvari_lesson SYSTEM PRIVATE ${kolvari_toml_dir})
target_compile_definitions(kolvari_lesson PRIVATE TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0
                           TOML_ENABLE_FORMATTERS=0)
# toml++ turns integers into text through string streams under emscripten, though its
# library has <charconv>'s: the page's module then carries those streams' code.
if(EMSCRIPTEN)
  target_compile_definitions(kolvari_lesson PRIVATE TOML_INT_CHARCONV=1)
endif()

file(GLOB kolvari_lesson_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lessons/*/*.toml)
foreach(toml ${kolvari_lesson_files})
  get_filename_component(name ${toml} NAME_WE)
  set(source ${PROJECT_BINARY_DIR}/generated/lessons/${name}_lesson.cpp)
  add_custom_command(OUTPUT ${source}
                     COMMAND ${CMAKE_COMMAND} -DLESSON=${toml} -DNAME=${name} -DOUT=${source}
                             -P ${PROJECT_SOURCE_DIR}/lessons/embed_lesson.cmake
                     DEPENDS ${toml} ${PROJECT_SOURCE_DIR}/lessons/embed_lesson.cmake
                     COMMENT "Building in the lesson ${name}.toml")
  target_sources(kolvari_lessons PRIVATE ${source})
endforeach()
