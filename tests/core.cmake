# The model, its project file, the generator and a real build of its output.
tarnwick_add_test(test_projectconfig test_projectconfig.cpp coretestsupport.h)
tarnwick_add_test(test_projectfile test_projectfile.cpp coretestsupport.h)
tarnwick_add_test(test_cmakegenerator test_cmakegenerator.cpp coretestsupport.h)
tarnwick_add_test(test_realbuild test_realbuild.cpp coretestsupport.h TIMEOUT 900)
tarnwick_add_test(test_generatedcmake test_generatedcmake.cpp coretestsupport.h generatedshape.h cmakescript.h TIMEOUT 300)
