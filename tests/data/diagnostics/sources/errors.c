/*
 * Takes struct point through two nested headers; main returns what twice computes.
 */
#include "outer.h"

int twice(int value)
{
    int result = ;
    return value * 2 + counter;
}

int main(void)
{
    undeclared_call(3);
    return twice(unknown);
}
