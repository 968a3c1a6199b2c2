# Large-project benchmarks: opening 100 000 files, adding 50 000 at once,
# importing a folder of 100 000,
# start-up to the first frame, and memory. Run by hand, never by CTest.
add_library(tarnwick_bench_support STATIC benchsupport.cpp benchsupport.h)
target_link_libraries(tarnwick_bench_support PUBLIC Qt5::Core PRIVATE tarnwick_test_support tarnwick_warnings)

add_executable(bench_window_open bench_window_open.cpp)
target_link_libraries(bench_window_open PRIVATE tarnwick_gui tarnwick_bench_support tarnwick_test_support tarnwick_warnings)

add_executable(bench_bulk_add bench_bulk_add.cpp)
target_link_libraries(bench_bulk_add PRIVATE tarnwick_gui tarnwick_bench_support tarnwick_test_support tarnwick_warnings)

add_executable(bench_import bench_import.cpp)
target_link_libraries(bench_import PRIVATE tarnwick_gui tarnwick_bench_support tarnwick_test_support tarnwick_warnings)

add_library(tarnwick_bench_firstframe STATIC firstframe.cpp firstframe.h)
target_link_libraries(tarnwick_bench_firstframe PUBLIC Qt5::Widgets PRIVATE tarnwick_warnings)

add_executable(bench_startup_probe bench_startup_probe.cpp)
target_link_libraries(bench_startup_probe PRIVATE tarnwick_gui tarnwick_bench_firstframe tarnwick_warnings)

add_executable(bench_startup_minimal bench_startup_minimal.cpp)
target_link_libraries(bench_startup_minimal PRIVATE tarnwick_bench_firstframe tarnwick_warnings)

add_executable(bench_startup bench_startup.cpp)
target_link_libraries(bench_startup PRIVATE Qt5::Core tarnwick_warnings)
add_dependencies(bench_startup bench_startup_probe bench_startup_minimal)
