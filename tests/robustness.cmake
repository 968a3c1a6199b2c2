# Hostile project files, writes cut short by a kill, a full disk or a
# read-only target. They run in the normal suite and again in the sanitizer
# build (scripts/test), so a fault in the file handling shows up in both.
tarnwick_add_test(test_hostilefiles test_hostilefiles.cpp GUI TIMEOUT 600)
tarnwick_add_test(test_killsave test_killsave.cpp robustnesswriters.h TIMEOUT 900)
tarnwick_add_test(test_diskfull test_diskfull.cpp robustnesswriters.h TIMEOUT 300)
# The sanitizer run unwinds every allocation slowly so that leak stacks reach
# through Qt's frame-pointer-less code to the frames the suppressions name.
# This test allocates millions of strings and meets neither known leak, so it
# keeps the fast unwinder. Builds without the sanitizers ignore the variable.
set_property(TEST test_killsave APPEND PROPERTY ENVIRONMENT "ASAN_OPTIONS=fast_unwind_on_malloc=1")
