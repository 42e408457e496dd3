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

# Whether a test source needs windows: it includes Qt, a window library (platform/qt,
# pictorn/ui, coffrane/ui, resources, the window part of the fixture library), or a
# header of the tests that does.
set(GTA_WINDOW_INCLUDE [[#include [<"](Q[A-Za-z]|platform/qt/|pictorn/ui/|coffrane/ui/|resources/|tests/support/qt/)]])
function(gta_needs_windows source out)
  file(STRINGS ${source} hits REGEX "${GTA_WINDOW_INCLUDE}")
  if(NOT hits)
    file(STRINGS ${source} local REGEX [[#include "tests/]])
    foreach(line IN LISTS local)
      string(REGEX REPLACE [[.*#include "([^"]+)".*]] "\\1" header "${line}")
      if(EXISTS ${CMAKE_SOURCE_DIR}/${header})
        file(STRINGS ${CMAKE_SOURCE_DIR}/${header} hits REGEX "${GTA_WINDOW_INCLUDE}")
        if(hits)
          break()
        endif()
      endif()
    endforeach()
  endif()
  if(hits)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# What the Windows build leaves out, in one list, each with why: test sources that call
# the POSIX system directly (the tests' own fixtures will do that through one library)
# or test what exists on POSIX systems only, as paths from the source folder; and single
# tests, as Suite.Name (with gtest's * for typed suites). Entries are "what|why". A test
# program whose sources are all left out is not built; a test source whose name ends in
# _win32.cpp or _win32_test.cpp is built for Windows only.
set(GTA_WINDOWS_LEFT_OUT
  "tests/support/posix_only.cpp|POSIX itself; tests/support/posix_only_win32.cpp stands in for it"
  "tests/support/child_process.cpp|posix_spawn, pipes and waitpid; tests/support/child_process_win32.cpp stands in for it"
  "tests/coffrane/archive/hostile_links_test.cpp|FIFOs, links to devices, lstat and symbolic links, which need a privilege on Windows"
  "tests/platform/core/registry_test.cpp|the file store; Windows has the system registry, tested with concurrent writers in registry_win32_test.cpp"
  "tests/platform/core/desktop_integration_test.cpp|the Linux desktop's entries and MIME types"
  "fuzz/registry_store/fuzz_registry_store.cpp|the file store's text form, which Windows does not use"
  "*/ProgramSettings/*.ADamagedStoreIsReportedAndKept|a damaged file store; the system registry that Windows uses cannot be damaged so, and a registry error at start is tested on both systems"
  "Extract.AnOutputThatIsALinkToTheArchiveIsRefused|symbolic links, which need a privilege on Windows"
  "ExtractSafety.ALinkAtTheOutputNameIsReplacedNeverFollowed|symbolic links, which need a privilege on Windows, and FIFOs, which it does not have"
  "ImportSafety.TheLockIsTheRealFoldersThroughASymlink|symbolic links, which need a privilege on Windows"
  "ArchivePathsTest.ResolvesOnceThroughLinkedFoldersAndLinkedFiles|symbolic links, which need a privilege on Windows"
  "ArchivePathsTest.OneFileAsImgAndDirIsRefusedAlsoAfterASwap|symbolic links, which need a privilege on Windows"
  "OpenArchive.ADirOfMoreRecordsThanTheCountHoldsIsRefusedBeforeItIsRead|a sparse DIR of 64 GiB, for which Wine wants that much free space"
  "ArchiveDirectory.FindsTheDirWhateverTheCaseOfItsName|on a file system without case the DIR is found under the IMG's spelling, not the name's on disk"
  "PictureWindowTest.UpperCaseArchiveFindsItsUpperCaseDir|on a file system without case the DIR is found under the IMG's spelling, not the name's on disk"
  "QtFileDialog.AllFilesListsEveryFileAndTheDialogShowsTheDetails|Qt's own file dialog, which takes \"*.*\" literally; on Windows the programs show the system's dialog, where it is every file"
)

# Sets out to the gtest filter that leaves the tests of GTA_WINDOWS_LEFT_OUT out ("" when
# there are none, or when not building for Windows).
function(gta_windows_test_filter out)
  set(names)
  if(WIN32)
    foreach(entry IN LISTS GTA_WINDOWS_LEFT_OUT)
      string(REGEX REPLACE [[\|.*]] "" what "${entry}")
      if(what MATCHES [[^[A-Za-z0-9_*/]+\.[A-Za-z0-9_*/]+$]] AND NOT what MATCHES [[\.(cpp|h)$]])
        list(APPEND names ${what})
      endif()
    endforeach()
  endif()
  if(names)
    list(JOIN names ":" joined)
    set(${out} "-${joined}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Sets out to the sources kept for the system being built for.
function(gta_sources_for_system out)
  set(kept)
  foreach(source IN LISTS ARGN)
    file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
    if(WIN32)
      set(left_out FALSE)
      foreach(entry IN LISTS GTA_WINDOWS_LEFT_OUT)
        string(REGEX REPLACE [[\|.*]] "" path "${entry}")
        if(relative STREQUAL path)
          set(left_out TRUE)
        endif()
      endforeach()
      if(left_out)
        continue()
      endif()
    elseif(relative MATCHES [[_win32(_test)?\.cpp$]])
      continue()
    endif()
    list(APPEND kept ${source})
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# gta_test(NAME LIBS ...): one GoogleTest program of every .cpp in the current folder,
# run headless (offscreen Qt platform, configuration and data folders in the build tree).
# LIBS names the libraries tested and the entry point of the fixture library: test_main,
# or test_main_qt for programs with windows. Without the Qt programs (GTA_BUILD_UI off)
# the program holds the sources that need no window, links the libraries that are no
# window library and the entry point without an application; with no such source there
# is no program.
function(gta_test name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  gta_sources_for_system(sources ${sources})
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX [[\.cpp$]])
  if(NOT cpp)
    return()
  endif()
  set(libs ${ARG_LIBS})
  if(NOT GTA_BUILD_UI)
    set(kept)
    foreach(source IN LISTS sources)
      gta_needs_windows(${source} windows)
      if(NOT windows)
        list(APPEND kept ${source})
      endif()
    endforeach()
    set(sources ${kept})
    set(cpp ${kept})
    list(FILTER cpp INCLUDE REGEX [[\.cpp$]])
    if(NOT cpp)
      return()
    endif()
    list(TRANSFORM libs REPLACE [[^test_main_qt$]] test_main)
    list(FILTER libs EXCLUDE REGEX [[^Qt6::|_qt$|_ui$]])
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gmock)
  if(GTA_TEST_COMPILE_OPTIONS)
    target_compile_options(${name} PRIVATE ${GTA_TEST_COMPILE_OPTIONS})
  endif()
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  gta_windows_test_filter(filter)
  if(filter)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER ${filter})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
  # The environment is set by a file that ctest reads after the discovered tests: given
  # to gtest_discover_tests as a property, the list is split on its way and only its
  # first variable would reach the tests.
  # Under Wine the test home is given as a path of Wine's Z: drive, the Unix root.
  set(test_home ${home})
  if(WIN32 AND CMAKE_CROSSCOMPILING)
    set(test_home Z:${home})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;HOME=${home};GTA_TEST_HOME=${test_home};XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_RUNTIME_DIR=${home}/run;GTA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(GTA_SANITIZE)
    # The leak that the system's font library keeps until the end is no failure of ours.
    list(APPEND env "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0"
         "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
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
  gta_sources_for_system(kept ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  if(NOT kept)
    return()
  endif()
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
