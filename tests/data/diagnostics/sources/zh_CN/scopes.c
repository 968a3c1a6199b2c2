/* main exits with 0 and calls nothing; never_called has internal linkage. */
int main(void)
{
    int unused;
    return 0;
}

static int never_called(void)
{
    return 1;
}
