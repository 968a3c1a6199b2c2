/* Exits with the sum of a function's result and a variable, both only declared here. */
int missing_function(int);
extern int missing_variable;

int main(void)
{
    return missing_function(1) + missing_variable;
}
