// Starts and ends: the least that any program costs.
int main()
{
    return 0;
}
