# The index that keeps duplicate checks of long lists cheap.
tarnwick_add_test(test_indexedstringlist test_indexedstringlist.cpp)
# The model's duplicate index kept in step through every operation.
tarnwick_add_test(test_projectindex test_projectindex.cpp coretestsupport.h)
