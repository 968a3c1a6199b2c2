/* Exits with the value of shared(), which is defined here as 1. */
int shared(void) { return 1; }
int main(void) { return shared(); }
