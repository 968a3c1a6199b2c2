# The main window, driven offscreen with its real dialogs.
tarnwick_add_test(test_mainwindow_layout test_mainwindow_layout.cpp GUI TIMEOUT 120)
tarnwick_add_test(test_mainwindow_editors test_mainwindow_editors.cpp GUI TIMEOUT 120)
tarnwick_add_test(test_mainwindow_files test_mainwindow_files.cpp GUI TIMEOUT 120)
