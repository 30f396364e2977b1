# Writes INPUT's text into OUTPUT as `inline constexpr std::string_view DESKTOP_LINK_SCRIPT`.
file(READ "${INPUT}" text)
string(FIND "${text}" ")EMBED\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}" "#pragma once\n#include <string_view>\ninline constexpr std::string_view DESKTOP_LINK_SCRIPT = R\"EMBED(${text})EMBED\";\n")
