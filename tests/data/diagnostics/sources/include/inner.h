/* A struct with one int member, reached by way of outer.h. */
struct point {
    int x
};
