# The machine-readable copyright file of the package, made from LICENSE (the
# one place of the licence): its copyright line and the text after it, in the
# layout Debian's copyright format asks for (lines indented by one space, an
# empty line written as " .").
set(KORVANE_COPYRIGHT ${CMAKE_BINARY_DIR}/doc/copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE korvane_license)
if(NOT korvane_license MATCHES "\nCopyright \\(c\\) ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\"")
endif()
set(KORVANE_COPYRIGHT_LINE "${CMAKE_MATCH_1}")
string(FIND "${korvane_license}" "${CMAKE_MATCH_0}" korvane_at)
string(LENGTH "${CMAKE_MATCH_0}" korvane_length)
math(EXPR korvane_at "${korvane_at} + ${korvane_length}")
string(SUBSTRING "${korvane_license}" ${korvane_at} -1 korvane_license)
string(STRIP "${korvane_license}" korvane_license)
string(REPLACE "\n\n" "\n.\n" korvane_license "${korvane_license}")
string(REPLACE "\n" "\n " KORVANE_LICENSE_TEXT " ${korvane_license}")
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${KORVANE_COPYRIGHT} @ONLY)
