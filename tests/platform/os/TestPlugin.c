/* A shared library for the dynamic-library tests: one export. */
__attribute__((visibility("default"))) int kevra_test_add(int a, int b)
{
    return a + b;
}
