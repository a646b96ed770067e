# Fuzz targets: one source per parser of outside bytes, defining
#   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
# (and optionally LLVMFuzzerInitialize), with a seed corpus in tests/fuzz/<name>/corpus.
#
# Every build links the target with a plain replay driver that CTest runs over the corpus, so
# an input that once broke a parser keeps being checked in the normal and the sanitizer build.
# With VRN_FUZZ=ON (clang only) each target is also built as a libFuzzer binary fuzz_<name>;
# `make fuzz` runs those for a set time.
option(VRN_FUZZ "Build libFuzzer binaries of the fuzz targets (clang)" OFF)

if(VRN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VRN_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  # Coverage instrumentation for the project's libraries; the sanitizers come with VRN_SANITIZE.
  add_compile_options(-fsanitize=fuzzer-no-link)
  add_custom_target(fuzz_all)
endif()

function(vrn_add_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS "${CMAKE_CURRENT_SOURCE_DIR}/${ARG_NAME}/corpus")
  endif()
  set(replay fuzz_replay_${ARG_NAME})
  add_executable(${replay} ${ARG_SOURCES} "${PROJECT_SOURCE_DIR}/tests/fuzz/FuzzReplayMain.cpp")
  target_link_libraries(${replay} PRIVATE ${ARG_LIBS})
  add_test(NAME ${replay} COMMAND ${replay} "${ARG_CORPUS}")
  set_tests_properties(${replay} PROPERTIES LABELS "fuzz" TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(VRN_FUZZ)
    add_executable(fuzz_${ARG_NAME} ${ARG_SOURCES})
    target_link_libraries(fuzz_${ARG_NAME} PRIVATE ${ARG_LIBS})
    target_link_options(fuzz_${ARG_NAME} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_all fuzz_${ARG_NAME})
  endif()
endfunction()
