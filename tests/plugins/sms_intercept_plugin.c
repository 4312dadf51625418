/* A stand-in for the SMS interception plug-in: its registration appends a
   line to "plugin-calls.txt" in the program folder, so a test can count the
   calls. */

#include <stdio.h>
#include <stdlib.h>

int DllRegisterServer(void)
{
    const char* home = getenv("NIMBREL_HOME");
    char path[4096];
    snprintf(path, sizeof path, "%s/plugin-calls.txt", home ? home : ".");
    FILE* file = fopen(path, "a");
    if (!file)
        return 1;
    fputs("DllRegisterServer\n", file);
    fclose(file);
    return 0;
}
