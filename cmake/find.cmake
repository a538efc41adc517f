# SPDX-License-Identifier: MIT
# Every dependency of a build is found through kolvari_find, which writes down the file it
# found (needed.txt in the build folder). A test asks dpkg which package holds each of those
# files and holds the set-up's list of what each purpose needs (scripts/needs.txt) to it, so
# the list cannot drift from the build again.
#
#   kolvari_find(package NAME [FOUND VAR] [FOR PURPOSE] ARGS...)   find_package(NAME ARGS...);
#       the file found is NAME_CONFIG in config mode, else the one in VAR
#   kolvari_find(modules PREFIX [FOR PURPOSE] ARGS...)    pkg_check_modules(PREFIX ARGS...)
#   kolvari_find(path|library|program VAR [FOR PURPOSE] ARGS...)   find_path(VAR ARGS...) ...
#
# FOR names the purpose that needs it when that is not the purpose of the whole build (the
# package's tools in a window build, say). What is not found, and not required, is not written.

set(KOLVARI_NEEDED_RECORD ${CMAKE_BINARY_DIR}/needed.txt)
file(WRITE ${KOLVARI_NEEDED_RECORD} "")

function(kolvari_found purpose what file)
  if(NOT purpose)
    set(purpose -)
  endif()
  file(APPEND ${KOLVARI_NEEDED_RECORD} "${purpose}\t${what}\t${file}\n")
endfunction()

# A macro: what the finds set must reach the caller's scope.
macro(kolvari_find kind name)
  cmake_parse_arguments(_kolvari_find "" "FOUND;FOR" "" ${ARGN})
  if("${kind}" STREQUAL package)
    find_package(${name} ${_kolvari_find_UNPARSED_ARGUMENTS})
    if(${name}_FOUND)
      if(${name}_CONFIG)
        kolvari_found("${_kolvari_find_FOR}" "package ${name}" "${${name}_CONFIG}")
      elseif(_kolvari_find_FOUND AND ${_kolvari_find_FOUND})
        kolvari_found("${_kolvari_find_FOR}" "package ${name}" "${${_kolvari_find_FOUND}}")
      else()
        message(FATAL_ERROR "kolvari_find(package ${name}): say in FOUND which variable holds the file found")
      endif()
    endif()
  elseif("${kind}" STREQUAL modules)
    pkg_check_modules(${name} ${_kolvari_find_UNPARSED_ARGUMENTS})
    if(${name}_FOUND)
      foreach(_kolvari_find_module ${_kolvari_find_UNPARSED_ARGUMENTS})
        if(NOT _kolvari_find_module MATCHES "^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)$")
          string(REGEX REPLACE "[<>=].*" "" _kolvari_find_module "${_kolvari_find_module}")
          execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pcfiledir ${_kolvari_find_module}
                          OUTPUT_VARIABLE _kolvari_find_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
          kolvari_found("${_kolvari_find_FOR}" "modules ${_kolvari_find_module}"
                        "${_kolvari_find_dir}/${_kolvari_find_module}.pc")
        endif()
      endforeach()
    endif()
  elseif("${kind}" MATCHES "^(path|library|program)$")
    cmake_language(CALL find_${kind} ${name} ${_kolvari_find_UNPARSED_ARGUMENTS})
    if(${name})
      set(_kolvari_find_file "${${name}}")
      if("${kind}" STREQUAL path)
        # The folder found holds the first name asked for.
        list(GET _kolvari_find_UNPARSED_ARGUMENTS 0 _kolvari_find_first)
        if(_kolvari_find_first STREQUAL NAMES)
          list(GET _kolvari_find_UNPARSED_ARGUMENTS 1 _kolvari_find_first)
        endif()
        set(_kolvari_find_file "${${name}}/${_kolvari_find_first}")
      endif()
      kolvari_found("${_kolvari_find_FOR}" "${kind} ${name}" "${_kolvari_find_file}")
    endif()
  else()
    message(FATAL_ERROR "kolvari_find: no kind ${kind}")
  endif()
endmacro()

# CMake, the compiler and the build tool are needed as much as any library.
kolvari_found("" "cmake" "${CMAKE_COMMAND}")
kolvari_found("" "compiler" "${CMAKE_CXX_COMPILER}")
kolvari_found("" "build tool" "${CMAKE_MAKE_PROGRAM}")
