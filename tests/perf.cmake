# The index that keeps duplicate checks of long lists cheap.
tarnwick_add_test(test_indexedstringlist test_indexedstringlist.cpp)
