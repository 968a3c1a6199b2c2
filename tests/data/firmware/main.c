#include <stdio.h>

extern const unsigned boot_magic;
extern void initialise_monitor_handles(void);

static int counter = 41; /* in .data: copied from flash by the start-up code */

int main(void)
{
    initialise_monitor_handles();
    printf("hello from cortex-m3, magic %u, counter %d\n", boot_magic, counter + 1);
    return 0;
}
