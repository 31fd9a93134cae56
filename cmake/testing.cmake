# Whether the test suite is built (KASTREL_BUILD_TESTS), and the GoogleTest it is built with.
# AUTO builds it when this is the top-level project and GoogleTest is found, and otherwise
# builds the programs only and says how to get the tests; ON insists on GoogleTest.
# KASTREL_GTEST_SOURCE builds GoogleTest from source inside this build, for a C++ library other
# than the one the installed libgtest was built against.
set(KASTREL_BUILD_TESTS OFF)
string(TOUPPER "${KASTREL_TESTS}" choice)
if(choice STREQUAL AUTO)
    set(insist OFF)
    if(CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
        set(want ON)
    else()
        set(want OFF)
    endif()
elseif(KASTREL_TESTS)
    set(insist ON)
    set(want ON)
else()
    set(want OFF)
endif()

if(want)
    if(KASTREL_GTEST_SOURCE)
        if(NOT EXISTS ${KASTREL_GTEST_SOURCE}/CMakeLists.txt)
            message(FATAL_ERROR "KASTREL_GTEST_SOURCE: no CMakeLists.txt in ${KASTREL_GTEST_SOURCE} "
                                "(Debian's package googletest puts the sources in /usr/src/googletest)")
        endif()
        # Only the library itself: no gmock, nothing of it installed.
        set(BUILD_GMOCK OFF CACHE BOOL "Builds the googlemock subproject")
        set(INSTALL_GTEST OFF CACHE BOOL "Enable installation of googletest")
        add_subdirectory(${KASTREL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        set(KASTREL_BUILD_TESTS ON)
    elseif(insist)
        find_package(GTest REQUIRED)
        set(KASTREL_BUILD_TESTS ON)
    else()
        find_package(GTest QUIET)
        if(GTest_FOUND)
            set(KASTREL_BUILD_TESTS ON)
        else()
            message(NOTICE
                "GoogleTest was not found: building the programs only, without the test suite.\n"
                "  To build the tests, install it (Debian: apt-get install libgtest-dev) and configure again.\n"
                "  To build only the programs without this note, configure with -DKASTREL_TESTS=OFF.")
        endif()
    endif()
endif()
