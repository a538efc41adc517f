# The lesson files: the reader in lesson/, and each lessons/NAME/NAME.toml built
# into the program as the text its NAME_lesson() reads, declared in lessons/NAME/NAME.h and
# listed by built_in_lesson_rows(): a built-in lesson is its file and nothing else.

# toml++, found beside the alphabet's reader (alphabet/alphabet.cmake), reads the lessons too.
target_include_directories(kolvari_lesson SYSTEM PRIVATE ${kolvari_toml_dir})
target_compile_definitions(kolvari_lesson PRIVATE ${kolvari_toml_definitions})

file(GLOB kolvari_lesson_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lessons/*/*.toml)
set(kolvari_lesson_headers ${PROJECT_BINARY_DIR}/generated/include)
target_include_directories(kolvari_lessons PUBLIC ${kolvari_lesson_headers})
foreach(toml ${kolvari_lesson_files})
  get_filename_component(name ${toml} NAME_WE)
  get_filename_component(folder ${toml} DIRECTORY)
  get_filename_component(folder ${folder} NAME)
  if(NOT folder STREQUAL name OR NOT name MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "${toml}: a built-in lesson is lessons/NAME/NAME.toml, NAME in small "
                        "letters, digits and _, as its NAME_lesson() is named")
  endif()
  # Its name alone makes the header, so it is written when the file is found.
  string(TOUPPER ${name} upper)
  set(header ${kolvari_lesson_headers}/lessons/${name}/${name}.h)
  string(CONCAT text "#pragma once\n// Made from lessons/${name}/${name}.toml when it was found.\n"
         "#include \"lesson/lesson.h\"\n\nnamespace kolvari {\n\n"
         "// ${upper}, read once from its file, which the build keeps in the program.\n"
         "const lesson_description& ${name}_lesson();\n\n}  // namespace kolvari\n")
  if(EXISTS ${header})
    file(READ ${header} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${header} "${text}")
  endif()
  unset(old)
  set(source ${PROJECT_BINARY_DIR}/generated/lessons/${name}_lesson.cpp)
  add_custom_command(OUTPUT ${source}
                     COMMAND ${CMAKE_COMMAND} -DLESSON=${toml} -DNAME=${name} -DOUT=${source}
                             -P ${PROJECT_SOURCE_DIR}/lessons/embed_lesson.cmake
                     DEPENDS ${toml} ${PROJECT_SOURCE_DIR}/lessons/embed_lesson.cmake
                     COMMENT "Building in the lesson ${name}.toml")
  target_sources(kolvari_lessons PRIVATE ${source})
endforeach()

set(kolvari_built_in ${PROJECT_BINARY_DIR}/generated/lessons/built_in_lessons.cpp)
# A list's ";" would part the command's arguments.
string(REPLACE ";" "," kolvari_lesson_list "${kolvari_lesson_files}")
add_custom_command(OUTPUT ${kolvari_built_in}
                   COMMAND ${CMAKE_COMMAND} -DLESSONS=${kolvari_lesson_list} -DOUT=${kolvari_built_in}
                           -P ${PROJECT_SOURCE_DIR}/lessons/make_built_in.cmake
                   DEPENDS ${kolvari_lesson_files} ${PROJECT_SOURCE_DIR}/lessons/make_built_in.cmake
                   COMMENT "Listing the built-in lessons" VERBATIM)
target_sources(kolvari_lessons PRIVATE ${kolvari_built_in})
