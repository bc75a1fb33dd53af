# The export list of the Windows build, written at configure time from the two sources that
# already say what the plug-in exports, so that the lists cannot drift apart:
#   - the names: the global names of the Linux version script (src/plugin/exports.map);
#   - the argument bytes: the slot count of each export in TAMARIND_HOST_EXPORTS
#     (include/tamarind/host_records.h), 4 bytes per slot.
# Every line reads `Name = Name@N`: the DLL exports the undecorated name, bound to the stdcall
# symbol with exactly N bytes of arguments, so the link fails when a definition takes another
# number of bytes than the host interface gives it.

# tamarind_write_export_def(OUTPUT LIBRARY_NAME MAP_FILE HEADER_FILE)
function(tamarind_write_export_def output library_name map_file header_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${map_file} ${header_file})

  file(READ ${header_file} header)
  string(REGEX MATCHALL "X\\([A-Za-z0-9_]+, [0-9]+," entries "${header}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "X\\(([A-Za-z0-9_]+), ([0-9]+),$" "\\1;\\2" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 slots)
    set(slots_of_${name} ${slots})
  endforeach()
  list(LENGTH entries export_count)
  if(export_count EQUAL 0)
    message(FATAL_ERROR "${header_file}: no TAMARIND_HOST_EXPORTS entries found")
  endif()

  # The names between `global:` and `local:`, one `Name;` per line.
  file(READ ${map_file} map)
  string(REGEX REPLACE "/\\*([^*]|\\*[^/])*\\*/" "" map "${map}")
  string(REGEX MATCH "global:([^:]*)local:" global_part "${map}")
  if(NOT global_part)
    message(FATAL_ERROR "${map_file}: no global: ... local: part")
  endif()
  # "A; B; ..." without blanks is the CMake list of the names.
  string(REGEX REPLACE "[ \t\r\n]+" "" names "${CMAKE_MATCH_1}")
  list(REMOVE_ITEM names "")

  set(text "; Written by cmake/export_def.cmake from src/plugin/exports.map and\n")
  string(APPEND text "; include/tamarind/host_records.h. Do not edit.\n")
  string(APPEND text "LIBRARY ${library_name}\nEXPORTS\n")
  foreach(name IN LISTS names)
    if(NOT DEFINED slots_of_${name})
      message(FATAL_ERROR "${map_file}: ${name} is not an export of TAMARIND_HOST_EXPORTS")
    endif()
    math(EXPR bytes "4 * ${slots_of_${name}}")
    string(APPEND text "  ${name} = ${name}@${bytes}\n")
  endforeach()
  # Rewritten only when it changes, so that a new configure does not relink the plug-in.
  file(WRITE ${output}.new "${text}")
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  file(REMOVE ${output}.new)
endfunction()
