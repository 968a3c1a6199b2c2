/* Two functions with external linkage and unit5 names; neither calls the other. */
int unit5_value(void)
{
    int unused_5;
    return missing_5 + 1;
}

int unit5_other(long *pointer)
{
    return pointer;
}
