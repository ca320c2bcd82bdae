// The desktop program. Its window comes next; until then it points the user
// at the command-line tool, which runs the same engine.

#include <cstdio>

int main()
{
    std::fputs("Orlin Contact Sheet: the desktop window is not built yet.\n"
               "Make contact sheets with orlin-sheet (orlin-sheet --help).\n",
               stderr);
    return 0;
}
