# The main window, driven offscreen with its real dialogs.
tarnwick_add_test(test_mainwindow_layout test_mainwindow_layout.cpp GUI TIMEOUT 120)
