/* Two functions with external linkage and unit6 names; neither calls the other. */
int unit6_value(void)
{
    int unused_6;
    return missing_6 + 1;
}

int unit6_other(long *pointer)
{
    return pointer;
}
