# Data files built into a binary, so that nothing is read from disk at run
# time:
#
#   embed_file(<target> <file> <namespace> <name>)
#
# adds to <target> a generated source that defines
# `std::string_view <namespace>::<name>()`, the file's bytes; declare it
# where it is used. The source is made again whenever the file changes.
#
# Run as a script (cmake -DINPUT= -DOUTPUT= -DNAMESPACE= -DNAME= -P), this
# file writes that source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  file(WRITE "${OUTPUT}.new"
    "// Made from ${INPUT} by cmake/EmbedFile.cmake.\n"
    "#include <string_view>\n\n"
    "namespace ${NAMESPACE} {\n\n"
    "std::string_view ${NAME}() {\n"
    "  static constexpr char bytes[] = {${bytes}'\\0'};\n"
    "  return {bytes, sizeof bytes - 1};\n"
    "}\n\n"
    "}  // namespace ${NAMESPACE}\n")
  file(RENAME "${OUTPUT}.new" "${OUTPUT}")
  return()
endif()

set(EMBED_FILE_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(embed_file target input namespace name)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cpp)
  file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${input})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DNAMESPACE=${namespace}
            -DNAME=${name} -P ${EMBED_FILE_SCRIPT}
    DEPENDS ${input} ${EMBED_FILE_SCRIPT}
    COMMENT "Embedding ${shown}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
