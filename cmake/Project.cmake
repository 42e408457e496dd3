# Small helpers shared by the project's CMake files.

# Adds every sub-folder of dir that holds a CMakeLists.txt, in name order.
function(gta_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Adds each of the given folders that holds a CMakeLists.txt itself, and otherwise its
# sub-folders that do, so a new component or test folder needs no edit of a shared file.
function(gta_add_children)
  foreach(parent IN LISTS ARGN)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent})
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${parent}/CMakeLists.txt)
      add_subdirectory(${parent})
    else()
      gta_add_subfolders(${CMAKE_CURRENT_SOURCE_DIR}/${parent})
    endif()
  endforeach()
endfunction()

# gta_library(NAME DIR [QT] LIBS ...): a static library of every .cpp in DIR.
function(gta_library name dir)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  if(ARG_QT)
    target_link_libraries(${name} PUBLIC Qt6::Widgets)
  endif()
endfunction()

# gta_test(NAME LIBS ...): one GoogleTest program of every .cpp in the current folder,
# run headless (offscreen Qt platform, configuration and data folders in the build tree).
function(gta_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # The environment is set by a file that ctest reads after the discovered tests: given
  # to gtest_discover_tests as a property, the list is split on its way and only its
  # first variable would reach the tests.
  set(env "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_RUNTIME_DIR=${home}/run;GTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${env_file}
    "if(DEFINED ${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()

# gta_fuzz(NAME SOURCE CORPUS LIBS ...): a libFuzzer target when GTA_FUZZ is on; else a
# program that runs the entry point over every file of the seed corpus, as a test.
function(gta_fuzz name source corpus)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  if(GTA_FUZZ)
    add_executable(${name} ${source})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${source} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    if(BUILD_TESTING)
      add_test(NAME ${name}_replay COMMAND ${name} ${corpus})
    endif()
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()
