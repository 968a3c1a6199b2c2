# The window's Debug compile on a real project, driven by compile_bench.sh,
# which sets it against the same build run by hand. Run by hand, never by CTest.
add_executable(bench_compile_window bench_compile_window.cpp)
target_link_libraries(bench_compile_window PRIVATE tarnwick_gui tarnwick_test_support tarnwick_strict)
# Tool output through the window against a bare view, and a 1 GB flood.
add_executable(bench_build_output bench_build_output.cpp)
target_link_libraries(bench_build_output PRIVATE tarnwick_gui tarnwick_bench_support tarnwick_test_support tarnwick_strict)
# Ten compiles in one window: the memory they hold and the dialogs kept.
add_executable(bench_compile_dialogs bench_compile_dialogs.cpp)
target_link_libraries(bench_compile_dialogs PRIVATE tarnwick_gui tarnwick_bench_support tarnwick_test_support tarnwick_strict)
