# GoogleTest built from Debian's sources (googletest package, /usr/src/googletest) for a
# target whose compiler or standard library the packaged libgtest was not built with: the
# cross targets and libc++. Included before the project's warning flags, which are not
# GoogleTest's. Its CMake gives the targets GTest::gtest and GTest::gtest_main, as
# find_package does.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory("${GTEST_SOURCE_DIR}/googletest" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
