# Installs the engine alone (component brimlet) into a fresh prefix and uses it as a stranger
# would: asks for the package by version, builds a consumer (which also makes each installed
# header's class from that header alone) and the README's example against it, and checks that
# neither needed anything of the libraries the engine is built on: no flag of theirs, no header of
# theirs. Runs the consumer; the example's window test runs the example. Checks what the engine's
# libraries export, and that the game installs apart (component quorvex). Arguments: BUILD_DIR,
# SOURCE_DIR, WORK_DIR, CXX_COMPILER, PKG_CONFIG, VERSION, LIBDIR, DATADIR, BINDIR, JOBS,
# EXPORT_INTERNALS.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(step_output "${out}" PARENT_SCOPE)
  message(STATUS "${what}: ok")
endfunction()

# A project outside the tree, configured against the prefix only: pkg-config is out of reach, so
# a package that asked for it (or for a library through it) would fail here.
function(configure what source build)
  step("configure ${what}" ${CMAKE_COMMAND} -G "Unix Makefiles" -S ${source} -B ${build}
       -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
       -DCMAKE_DISABLE_FIND_PACKAGE_PkgConfig=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON ${ARGN})
endfunction()

step("install the engine" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --component brimlet)
foreach(internal nme/backend nme/render nme/core)
  if(EXISTS ${prefix}/include/${internal})
    message(FATAL_ERROR "The platform's internal headers were installed: ${prefix}/include/${internal}")
  endif()
endforeach()
# The engine's part: its libraries, headers, CMake files and its own data, and nothing of the game.
foreach(file ${LIBDIR}/libbrimlet.so.${VERSION} ${LIBDIR}/libnme.so ${LIBDIR}/libruntime.so
             ${LIBDIR}/cmake/Brimlet/BrimletConfig.cmake include/com/brimlet/Engine.h
             ${DATADIR}/brimlet/font/04B_03__.ttf ${DATADIR}/brimlet/gfx/debug/console_logo.png)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "The engine's install lacks ${file}")
  endif()
endforeach()
file(GLOB_RECURSE game_files ${prefix}/${BINDIR}/* ${prefix}/${LIBDIR}/libquorvex* ${prefix}/${DATADIR}/quorvex/*)
if(game_files)
  message(FATAL_ERROR "Installing the engine installed the game too: ${game_files}")
endif()
step("install the game" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/game --component quorvex)
foreach(file ${BINDIR}/quorvex ${DATADIR}/quorvex/gfx/Doom.png)
  if(NOT EXISTS ${WORK_DIR}/game/${file})
    message(FATAL_ERROR "The game's install lacks ${file}")
  endif()
endforeach()
if(EXISTS ${WORK_DIR}/game/include OR EXISTS ${WORK_DIR}/game/${LIBDIR}/libbrimlet.so)
  message(FATAL_ERROR "Installing the game installed the engine's headers or libraries")
endif()
message(STATUS "components: ok")

# The libraries export their namespaces only: nothing of the standard library's templates they
# instantiate, and the platform's internals only in a build for the tests.
foreach(library runtime nme brimlet)
  step("list what lib${library} exports" nm -D --defined-only ${prefix}/${LIBDIR}/lib${library}.so)
  string(REGEX MATCHALL "[^\n]+" lines "${step_output}")
  foreach(line IN LISTS lines)
    if(line MATCHES " (_Z[A-Z]*St[^ ]*)$")
      message(FATAL_ERROR "lib${library} exports a symbol of the standard library: ${CMAKE_MATCH_1}")
    elseif(NOT EXPORT_INTERNALS AND line MATCHES " (_Z[A-Z]*N3nme(4core|7backend|6render)[^ ]*)$")
      message(FATAL_ERROR "lib${library} exports an internal of the platform: ${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
message(STATUS "exports: ok")

# By version: the same major release is accepted, at this minor or an older one; another major,
# or a newer minor than this one, is refused.
string(REPLACE "." ";" parts ${VERSION})
list(GET parts 0 major)
list(GET parts 1 minor)
math(EXPR next_major "${major} + 1")
math(EXPR older_major "${major} - 1")
math(EXPR next_minor "${minor} + 1")
foreach(case "${major}.${minor}:found" "${major}:found" "${VERSION}:found" "${major}.0:found"
             "${next_major}:refused" "${older_major}.${minor}:refused" "${major}.${next_minor}:refused")
  string(REPLACE ":" ";" case ${case})
  list(GET case 0 want)
  list(GET case 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/version -B ${WORK_DIR}/version-${want}
                          -DCMAKE_PREFIX_PATH=${prefix} -DWANT=${want}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected STREQUAL "found" AND NOT (rc EQUAL 0 AND out MATCHES "Brimlet ${VERSION} found"))
    message(FATAL_ERROR "find_package(Brimlet ${want}) should find ${VERSION}:\n${out}\n${err}")
  elseif(expected STREQUAL "refused" AND (rc EQUAL 0 OR NOT err MATCHES "version: ${VERSION}"))
    message(FATAL_ERROR "find_package(Brimlet ${want}) should refuse ${VERSION}:\n${out}\n${err}")
  endif()
endforeach()
message(STATUS "find_package by version: ok")

configure("the consumer" ${SOURCE_DIR}/tests/install/consumer ${WORK_DIR}/consumer)
step("build the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/consumer --parallel ${JOBS})
configure("the example" ${SOURCE_DIR}/examples/hello ${WORK_DIR}/example)
step("build the example" ${CMAKE_COMMAND} --build ${WORK_DIR}/example --parallel ${JOBS})

# No flag of the third-party libraries on any compile or link line.
step("pkg-config" ${PKG_CONFIG} --cflags --libs sdl2 cairo cairo-ft pixman-1 freetype2 libpng tinyxml2)
separate_arguments(third_party_flags UNIX_COMMAND "${step_output}")
set(lines "")
foreach(build consumer example)
  file(READ ${WORK_DIR}/${build}/compile_commands.json text)
  string(APPEND lines "${text}")
  file(GLOB_RECURSE link_files ${WORK_DIR}/${build}/CMakeFiles/*/link.txt)
  foreach(file IN LISTS link_files)
    file(READ ${file} text)
    string(APPEND lines " ${text}")
  endforeach()
endforeach()
string(REGEX MATCHALL "[^ \t\r\n\"]+" used "${lines}")
foreach(flag IN LISTS third_party_flags)
  set(pattern "^${flag}$")
  if(flag MATCHES "^-l(.+)")
    string(REPLACE "+" "\\+" name "${CMAKE_MATCH_1}")
    set(pattern "^-l${name}$|/lib${name}\\.(so|a)$")
  endif()
  foreach(token IN LISTS used)
    if(token MATCHES "${pattern}")
      message(FATAL_ERROR "A consumer was given a third-party library's flag: ${token}")
    endif()
  endforeach()
endforeach()
message(STATUS "no third-party flags: ok")

# No header of theirs either: outside the prefix and the consumer's own sources, what the
# compiler read comes from the C and C++ standard libraries alone.
set(outside)
foreach(build consumer example)
  file(GLOB_RECURSE depfiles ${WORK_DIR}/${build}/*.o.d)
  if(NOT depfiles)
    message(FATAL_ERROR "The ${build}'s build left no dependency files to check")
  endif()
  set(text "")
  foreach(depfile IN LISTS depfiles)
    file(READ ${depfile} one)
    string(APPEND text " ${one}")
  endforeach()
  string(REPLACE "\\\n" " " text "${text}")
  string(REGEX MATCHALL "[^ \t\r\n]+" deps "${text}")
  list(REMOVE_DUPLICATES deps)
  foreach(dep IN LISTS deps)
    if(dep MATCHES ":$")
      continue()
    endif()
    # Relative paths (as ccache with a base folder writes them) are from where the compiler ran.
    get_filename_component(dep ${dep} REALPATH BASE_DIR ${WORK_DIR}/${build})
    string(FIND "${dep}" "${WORK_DIR}/" in_work)
    string(FIND "${dep}" "${SOURCE_DIR}/" in_source)
    if(NOT in_work EQUAL 0 AND NOT in_source EQUAL 0)
      list(APPEND outside ${dep})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES outside)
# Installed packages only ("ii"); a pattern that matches none is no error here.
execute_process(COMMAND dpkg-query -W -f=\${db:Status-Abbrev}\${Package}\n libc6-dev linux-libc-dev
                        libstdc++-*-dev libgcc-*-dev libclang-common-*-dev
                OUTPUT_VARIABLE out ERROR_QUIET)
string(REGEX MATCHALL "ii +[^\n]+" standard "${out}")
list(TRANSFORM standard REPLACE "^ii +" "")
step("list their files" dpkg-query -L ${standard})
set(standard_files "\n${step_output}\n")
foreach(dep IN LISTS outside)
  string(FIND "${standard_files}" "\n${dep}\n" at)
  if(at EQUAL -1)
    execute_process(COMMAND dpkg-query -S ${dep} OUTPUT_VARIABLE owner ERROR_VARIABLE owner)
    message(FATAL_ERROR "A consumer read a header from outside the C and C++ standard libraries: ${dep}\n${owner}")
  endif()
endforeach()
message(STATUS "headers from the standard libraries only: ok")

# Programs bind to the release's major version.
step("read the consumer's dynamic section" readelf -d ${WORK_DIR}/consumer/consumer)
if(NOT step_output MATCHES "\\[libbrimlet\\.so\\.${major}\\]")
  message(FATAL_ERROR "The consumer does not need libbrimlet.so.${major}:\n${step_output}")
endif()
step("run the consumer" ${WORK_DIR}/consumer/consumer)
