# kiv_add_test(<name> SOURCES <files...> [LIBS <libs...>] [ENV <VAR=value...>])
# Builds one Qt Test executable and registers it with CTest, run on the offscreen platform.
function(kiv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;${ARG_ENV}"
    TIMEOUT 300)
endfunction()
