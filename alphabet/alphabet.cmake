# The alphabet file: toml++ for its reader, and alphabet/kolvari_alphabet.toml built into the
# program as the text built_in_alphabet_text() gives.

# toml++ is header-only here, also in the web build, which must not see the rest of
# /usr/include: a folder of our own holds a link to its headers alone.
kolvari_find(path KOLVARI_TOMLPP_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT KOLVARI_TOMLPP_INCLUDE)
  message(FATAL_ERROR "toml++ not found: install libtomlplusplus-dev")
endif()
set(kolvari_toml_dir ${PROJECT_BINARY_DIR}/generated/tomlplusplus)
file(MAKE_DIRECTORY ${kolvari_toml_dir})
file(CREATE_LINK ${KOLVARI_TOMLPP_INCLUDE}/toml++ ${kolvari_toml_dir}/toml++ SYMBOLIC)
set(kolvari_toml_definitions TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0 TOML_ENABLE_FORMATTERS=0)
# toml++ turns integers into text through string streams under emscripten, though its
# library has <charconv>'s: the page's module then carries those streams' code.
if(EMSCRIPTEN)
  list(APPEND kolvari_toml_definitions TOML_INT_CHARCONV=1)
endif()
target_include_directories(kolvari_alphabet SYSTEM PRIVATE ${kolvari_toml_dir})
target_compile_definitions(kolvari_alphabet PRIVATE ${kolvari_toml_definitions})

set(kolvari_alphabet_toml ${PROJECT_SOURCE_DIR}/alphabet/kolvari_alphabet.toml)
set(kolvari_alphabet_source ${PROJECT_BINARY_DIR}/generated/alphabet/built_in_alphabet.cpp)
add_custom_command(OUTPUT ${kolvari_alphabet_source}
                   COMMAND ${CMAKE_COMMAND} -DALPHABET=${kolvari_alphabet_toml}
                           -DOUT=${kolvari_alphabet_source}
                           -P ${PROJECT_SOURCE_DIR}/alphabet/embed_alphabet.cmake
                   DEPENDS ${kolvari_alphabet_toml} ${PROJECT_SOURCE_DIR}/alphabet/embed_alphabet.cmake
                   COMMENT "Building in the alphabet kolvari_alphabet.toml")
target_sources(kolvari_alphabet PRIVATE ${kolvari_alphabet_source})
