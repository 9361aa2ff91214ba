# kovrem_library(NAME <target> DIR <folder> [LIBS ...]): a static library of every .cpp under DIR,
# or an interface library while the folder has none yet.
function(kovrem_library)
  cmake_parse_arguments(ARG "" "NAME;DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS "${ARG_DIR}/*.cpp")
  if(_sources)
    add_library(${ARG_NAME} STATIC ${_sources})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_LIBS})
    target_include_directories(${ARG_NAME} PUBLIC "${CMAKE_SOURCE_DIR}/shell/include" "${CMAKE_SOURCE_DIR}")
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_LIBS})
    target_include_directories(${ARG_NAME} INTERFACE "${CMAKE_SOURCE_DIR}/shell/include" "${CMAKE_SOURCE_DIR}")
  endif()
endfunction()

# kovrem_unit_test(NAME <target> SOURCES ... [LIBS ...]): a GoogleTest executable registered with CTest.
function(kovrem_unit_test)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock kovrem_test_main)
  target_include_directories(${ARG_NAME} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_definitions(${ARG_NAME} PRIVATE
    KOVREM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KOVREM_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One CTest test per executable: a process per case costs more than the cases themselves
  # under the sanitizers.
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS unit TIMEOUT 600)
endfunction()

# kovrem_fuzz_target(NAME <target> SOURCES ... [LIBS ...]): a libFuzzer executable; CTest runs it
# for a bounded number of runs.
function(kovrem_fuzz_target)
  cmake_parse_arguments(ARG "" "NAME;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_RUNS)
    set(ARG_RUNS 20000)
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS})
  add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME} -runs=${ARG_RUNS} -seed=1)
  set_tests_properties(${ARG_NAME} PROPERTIES LABELS fuzz)
endfunction()

# Adds every folder beside the calling CMakeLists.txt that has a CMakeLists.txt of its own.
function(kovrem_add_subfolders)
  file(GLOB _folders LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*")
  foreach(_folder ${_folders})
    if(IS_DIRECTORY "${_folder}" AND EXISTS "${_folder}/CMakeLists.txt")
      add_subdirectory("${_folder}")
    endif()
  endforeach()
endfunction()
