/* Two functions with external linkage and unit3 names; neither calls the other. */
int unit3_value(void)
{
    int unused_3;
    return missing_3 + 1;
}

int unit3_other(long *pointer)
{
    return pointer;
}
