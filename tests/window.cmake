# The main window, driven offscreen with its real dialogs.
tarnwick_add_test(test_mainwindow_layout test_mainwindow_layout.cpp GUI TIMEOUT 120)
tarnwick_add_test(test_mainwindow_editors test_mainwindow_editors.cpp GUI TIMEOUT 120)
tarnwick_add_test(test_mainwindow_files test_mainwindow_files.cpp GUI TIMEOUT 120)
# The rows of the source tree and the helpers that fill, open and empty it.
tarnwick_add_test(test_sourcetree test_sourcetree.cpp GUI)
# Start-up as main() does it: Qt's texts in Chinese, the command-line project.
tarnwick_add_test(test_startup test_startup.cpp GUI TIMEOUT 60)

# The real program on a virtual X server: it shows its window and draws it.
add_test(NAME smoke_xvfb
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/smoke_xvfb.sh $<TARGET_FILE:tarnwick>
            ${CMAKE_CURRENT_BINARY_DIR}/screenshot.png)
set_tests_properties(smoke_xvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
