# The picture download thread with what it needs of the helpers (the transfer over libcurl and
# the path form), for the build without Qt, so that the thread sanitizer checks it; its plain
# tests run there as the "service" test.
find_package(CURL REQUIRED)
add_library(lobby_downfile STATIC
  ${CMAKE_SOURCE_DIR}/service/DownFile.cpp ${CMAKE_SOURCE_DIR}/util/Download.cpp
  ${CMAKE_SOURCE_DIR}/util/ReplacingFile.cpp ${CMAKE_SOURCE_DIR}/util/Md5.cpp
  ${CMAKE_SOURCE_DIR}/util/Path.cpp
  ${CMAKE_SOURCE_DIR}/util/StringUtil.cpp ${CMAKE_SOURCE_DIR}/util/CodePage.cpp)
lobby_warnings(lobby_downfile)
target_include_directories(lobby_downfile PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(lobby_downfile PUBLIC lobby_base CURL::libcurl Threads::Threads)
if(LOBBY_TESTS)
  add_executable(lobby_downfile_tests ${CMAKE_SOURCE_DIR}/service/tests/DownFileThreadTest.cpp)
  lobby_warnings(lobby_downfile_tests)
  target_link_libraries(lobby_downfile_tests PRIVATE lobby_downfile lobby_testing GTest::gtest_main)
  lobby_gtest(service lobby_downfile_tests)
  set_tests_properties(service PROPERTIES LABELS service TIMEOUT 900)
endif()
