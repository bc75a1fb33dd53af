# The version resource (Windows): a resource script that defines what the VERSIONINFO block of
# tamarind_odbc.rc shows and then includes it, with the string table and dialogs chosen. The
# values are written into the script because windres hands -D values to the preprocessor
# through a shell, which would strip the quotes of a text.
#   tamarind_resource_script(OUT STRINGS DIALOGS FILE_NAME DESCRIPTION LANGUAGE_ID)
# LANGUAGE_ID is the Windows language of the texts (0x0409 English, 0x0407 German).
function(tamarind_resource_script out strings dialogs file_name description language)
  if(PROJECT_VERSION_PATCH STREQUAL "")
    set(patch 0)
  else()
    set(patch ${PROJECT_VERSION_PATCH})
  endif()
  math(EXPR language_number "${language}")
  math(EXPR primary "${language_number} & 0x3FF")
  math(EXPR sub "${language_number} >> 10")
  math(EXPR block "${language_number} * 65536 + 1200" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" block "${block}")
  string(LENGTH "${block}" block_length)
  while(block_length LESS 8)
    set(block "0${block}")
    string(LENGTH "${block}" block_length)
  endwhile()
  string(TOUPPER "${block}" block)
  file(CONFIGURE OUTPUT ${out} CONTENT "#define TAMARIND_STRINGS_FILE \"${strings}\"
#define TAMARIND_DIALOGS_FILE \"${dialogs}\"
#define TAMARIND_VERSION_MAJOR ${PROJECT_VERSION_MAJOR}
#define TAMARIND_VERSION_MINOR ${PROJECT_VERSION_MINOR}
#define TAMARIND_VERSION_PATCH ${patch}
#define TAMARIND_VERSION_TEXT \"${PROJECT_VERSION}\"
#define TAMARIND_COMPANY_NAME \"${TAMARIND_COMPANY_NAME}\"
#define TAMARIND_PRODUCT_NAME \"${TAMARIND_PRODUCT_NAME}\"
#define TAMARIND_FILE_DESCRIPTION \"${description}\"
#define TAMARIND_ORIGINAL_FILE_NAME \"${file_name}\"
#define TAMARIND_VERSION_LANGUAGE ${language}
#define TAMARIND_LANGUAGE_PRIMARY ${primary}
#define TAMARIND_LANGUAGE_SUB ${sub}
#define TAMARIND_VERSION_BLOCK \"${block}\"
#include \"resources/tamarind_odbc.rc\"
")
  # The texts are included through macros, which the build's dependency scan does not follow.
  set(depends ${PROJECT_SOURCE_DIR}/src/resources/tamarind_odbc.rc)
  foreach(file ${strings} ${dialogs})
    if(IS_ABSOLUTE ${file})
      list(APPEND depends ${file})
    else()
      list(APPEND depends ${PROJECT_SOURCE_DIR}/src/${file})
    endif()
  endforeach()
  set_source_files_properties(${out} PROPERTIES OBJECT_DEPENDS "${depends}")
endfunction()
