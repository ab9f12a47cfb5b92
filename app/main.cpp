#include <cstdio>

int main()
{
    std::puts("squadlanes: the window comes with the renderer");
    return 0;
}
