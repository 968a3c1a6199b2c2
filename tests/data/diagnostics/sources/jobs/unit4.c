/* Two functions with external linkage and unit4 names; neither calls the other. */
int unit4_value(void)
{
    int unused_4;
    return missing_4 + 1;
}

int unit4_other(long *pointer)
{
    return pointer;
}
