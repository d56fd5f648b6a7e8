# What the engine's shared libraries export: the symbols of their public namespaces, and nothing
# else. Template code the libraries instantiate from the standard library stays inside each one,
# as do the platform's internals (nme::core, nme::backend, nme::render, nme::codec: the core state, the
# backends, the headless one included, and the renderer), whose headers are not installed.
#
# A linker version script does this without an export mark in every header. Everything of a
# public namespace stays exported, templates' static data and functions' static locals included:
# each must stay one object across the libraries and the program.
#
# The tests, benchmarks and fuzz targets reach the internals directly (they drive the headless
# backend and test the renderer's parts), so a build that makes them exports the internals too;
# a build for a release (QUORVEX_TESTS, QUORVEX_BENCH and QUORVEX_FUZZ off, as scripts/play.sh)
# exports the public namespaces only.

set(BRIMLET_PUBLIC_NAMESPACES rt com::brimlet
  nme::Lib nme::display nme::events nme::filters nme::geom nme::installer nme::io nme::media nme::net
  nme::system nme::text nme::ui nme::utils)
set(BRIMLET_INTERNAL_NAMESPACES nme::core nme::backend nme::render nme::codec)

if(QUORVEX_TESTS OR QUORVEX_BENCH OR QUORVEX_FUZZ)
  set(brimlet_internals_default ON)
else()
  set(brimlet_internals_default OFF)
endif()
option(BRIMLET_EXPORT_INTERNALS "Export the platform's internals too, for the tests, benchmarks and fuzz targets"
  ${brimlet_internals_default})
if(brimlet_internals_default AND NOT BRIMLET_EXPORT_INTERNALS)
  message(FATAL_ERROR "The tests, benchmarks and fuzz targets reach the platform's internals: "
    "BRIMLET_EXPORT_INTERNALS=OFF needs QUORVEX_TESTS, QUORVEX_BENCH and QUORVEX_FUZZ off")
endif()

# The version script's patterns for one namespace or class (a::b): its mangled nested-name prefix
# (N1a1b) after each kind of symbol that belongs to it.
function(brimlet_export_patterns out scope)
  string(REPLACE "::" ";" parts "${scope}")
  set(nested "")
  foreach(part IN LISTS parts)
    string(LENGTH "${part}" length)
    string(APPEND nested "${length}${part}")
  endforeach()
  set(patterns "")
  string(ASCII 59 semicolon)
  # Functions and data, const members, typeinfo and its name, vtable, VTT, guard variables,
  # static locals of functions (and their guards), thread-local wrappers.
  foreach(prefix _ZN _ZNK _ZTIN _ZTSN _ZTVN _ZTTN _ZGVN _ZZN _ZZNK _ZGVZN _ZGVZNK _ZTHN _ZTWN)
    string(APPEND patterns " ${prefix}${nested}*${semicolon}")
  endforeach()
  set(${out} "${patterns}" PARENT_SCOPE)
endfunction()

set(scopes ${BRIMLET_PUBLIC_NAMESPACES})
if(BRIMLET_EXPORT_INTERNALS)
  list(APPEND scopes ${BRIMLET_INTERNAL_NAMESPACES})
endif()
set(brimlet_export_lines "")
foreach(scope IN LISTS scopes)
  brimlet_export_patterns(line ${scope})
  string(APPEND brimlet_export_lines "   ${line}\n")
endforeach()
set(BRIMLET_EXPORT_SCRIPT ${PROJECT_BINARY_DIR}/brimlet-exports.map)
file(CONFIGURE OUTPUT ${BRIMLET_EXPORT_SCRIPT} CONTENT "{\n  global:\n${brimlet_export_lines}  local: *;\n};\n")

function(brimlet_exports target)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${BRIMLET_EXPORT_SCRIPT}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${BRIMLET_EXPORT_SCRIPT})
endfunction()
