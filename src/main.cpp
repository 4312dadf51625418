// nimbrel: the contact manager itself.

#include "app/WinMain.h"

int main(int argc, char** argv)
{
    return nimbrel::WinMain(nimbrel::JoinCommandLine(argc, argv));
}
