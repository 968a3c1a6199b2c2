# Hostile project files, writes cut short by a kill, a full disk or a
# read-only target. They run in the normal suite and again in the sanitizer
# build (scripts/test), so a fault in the file handling shows up in both.
tarnwick_add_test(test_hostilefiles test_hostilefiles.cpp TIMEOUT 600)
tarnwick_add_test(test_killsave test_killsave.cpp robustnesswriters.h TIMEOUT 900)
tarnwick_add_test(test_diskfull test_diskfull.cpp robustnesswriters.h TIMEOUT 300)
