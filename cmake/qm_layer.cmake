# One static library per layer; every source file under src/<folder> belongs to it, so adding a
# file needs no edit here. PRIVATE libraries are the layer's own: the layers above it link them
# but do not see their headers.
function(qm_add_layer target folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp"
    "${PROJECT_SOURCE_DIR}/src/${folder}/*.h"
    "${PROJECT_SOURCE_DIR}/src/${folder}/*.qrc")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# One GoogleTest executable per tested layer, from every test file under tests/<folder>.
function(qm_add_test_suite target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp"
    "${PROJECT_SOURCE_DIR}/tests/${folder}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE qm_test_support ${ARG_LIBS})
  qm_register_tests(${target})
endfunction()

# Tests whose plates are drawn by helpers at the system's idle priority: beside the other tests
# those helpers may get no processor time at all, so these run while nothing else does.
set(QM_ALONE_TESTS "PlatePrerendererTest.*:PlatesScreenPrerenderTest.*:PdfRenderWorkersTest.Background*:PdfRenderWorkersTest.Hurried*")

# Registers a GoogleTest executable's tests with CTest, offscreen and with the sanitizers'
# options; the local stack's programs register theirs the same way. TIMEOUT (seconds) per test;
# TIME_LIMIT (seconds) replaces the tests' own 60 s limit (QM_TEST_TIME_LIMIT_S).
function(qm_register_tests target)
  cmake_parse_arguments(ARG "" "TIMEOUT;TIME_LIMIT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set(time_limit)
  if(ARG_TIME_LIMIT)
    set(time_limit "QM_TEST_TIME_LIMIT_S=${ARG_TIME_LIMIT}")
  endif()
  # A list in the discovered tests' ENVIRONMENT keeps only its first entry, so the sanitizers'
  # options reach each test through env, run before it (and before the discovery).
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR env
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1" ${time_limit})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "-${QM_ALONE_TESTS}"
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT ${ARG_TIMEOUT})
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_FILTER "${QM_ALONE_TESTS}"
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      TIMEOUT ${ARG_TIMEOUT}
      RUN_SERIAL TRUE)
endfunction()

# Keeps the given files (relative to the calling folder) out of the batched compilation.
function(qm_compile_alone)
  foreach(file ${ARGN})
    set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/${file}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
