#pragma once

class QWidget;

// Watches `window` for its first painted frame; once the frame is done it
// prints "<monotonic ns> <widget count>" on standard output and quits the
// event loop, so a harness can time process start to first frame from outside.
void reportFirstFrame(QWidget *window);
