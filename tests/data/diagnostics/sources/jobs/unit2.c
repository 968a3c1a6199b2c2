/* Two functions with external linkage and unit2 names; neither calls the other. */
int unit2_value(void)
{
    int unused_2;
    return missing_2 + 1;
}

int unit2_other(long *pointer)
{
    return pointer;
}
