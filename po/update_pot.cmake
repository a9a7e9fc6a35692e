# Extracts the marked texts of the sources (GLOBS, relative to SOURCE_DIR) into OUTPUT with the
# XGETTEXT command. With MERGE, merges the new template into each of LANGUAGES' .po beside it; with
# COMPARE, fails unless OUTPUT equals that template. Lists come joined by "|".
foreach(list GLOBS XGETTEXT LANGUAGES)
  string(REPLACE "|" ";" ${list} "${${list}}")
endforeach()
list(TRANSFORM GLOBS PREPEND ${SOURCE_DIR}/)
file(GLOB sources RELATIVE ${SOURCE_DIR} ${GLOBS})
list(SORT sources)
execute_process(COMMAND ${XGETTEXT} -o ${OUTPUT}.new ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "xgettext failed")
endif()
file(READ ${OUTPUT}.new template)
# The same sources give the same template, whenever it is made.
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" template "${template}")
file(REMOVE ${OUTPUT}.new)
file(WRITE ${OUTPUT} "${template}")

if(COMPARE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMPARE} RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${COMPARE} is out of date: cmake --build <build> --target zorvel-pot, then translate")
  endif()
endif()
if(MERGE)
  get_filename_component(folder ${OUTPUT} DIRECTORY)
  foreach(language ${LANGUAGES})
    execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --no-location --sort-by-file
      ${folder}/${language}.po ${OUTPUT} RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "msgmerge failed for ${language}.po")
    endif()
  endforeach()
endif()
