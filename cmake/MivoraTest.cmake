# mivora_test(<target> <sources...> [LIBS <libs...>] [ENV <VAR=value...>] [TIMEOUT <s>]
#             [INCLUDES <dirs...>] [PREFIX <name prefix>] [LABEL <label>])
# One GoogleTest binary; ctest finds its cases before each run. Its label (and the
# prefix of its test names) is the folder under tests/ it is declared in.
include(GoogleTest)

function(mivora_test target)
  cmake_parse_arguments(T "" "TIMEOUT;PREFIX;LABEL" "LIBS;ENV;INCLUDES" ${ARGN})
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" folder "${folder}")
  if(NOT T_LABEL)
    set(T_LABEL ${folder})
  endif()
  if(NOT T_PREFIX)
    set(T_PREFIX ${T_LABEL})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${target} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE ${T_LIBS})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                             ${CMAKE_SOURCE_DIR}/tests ${T_INCLUDES})
  gtest_discover_tests(${target} TEST_PREFIX "${T_PREFIX}." DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 30
                       PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${T_ENV}")
endfunction()
