/* Two functions with external linkage and unit1 names; neither calls the other. */
int unit1_value(void)
{
    int unused_1;
    return missing_1 + 1;
}

int unit1_other(long *pointer)
{
    return pointer;
}
