// The dialog program kavrel.
#include "gui/application.h"

int main(int argc, char** argv) { return KavrelMain(argc, argv); }
