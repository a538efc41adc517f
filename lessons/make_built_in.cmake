# cmake -DLESSONS=a.toml,b.toml -DOUT=FILE.cpp -P make_built_in.cmake
# Writes built_in_lesson_rows() from the lessons' files: their name, teaches, title, menu,
# annex_place and practice_only, each of which a built-in lesson writes on one line of its
# own, without escapes, so that this script can read them without a TOML reader.
set(keys name teaches title menu annex_place practice_only)
string(REPLACE "," ";" LESSONS "${LESSONS}")
set(rows "")
set(menus "")
set(includes "")
foreach(toml ${LESSONS})
  get_filename_component(file ${toml} NAME_WE)
  file(STRINGS ${toml} lines)
  foreach(key ${keys})
    unset(value_${key})
  endforeach()
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(name|teaches|title|menu|annex_place|practice_only) *=")
      continue()
    endif()
    set(key ${CMAKE_MATCH_1})
    set(text_key FALSE)
    if(key MATCHES "^(name|teaches|title)$")
      set(text_key TRUE)
    endif()
    if(text_key AND line MATCHES "^[a-z_]+ = \"([^\"\\\\]*)\" *(#.*)?$")
      set(value_${key} "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^menu = \\[(( *\"[^\"\\\\]*\",?)+) *\\] *(#.*)?$")
      string(REGEX MATCHALL "\"[^\"]*\"" value_menu "${CMAKE_MATCH_1}")
      list(JOIN value_menu ", " value_menu)
    elseif(line MATCHES "^annex_place = ([1-9]) *(#.*)?$")
      set(value_annex_place ${CMAKE_MATCH_1})
    elseif(line MATCHES "^practice_only = (true|false) *(#.*)?$")
      set(value_practice_only ${CMAKE_MATCH_1})
    else()
      message(FATAL_ERROR "${toml}: a built-in lesson writes ${key} on one line, without escapes: ${line}")
    endif()
  endforeach()
  foreach(key name teaches)
    if(NOT DEFINED value_${key})
      message(FATAL_ERROR "${toml}: a built-in lesson gives its ${key}")
    endif()
  endforeach()
  if(NOT DEFINED value_annex_place)
    set(value_annex_place 0)
  elseif(NOT DEFINED value_title OR NOT DEFINED value_menu)
    message(FATAL_ERROR "${toml}: a lesson of ANNEX's gives its title and menu")
  endif()
  if(NOT DEFINED value_practice_only)
    set(value_practice_only false)
  endif()
  set(title nullptr)
  set(menu "{}")
  if(DEFINED value_title)
    set(title "\"${value_title}\"")
  endif()
  if(DEFINED value_menu)
    string(APPEND menus "const char* const ${file}_menu[] = {${value_menu}};\n")
    set(menu "${file}_menu")
  endif()
  string(APPEND includes "#include \"lessons/${file}/${file}.h\"\n")
  string(APPEND rows "      {\"${value_name}\", \"${value_teaches}\", ${title}, ${menu}, ${value_annex_place}, "
                     "${value_practice_only}, ${file}_lesson},\n")
endforeach()
file(WRITE ${OUT}.tmp
"// Made at build time from the lessons' files by lessons/make_built_in.cmake.
#include \"lessons/built_in.h\"

${includes}
namespace kolvari {

namespace {
${menus}}  // namespace

std::span<const built_in_lesson> built_in_lesson_rows() {
  static const built_in_lesson rows[] = {
${rows}  };
  return rows;
}

}  // namespace kolvari
")
file(RENAME ${OUT}.tmp ${OUT})
