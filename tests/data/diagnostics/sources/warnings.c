/*
 * Exits with 2: the inner shadow hides the outer one and helper adds 0.
 */
#include <stdio.h>

static int helper(int unused_parameter)
{
    int unused_local;
    return 0;
}

int main(void)
{
    unsigned int size = 3;
    int index = -1;
    if (index < size)
        printf("%d\n", "text");
    int shadow = 1;
    {
        int shadow = 2;
        return shadow + helper(1);
    }
}
