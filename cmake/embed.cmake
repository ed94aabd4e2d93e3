# Turns text files into a C++ source that holds them as byte arrays, so the
# program never reads them from disk at run time.
set(KORVANE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_run.cmake)

# korvane_embed(<output.cpp> <namespace> <function> <name prefix> <files...>)
# defines <namespace>::<function>() returning every file as {prefix + file
# name, bytes}; the library that owns the files declares the function.
function(korvane_embed out namespace func prefix)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAMESPACE=${namespace} -DFUNC=${func} -DPREFIX=${prefix}
            "-DFILES=${ARGN}" -P ${KORVANE_EMBED_SCRIPT}
    DEPENDS ${ARGN} ${KORVANE_EMBED_SCRIPT}
    VERBATIM)
endfunction()
