# One library per source folder (shared unless BUILD_SHARED_LIBS is off): every .cpp and .h directly in the folder belongs to it.
# Includes are written from the project root ("core/Utils.h").
function(vrn_add_library name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  add_library(${name} ${sources})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# A QtTest executable registered with CTest. Tests labelled "net" run inside the private
# network namespace of tools/netns-run, so they never touch the machine's real interfaces.
# ENVIRONMENT adds variables to the test's environment (for example the namespace's addresses,
# VRN_NETNS_ADDR_A=192.168.0.1/24).
function(vrn_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES "${name}.cpp")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vrn_test_support ${ARG_LIBS})
  if("net" IN_LIST ARG_LABELS)
    add_test(NAME ${name} COMMAND "${PROJECT_SOURCE_DIR}/tools/netns-run" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(environment "QT_QPA_PLATFORM=offscreen" "QT_LOGGING_RULES=" ${ARG_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}")
endfunction()
