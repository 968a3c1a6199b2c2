/* Defines shared() with external linkage, returning 2, and has no main. */
int shared(void) { return 2; }
