# tests of this area are registered here
tarnwick_add_test(test_buildtools test_buildtools.cpp)
tarnwick_add_test(test_buildcommands test_buildcommands.cpp GUI TIMEOUT 600)
tarnwick_add_test(test_livebuild test_livebuild.cpp buildtestsupport.h GUI TIMEOUT 300)
tarnwick_add_test(test_externaledit test_externaledit.cpp buildtestsupport.h GUI TIMEOUT 120)
tarnwick_add_test(test_fasterbuilds test_fasterbuilds.cpp buildtestsupport.h GUI TIMEOUT 600)
tarnwick_add_test(test_cli test_cli.cpp buildtestsupport.h GUI LIBS tarnwick_cli TIMEOUT 300)
target_compile_definitions(test_cli PRIVATE TARNWICK_CLI="$<TARGET_FILE:tarnwick-cli>")
add_dependencies(test_cli tarnwick-cli)
# The program's answer to SIGTERM and SIGINT during a compile, as it ships.
add_executable(termination_probe termination_probe.cpp)
target_link_libraries(termination_probe PRIVATE tarnwick_gui tarnwick_test_support tarnwick_warnings)
tarnwick_add_test(test_termination test_termination.cpp buildtestsupport.h GUI TIMEOUT 120)
target_compile_definitions(test_termination PRIVATE
    TERMINATION_PROBE="$<TARGET_FILE:termination_probe>")
add_dependencies(test_termination termination_probe)
